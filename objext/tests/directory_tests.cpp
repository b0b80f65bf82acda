// OmbraDbDirectory: the databases and templates of this machine's data
// directory and of a server, from the core's directory search.
#include "objext_fixture.h"

#include <set>

#include "corelib.h"
#include "qsfgen.h"

namespace objext_test {
namespace {

// Fills a data directory with one file for each case a search must tell apart, then walks it with
// GetFirstDatabase and GetNextDatabase. The first call picks the kind of file and starts the
// search, and the second continues it. The listed objects carry title, size and replica ID before
// they are opened. The last test covers calls out of order, unknown kinds and servers, and the end
// of a list.
class Directory : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        std::string error;
        ASSERT_TRUE(qsfgen::Make("books.qsf", "title Books\ndocument\n  Subject = \"one\"\n", &error)) << error;
        ASSERT_TRUE(qsfgen::Make("music.qsf", "title Music\n", &error)) << error;
        ASSERT_TRUE(qsfgen::Make("shelf.qsf", "title Shelf template\ntemplate StdShelf\n", &error)) << error;
        // The results of CreateDirectoryA are not checked here; a folder that could not be made
        // shows in the Make that writes into it.
        CreateDirectoryA((dataDir_ + "\\archive").c_str(), nullptr);
        ASSERT_TRUE(qsfgen::Make("archive\\old.qsf", "title Old\n", &error)) << error;
        CreateDirectoryA((dataDir_ + "\\servers").c_str(), nullptr);
        CreateDirectoryA((dataDir_ + "\\servers\\Hub").c_str(), nullptr);
        ASSERT_TRUE(qsfgen::Make("Hub!!mail.qsf", "title Hub mail\n", &error)) << error;
    }
    // "file|title|server" of every database a search lists, and how the walk ends.
    std::set<std::string> List(const RVsValue& directory, int16_t kind)
    {
        std::set<std::string> found;
        for (RVsValue db = Call(directory, "GetFirstDatabase", {RVEInteger(kind)}); db.v.obj.handle;
             db = Call(directory, "GetNextDatabase"))
            found.insert(Text(Get(db, "FileName")) + "|" + Text(Get(db, "Title")) + "|" + Text(Get(db, "Server")));
        return found;
    }
    RVsValue session_;
};

TEST_F(Directory, ListsTheDataDirectoryWithoutOpeningItsDatabases)
{
    RVsValue local = New("OmbraDbDirectory", {Str("")});
    ASSERT_NE(local.v.obj.handle, nullptr) << LastError().text;
    EXPECT_EQ(Get(local, "Name").type, RVTYPE_STRING);
    EXPECT_EQ(Text(Get(local, "Name")), "");
    // old.qsf shows that subfolders are searched and that names are relative to the data
    // directory.
    EXPECT_EQ(List(local, 1247), (std::set<std::string>{"books.qsf|Books|", "music.qsf|Music|",
                                                         "archive\\old.qsf|Old|"}))
        << "databases, not the template nor the servers' files";
    EXPECT_EQ(List(local, 1248), (std::set<std::string>{"shelf.qsf|Shelf template|"}));
    // The three databases and the template; Hub's mail.qsf is not counted.
    EXPECT_EQ(List(local, 1245).size(), 4u) << "replica candidates: every database";
    EXPECT_FALSE(LastError().raised) << LastError().text;

    RVsValue first = Call(local, "GetFirstDatabase", {RVEInteger(1248)});
    EXPECT_EQ(Get(first, "IsOpen").v.i, 0);
    EXPECT_EQ(Text(Get(first, "TemplateName")), "StdShelf");
    EXPECT_GT(Get(first, "Size").v.d, 0.0);
    // Dates count days, and 40000 falls in 2009, so an unset date of 0 would fail here.
    EXPECT_GT(Get(first, "LastModified").v.d, 40000.0);
    EXPECT_EQ(Text(Get(first, "ReplicaID")).size(), 16u);
    EXPECT_NE(Text(Get(first, "ReplicaID")), "0000000000000000");
    EXPECT_TRUE(Call(first, "Open", {Str(""), Str("")}).v.i) << "its path opens";
    EXPECT_EQ(Text(Get(first, "Title")), "Shelf template");
}

TEST_F(Directory, ListsAServersDatabases)
{
    RVsValue hub = New("OmbraDbDirectory", {Str("Hub")});
    EXPECT_EQ(Text(Get(hub, "Name")), "Hub");
    EXPECT_EQ(List(hub, 1247), (std::set<std::string>{"mail.qsf|Hub mail|Hub"}));
    RVsValue db = Call(hub, "GetFirstDatabase", {RVEInteger(1247)});
    // FileName leaves out the server, while FilePath puts it before "!!".
    EXPECT_EQ(Text(Get(db, "FilePath")), "Hub!!mail.qsf");
}

TEST_F(Directory, RefusedCallsAndTheEndOfTheList)
{
    RVsValue local = New("OmbraDbDirectory", {Str("")});
    // No search has been started on this object yet, which is an error, unlike running past the
    // end below.
    EXPECT_EQ(Call(local, "GetNextDatabase").v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 4197);
    EXPECT_EQ(LastError().text, "Must call GetFirstDbFile before GetNextDbFile");
    EXPECT_EQ(Call(local, "GetFirstDatabase", {RVEInteger(7)}).v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 4196);
    EXPECT_EQ(LastError().text, "Unknown file type for search");

    RVsValue only = Call(local, "GetFirstDatabase", {RVEInteger(1248)});
    EXPECT_NE(only.v.obj.handle, nullptr);
    // LastError may still hold the earlier refusal, so the number of errors is compared instead to
    // show that the end of the list raises none.
    uint32_t errors = RVEErrorCount(engine_);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Call(local, "GetNextDatabase").v.obj.handle, nullptr) << "after the last, nothing, repeatedly";
    EXPECT_EQ(RVEErrorCount(engine_), errors);

    RVsValue nowhere = New("OmbraDbDirectory", {Str("Gone")});
    // Hub's folder exists but Gone's does not, so the search returns no object and raises an error
    // instead of giving an empty list.
    EXPECT_EQ(Call(nowhere, "GetFirstDatabase", {RVEInteger(1247)}).v.obj.handle, nullptr);
    EXPECT_EQ(LastError().number, 4072);
}

}  // namespace
}  // namespace objext_test
