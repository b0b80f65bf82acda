// The launcher's resources as the client and the script IDE read them: by id,
// through the launcher's module.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "testkit.h"

namespace {

// The launcher is opened once as a data file for the whole suite and its resources are looked up
// by number; the program is not run. The string tests go through Text, which turns a missing
// string into "<absent>", while the image test finds and reads the raw resource data itself. All
// tests share the static module handle, which the suite set-up fills and the tear-down frees.
class LauncherResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = LoadLibraryExA((testkit::ProgramDir() + "\\launcher.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() { FreeLibrary(module_); }

    // The text of `id`, or nullopt-like "<absent>" when the loader finds none.
    static std::string Text(UINT id) {
        char text[512];
        // The loader returns the length without the terminator, and 0 for a missing id. Strings
        // are stored in blocks of 16, where an unused id is an empty entry, so an empty string
        // cannot be told from a missing one.
        int n = LoadStringA(module_, id, text, sizeof text);
        return n > 0 ? std::string(text, n) : "<absent>";
    }

    static HMODULE module_;
};

// Null until the suite set-up runs, and also when loading failed.
HMODULE LauncherResources::module_;

TEST_F(LauncherResources, HoldsTheTextsOtherComponentsLoadByNumber) {
    // Must come first: with a null module LoadStringA would read the test program's own strings.
    ASSERT_NE(nullptr, module_);
    const struct {
        UINT id;
        const char* text;
    } named[] = {
        {3009, "Define:"},
        {3010, "Event"},
        {11527, "Corrupted user dictionary entry."},
        {11528, "Error determining proper dictionary."},
        {11529, "American English|1|varenen1.dic"},
        {11530, "British English|2|varenen1.dic"},
        {11531, "French|3|varenfr1.dic"},
        {11535, "German|7|varenge1.dic"},
        {11543, "Swiss German|15|varenge1.dic"},
        {11583, "Choose Spell Directory (*.dic)"},
        {12032, "IDE"},
        {12033, "Ravel Error - unable to initialize system services."},
        {12034, "Ravel Error - module set does not exist"},
        {12040, "Script Object not found in list."},
        {12042, "Ravel Error - end of script encountered."},
        {12047, "Ravel Error - Resource file missing (rveen*, rvken*, etc)."},
        {12071, "Ravel Error - Bad Parameter Type"},
        {12072, "Ravel Registration Error - Register first (what!?!)"},
        {12088, "Ravel Registration Error - last(?)"},
        {12089, "Ravel Error - unexpected Enum end"},
        {12090, "Unknown Ravel Error."},
        {12091, "Click"},
        {12092, "(Globals)"},
        {12097, "Recalc"},
        {12111, "Closing the Debugger will stop the script you are debugging. Do you wish to stop?"},
        {12113, "Step Exit"},
        {12114, "Script Debugger"},
        {12116, "Ombra"},
        {12800, "|No Translation"},
    };
    for (const auto& n : named) EXPECT_EQ(n.text, Text(n.id)) << "string " << n.id;
}

TEST_F(LauncherResources, IdsOutsideTheTableGiveNoText) {
    // 12035 to 12039 and 12041 share a block of 16 with existing strings, and 12115 lies between
    // two used ids, so gaps inside a filled block are covered too.
    for (UINT id : {12035u, 12036u, 12037u, 12038u, 12039u, 12041u, 12115u, 1792u, 1u, 16304u, 65535u})
        EXPECT_EQ("<absent>", Text(id)) << "string " << id;
}

TEST_F(LauncherResources, EveryLanguageRowSplitsIntoNameNumberAndDictionary) {
    // The 28 rows must give 28 different numbers, all within 1 to 28, so every number occurs
    // exactly once. The order of the rows is not checked.
    std::set<int> numbers;
    for (UINT id = 11529; id <= 11556; id++) {
        std::string row = Text(id);
        std::vector<std::string> fields;
        std::istringstream split(row);
        for (std::string f; std::getline(split, f, '|');) fields.push_back(f);
        // A missing row arrives as "<absent>", which has one field, and stops the test here before
        // the fields are indexed.
        ASSERT_EQ(3u, fields.size()) << row;
        EXPECT_FALSE(fields[0].empty()) << row;
        // atoi gives 0 for text that is not a number, which the range check rejects.
        int number = atoi(fields[1].c_str());
        EXPECT_TRUE(number >= 1 && number <= 28) << row;
        numbers.insert(number);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(0u, fields[2].rfind("varen", 0)) << row;
        EXPECT_EQ(12u, fields[2].size()) << row;  // varen<two letters>1.dic
        EXPECT_EQ("1.dic", fields[2].substr(7)) << row;
    }
    EXPECT_EQ(28u, numbers.size());
}

TEST_F(LauncherResources, CarriesTwoSixteenColourBitmapsAndThreeIcons) {
    const struct {
        int id, width, height;
    } bitmaps[] = {{1, 364, 194}, {2, 511, 308}};
    for (const auto& b : bitmaps) {
        // The type is passed as a plain number in ANSI form, because the RT_ constants change type
        // with the UNICODE setting.
        HRSRC res = FindResourceA(module_, MAKEINTRESOURCEA(b.id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
        ASSERT_NE(nullptr, res) << "bitmap " << b.id;
        // A bitmap resource starts directly with this header, without the file header of a .bmp
        // file. The memory belongs to the module and is not freed here.
        auto* info = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module_, res)));
        EXPECT_EQ(b.width, info->biWidth) << "bitmap " << b.id;
        EXPECT_EQ(b.height, info->biHeight) << "bitmap " << b.id;
        // 4 bits per pixel are 16 colours.
        EXPECT_EQ(4, info->biBitCount) << "bitmap " << b.id;
    }

    // An icon group lists its images: width, height, colour count, planes, bits...
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bits;
        DWORD bytes;
        WORD id;
    };
    // The packing matters: the header takes 6 bytes, and with default alignment the entries would
    // start at offset 8 and not 6, so every entry field would be read from the wrong place.
    struct Group {
        WORD reserved, type, count;
        GroupEntry entries[1];
    };
#pragma pack(pop)
    const struct {
        int id, size;
    } icons[] = {{1, 32}, {2, 32}, {3, 16}};
    for (const auto& i : icons) {
        HRSRC res = FindResourceA(module_, MAKEINTRESOURCEA(i.id), MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
        ASSERT_NE(nullptr, res) << "icon " << i.id;
        auto* group = static_cast<const Group*>(LockResource(LoadResource(module_, res)));
        // One image per group is required, which is why reading entries[0] alone is enough.
        ASSERT_EQ(1, group->count) << "icon " << i.id;
        EXPECT_EQ(i.size, group->entries[0].width) << "icon " << i.id;
        EXPECT_EQ(i.size, group->entries[0].height) << "icon " << i.id;
        EXPECT_EQ(16, group->entries[0].colours) << "icon " << i.id;
    }
}

}  // namespace
