// The data-access script classes driven through the script engine's stand-in
// the way a script would, against real SQLite data sources.
#include "qtfixture.h"
#include "rvengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using qttest::HavePostgres;
using qttest::PostgresSource;
using qttest::Source;
using qttest::SqliteSource;

namespace {

// The tests load odbcext.dll into a new engine, create script objects by class name and call their
// methods and properties with RVsValue arguments. Many methods answer a script Boolean, read with
// True, while the error behind a refusal is read with Raised. Objects made by New are recorded and
// released before the engine goes. Connected puts a fresh SQLite source into the fixture, and
// later objects of the same test can then connect by its name alone. Other tests check the
// registered classes, members and constants, the library messages, and a class control called
// directly.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = RVECreateEngine();
        ASSERT_TRUE(engine);
        ASSERT_EQ(RVELoadLibrary(engine, "odbcext.dll"), 0);
    }
    void TearDown() override
    {
        // The objects go first because releasing them needs the engine.
        for (RVsValue& o : objects)
            RVERelease(engine, &o);
        RVEDestroyEngine(engine);
    }

    // The value is recorded for one release in TearDown, and the returned copy refers to the same
    // object. A test that releases it itself must first add a reference.
    RVsValue New(const char* cls)
    {
        RVsValue o = RVEEmpty();
        EXPECT_EQ(RVENew(engine, cls, nullptr, 0, &o), 0);
        EXPECT_EQ(RVEBaseType(&o), RVTYPE_OBJECT) << cls;
        objects.push_back(o);
        return o;
    }
    // This reaches the query object behind a script object, so its state can be checked through
    // the QT calls. The value must hold an object.
    QTObject* Handle(const RVsValue& o) { return static_cast<QTObject*>(o.v.obj.handle); }

    RVsValue Str(const std::string& s)
    {
        RVsValue v;
        RVEStringValue(engine, s.c_str(), &v);
        return v;
    }
    // A value without text gives "<no string>", which keeps it apart from an empty string.
    std::string Text(const RVsValue& v)
    {
        char buffer[1024];
        return RVEValueText(engine, &v, buffer, sizeof buffer) >= 0 ? buffer : "<no string>";
    }

    // The check for 0 covers the delivery of the call, not its outcome. A refused ConnectTo passes
    // here and shows up as a False result and a raised error.
    RVsValue Call(const RVsValue& o, const char* method, std::vector<RVsValue> args = {})
    {
        RVsValue result = RVEEmpty();
        EXPECT_EQ(RVECallMethod(engine, &o, method, args.data(), static_cast<uint32_t>(args.size()), &result), 0)
            << method;
        return result;
    }
    // Script True is -1, not 1. A value of another type also counts as not true, so a test that
    // cares about the type checks it separately.
    bool True(const RVsValue& v) { return RVEBaseType(&v) == RVTYPE_BOOLEAN && v.v.i == -1; }

    // The error raised by the last call, 0 when none.
    uint16_t Raised(std::string* text = nullptr)
    {
        uint16_t number = 0;
        char buffer[512] = "";
        // Without an error the caller's text stays untouched.
        if (!RVELastError(engine, &number, buffer, sizeof buffer))
            return 0;
        if (text)
            *text = buffer;
        return number;
    }

    // A DataAccess object connected to a fresh SQLite file holding table t.
    RVsValue Connected(const RVsValue& o)
    {
        // The source is kept in the fixture because tests read its name after this returns.
        // Another call in the same test would replace it.
        source = SqliteSource("script");
        // The arguments are source name, user, password, source type and connection details. The
        // two empty ones stand for a login that SQLite does not need.
        EXPECT_TRUE(True(Call(o, "ConnectTo", {Str(source.info.dataSource), RVEEmpty(), RVEEmpty(),
                                               Str(source.info.typeName), Str(source.info.path)})))
            << Raised();
        EXPECT_TRUE(True(Call(o, "Execute", {Str("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n TEXT, d DATE)")})));
        // Other tests depend on these rows: the ids give the row counts, n holds text that does
        // and does not read as a number, and the second date is day zero of the script's day
        // count.
        for (const char* row : {"(1, 'one', '12', '1900-01-01')", "(2, 'two', '7', '1899-12-30')",
                                "(3, 'three', 'x', '2000-03-01')"})
            EXPECT_TRUE(True(Call(o, "Execute", {Str(std::string("INSERT INTO t VALUES ") + row)})));
        return o;
    }

    // A ResultSet on the Connection that `conn` receives, both on the source
    // of a connected DataAccess object.
    RVsValue SharedResultSet(RVsValue* conn)
    {
        // The DataAccess object makes the source known and fills the table, so the Connection
        // below needs nothing but the name.
        Connected(New("DataAccess"));
        *conn = New("Connection");
        EXPECT_TRUE(True(Call(*conn, "ConnectTo", {Str(source.info.dataSource)}))) << Raised();
        RVsValue rs = New("ResultSet");
        // The result set gets no ConnectTo of its own; its statements run on the connection
        // assigned here.
        EXPECT_EQ(RVESetProperty(engine, &rs, "Connection", conn), 0);
        return rs;
    }

    RVEngine* engine = nullptr;
    // Holds one entry for each object New handed out, each owed one release.
    std::vector<RVsValue> objects;
    Source source{""};
};

// What the engine should report for one class. guidFirst is compared with the first field of the
// class id alone.
struct ClassRow {
    const char* name;
    uint16_t number;
    const char* proc;
    uint16_t ordinal;
    uint32_t props, methods, events;
    unsigned long guidFirst;
};

// The order of the rows is the order in which the engine lists the classes. MemberDetails
// addresses the classes by the same indexes, 0 for DataAccess up to 4 for DBMSColumn.
TEST_F(ScriptTest, RegistersFiveClassesWithTheirMembersAndProcedures)
{
    const ClassRow rows[] = {
        {"DataAccess", 1, "DataAccessClassControl", 3, 10, 51, 71, 0x29131701},
        {"Connection", 2, "ConnectionClassControl", 5, 4, 18, 71, 0x29131700},
        {"Query", 3, "QueryClassControl", 6, 2, 8, 71, 0x29131702},
        {"ResultSet", 4, "ResultSetClassControl", 7, 7, 43, 71, 0x29131703},
        {"DBMSColumn", 0, "FieldObjectClassControl", 4, 5, 1, 0, 0},
    };
    // This has to stop the test on a mismatch, since the loop below relies on five classes being
    // there.
    ASSERT_EQ(RVEClassCount(engine), 5u);
    for (uint32_t i = 0; i < 5; i++) {
        RVEClassInfo info;
        ASSERT_TRUE(RVEGetClass(engine, i, &info));
        EXPECT_STREQ(info.name, rows[i].name);
        EXPECT_STREQ(info.library, "*RVXODBC");
        EXPECT_STREQ(info.procName, rows[i].proc);
        EXPECT_EQ(info.ordinal, rows[i].ordinal);
        EXPECT_EQ(info.nameType, 0u);
        EXPECT_EQ(info.version, 3u);
        EXPECT_EQ(info.number, rows[i].number);
        EXPECT_EQ(info.hundred, 100u);
        EXPECT_EQ(info.classId.Data1, rows[i].guidFirst) << info.name;
        EXPECT_EQ(info.propCount, rows[i].props) << info.name;
        EXPECT_EQ(info.methodCount, rows[i].methods) << info.name;
        EXPECT_EQ(info.eventCount, rows[i].events) << info.name;
        // Every method is of kind 0 and counts the object among its parameters.
        for (uint32_t m = 0; m < info.methodCount; m++) {
            RVEMemberInfo member;
            ASSERT_TRUE(RVEGetMember(engine, i, RVE_METHOD, m, &member));
            // The high word is the kind and the low word the parameter count. The signature has
            // one entry more, slot 0, ahead of the object in slot 1: ExecProcedure with its 22
            // entries therefore counts 21 parameters.
            EXPECT_EQ(member.kindAndCount >> 16, 0u) << member.name;
            EXPECT_EQ(member.kindAndCount & 0xFFFF, member.signatureCount - 1) << member.name;
            EXPECT_EQ(member.signature[1], RVDECL_SELF) << member.name;
        }
    }
}

TEST_F(ScriptTest, MemberDetails)
{
    // Walks the members of one kind until the engine has no more. An unknown name records a
    // failure and gives a zeroed member; its type is spelled out there because both returns of the
    // lambda must agree.
    auto find = [&](uint32_t cls, uint32_t kind, const char* name) {
        RVEMemberInfo m = {};
        for (uint32_t i = 0; RVEGetMember(engine, cls, kind, i, &m); i++)
            if (std::string(m.name) == name)
                return m;
        ADD_FAILURE() << name;
        return RVEMemberInfo{};
    };
    EXPECT_EQ(find(1, RVE_PROPERTY, "DataSourceName").id, 9u);
    EXPECT_EQ(find(2, RVE_PROPERTY, "Connection").type, 0x28209u);
    EXPECT_EQ(find(3, RVE_PROPERTY, "Query").type, 0x38209u);
    EXPECT_EQ(find(4, RVE_PROPERTY, "ExpectedDataType").id, 1003u);
    RVEMemberInfo exec = find(0, RVE_METHOD, "ExecProcedure");
    EXPECT_EQ(exec.signatureCount, 22u);
    EXPECT_EQ(exec.signature[21], 0x888u);
    RVEMemberInfo connectTo = find(1, RVE_METHOD, "ConnectTo");
    EXPECT_EQ(connectTo.signature[2], 0x6u);
    EXPECT_EQ(connectTo.signature[6], 0x86u);
    EXPECT_EQ(find(3, RVE_METHOD, "NumResultSets").id, 39u);
    EXPECT_EQ(find(0, RVE_EVENT, "RowValidate").id, 15u);
    EXPECT_EQ(find(3, RVE_EVENT, "Execute").id, 20u);
}

TEST_F(ScriptTest, RegistersThe99ConstantsInOrder)
{
    ASSERT_EQ(RVEConstantCount(engine), 99u);
    char name[64];
    int32_t value = 0;
    // The first and last index pin the ends of the list, and the lookups by name below pin single
    // values. Some are negative, such as -3 for DB_POSADDROW, so the value has to be signed.
    ASSERT_TRUE(RVEGetConstant(engine, 0, name, sizeof name, &value));
    EXPECT_STREQ(name, "DB_CLOSE");
    ASSERT_TRUE(RVEGetConstant(engine, 98, name, sizeof name, &value));
    EXPECT_STREQ(name, "DBstsCPAR");
    EXPECT_EQ(value, 632);
    const struct {
        const char* name;
        int32_t value;
    } some[] = {{"DB_SYNCHRONOUS", 16392}, {"DB_POSADDROW", -3}, {"SQL_BIT", -7}, {"DBstsNAUT", 630},
                {"DBstsSQLP", 722}};
    for (const auto& c : some) {
        ASSERT_TRUE(RVEFindConstant(engine, c.name, &value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST_F(ScriptTest, LibraryMessages)
{
    // Delivery is checked apart from the answer, because 0 is also a proper answer, as for the
    // terminate message.
    auto send = [&](uint32_t message, uintptr_t a1, uintptr_t a2) {
        BOOL sent = FALSE;
        int32_t answer = RVELibraryMessage(engine, "odbcext.dll", message, a1, a2, &sent);
        EXPECT_TRUE(sent);
        return answer;
    };
    EXPECT_EQ(send(RVXMSG_QUERY, 8, 0), 1);
    EXPECT_EQ(send(RVXMSG_QUERY, 7, 0), 0);
    RVsLibEntry entry = {};
    // The first argument carries the address of the entry, and the version comes back in it; the
    // answer itself is just 0.
    EXPECT_EQ(send(RVXMSG_VERSION, reinterpret_cast<uintptr_t>(&entry), 0), 0);
    EXPECT_EQ(entry.version, 0x10000u);
    // SetUp has loaded the library already, so this finds the module without loading it again.
    HMODULE module = GetModuleHandleA("odbcext.dll");
    const struct {
        uint16_t ordinal;
        const char* name;
    } procs[] = {{3, "DataAccessClassControl"}, {4, "FieldObjectClassControl"}, {5, "ConnectionClassControl"},
                 {6, "QueryClassControl"}, {7, "ResultSetClassControl"}};
    for (const auto& p : procs)
        EXPECT_EQ(send(RVXMSG_GETPROC, 0, p.ordinal),
                  static_cast<int32_t>(reinterpret_cast<uintptr_t>(GetProcAddress(module, p.name))))
            << p.name;
    // The ordinal travels in the second argument. Ordinal 2 belongs to none of the five class
    // controls and is answered with 1 instead of an address.
    EXPECT_EQ(send(RVXMSG_GETPROC, 0, 2), 1);
    EXPECT_EQ(send(RVXMSG_FIRSTCLASS, 0, 0), 1);
    EXPECT_EQ(send(RVXMSG_TERMINATE, 0, 0), 0);
    EXPECT_EQ(send(RVXMSG_CLASSCOUNT, 0, 0), -1);
    RVsLibEntry main = {};
    ASSERT_TRUE(RVELibraryEntry(engine, "odbcext.dll", &main));
    EXPECT_EQ(main.version, 0x10000u);
}

TEST_F(ScriptTest, FailedConnectRaisesItsCodeAndAnswersFalse)
{
    // A database the driver cannot open, and a name that is no source and
    // cannot be registered without more information.
    std::string bad = "BadSrc" + std::to_string(GetCurrentProcessId());
    // Each case lists the codes it accepts: the first passes on 542 or 720, the second on QT_NAUT
    // alone.
    const struct {
        std::vector<RVsValue> args;
        std::vector<uint16_t> codes;
    } cases[] = {
        {{Str(bad), RVEEmpty(), RVEEmpty(), Str("ODBC"), Str("Driver=SQLite3;Database=/nonexistent/dir/x.qsf")},
         {542, 720}},
        {{Str("NoSuchSource_x"), Str("user"), Str("secret")}, {QT_NAUT}},
    };
    for (const auto& c : cases) {
        // A new object for each case keeps the stored error of one from showing up in the next.
        RVsValue da = New("DataAccess");
        RVsValue r = Call(da, "ConnectTo", c.args);
        EXPECT_EQ(RVEBaseType(&r), RVTYPE_BOOLEAN);
        EXPECT_FALSE(True(r));
        std::string text;
        // The code and text are taken before the next Call, since Raised reports on the latest
        // call.
        uint16_t code = Raised(&text);
        EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), code), c.codes.end()) << code;
        EXPECT_FALSE(text.empty());
        // The object's own Error and ErrorMessage must agree with what was raised. A script
        // Integer is signed, so the code is narrowed the same way before comparing.
        EXPECT_EQ(Call(da, "Error").v.i, static_cast<int16_t>(code));
        EXPECT_EQ(Text(Call(da, "ErrorMessage")), text);
        EXPECT_FALSE(True(Call(da, "IsConnected")));
    }
    // A connect that fails can still leave its source registered. The null key removes the whole
    // section and the null value below removes the entry in the list of sources. The checks in the
    // loop do not end the test, so this runs after a failure too.
    WritePrivateProfileStringA(bad.c_str(), nullptr, nullptr, "odbc.ini");
    WritePrivateProfileStringA("ODBC Data Sources", bad.c_str(), nullptr, "odbc.ini");
}

TEST_F(ScriptTest, QueryWithParameterAndRowNavigation)
{
    RVsValue da = Connected(New("DataAccess"));
    EXPECT_TRUE(True(Call(da, "IsConnected")));
    // The parameter is named low. Set to 2, it leaves the rows with ids 2 and 3.
    RVsValue sql = Str("SELECT id, name FROM t WHERE id >= ?low ORDER BY id");
    ASSERT_EQ(RVESetProperty(engine, &da, "SQL", &sql), 0);
    EXPECT_EQ(Call(da, "NumParameters").v.i, 1);
    EXPECT_EQ(Text(Call(da, "GetParameterName", {RVEInteger(1)})), "low");
    // The name is found with question marks around it and in other case, and the Integer 2 reads
    // back as the text "2".
    EXPECT_TRUE(True(Call(da, "SetParameter", {Str("?LOW?"), RVEInteger(2)})));
    EXPECT_EQ(Text(Call(da, "GetParameter", {Str("low")})), "2");
    // Without an argument, Execute runs the text of the SQL property.
    EXPECT_TRUE(True(Call(da, "Execute")));
    EXPECT_TRUE(True(Call(da, "IsResultSetAvailable")));
    EXPECT_EQ(Call(da, "Columns").v.i, 2);
    EXPECT_EQ(Text(Call(da, "FieldName", {RVEInteger(2)})), "name");
    EXPECT_EQ(Call(da, "FieldID", {Str("name")}).v.i, 2);

    // After Execute the cursor stands before the rows, so the first step reaches the first one, id
    // 2.
    EXPECT_TRUE(True(Call(da, "NextRow")));
    EXPECT_TRUE(True(Call(da, "IsBeginOfData")));
    EXPECT_EQ(Text(Call(da, "GetValue", {Str("name")})), "two");
    RVsValue id = Call(da, "GetValue", {RVEInteger(1)});
    // With no variable passed, the column decides the type, and an INTEGER column gives a Long.
    EXPECT_EQ(RVEBaseType(&id), RVTYPE_LONG);
    EXPECT_EQ(id.v.l, 2);
    EXPECT_TRUE(True(Call(da, "NextRow")));
    // A fractional column number is cut, not rounded: 2.7 means column 2, the name. Rounded to 3
    // it would miss, as the result has two columns.
    EXPECT_EQ(Text(Call(da, "GetValue", {RVEDouble(2.7)})), "three");
    RVsValue row;
    ASSERT_EQ(RVEGetProperty(engine, &da, "CurrentRow", &row), 0);
    // CurrentRow is the position in the result and not the id: the row with id 3 is the second
    // one.
    EXPECT_EQ(row.v.l, 2);

    EXPECT_FALSE(True(Call(da, "NextRow")));
    std::string text;
    EXPECT_EQ(Raised(&text), 547);
    EXPECT_EQ(text, "The end of data has been reached");
    EXPECT_TRUE(True(Call(da, "IsEndOfData")));
    // The message is still there after IsEndOfData, so asking about the position does not clear
    // the stored error.
    EXPECT_EQ(Text(Call(da, "ErrorMessage")), text);
    EXPECT_EQ(Text(Call(da, "GetErrorMessage", {RVEInteger(542)})), Text(Call(da, "ErrorMessage", {RVEInteger(542)})));
    // Running past the end does not close the result, and the cursor can go back to the first row.
    EXPECT_TRUE(True(Call(da, "FirstRow")));
    EXPECT_EQ(Text(Call(da, "GetValue", {Str("name")})), "two");
    EXPECT_EQ(Call(da, "Rows").v.l, 2);
}

TEST_F(ScriptTest, GetValueConvertsToTheVariablesType)
{
    RVsValue da = Connected(New("DataAccess"));
    EXPECT_TRUE(True(Call(da, "Execute", {Str("SELECT n, d FROM t ORDER BY id")})));
    EXPECT_TRUE(True(Call(da, "NextRow")));
    // Just the type of this second argument matters. An Integer variable turns the text '12' into
    // the Integer 12, whatever value it held before.
    RVsValue variable = RVEInteger(0);
    RVsValue v = Call(da, "GetValue", {Str("n"), variable});
    EXPECT_EQ(RVEBaseType(&v), RVTYPE_INTEGER);
    EXPECT_EQ(v.v.i, 12);
    // Day counts from 30 December 1899: 1 January 1900 is day 2.
    RVsValue date = Call(da, "GetValue", {Str("d"), RVEDate(0)});
    EXPECT_EQ(RVEBaseType(&date), RVTYPE_DATE);
    EXPECT_DOUBLE_EQ(date.v.d, 2.0);
    EXPECT_TRUE(True(Call(da, "NextRow")));
    date = Call(da, "GetValue", {Str("d"), RVEDate(0)});
    // The second row holds 30 December 1899 itself, so a date of 0 is a real value here.
    EXPECT_DOUBLE_EQ(date.v.d, 0.0);
    EXPECT_TRUE(True(Call(da, "NextRow")));
    date = Call(da, "GetValue", {Str("d"), RVEDate(0)});
    // 1 January 2000 is day 36526; 31 days of January and 29 of February make 36586, so the leap
    // day must be counted.
    EXPECT_DOUBLE_EQ(date.v.d, 36586.0); // 1 March 2000
}

TEST_F(ScriptTest, EventsRaisedOnlyWhileAHandlerIsAttached)
{
    RVsValue da = Connected(New("DataAccess"));
    EXPECT_TRUE(True(Call(da, "Execute", {Str("SELECT id FROM t")})));
    // Reading the raised events also empties their list. This call drops what came before, so the
    // count after the next step belongs to that step alone.
    RVERaisedEvents(engine, nullptr, 0);
    EXPECT_TRUE(True(Call(da, "NextRow")));
    EXPECT_EQ(RVERaisedEvents(engine, nullptr, 0), 0u);

    tag_AdtMsgParam after = {};
    // Event 10 is attached before event 9, yet they arrive as 9, 10: the order comes from the step
    // through the rows and not from attaching.
    after.eventId = 10;
    EXPECT_EQ(RVEClassMessage(engine, &da, RVICMSG_EVENTADDED, after), 0);
    tag_AdtMsgParam before = {};
    before.eventId = 9;
    EXPECT_EQ(RVEClassMessage(engine, &da, RVICMSG_EVENTADDED, before), 0);
    uint32_t ids[8] = {};
    EXPECT_TRUE(True(Call(da, "NextRow")));
    ASSERT_EQ(RVERaisedEvents(engine, ids, 8), 2u);
    EXPECT_EQ(ids[0], 9u);
    EXPECT_EQ(ids[1], 10u);
    EXPECT_TRUE(True(Call(da, "NextRow")));
    EXPECT_FALSE(True(Call(da, "NextRow"))); // past the end: Before only
    // Three events since the last read: 9 and 10 for the step to the third row, then 9 alone for
    // the step past the end.
    ASSERT_EQ(RVERaisedEvents(engine, ids, 8), 3u);
    EXPECT_EQ(ids[2], 9u);

    EXPECT_EQ(RVEClassMessage(engine, &da, RVICMSG_EVENTREMOVED, after), 0);
    EXPECT_EQ(RVEClassMessage(engine, &da, RVICMSG_EVENTREMOVED, before), 0);
    // The cursor stands past the end, so it goes back first; otherwise the step below would fail
    // for lack of a row.
    EXPECT_TRUE(True(Call(da, "FirstRow")));
    EXPECT_TRUE(True(Call(da, "NextRow")));
    EXPECT_EQ(RVERaisedEvents(engine, nullptr, 0), 0u);
    // An id beyond the flag area is no event of these classes.
    tag_AdtMsgParam beyond = {};
    beyond.eventId = 5000;
    // The message is still answered with 0, just like one for a known event.
    EXPECT_EQ(RVEClassMessage(engine, &da, RVICMSG_EVENTADDED, beyond), 0);
}

TEST_F(ScriptTest, DisconnectTimeOutSetsTheCourtesyTimeOut)
{
    RVsValue da = Connected(New("DataAccess"));
    // A time-out of 60 gives a courtesy time-out of 90, but 0 stays 0 for both, with nothing
    // added.
    const struct {
        int32_t value, disconnect, courtesy;
    } cases[] = {{60, 60, 90}, {0, 0, 0}};
    for (const auto& c : cases) {
        RVsValue v = RVELong(c.value);
        ASSERT_EQ(RVESetProperty(engine, &da, "DisconnectTimeOut", &v), 0);
        // Starting at -1 makes sure that a time-out left unset cannot pass for the expected 0.
        LONG disconnect = -1, courtesy = -1;
        ASSERT_EQ(QTGetTimeOut(Handle(da), nullptr, &disconnect, &courtesy), QT_SUCCESS);
        EXPECT_EQ(disconnect, c.disconnect);
        EXPECT_EQ(courtesy, c.courtesy);
        RVsValue got;
        ASSERT_EQ(RVEGetProperty(engine, &da, "DisconnectTimeOut", &got), 0);
        EXPECT_EQ(got.v.l, c.value);
    }
}

TEST_F(ScriptTest, ListsBecomeStringArrays)
{
    RVsValue da = Connected(New("DataAccess"));
    RVsValue tables = Call(da, "ListTables");
    int32_t lower = 0, upper = 0;
    ASSERT_TRUE(RVEArrayBounds(engine, &tables, &lower, &upper)) << Raised();
    // Lists start at index 1, so the single table t gives the bounds 1 to 1.
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 1);
    RVsValue element;
    ASSERT_TRUE(RVEArrayElement(engine, &tables, 1, &element));
    EXPECT_EQ(Text(element), "t");
    RVsValue fields = Call(da, "ListFields", {Str("t")});
    ASSERT_TRUE(RVEArrayBounds(engine, &fields, &lower, &upper));
    // Table t has the four columns id, name, n and d.
    EXPECT_EQ(upper - lower + 1, 4);

    // A data source without tables gives one empty string at index 0.
    Source empty = SqliteSource("empty");
    RVsValue other = New("DataAccess");
    ASSERT_TRUE(True(Call(other, "ConnectTo", {Str(empty.info.dataSource), RVEEmpty(), RVEEmpty(),
                                               Str(empty.info.typeName), Str(empty.info.path)})));
    RVsValue none = Call(other, "ListTables");
    ASSERT_TRUE(RVEArrayBounds(engine, &none, &lower, &upper));
    // Both arrays hold one element, so the lower bound tells them apart: 1 for a list with one
    // table, 0 for no tables.
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 0);
    ASSERT_TRUE(RVEArrayElement(engine, &none, 0, &element));
    EXPECT_EQ(Text(element), "");
}

TEST_F(ScriptTest, ResultSetSharesAConnectionAndChangesRows)
{
    RVsValue conn;
    RVsValue rs = SharedResultSet(&conn);
    EXPECT_TRUE(True(Call(rs, "Execute", {Str("SELECT id, name FROM t ORDER BY id")}))) << Raised();
    // LocateRow makes the row it finds the current one, and the calls below act on that row.
    EXPECT_TRUE(True(Call(rs, "LocateRow", {Str("name"), Str("two")})));
    EXPECT_EQ(Call(rs, "GetValue", {Str("id")}).v.l, 2);
    EXPECT_TRUE(True(Call(rs, "SetValue", {Str("name"), Str("deux")})));
    EXPECT_TRUE(True(Call(rs, "UpdateRow"))) << Raised();
    // DeleteRow works on the current row of the named table, so the cursor is moved to id 1 first.
    EXPECT_TRUE(True(Call(rs, "FirstRow")));
    EXPECT_TRUE(True(Call(rs, "DeleteRow", {Str("t")}))) << Raised();

    // A second result set reads the table anew, so the check does not rest on rows that rs already
    // holds. With id 1 deleted and id 2 renamed, "deux" and "three" remain.
    RVsValue check = New("ResultSet");
    ASSERT_EQ(RVESetProperty(engine, &check, "Connection", &conn), 0);
    EXPECT_TRUE(True(Call(check, "Execute", {Str("SELECT name FROM t ORDER BY id")})));
    std::vector<std::string> names;
    while (True(Call(check, "NextRow")))
        names.push_back(Text(Call(check, "GetValue", {RVEInteger(1)})));
    EXPECT_EQ(names, (std::vector<std::string>{"deux", "three"}));
    // A table the result does not come from is refused.
    EXPECT_TRUE(True(Call(rs, "FirstRow")));
    EXPECT_FALSE(True(Call(rs, "DeleteRow", {Str("other")})));
    EXPECT_EQ(Raised(), QT_BADP);
}

TEST_F(ScriptTest, DeleteRowDeletesOnlyARowItsValuesFindAlone)
{
    RVsValue conn;
    RVsValue rs = SharedResultSet(&conn);
    ASSERT_TRUE(True(Call(rs, "Execute", {Str("create table twins (name varchar(10))")}))) << Raised();
    ASSERT_TRUE(True(Call(rs, "Execute", {Str("insert into twins values ('same')")})));
    ASSERT_TRUE(True(Call(rs, "Execute", {Str("insert into twins values ('same')")})));
    ASSERT_TRUE(True(Call(rs, "Execute", {Str("insert into twins values ('alone  ')")})));
    // Descending order puts the two 'same' rows first and 'alone  ' last, so FirstRow and LastRow
    // reach the case each check needs.
    ASSERT_TRUE(True(Call(rs, "Execute", {Str("SELECT name FROM twins ORDER BY name DESC")}))) << Raised();
    EXPECT_TRUE(True(Call(rs, "FirstRow")));
    EXPECT_FALSE(True(Call(rs, "DeleteRow", {Str("twins")})));  // 'same' finds both
    EXPECT_EQ(Raised(), QT_NUNQ);
    EXPECT_TRUE(True(Call(rs, "LastRow")));
    EXPECT_TRUE(True(Call(rs, "DeleteRow", {Str("twins")}))) << Raised();  // found with its blanks

    RVsValue check = New("ResultSet");
    ASSERT_EQ(RVESetProperty(engine, &check, "Connection", &conn), 0);
    EXPECT_TRUE(True(Call(check, "Execute", {Str("SELECT count(*) FROM twins")})));
    EXPECT_TRUE(True(Call(check, "NextRow")));
    // Of three rows the refused delete took none and the second took one, which leaves the two
    // equal ones.
    EXPECT_EQ(Call(check, "GetValue", {RVEInteger(1)}).v.l, 2);
}

TEST_F(ScriptTest, ResultSetTakesOnAQueryThatOutlivesIt)
{
    Connected(New("DataAccess"));
    RVsValue conn = New("Connection");
    ASSERT_TRUE(True(Call(conn, "ConnectTo", {Str(source.info.dataSource)}))) << Raised();
    // Made with RVENew directly and not recorded, because the test releases this object itself and
    // TearDown must not release it again.
    RVsValue query = RVEEmpty();
    ASSERT_EQ(RVENew(engine, "Query", nullptr, 0, &query), 0);
    ASSERT_EQ(RVESetProperty(engine, &query, "Connection", &conn), 0);
    RVsValue sql = Str("SELECT name FROM t WHERE id > ?min ORDER BY id");
    ASSERT_EQ(RVESetProperty(engine, &query, "SQL", &sql), 0);
    RVsValue got;
    ASSERT_EQ(RVEGetProperty(engine, &query, "SQL", &got), 0);
    EXPECT_EQ(Text(got), Text(sql));

    RVsValue rs = New("ResultSet");
    // The query already has its connection and SQL at this point, and the result set takes both
    // over from it.
    ASSERT_EQ(RVESetProperty(engine, &rs, "Query", &query), 0);
    EXPECT_EQ(Raised(), 0);
    // The query object goes; the result set keeps its own statement and rows.
    ASSERT_EQ(RVERelease(engine, &query), 0);
    // The parameter is set by its number, on the result set's own statement. With 1 for ?min the
    // condition id > 1 leaves "two" and "three".
    EXPECT_TRUE(True(Call(rs, "SetParameter", {RVEInteger(1), RVEInteger(1)})));
    EXPECT_TRUE(True(Call(rs, "Execute"))) << Raised();
    std::vector<std::string> names;
    while (True(Call(rs, "NextRow")))
        names.push_back(Text(Call(rs, "GetValue", {RVEInteger(1)})));
    EXPECT_EQ(names, (std::vector<std::string>{"two", "three"}));
    RVsValue name;
    // The connection has to outlast the released query as well, and still knows its source name.
    ASSERT_EQ(RVEGetProperty(engine, &conn, "DataSourceName", &name), 0);
    EXPECT_EQ(Text(name), source.info.dataSource);
}

TEST_F(ScriptTest, AddRowWritesScriptValuesOfEachType)
{
    RVsValue da = Connected(New("DataAccess"));
    EXPECT_TRUE(True(Call(da, "Execute", {Str("SELECT id, name, n, d FROM t ORDER BY id")})));
    // The new row takes its columns from the open result, so a SELECT naming all four comes first.
    EXPECT_TRUE(True(Call(da, "AddRow")));
    EXPECT_TRUE(True(Call(da, "SetValue", {Str("id"), RVELong(9)})));
    EXPECT_TRUE(True(Call(da, "SetValue", {Str("name"), Str("nine")})));
    // Column n is text, so the Double is stored as "2.5".
    EXPECT_TRUE(True(Call(da, "SetValue", {Str("n"), RVEDouble(2.5)})));
    // The value is three quarters into 1 March 2000. The DATE column keeps just the day, so it
    // reads back as "2000-03-01".
    EXPECT_TRUE(True(Call(da, "SetValue", {Str("d"), RVEDate(36586.75)})));
    EXPECT_TRUE(True(Call(da, "UpdateRow"))) << Raised();
    EXPECT_TRUE(True(Call(da, "Execute", {Str("SELECT name, n, d FROM t WHERE id = 9")})));
    EXPECT_TRUE(True(Call(da, "NextRow")));
    EXPECT_EQ(Text(Call(da, "GetValue", {RVEInteger(1)})), "nine");
    // A string as the second argument asks for the value as text, whatever the type of the column.
    EXPECT_EQ(Text(Call(da, "GetValue", {RVEInteger(2), Str("")})), "2.5");
    EXPECT_EQ(Text(Call(da, "GetValue", {RVEInteger(3), Str("")})), "2000-03-01");
}

TEST_F(ScriptTest, TimestampsAndTimesAreDatesWithTheTimeAsTheFractionOfTheDay)
{
    RVsValue da = Connected(New("DataAccess"));
    // The declared column types make the values arrive as timestamp and time; both become script
    // dates.
    EXPECT_TRUE(True(Call(da, "Execute", {Str("CREATE TABLE stamps (id INTEGER PRIMARY KEY, ts TIMESTAMP, tm TIME)")})));
    EXPECT_TRUE(True(Call(da, "Execute", {Str("INSERT INTO stamps VALUES (1, '2001-02-03 06:00:00', '18:00:00')")})));
    EXPECT_TRUE(True(Call(da, "Execute", {Str("SELECT id, ts, tm FROM stamps")}))) << Raised();
    EXPECT_TRUE(True(Call(da, "NextRow")));
    RVsValue ts = Call(da, "GetValue", {Str("ts")});
    ASSERT_EQ(RVEBaseType(&ts), RVTYPE_DATE);
    EXPECT_DOUBLE_EQ(ts.v.d, 36925.25);  // 3 Feb 2001, a quarter of the day gone
    RVsValue tm = Call(da, "GetValue", {Str("tm")});
    ASSERT_EQ(RVEBaseType(&tm), RVTYPE_DATE);
    // 18 of 24 hours are 0.75. A bare time has no day, so the whole part stays 0.
    EXPECT_DOUBLE_EQ(tm.v.d, 0.75);
    // Written back, the time stays.
    EXPECT_TRUE(True(Call(da, "SetValue", {Str("ts"), RVEDate(36926.5)})));
    EXPECT_TRUE(True(Call(da, "SetValue", {Str("tm"), RVEDate(0.5)})));
    EXPECT_TRUE(True(Call(da, "UpdateRow"))) << Raised();
    // Selecting again reads the stored values, not those just set in the current row. 36926.5 is
    // noon on 4 February 2001.
    EXPECT_TRUE(True(Call(da, "Execute", {Str("SELECT ts, tm FROM stamps")})));
    EXPECT_TRUE(True(Call(da, "NextRow")));
    EXPECT_DOUBLE_EQ(Call(da, "GetValue", {RVEInteger(1)}).v.d, 36926.5);
    EXPECT_DOUBLE_EQ(Call(da, "GetValue", {RVEInteger(2)}).v.d, 0.5);
}

TEST_F(ScriptTest, OptionsAndTransactions)
{
    RVsValue da = Connected(New("DataAccess"));
    int32_t autoCommit = 0;
    ASSERT_TRUE(RVEFindConstant(engine, "DB_AUTOCOMMIT", &autoCommit));
    // An option can be given by its registered constant or as a plain number; 1025 is accepted,
    // while 77 is refused.
    EXPECT_TRUE(True(Call(da, "Options", {RVELong(autoCommit)})));
    EXPECT_TRUE(True(Call(da, "Options", {RVELong(1025)})));
    EXPECT_FALSE(True(Call(da, "Options", {RVELong(77)})));
    RVsValue off = RVEBoolean(0);
    // With automatic commit off, the DELETE below stays in an open transaction. Left on, it would
    // be final at once and the rollback could not bring the rows back.
    ASSERT_EQ(RVESetProperty(engine, &da, "IsAutoCommit", &off), 0);
    RVsValue got;
    ASSERT_EQ(RVEGetProperty(engine, &da, "IsAutoCommit", &got), 0);
    EXPECT_FALSE(True(got));
    EXPECT_TRUE(True(Call(da, "Execute", {Str("DELETE FROM t")})));
    EXPECT_TRUE(True(Call(da, "Transactions", {RVEInteger(DB_ROLLBACK)}))) << Raised();
    EXPECT_TRUE(True(Call(da, "Execute", {Str("SELECT id FROM t")})));
    EXPECT_TRUE(True(Call(da, "LastRow")));
    // All three rows of Connected are there again after the rollback.
    EXPECT_EQ(Call(da, "Rows").v.l, 3);
    EXPECT_TRUE(True(Call(da, "Close", {RVEInteger(DB_CLOSE)})));
    EXPECT_FALSE(True(Call(da, "IsResultSetAvailable")));
}

TEST_F(ScriptTest, ReferencesAndDBMSColumn)
{
    RVsValue da = New("DataAccess");
    QTObject* qt = Handle(da);
    DWORD status = 0;
    // The engine's reference plus one, then back: the object lives on.
    EXPECT_EQ(RVEAddRef(engine, &da), 0);
    EXPECT_EQ(RVERelease(engine, &da), 0);
    EXPECT_EQ(QTGetStatus(qt, &status), QT_SUCCESS);
    // A DBMSColumn in the query object's heap, through its class control.
    FARPROC proc = GetProcAddress(GetModuleHandleA("odbcext.dll"), "FieldObjectClassControl");
    ASSERT_TRUE(proc);
    auto control = reinterpret_cast<RVClassControlFn>(reinterpret_cast<void*>(proc));
    tag_AdtInstDesc desc = {};
    // On creation the descriptor names the query object the column is made for, and the class
    // control replaces it with the new column.
    desc.object = qt;
    tag_AdtMsgParam none = {};
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_CREATE, &desc, none), 0);
    ASSERT_TRUE(desc.object);
    EXPECT_NE(desc.object, static_cast<void*>(qt));
    // The instance is the column description itself, so the test fills in the fields that the
    // properties then report.
    auto* info = static_cast<QTColumnInfo*>(desc.object);
    strcpy(info->name, "price");
    info->length = 12;
    RVsValue value = RVEEmpty();
    // The record holds the address that receives the value and the id of the property: 1000 gives
    // the name, 1002 the length.
    tag_AdtMsgProp prop = {&value, 1000};
    tag_AdtMsgParam param;
    param.record = &prop;
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_GETPROP, &desc, param), 0);
    EXPECT_EQ(Text(value), "price");
    prop.memberId = 1002;
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_GETPROP, &desc, param), 0);
    EXPECT_EQ(value.v.i, 12);
    // Slot 0 takes the result and slot 1 is the argument, here -3, which method 2000 answers with
    // -2.
    RVsValue values[2] = {RVEEmpty(), RVEInteger(-3)};
    tag_AdtMsgMethod method = {values, 0, 2000};
    param.record = &method;
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_METHOD, &desc, param), 0);
    EXPECT_EQ(values[0].v.i, -2);
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_ADDREF, &desc, none), 0);
    // One release after one added reference already ends the column and clears the descriptor, so
    // creation calls for no release of its own.
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_RELEASE, &desc, none), 0);
    EXPECT_FALSE(desc.object);
    // A column outlives the object it was made for, whatever takes its memory.
    QTObject* owner = nullptr;
    ASSERT_EQ(QTCreate(1, nullptr, nullptr, &owner), QT_SUCCESS);
    desc.object = owner;
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_CREATE, &desc, none), 0);
    ASSERT_TRUE(desc.object);
    strcpy(static_cast<QTColumnInfo*>(desc.object)->name, "kept");
    QTDestroy(owner);
    std::vector<QTObject*> others(3);
    // New objects with SQL text are made to take up the memory the owner gave back. Had the column
    // lived in there, its name could be overwritten.
    for (QTObject*& o : others) {
        ASSERT_EQ(QTCreate(1, nullptr, nullptr, &o), QT_SUCCESS);
        QTSetSQL(o, "select 1", 0);
    }
    // The parameter still points to the method record and the property id was last 1002, so both
    // are set again before reading the name.
    param.record = &prop;
    prop.memberId = 1000;
    value = RVEEmpty();
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_GETPROP, &desc, param), 0);
    EXPECT_EQ(Text(value), "kept");
    // This column never got a reference, so it is deleted outright and not released.
    EXPECT_EQ(control(RVEInstanceOf(engine), RVICMSG_DELETE, &desc, none), 0);
    for (QTObject* o : others)
        QTDestroy(o);
    RVsValue column = RVEEmpty();
    // The engine names no query object at creation: nothing is made.
    EXPECT_EQ(RVENew(engine, "DBMSColumn", nullptr, 0, &column), 0);
    EXPECT_EQ(RVEBaseType(&column), RVTYPE_EMPTY);
}

// A login given to ConnectTo serves that call only: another object naming
// the same source without one gets no share of the authenticated connection.
TEST_F(ScriptTest, PostgresLoginServesOnlyItsCall)
{
    // Without a server the test counts as skipped, not as failed.
    if (!HavePostgres())
        GTEST_SKIP() << "no PostgreSQL server (run through with-postgres.sh)";
    Source pg = PostgresSource();
    RVsValue da = New("DataAccess");
    ASSERT_TRUE(True(Call(da, "ConnectTo", {Str(pg.info.dataSource), Str(pg.login.userId), Str(pg.login.password),
                                            Str(pg.info.typeName), Str(pg.info.path)})))
        << Raised();
    RVsValue user;
    ASSERT_EQ(RVEGetProperty(engine, &da, "UserID", &user), 0);
    EXPECT_EQ(Text(user), pg.login.userId);
    EXPECT_TRUE(True(Call(da, "Execute", {Str("SELECT 12 AS n, CAST('2000-03-01' AS date) AS d")})));
    EXPECT_TRUE(True(Call(da, "NextRow")));
    // The Integer variable sets the type of n; the date below needs none, since its column type
    // already gives a script date.
    EXPECT_EQ(Call(da, "GetValue", {Str("n"), RVEInteger(0)}).v.i, 12);
    EXPECT_DOUBLE_EQ(Call(da, "GetValue", {Str("d")}).v.d, 36586.0);

    RVsValue other = New("DataAccess");
    // The first ConnectTo succeeded under this source name, so what is lacking here is the login.
    // Succeeding would mean that the connection of da, or its login, had been shared.
    EXPECT_FALSE(True(Call(other, "ConnectTo", {Str(pg.info.dataSource)})));
    EXPECT_NE(Raised(), 0);
    EXPECT_FALSE(True(Call(other, "IsConnected")));
}

}  // namespace
