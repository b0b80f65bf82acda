// OmbraACL and OmbraACLEntry over a database's list: entries found and made,
// levels, roles in every entry, and the list saved into the database.
#include "objext_fixture.h"

#include "corelib.h"

namespace objext_test {
namespace {

// Checks the access list object and its entries on a list with two entries and two roles. SetUp
// writes that list with direct core calls, frees its copy, and then fetches the ACL object that
// the tests share through `acl_`. Changes go through the script objects and are read back through
// them; the save test also reads the stored list with core calls. `Name` and `Strings` turn script
// values into plain strings with markers for a missing entry or array, so that a comparison fails
// readably.
class Acl : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        ASSERT_EQ(QSFDbCreate("team.qsf", 0xFF01, FALSE), 0);
        DatabaseHandle db = 0;
        ASSERT_EQ(QSFDbOpen("team.qsf", &db), 0);
        MemHandle list = 0;
        ASSERT_EQ(ACLCreate(&list), 0);
        ASSERT_EQ(ACLAddEntry(list, "-Default-", 2, nullptr, 0), 0);
        ASSERT_EQ(ACLAddEntry(list, "Ann Lee/Sales/Acme", 4, nullptr, 0), 0);
        ASSERT_EQ(ACLSetPrivName(list, 0, "Auditors"), 0);
        ASSERT_EQ(ACLSetPrivName(list, 1, "Editors"), 0);
        ASSERT_EQ(QSFDbStoreACL(db, list, 0, 0), 0);
        OSMemFree(list);
        QSFDbClose(db);
        db_ = New("OmbraDatabase", {Str(""), Str("team.qsf")});
        acl_ = Get(db_, "ACL");
        ASSERT_FALSE(LastError().raised) << LastError().text;
    }
    // The marker stands for both a value that is no object and an object value with a null handle.
    // The walk over the entries relies on it to find its end.
    std::string Name(const RVsValue& entry)
    {
        if (entry.type != RVTYPE_OBJECT || !entry.v.obj.handle)
            return "<Nothing>";
        return Text(Get(entry, "Name"));
    }
    std::vector<std::string> Strings(const RVsValue& array)
    {
        std::vector<std::string> out;
        // The bounds start as an empty range. A value that is no array yields a marker, which
        // keeps it apart from an array with no elements.
        int32_t lower = 1, upper = 0;
        if (!RVEArrayBounds(engine_, &array, &lower, &upper))
            return {"<no array>"};
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue element;
            RVEArrayElement(engine_, &array, i, &element);
            char text[64] = "";
            RVEValueText(engine_, &element, text, sizeof text);
            out.push_back(text);
        }
        return out;
    }
    RVsValue session_, db_, acl_;
};

TEST_F(Acl, EntriesAreFoundWhateverTheCaseAndWalkedInTurn)
{
    EXPECT_EQ(Name(Call(acl_, "GetEntry", {Str("ANN LEE/SALES/ACME")})), "Ann Lee/Sales/Acme");
    EXPECT_EQ(Name(Call(acl_, "GetEntry", {Str("Nobody")})), "<Nothing>");
    std::vector<std::string> walked;
    // GetNextEntry takes the entry just visited; past the last one it gives Nothing, which ends
    // the loop.
    for (RVsValue entry = Call(acl_, "GetFirstEntry"); Name(entry) != "<Nothing>";
         entry = Call(acl_, "GetNextEntry", {entry}))
        walked.push_back(Name(entry));
    EXPECT_EQ(walked.size(), 2u);
    EXPECT_EQ(Strings(Get(acl_, "Roles")), (std::vector<std::string>{"Auditors", "Editors"}));
}

// After the valid change from 2 to 5, both refused values must leave 5 in place.
TEST_F(Acl, LevelsOutsideTheRangeAreRefused)
{
    RVsValue entry = Call(acl_, "GetEntry", {Str("-Default-")});
    EXPECT_EQ(Get(entry, "Level").v.i, 2);
    Set(entry, "Level", RVEInteger(5));
    EXPECT_EQ(Get(entry, "Level").v.i, 5);
    for (int16_t level : {7, -1}) {
        Set(entry, "Level", RVEInteger(level));
        EXPECT_EQ(LastError().number, 4095) << level;
        EXPECT_EQ(Get(entry, "Level").v.i, 5);
    }
    uint16_t status = 0;
    // The constructor takes the list, the name and the level. It has to check the level before it
    // adds the entry, or Bob would be found in the list afterwards.
    New("OmbraACLEntry", {acl_, Str("Bob"), RVEInteger(7)}, &status);
    EXPECT_EQ(LastError().number, 4095);
    EXPECT_EQ(Name(Call(acl_, "GetEntry", {Str("Bob")})), "<Nothing>") << "a refused level adds nothing";
}

TEST_F(Acl, RolesAreAddedCheckedAndDeletedFromEveryEntry)
{
    // This name is 16 characters long and is refused for its length.
    Call(acl_, "AddRole", {Str("SixteenCharacter")});
    EXPECT_EQ(LastError().number, 4253);
    // The brackets do not count as part of the name, so this is the existing role Editors and is
    // refused as a duplicate. EnableRole below takes a name in parentheses the same way.
    Call(acl_, "AddRole", {Str("[Editors]")});
    EXPECT_EQ(LastError().number, 4228);
    Call(acl_, "AddRole", {Str("Readers")});
    EXPECT_FALSE(LastError().raised) << LastError().text;

    RVsValue ann = Call(acl_, "GetEntry", {Str("Ann Lee/Sales/Acme")});
    RVsValue other = Call(acl_, "GetEntry", {Str("-Default-")});
    Call(ann, "EnableRole", {Str("(Editors)")});
    Call(other, "EnableRole", {Str("Editors")});
    Call(ann, "EnableRole", {Str("Readers")});
    EXPECT_EQ(Strings(Get(ann, "Roles")), (std::vector<std::string>{"Editors", "Readers"}));
    Call(ann, "EnableRole", {Str("Missing")});
    EXPECT_EQ(LastError().number, 4210);

    // Editors stands before Readers in the list of roles. If Readers took over its place while the
    // entries' own marks stayed put, `ann` could lose Readers and `other`, which had just Editors,
    // could gain it; the next two checks rule that out.
    Call(acl_, "DeleteRole", {Str("Editors")});
    EXPECT_EQ(Strings(Get(ann, "Roles")), (std::vector<std::string>{"Readers"}));
    EXPECT_EQ(Call(other, "IsRoleEnabled", {Str("Readers")}).v.i, 0);
    Call(other, "IsRoleEnabled", {Str("Editors")});
    EXPECT_EQ(LastError().number, 4210) << "the role is gone";
}

TEST_F(Acl, SaveWritesTheListBack)
{
    RVsValue made = New("OmbraACLEntry", {acl_, Str("Bob"), RVEInteger(3)});
    ASSERT_EQ(Name(made), "Bob");
    Call(Call(acl_, "GetEntry", {Str("-Default-")}), "Remove");
    Call(acl_, "Save");
    EXPECT_FALSE(LastError().raised) << LastError().text;

    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("team.qsf", &db), 0);
    MemHandle list = 0;
    ASSERT_EQ(QSFDbReadACL(db, &list), 0);
    // Both calls probe the stored list by the error they must give: adding "bob" fails because Bob
    // is there, whatever the case, and deleting "-Default-" fails because it is gone. The probes
    // work on a copy in memory that is freed without being stored.
    EXPECT_EQ(ACLAddEntry(list, "bob", 1, nullptr, 0), CORE_ERR_ACL_EXISTS);
    EXPECT_EQ(ACLDeleteEntry(list, "-Default-"), CORE_ERR_ACL_NO_ENTRY);
    OSMemFree(list);
    QSFDbClose(db);
}

}  // namespace
}  // namespace objext_test
