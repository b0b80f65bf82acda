// OmbraDatabase over real database files: opening, the information fields,
// creating and removing.
#include "objext_fixture.h"

#include "corelib.h"

namespace objext_test {
namespace {

// Drives OmbraDatabase through script-style calls and checks what it reports against files on
// disk. The fixture makes a session before any database object and holds it for the whole test.
// Files come either from the object's own Create or straight from QSFDbCreate when a test needs
// one to exist first. Failures are read from LastError after the call.
class Database : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
    }
    bool IsOpen(const RVsValue& db) { return Get(db, "IsOpen").v.i != 0; }
    RVsValue session_;
};

TEST_F(Database, CreateOpenAndTitleRoundTrip)
{
    RVsValue db = New("OmbraDatabase", {Str(""), Str("")});
    Call(db, "Create", {Str(""), Str("orders.qsf"), RVEInteger(1)});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    ASSERT_TRUE(IsOpen(db)) << "Create with open set opens the new database";
    EXPECT_EQ(Set(db, "Title", Str("Orders 2026")), 0);
    EXPECT_EQ(Set(db, "Categories", Str("Sales")), 0);

    // The object starts out naming another server and file, so a leftover value would show in
    // FileName or Server below.
    RVsValue other = New("OmbraDatabase", {Str("Hub"), Str("elsewhere.qsf")});
    RVsValue opened = Call(other, "Open", {Str(""), Str("orders.qsf")});
    EXPECT_NE(opened.v.i, 0) << "Open with a file replaces server, name and path";
    EXPECT_EQ(Text(Get(other, "FileName")), "orders.qsf");
    EXPECT_EQ(Text(Get(other, "Server")), "");
    EXPECT_EQ(Text(Get(other, "Title")), "Orders 2026");
    EXPECT_EQ(Text(Get(other, "Categories")), "Sales");
    EXPECT_EQ(Text(Get(other, "TemplateName")), "");
    EXPECT_EQ(Text(Get(other, "ReplicaID")).size(), 16u);

    Call(other, "Close");
    EXPECT_FALSE(IsOpen(other));
    // Only the error matters here. Its text shows that a closed object still knows its file name.
    Get(other, "Title");
    EXPECT_EQ(LastError().text, "Database orders.qsf has not been opened yet");
    EXPECT_NE(Call(other, "Open", {Str(""), Str("")}).v.i, 0) << "an empty file reopens the object's own path";
}

TEST_F(Database, NewOpensAnExistingFileAndLeavesAMissingOneClosed)
{
    // A missing file is no error for New; the object just stays closed, and a later Open returns
    // 0.
    RVsValue missing = New("OmbraDatabase", {Str(""), Str("missing.qsf")});
    EXPECT_FALSE(LastError().raised);
    EXPECT_FALSE(IsOpen(missing));
    EXPECT_EQ(Call(missing, "Open", {Str(""), Str("")}).v.i, 0);

    ASSERT_EQ(QSFDbCreate("present.qsf", 0xFF01, FALSE), 0);
    RVsValue present = New("OmbraDatabase", {Str(""), Str("present.qsf")});
    EXPECT_TRUE(IsOpen(present));
    RVsValue created = Get(present, "Created");
    EXPECT_EQ(RVEBaseType(&created), RVTYPE_DATE);
}

TEST_F(Database, CreateOfAnExistingFileRaisesTheCoresText)
{
    ASSERT_EQ(QSFDbCreate("taken.qsf", 0xFF01, FALSE), 0);
    RVsValue db = New("OmbraDatabase", {Str(""), Str("")});
    // The last argument is the open flag: 0 here, 1 in the round-trip test.
    Call(db, "Create", {Str(""), Str("taken.qsf"), RVEInteger(0)});
    EXPECT_EQ(LastError().text, "File already exists (taken.qsf)");
    EXPECT_FALSE(IsOpen(db));
}

TEST_F(Database, RemoveDeletesTheFile)
{
    ASSERT_EQ(QSFDbCreate("gone.qsf", 0xFF01, FALSE), 0);
    RVsValue db = New("OmbraDatabase", {Str(""), Str("gone.qsf")});
    ASSERT_TRUE(IsOpen(db));
    Call(db, "Remove");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    DatabaseHandle handle;
    // Asks the core instead of the object, so the file itself must be gone. The open fails, which
    // leaves no handle to close.
    EXPECT_EQ(QSFDbOpen("gone.qsf", &handle), CORE_ERR_NO_FILE);
}

}  // namespace
}  // namespace objext_test
