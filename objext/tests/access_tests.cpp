// The database's access members (GrantAccess, QueryAccess, RevokeAccess,
// Managers, CurrentAccessLevel) and the exact ids GetDocumentByID and
// GetDocumentByUNID take.
#include "objext_fixture.h"

#include <algorithm>

#include "corelib.h"
#include "qsfgen.h"

namespace objext_test {
namespace {

// Runs the access members of a database object against a small list of three entries, two at level
// 6 and one at 3. SetUp builds the database from a text description and opens it through a script
// object, and the tests then change the list by the object's own members, by its ACL object or by
// direct core calls, and read the outcome back with QueryAccess. Refusals are judged by the number
// in LastError. The server test replaces the engine, so from there on it works with a database
// object of its own instead of `db_`.
class Access : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        std::string error;
        ASSERT_TRUE(qsfgen::Make("team.qsf", "acl Ann Lee | 6\nacl Bob Ray | 3\nacl Cy Dee | 6\ndocument\n  Subject = \"x\"\n",
                                 &error))
            << error;
        db_ = New("OmbraDatabase", {Str(""), Str("team.qsf")});
    }
    int16_t Level(const char* name) { return Call(db_, "QueryAccess", {Str(name)}).v.i; }
    RVsValue session_, db_;
};

// Follows one existing entry from 3 to 4 and one new name from its grant at 2 to its removal,
// after which its level reads 0.
TEST_F(Access, GrantQueryAndRevoke)
{
    EXPECT_EQ(Level("bob ray"), 3) << "names compare without case";
    Call(db_, "GrantAccess", {Str("Bob Ray"), RVEInteger(4)});
    EXPECT_EQ(Level("Bob Ray"), 4);
    Call(db_, "GrantAccess", {Str("Dee New"), RVEInteger(2)});
    EXPECT_EQ(Level("Dee New"), 2) << "a new entry";
    Call(db_, "RevokeAccess", {Str("Dee New")});
    EXPECT_EQ(Level("Dee New"), 0);
    EXPECT_FALSE(LastError().raised) << LastError().text;

    // An empty name has an error of its own, 4092; 7 and -1 lie one step outside the levels 0 to 6
    // and give 4095.
    const struct {
        const char* name;
        int16_t level;
        uint16_t error;
    } refused[] = {{"", 3, 4092}, {"Eve", 7, 4095}, {"Eve", -1, 4095}};
    for (const auto& r : refused) {
        Call(db_, "GrantAccess", {Str(r.name), RVEInteger(r.level)});
        EXPECT_EQ(LastError().number, r.error) << r.name << " " << r.level;
    }
    EXPECT_EQ(Level("Eve"), 0) << "nothing stored for a refused level";
}

// The ACL object is fetched before the grant and saved after it. If it kept a copy of the list
// from the time it was fetched, its Save would put Bob Ray back to 3.
TEST_F(Access, AKeptAccessListDoesNotUndoAGrant)
{
    RVsValue acl = Get(db_, "ACL");
    ASSERT_NE(acl.v.obj.handle, nullptr);
    Call(db_, "GrantAccess", {Str("Bob Ray"), RVEInteger(5)});
    Call(acl, "Save");
    EXPECT_EQ(Level("Bob Ray"), 5) << "the list object's Save writes the list as it now is";
    RVsValue entry = Call(acl, "GetEntry", {Str("Bob Ray")});
    EXPECT_EQ(Get(entry, "Level").v.i, 5);
}

TEST_F(Access, ManagersAndTheCurrentLevel)
{
    RVsValue managers = Get(db_, "Managers");
    ASSERT_EQ(managers.type, RVTYPE_ARRAY | RVTYPE_STRING) << LastError().text;
    // These bounds describe an empty range, so the loop below runs no step unless RVEArrayBounds
    // fills them in.
    int32_t lower = 0, upper = -1;
    ASSERT_TRUE(RVEArrayBounds(engine_, &managers, &lower, &upper));
    std::vector<std::string> names;
    for (int32_t i = lower; i <= upper; i++) {
        RVsValue element;
        RVEArrayElement(engine_, &managers, i, &element);
        names.push_back(Text(element));
    }
    // Sorted because the test makes no demand on the order in which Managers gives the names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann Lee", "Cy Dee"}));

    // CurrentAccessLevel follows the user name in the environment: as Bob Ray the database answers
    // 3, the level of his entry.
    SetEnvironment("UserName", "Bob Ray");
    EXPECT_EQ(Get(db_, "CurrentAccessLevel").v.i, 3);
}

// The exact ids must lead to the same object the collection gave, not to a second one for the same
// document.
TEST_F(Access, DocumentIdsMustBeExact)
{
    RVsValue doc = Call(Get(db_, "AllDocuments"), "GetFirstDocument");
    std::string id = Text(Get(doc, "NoteID"));
    std::string unid = Text(Get(doc, "UniversalID"));
    EXPECT_EQ(Call(db_, "GetDocumentByID", {Str(id.c_str())}).v.obj.handle, doc.v.obj.handle);
    EXPECT_EQ(Call(db_, "GetDocumentByUNID", {Str(unid.c_str())}).v.obj.handle, doc.v.obj.handle);
    // Valid digits with a tail, with eight more digits in front, and with a sign: a lenient number
    // parser could accept each of them.
    const std::string refused[] = {id + "zz", "12345678" + id, "-" + id};
    for (const std::string& text : refused) {
        EXPECT_EQ(Call(db_, "GetDocumentByID", {Str(text.c_str())}).v.obj.handle, nullptr) << text;
        EXPECT_EQ(LastError().number, 4091) << text;
    }
    // One character too many, a last character that is no hex digit, and one character too few.
    const std::string badUnids[] = {unid + "0", unid.substr(0, 31) + "g", unid.substr(0, 31)};
    for (const std::string& text : badUnids) {
        EXPECT_EQ(Call(db_, "GetDocumentByUNID", {Str(text.c_str())}).v.obj.handle, nullptr) << text;
        EXPECT_EQ(LastError().number, 4091) << text;
    }
}

// In a server process a database opens only for the user the program runs
// for: through the user's own entry or a group of the address book.
TEST_F(Access, OnAServerADatabaseOpensForTheUserOrTheUsersGroups)
{
    std::string error;
    ASSERT_TRUE(qsfgen::Make("names.qsf", "document\n  ListName = \"Sales Team\"\n  Members = \"Ada Ng\" : \"Anna Berg/Sales\"\n",
                             &error))
        << error;
    // The engine is made anew after the variable is set, so that the new session starts as a
    // server's. `session_` and `db_` belong to the destroyed engine and are not used below.
    RVEDestroyEngine(engine_);
    SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
    engine_ = RVECreateEngine();
    RVELoadLibrary(engine_, "objext.dll");
    RVsValue db = New("OmbraDatabase", {Str(""), Str("team.qsf")});
    SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);  // the session has read it
    EXPECT_EQ(LastError().number, 4060);
    EXPECT_EQ(LastError().text, "User Anna Berg/Sales cannot open database team.qsf");
    EXPECT_EQ(Get(db, "IsOpen").v.i, 0);

    // The list changes through a handle of the ID's own: the server's user
    // is no manager of it.
    auto grant = [](const char* name, uint16_t level) {
        DatabaseHandle team = 0;
        ASSERT_EQ(QSFDbOpen("team.qsf", &team), 0);
        MemHandle acl = 0;
        ASSERT_EQ(QSFDbReadACL(team, &acl), 0);
        // ACLUpdateEntry fails for a name without an entry, and then the entry is added; so one
        // call serves both new and existing names. An ASSERT in here leaves just the lambda, not
        // the test.
        if (ACLUpdateEntry(acl, name, ACL_UPDATE_LEVEL, nullptr, level, nullptr, 0)) {
            ASSERT_EQ(ACLAddEntry(acl, name, level, nullptr, 0), 0);
        }
        ASSERT_EQ(QSFDbStoreACL(team, acl, 0, 0), 0);
        OSMemFree(acl);
        QSFDbClose(team);
    };
    // The steps build on each other: the group's 2 lets the user in, a default of 4 does not lift
    // that 2, and the user's own 1 then wins over the group although it is lower.
    grant("Sales Team", 2);
    EXPECT_NE(Call(db, "Open", {Str(""), Str("")}).v.i, 0) << LastError().text;
    EXPECT_EQ(Call(db, "QueryAccess", {Str("Anna Berg/Sales")}).v.i, 2) << "the level of the user's group";
    EXPECT_EQ(Call(db, "QueryAccess", {Str("Bob Ray")}).v.i, 3);
    grant("-Default-", 4);
    EXPECT_EQ(Call(db, "QueryAccess", {Str("Anna Berg/Sales")}).v.i, 2) << "a group's entry before the default";
    EXPECT_EQ(Call(db, "QueryAccess", {Str("Zed")}).v.i, 4);
    grant("Anna Berg/Sales", 1);
    EXPECT_EQ(Call(db, "QueryAccess", {Str("Anna Berg/Sales")}).v.i, 1) << "the user's own entry before the groups'";
    Call(db, "GrantAccess", {Str("Anna Berg/Sales"), RVEInteger(6)});
    EXPECT_EQ(LastError().number, 4433) << "a depositor may not change the list: " << LastError().text;
    EXPECT_EQ(Call(db, "QueryAccess", {Str("Anna Berg/Sales")}).v.i, 1);
    EXPECT_EQ(Get(Get(db, "AllDocuments"), "Count").v.l, 1);
}

}  // namespace
}  // namespace objext_test
