// Databases made from a database (copies, databases from a template,
// replicas), replication with a server's replica, compaction, and opening
// only when modified or the user's mail database.
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace objext_test {
namespace {

// Makes new databases from one small source file and compares each with that source in documents,
// views, replica ID, title, template name and access. The source holds one document, one view and
// one access entry, so the expected counts stay small. Later tests replicate with a copy under the
// Hub server's folder, compact, and open by modification time or mail setting. Script objects do
// most of the work; the core is called directly to prepare files, change the server's access list
// and add documents with reader lists.
const char kRecipes[] = R"(
title Recipes
template Recipe Book
document
  Subject = "Soup"
form Recipe
view All
  select @All
acl Bob Cook | 3
)";

class Copies : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        std::string error;
        ASSERT_TRUE(qsfgen::Make("recipes.qsf", kRecipes, &error)) << error;
        db_ = New("OmbraDatabase", {Str(""), Str("recipes.qsf")});
    }
    // Fetches the collection anew on each call, so documents added since the last count are
    // included.
    int32_t Count(const RVsValue& db) { return Get(Get(db, "AllDocuments"), "Count").v.l; }
    // The bounds are inclusive: 0 to 0 is one view. The starting values 0 and -1 give 0 if the
    // bounds are not filled in.
    int32_t Views(const RVsValue& db)
    {
        RVsValue views = Get(db, "Views");
        int32_t lower = 0, upper = -1;
        RVEArrayBounds(engine_, &views, &lower, &upper);
        return upper - lower + 1;
    }
    void AddDocument(const RVsValue& db, const char* subject)
    {
        RVsValue doc = New("OmbraDocument", {db});
        Call(doc, "ReplaceItemValue", {Str("Subject"), Str(subject)});
        Call(doc, "Save", {RVEInteger(1), RVEInteger(0)});
    }
    // The server's replica of recipes.qsf, through the ID's own handle.
    static DatabaseHandle ServerReplica()
    {
        char path[256];
        DatabaseHandle db = 0;
        EXPECT_EQ(OSPathNetConstruct(nullptr, "Hub", "recipes.qsf", path), 0);
        EXPECT_EQ(QSFDbOpen(path, &db), 0);
        return db;
    }
    // Gives `name` that level in the server replica's access list.
    static void GrantOnServer(const char* name, uint16_t level)
    {
        DatabaseHandle db = ServerReplica();
        MemHandle acl = 0;
        ASSERT_EQ(QSFDbReadACL(db, &acl), 0);
        ASSERT_EQ(ACLAddEntry(acl, name, level, nullptr, 0), 0);
        ASSERT_EQ(QSFDbStoreACL(db, acl, 0, 0), 0);
        OSMemFree(acl);
        QSFDbClose(db);
    }
    // Members are destroyed in reverse order, so db_ goes before the session it was made under.
    RVsValue session_, db_;
};

// What one way of making a database must produce. sameReplica compares the new replica ID with the
// source's, and designTemplate is the expected DesignTemplateName, empty when no template is
// recorded.
struct CopyCase {
    const char* method;
    int16_t inherit;  // -1: no such argument
    int32_t documents;
    bool sameReplica;
    const char* designTemplate;
    int16_t bobLevel;
};

class CopyKinds : public Copies, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyKinds, TakeTheDesignAndWhatTheirKindAdds)
{
    const CopyCase& c = GetParam();
    std::vector<RVsValue> args = {Str(""), Str("made.qsf")};
    // Only CreateFromTemplate takes the third argument, so it is left out for the other methods.
    if (c.inherit >= 0)
        args.push_back(RVEInteger(c.inherit));
    RVsValue made = Call(db_, c.method, args);
    ASSERT_NE(made.v.obj.handle, nullptr) << LastError().text;
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_NE(Get(made, "IsOpen").v.i, 0);
    EXPECT_EQ(Text(Get(made, "FileName")), "made.qsf");
    EXPECT_EQ(Count(made), c.documents);
    EXPECT_EQ(Views(made), 1);
    // Compares two truth values, so a copy that kept the source's ID fails just as a replica with
    // a new one does.
    EXPECT_EQ(Text(Get(made, "ReplicaID")) == Text(Get(db_, "ReplicaID")), c.sameReplica);
    EXPECT_EQ(Text(Get(made, "Title")), "Recipes");
    EXPECT_EQ(Text(Get(made, "DesignTemplateName")), c.designTemplate);
    EXPECT_EQ(Call(made, "QueryAccess", {Str("Bob Cook")}).v.i, c.bobLevel);
}

// Every kind brings the view, the title and Bob's level 3. Only the replica also brings the
// document and the replica ID, and only inherit 1 records "Recipe Book" as the design template.
INSTANTIATE_TEST_SUITE_P(Table, CopyKinds,
    ::testing::Values(CopyCase{"CreateCopy", -1, 0, false, "", 3},
                      CopyCase{"CreateFromTemplate", 1, 0, false, "Recipe Book", 3},
                      CopyCase{"CreateFromTemplate", 0, 0, false, "", 3},
                      CopyCase{"CreateReplica", -1, 1, true, "", 3}));

TEST_F(Copies, ATemplatesCopyMakesItsUserManager)
{
    RVsValue made = Call(db_, "CreateFromTemplate", {Str(""), Str("made.qsf"), RVEInteger(1)});
    EXPECT_EQ(Call(made, "QueryAccess", {Str("Anna Berg/Sales")}).v.i, 6);
    // Compared with the source's own answer instead of a fixed level, since kRecipes has no entry
    // for this user.
    EXPECT_EQ(Call(Call(db_, "CreateCopy", {Str(""), Str("copy.qsf")}), "QueryAccess", {Str("Anna Berg/Sales")}).v.i,
              Call(db_, "QueryAccess", {Str("Anna Berg/Sales")}).v.i)
        << "a copy keeps the list as it is";
}

TEST_F(Copies, ANewDatabaseIsNeverWrittenOverAnExistingOne)
{
    // The target is the source file itself, so the count afterwards also shows that the refused
    // call left its document in place.
    RVsValue made = Call(db_, "CreateCopy", {Str(""), Str("recipes.qsf")});
    EXPECT_EQ(made.v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 260);
    EXPECT_EQ(Count(db_), 1);

    // Nothing was opened, so the error is about the source object, not the target file.
    RVsValue closed = New("OmbraDatabase", {Str(""), Str("")});
    EXPECT_EQ(Call(closed, "CreateReplica", {Str(""), Str("other.qsf")}).v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 4063);
}

TEST_F(Copies, ReplicationExchangesChangesWithTheServersReplica)
{
    // The folders must exist before anything is created on Hub, the outer one first, because
    // CreateDirectoryA makes only one level.
    ASSERT_TRUE(CreateDirectoryA((dataDir_ + "\\servers").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dataDir_ + "\\servers\\Hub").c_str(), nullptr));
    RVsValue remote = Call(db_, "CreateReplica", {Str("Hub"), Str("recipes.qsf")});
    ASSERT_NE(remote.v.obj.handle, nullptr) << LastError().text;
    GrantOnServer("Anna Berg/Sales", ACL_LEVEL_EDITOR);  // the ID's user replicates as an editor
    AddDocument(db_, "Stew");
    AddDocument(remote, "Bread");

    RVsValue done = Call(db_, "Replicate", {Str("Hub")});
    EXPECT_NE(done.v.i, 0) << LastError().text;
    // Each side started with Soup and gained one document of its own, so after the exchange both
    // hold Soup, Stew and Bread.
    EXPECT_EQ(Count(db_), 3);
    EXPECT_EQ(Count(remote), 3);

    // A copy gets its own replica ID, so Hub has no replica to match it, although a file made from
    // the same source is there.
    RVsValue lonely = Call(db_, "CreateCopy", {Str(""), Str("lonely.qsf")});
    EXPECT_EQ(Call(lonely, "Replicate", {Str("Hub")}).v.i, 0);
    EXPECT_EQ(LastError().number, 270);
    EXPECT_EQ(Call(remote, "Replicate", {Str("Hub")}).v.i, 0);
    EXPECT_EQ(LastError().number, 4218) << "only a local database replicates";
}

// The server's replica is replicated as the ID's user: a reader there gets
// only the documents its Readers items let the user read, and sends nothing.
TEST_F(Copies, ReplicationTakesAndGivesWhatTheUserMayThere)
{
    ASSERT_TRUE(CreateDirectoryA((dataDir_ + "\\servers").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dataDir_ + "\\servers\\Hub").c_str(), nullptr));
    RVsValue remote = Call(db_, "CreateReplica", {Str("Hub"), Str("recipes.qsf")});
    ASSERT_NE(remote.v.obj.handle, nullptr) << LastError().text;
    GrantOnServer("Anna Berg/Sales", ACL_LEVEL_READER);
    AddDocument(remote, "Bread");
    // These notes are written through the core so that each can name its one allowed reader. The
    // handle is closed again before replication starts.
    DatabaseHandle server = ServerReplica();
    for (const char* reader : {"Bob Cook", "Anna Berg/Sales"}) {
        NoteHandle note = 0;
        ASSERT_EQ(QSFNoteCreate(server, &note), 0);
        std::string subject = std::string("For ") + reader;
        QSFItemSetText(note, "Subject", subject.c_str(), (uint16_t)subject.size());
        // The 10 is the length of the item name "DocReaders" and must change with it.
        QSFItemAppend(note, ITEM_SUMMARY | ITEM_NAMES | ITEM_READERS, "DocReaders", 10, OMBRA_TYPE_TEXT, reader,
                      (uint32_t)std::strlen(reader));
        ASSERT_EQ(QSFNoteUpdate(note, 0), 0);
        QSFNoteClose(note);
    }
    QSFDbClose(server);
    AddDocument(db_, "Stew");

    EXPECT_NE(Call(db_, "Replicate", {Str("Hub")}).v.i, 0) << LastError().text;
    std::vector<std::string> here;
    RVsValue all = Get(db_, "AllDocuments");
    // Each step passes the current document to get the next; an object without a handle ends the
    // walk.
    for (RVsValue doc = Call(all, "GetFirstDocument"); doc.v.obj.handle; doc = Call(all, "GetNextDocument", {doc}))
        here.push_back(Text(Get(Call(doc, "GetFirstItem", {Str("Subject")}), "Text")));
    // Sorting makes the comparison independent of the collection's order. Bob's document must be
    // absent.
    std::sort(here.begin(), here.end());
    EXPECT_EQ(here, (std::vector<std::string>{"Bread", "For Anna Berg/Sales", "Soup", "Stew"}));
    // Soup, Bread and the two reader-limited documents make 4; Stew would have made it 5.
    EXPECT_EQ(Count(remote), 4) << "the reader's new document stays here";
}

TEST_F(Copies, CompactKeepsTheDatabaseOpenAndWhole)
{
    // Each save is kept in the file until the database is compacted.
    RVsValue doc = Call(Get(db_, "AllDocuments"), "GetFirstDocument");
    // Rewrites the same document, so the count stays 1 while the file grows. The last pass writes
    // "take 19", which must survive compaction.
    for (int i = 0; i < 20; i++) {
        Call(doc, "ReplaceItemValue", {Str("Subject"), Str(("Soup, take " + std::to_string(i)).c_str())});
        Call(doc, "Save", {RVEInteger(1), RVEInteger(0)});
    }
    RVsValue saved = Call(db_, "Compact");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_GT(saved.v.l, 0);
    EXPECT_EQ(Call(db_, "Compact").v.l, 0) << "nothing more to gain";
    EXPECT_NE(Get(db_, "IsOpen").v.i, 0);
    EXPECT_EQ(Count(db_), 1);
    // Fetched again after compaction instead of reusing doc, so the text is read from the
    // compacted database.
    RVsValue first = Call(Get(db_, "AllDocuments"), "GetFirstDocument");
    EXPECT_EQ(Text(Get(Call(first, "GetFirstItem", {Str("Subject")}), "Text")), "Soup, take 19");
    EXPECT_EQ(Views(db_), 1);

    // This test makes no Hub folder, so the refusal comes without any such file being there.
    RVsValue remote = New("OmbraDatabase", {Str("Hub"), Str("recipes.qsf")});
    EXPECT_EQ(Call(remote, "Compact").v.l, 0);
    EXPECT_EQ(LastError().number, 4220);
}

TEST_F(Copies, OpenIfModifiedOpensOnlyAfterAChange)
{
    RVsValue since = New("OmbraDateTime", {Str("")});
    // Taken after SetUp has written recipes.qsf, so the file counts as unmodified until
    // AddDocument changes it.
    Call(since, "SetNow");
    RVsValue other = New("OmbraDatabase", {Str(""), Str("")});
    EXPECT_EQ(Call(other, "OpenIfModified", {Str(""), Str("recipes.qsf"), since}).v.i, 0);
    EXPECT_EQ(Get(other, "IsOpen").v.i, 0);
    EXPECT_FALSE(LastError().raised) << "not modified is no error";

    AddDocument(db_, "Stew");
    EXPECT_NE(Call(other, "OpenIfModified", {Str(""), Str("recipes.qsf"), since}).v.i, 0);
    EXPECT_EQ(Count(other), 2);
    EXPECT_EQ(Text(Get(other, "FileName")), "recipes.qsf");
}

TEST_F(Copies, OpenMailOpensTheLocationsMailDatabase)
{
    ASSERT_TRUE(CreateDirectoryA((dataDir_ + "\\mail").c_str(), nullptr));
    ASSERT_EQ(QSFDbCreate("mail\\anna.qsf", 0xFF01, FALSE), 0) << "the data directory's mail folder";
    SetEnvironment("Location.22", "mail\\anna.qsf");
    RVsValue mail = New("OmbraDatabase", {Str(""), Str("")});
    Call(mail, "OpenMail");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_NE(Get(mail, "IsOpen").v.i, 0);
    EXPECT_EQ(Text(Get(mail, "FileName")), "mail\\anna.qsf");

    // The setting is read again at each OpenMail. When the new path has no file, the database
    // opened before does not stay open either.
    SetEnvironment("Location.22", "mail\\nobody.qsf");
    Call(mail, "OpenMail");
    EXPECT_EQ(LastError().number, 259);
    EXPECT_EQ(Get(mail, "IsOpen").v.i, 0);
}

TEST_F(Copies, OnAServerOpenMailOpensTheUsersMailFileOfTheAddressBook)
{
    std::string error;
    // FullName must equal the current user's name, because that is how the mail file is found. No
    // Location.22 is set in this test.
    ASSERT_TRUE(qsfgen::Make("names.qsf", "document\n  FullName = \"Anna Berg/Sales\"\n  MailFile = \"anna.qsf\"\n",
                             &error))
        << error;
    ASSERT_EQ(QSFDbCreate("anna.qsf", 0xFF01, FALSE), 0);

    // The session from SetUp was made without the server setting, so it is closed and its engine
    // replaced. The variable has to be set before New starts the next session.
    Call(session_, "Close");
    RVEDestroyEngine(engine_);
    SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
    engine_ = RVECreateEngine();
    RVELoadLibrary(engine_, "objext.dll");
    RVsValue mail = New("OmbraDatabase", {Str(""), Str("")});
    // The variable belongs to the whole process, so leaving it set would make later tests run as
    // on a server.
    SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);  // the session has read it
    Call(mail, "OpenMail");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Text(Get(mail, "FileName")), "anna.qsf");
    EXPECT_NE(Get(mail, "IsOpen").v.i, 0);
}

}  // namespace
}  // namespace objext_test
