// OmbraSession: the user, the platform, environment values, address books and
// the databases the session keeps.
#include "corelib.h"
#include "objext_fixture.h"

namespace objext_test {
namespace {

// Tests the session object through the script engine: its properties, the environment values it
// reads and writes, the address books it lists and the databases it reuses. The fixture makes one
// session per test, and the table-driven suites derive from it. Tests of a server process build on
// ObjextTest instead, because the server variable has to be set before the session is created.
// Object handles are compared to see whether the session returned an object it already had.
class Session : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
    }
    // Reads the core's environment without going through the session, so what the session wrote is
    // checked independently of how it reads. "<absent>" keeps a missing variable apart from an
    // empty one.
    std::string FileText(const char* name)
    {
        char value[256];
        return OSGetEnvironmentString(name, value, sizeof value) ? value : "<absent>";
    }
    RVsValue session_;
};

TEST_F(Session, ReadsUserPlatformAndVersion)
{
    EXPECT_EQ(Text(Get(session_, "UserName")), "Anna Berg/Sales");
    EXPECT_EQ(Text(Get(session_, "EffectiveUserName")), "Anna Berg/Sales");
    EXPECT_EQ(Text(Get(session_, "Platform")), "Windows/32");
    EXPECT_EQ(Text(Get(session_, "OmbraVersion")), "Ombra Release 4.6") << "string 1 of the core's tables";
    RVsValue onServer = Get(session_, "IsOnServer");
    EXPECT_EQ(onServer.type, RVTYPE_BOOLEAN);
    EXPECT_EQ(onServer.v.i, 0);
    RVsValue exit = Get(session_, "LastExitStatus");
    EXPECT_EQ(exit.type, RVTYPE_LONG);
    EXPECT_EQ(exit.v.l, 0);
    RVsValue name = Str("Someone Else");
    // Calls the engine directly because the returned error code is what is being tested.
    EXPECT_EQ(RVESetProperty(engine_, &session_, "UserName", &name), RVE_ERR_READONLY);
}

struct NothingCase {
    const char* property;
    uint16_t classNo;
};

class OutsideAnAgent : public Session, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(OutsideAnAgent, AgentPropertiesAreNothingOfTheirClass)
{
    RVsValue value = Get(session_, GetParam().property);
    EXPECT_EQ(value.type, RVTYPE_OBJECT);
    EXPECT_EQ(value.v.obj.handle, nullptr);
    ASSERT_NE(value.v.obj.classId, nullptr);
    // A null object still carries its class, whose first field is a base plus the class number:
    // CurrentAgent, number 9, gives 0x29131409.
    EXPECT_EQ(value.v.obj.classId->Data1, 0x29131400u + GetParam().classNo);
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideAnAgent,
    ::testing::Values(NothingCase{"CurrentDatabase", 2}, NothingCase{"CurrentAgent", 9},
                      NothingCase{"SavedData", 4}));

TEST_F(ObjextTest, SessionInAServerProcessSaysSo)
{
    // The variable belongs to the whole process, so it is set just around New and removed at once
    // to keep it from reaching later tests. IsOnServer is read after the removal and still answers
    // -1, so the session keeps what it found when it was created.
    SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
    RVsValue session = New("OmbraSession");
    SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);
    EXPECT_EQ(Get(session, "IsOnServer").v.i, -1);
}

struct EnvCase {
    const char* name;
    // A function rather than a value, because the table is built before any fixture exists and
    // strings have to be made by the fixture.
    RVsValue (*value)(Session&);
    const char* stored;   // text in the environment afterwards, "<absent>" for none
    uint16_t error;       // raised by SetEnvironmentVar, 0 for none
    uint16_t readType;    // type GetEnvironmentValue answers
    const char* readBack; // Long or Date of GetEnvironmentValue, as text
};

class EnvironmentRoundTrip : public Session, public ::testing::WithParamInterface<EnvCase> {
public:
    // Gives the free functions below a public way to the fixture's Str.
    RVsValue MakeString(const char* text) { return Str(text); }
};

// The cast holds because SetsAndReadsBack passes its own fixture; a Session of another kind must
// not be passed to these functions.
RVsValue Twelve(Session& s) { return static_cast<EnvironmentRoundTrip&>(s).MakeString("12"); }
RVsValue Words(Session& s) { return static_cast<EnvironmentRoundTrip&>(s).MakeString("blue sky"); }
RVsValue Zero(Session& s) { return static_cast<EnvironmentRoundTrip&>(s).MakeString("0"); }
RVsValue SummerDate(Session&) { return RVEDate(46218.6041666667); }  // 2026-07-15 14:30:00
RVsValue Seven(Session&) { return RVEInteger(7); }
RVsValue Nothing(Session&) { return RVEEmpty(); }
RVsValue Fraction(Session&) { return RVEDouble(1.5); }

TEST_P(EnvironmentRoundTrip, SetsAndReadsBack)
{
    const EnvCase& c = GetParam();
    // The engine can hand over a Variant by reference or by value, and the session must read the
    // same argument from both forms.
    for (BOOL byReference : {TRUE, FALSE}) {
        SCOPED_TRACE(byReference ? "Variant by reference" : "Variant by value");
        RVESetVariantByReference(engine_, byReference);
        // The marker shows whether the call wrote anything: a refused value must leave it in
        // place, an accepted one must replace it.
        OSSetEnvironmentVariable(c.name, "<before>");
        Call(session_, "SetEnvironmentVar", {Str(c.name), c.value(*this)});
        Raised raised = LastError();
        EXPECT_EQ(raised.raised ? raised.number : 0, c.error);
        EXPECT_EQ(FileText(c.name), c.error ? "<before>" : c.stored);
        // After a refusal the marker is still stored, so there is nothing of this case to read
        // back.
        if (c.error)
            continue;
        RVsValue read = Call(session_, "GetEnvironmentValue", {Str(c.name)});
        EXPECT_EQ(read.type, c.readType);
        // An Empty result has no text to compare; its type alone is checked above.
        if (read.type == RVTYPE_LONG) {
            EXPECT_EQ(std::to_string(read.v.l), c.readBack);
        } else if (read.type == RVTYPE_DATE) {
            EXPECT_EQ(DateText(read), c.readBack);
        }
        EXPECT_EQ(Text(Call(session_, "GetEnvironmentString", {Str(c.name)})), c.stored);
    }
}

// The text alone decides the type read back: the String "12" returns as a Long, while "blue sky"
// and "0" give Empty from GetEnvironmentValue although GetEnvironmentString still answers their
// text. Setting Empty leaves the variable present with an empty text, and the Double 1.5 is
// refused.
INSTANTIATE_TEST_SUITE_P(Values, EnvironmentRoundTrip,
    ::testing::Values(EnvCase{"Count", Twelve, "12", 0, RVTYPE_LONG, "12"},
                      EnvCase{"Sky", Words, "blue sky", 0, RVTYPE_EMPTY, ""},
                      EnvCase{"Zero", Zero, "0", 0, RVTYPE_EMPTY, ""},
                      EnvCase{"When", SummerDate, "2026-07-15 14:30:00", 0, RVTYPE_DATE, "2026-07-15 14:30:00"},
                      EnvCase{"Flag", Seven, "7", 0, RVTYPE_LONG, "7"},
                      EnvCase{"Cleared", Nothing, "", 0, RVTYPE_EMPTY, ""},
                      EnvCase{"Ratio", Fraction, "", 4065, RVTYPE_EMPTY, ""}));

TEST_F(Session, AbsentVariablesAndEmptyNamesGiveEmptyValues)
{
    EXPECT_EQ(Call(session_, "GetEnvironmentValue", {Str("Missing")}).type, RVTYPE_EMPTY);
    EXPECT_EQ(Call(session_, "GetEnvironmentString", {Str("Missing")}).type, RVTYPE_EMPTY);
    // A write under an empty name is ignored without an error, and reading that name gives Empty,
    // also without an error.
    Call(session_, "SetEnvironmentVar", {Str(""), Str("x")});
    EXPECT_FALSE(LastError().raised);
    EXPECT_EQ(Call(session_, "GetEnvironmentString", {Str("")}).type, RVTYPE_EMPTY);
    EXPECT_EQ(LastError().raised ? LastError().text : "", "");
    Call(session_, "SetEnvironmentVar", {Str("Bad"), RVEDouble(2.5)});
    EXPECT_EQ(LastError().text, "Environment variables must be strings, dates or integers");
}

TEST_F(Session, EnvironmentIsSharedWithAnotherEngineInstance)
{
    Call(session_, "SetEnvironmentVar", {Str("Shared"), Str("from one")});
    // A second engine in the same process gets its own session, but both sessions work on the same
    // environment.
    RVEngine* other = RVECreateEngine();
    ASSERT_EQ(RVELoadLibrary(other, "objext.dll"), 0);
    RVsValue otherSession = RVEEmpty();
    ASSERT_EQ(RVENew(other, "OmbraSession", nullptr, 0, &otherSession), 0);
    EXPECT_NE(otherSession.v.obj.handle, session_.v.obj.handle) << "one session per instance";
    RVsValue name;
    // The argument is made by the second engine, since that is the engine which runs the call.
    RVEStringValue(other, "Shared", &name);
    RVsValue value = RVEEmpty();
    ASSERT_EQ(RVECallMethod(other, &otherSession, "GetEnvironmentString", &name, 1, &value), 0);
    char text[64];
    RVEValueText(other, &value, text, sizeof text);
    EXPECT_STREQ(text, "from one");
    // Ending the second engine must leave the first one's session working, which the next check
    // proves.
    RVEDestroyEngine(other);
    EXPECT_EQ(Text(Get(session_, "Platform")), "Windows/32") << "this instance's session survives";
}

// Lists the file names of an array of database objects. If servers is given, one entry per book is
// appended to it: the server name, a space and "private" or "public", so a local private book
// gives " private". The list is not cleared here, so a caller that reuses it must do that first.
std::vector<std::string> BookFiles(Session& s, RVEngine* engine, const RVsValue& books, std::vector<std::string>* servers)
{
    std::vector<std::string> files;
    int32_t lower = 0, upper = -1;
    // A value that is no array, such as the result of a failed call, gives an empty list, so the
    // caller's comparison fails instead of the loop running on it.
    if (!RVEArrayBounds(engine, &books, &lower, &upper))
        return files;
    for (int32_t i = lower; i <= upper; i++) {
        RVsValue db;
        RVEArrayElement(engine, &books, i, &db);
        RVsValue file = RVEEmpty(), server = RVEEmpty(), isPrivate = RVEEmpty();
        RVEGetProperty(engine, &db, "FileName", &file);
        RVEGetProperty(engine, &db, "Server", &server);
        RVEGetProperty(engine, &db, "IsPrivateAddressBook", &isPrivate);
        char text[64];
        RVEValueText(engine, &file, text, sizeof text);
        files.push_back(text);
        RVEValueText(engine, &server, text, sizeof text);
        if (servers)
            servers->push_back(std::string(text) + (isPrivate.v.i ? " private" : " public"));
    }
    (void)s;
    return files;
}

TEST_F(Session, AddressBooksOfThisMachineAndTheMailServer)
{
    // The names are separated by a comma and a space, and the space must not end up in the second
    // file name.
    SetEnvironment("NAMES", "names.qsf, people.qsf");
    RVsValue books = Get(session_, "AddressBooks");
    EXPECT_EQ(books.type, RVTYPE_ARRAY | RVTYPE_OBJECT);
    std::vector<std::string> servers;
    EXPECT_EQ(BookFiles(*this, engine_, books, &servers), (std::vector<std::string>{"names.qsf", "people.qsf"}));
    EXPECT_EQ(servers, (std::vector<std::string>{" private", " private"}));

    // Location.2 names the mail server, and NAMES@Hub stands in for the list which that server
    // would answer. Its books follow the local ones.
    SetEnvironment("Location.2", "Hub");
    SetEnvironment("NAMES@Hub", "corp.qsf");
    // BookFiles appends, so the entries of the first call have to go.
    servers.clear();
    books = Get(session_, "AddressBooks");
    EXPECT_EQ(BookFiles(*this, engine_, books, &servers),
              (std::vector<std::string>{"names.qsf", "people.qsf", "corp.qsf"}));
    EXPECT_EQ(servers.back(), "Hub public");
}

TEST_F(Session, AddressBooksFallBackToTheLocationsOtherServer)
{
    SetEnvironment("NAMES", "");
    // No NAMES@Gone is set, so this server cannot be reached and the search goes on to the one in
    // Location.25.
    SetEnvironment("Location.2", "Gone");
    SetEnvironment("Location.25", "Relay");
    SetEnvironment("NAMES@Relay", "relay.qsf");
    std::vector<std::string> servers;
    EXPECT_EQ(BookFiles(*this, engine_, Get(session_, "AddressBooks"), &servers),
              (std::vector<std::string>{"relay.qsf"}));
    EXPECT_EQ(servers, (std::vector<std::string>{"Relay public"}));
}

struct BookFailure {
    const char* names;
    const char* mailServer;  // null: none
    const char* serverBooks; // null: the server is not reachable
    uint16_t error;
};

class AddressBookErrors : public Session, public ::testing::WithParamInterface<BookFailure> {};

TEST_P(AddressBookErrors, AreRaised)
{
    const BookFailure& c = GetParam();
    SetEnvironment("NAMES", c.names);
    // A null entry leaves its variable unset. For the server's books this differs from an empty
    // text, which means a server that answers but has no books.
    if (c.mailServer)
        SetEnvironment("Location.2", c.mailServer);
    // The variable's name is built from mailServer, so a case that sets serverBooks must also set
    // mailServer.
    if (c.serverBooks)
        SetEnvironment((std::string("NAMES@") + c.mailServer).c_str(), c.serverBooks);
    RVsValue books = Get(session_, "AddressBooks");
    EXPECT_FALSE(books.type & RVTYPE_ARRAY);
    EXPECT_EQ(LastError().number, c.error);
}

// With no local books and no mail server the error is 4227. The other cases do have a local book,
// yet a failing server makes the whole call fail with 4202 instead of returning the local part.
INSTANTIATE_TEST_SUITE_P(Table, AddressBookErrors,
    ::testing::Values(BookFailure{"", nullptr, nullptr, 4227}, BookFailure{"names.qsf", "Gone", nullptr, 4202},
                      // A server without books (413, flagged as remote) is not asked again elsewhere.
                      BookFailure{"names.qsf", "Hub", "", 4202}));

TEST_F(Session, NewDatabaseReusesTheSessionsObjectForTheSameServerAndFile)
{
    RVsValue local = New("OmbraDatabase", {Str(""), Str("orders.qsf")});
    // File names match without regard to case, and so do server names, as "hub" shows below.
    RVsValue again = New("OmbraDatabase", {Str(""), Str("ORDERS.QSF")});
    EXPECT_EQ(local.v.obj.handle, again.v.obj.handle);
    // The server is part of the match: the same file on Hub is another object.
    RVsValue onHub = New("OmbraDatabase", {Str("Hub"), Str("orders.qsf")});
    EXPECT_NE(onHub.v.obj.handle, local.v.obj.handle);
    EXPECT_EQ(New("OmbraDatabase", {Str("hub"), Str("orders.qsf")}).v.obj.handle, onHub.v.obj.handle);
    EXPECT_EQ(Text(Get(onHub, "FilePath")), "Hub!!orders.qsf");
    EXPECT_EQ(Get(onHub, "Parent").v.obj.handle, session_.v.obj.handle);
}

// An empty server means this machine: a server's database is never taken for a local one.
TEST_F(Session, EmptyServerMatchesOnlyLocalDatabases)
{
    // The server's database is made first, so a match by file name alone would wrongly return it
    // for the local one.
    RVsValue onHub = New("OmbraDatabase", {Str("Hub"), Str("orders.qsf")});
    RVsValue local = New("OmbraDatabase", {Str(""), Str("orders.qsf")});
    EXPECT_NE(local.v.obj.handle, onHub.v.obj.handle);
    EXPECT_EQ(Text(Get(local, "Server")), "");
}

TEST_F(ObjextTest, OnAServerOnlyItsOwnDatabasesAreValid)
{
    SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
    // In a server process the user name is the server's own name, so "hub" below is this server
    // and "Elsewhere" a foreign one.
    SetEnvironment("UserName", "Hub");
    RVsValue session = New("OmbraSession");
    SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);
    EXPECT_EQ(Get(session, "IsOnServer").v.i, -1);
    RVsValue own = New("OmbraDatabase", {Str("hub"), Str("local.qsf")});
    EXPECT_FALSE(LastError().raised);
    EXPECT_EQ(Text(Get(own, "FileName")), "local.qsf");
    RVsValue foreign = New("OmbraDatabase", {Str("Elsewhere"), Str("remote.qsf")});
    Raised raised = LastError();
    EXPECT_EQ(raised.number, 4184);
    EXPECT_EQ(raised.text, "Cannot access foreign servers when running on a server");
    ASSERT_NE(foreign.v.obj.handle, nullptr) << "the object stays, marked invalid";
    // An invalid object answers a property with Empty and raises an error that names the file; a
    // method call on it raises an error too.
    EXPECT_EQ(Get(foreign, "FileName").type, RVTYPE_EMPTY);
    EXPECT_EQ(LastError().text, "This database object is invalid (remote.qsf)");
    Call(foreign, "Close");
    EXPECT_EQ(LastError().number, 4185);
}

TEST_F(Session, CloseDeletesTheSessionsObjectsButKeepsItUsable)
{
    RVsValue time = New("OmbraDateTime", {Str("2026-01-01")});
    RVsValue db = New("OmbraDatabase", {Str(""), Str("orders.qsf")});
    // Close deletes the objects made under the session but not the session itself, which must
    // still answer afterwards. The terminate message in the next test deletes both.
    Call(session_, "Close");
    EXPECT_FALSE(RVEIsAlive(engine_, &time));
    EXPECT_FALSE(RVEIsAlive(engine_, &db));
    EXPECT_TRUE(RVEIsAlive(engine_, &session_));
    EXPECT_EQ(Text(Get(session_, "Platform")), "Windows/32");
}

TEST_F(Session, TerminateDeletesTheSessionAndItsChildren)
{
    RVsValue time = New("OmbraDateTime", {Str("2026-01-01")});
    uint32_t before = RVEDeletedCount(engine_);
    BOOL sent = FALSE;
    EXPECT_EQ(RVELibraryMessage(engine_, "objext.dll", RVXMSG_TERMINATE, (uintptr_t)RVEInstanceOf(engine_), 0, &sent), 0);
    EXPECT_FALSE(RVEIsAlive(engine_, &time));
    EXPECT_FALSE(RVEIsAlive(engine_, &session_));
    // The date-time and the session make two deletions; a higher count would mean that something
    // was deleted twice.
    EXPECT_EQ(RVEDeletedCount(engine_), before + 2);
}

}  // namespace
}  // namespace objext_test
