// The DLL as the client loads it: exports by ordinal and name, and its
// resources (icon, pictures and the property-panel pages, byte for byte).
#include "fixture.h"

namespace {

// The DLL is loaded once and its handle shared by the suite's tests. A failed load leaves the
// handle null, which the two export tests check before anything else.
class Library : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module = LoadLibraryA("scriptide.dll"); }
    static void TearDownTestSuite() { FreeLibrary(module); }
    static HMODULE module;
};
HMODULE Library::module;

TEST_F(Library, ExportsByOrdinal)
{
    ASSERT_NE(module, nullptr);
    // EXPECT rather than ASSERT in the loop, so one run names every missing ordinal.
    for (int ordinal : {101, 102, 103, 104, 105, 106, 107, 108, 110, 112, 113, 114, 115, 116, 117, 118, 119, 121,
                        122, 123, 124, 125, 126, 127, 128, 129, 130, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141,
                        109, 111, 200, 201, 202,
                        204})
        EXPECT_NE(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
    // Equal addresses prove that the ordinal and the name lead to the same function. This name
    // carries the stdcall decoration, with 8 bytes of arguments.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(117)), GetProcAddress(module, "_UIResolveProc@8"));
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(114)), GetProcAddress(module, "QEBUTTONCLASSCONTROL"));
    // A C++ constructor is exported under its mangled name, so this holds only for compilers that
    // use this mangling scheme.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(121)),
              GetProcAddress(module, "_ZN13CRVUIDocumentC1EP11CSubprogram"));
    typedef uint16_t(WINAPI * MapProc)(uint32_t);
    // The cast checks nothing: MapProc has to match the export's calling convention and argument
    // by itself.
    MapProc map = reinterpret_cast<MapProc>(reinterpret_cast<void *>(GetProcAddress(module, MAKEINTRESOURCEA(204))));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map(10), 12042);
}

TEST_F(Library, ExportsEveryFunctionByItsPlainName)
{
    ASSERT_NE(module, nullptr);
    struct {
        const char *name;
        int ordinal;
    } exports[] = {{"RVUIGetRVISession", 101},     {"RVUIGetRVESession", 102},     {"RVUIRavelInit", 103},
                   {"RVUIRavelTerm", 104},         {"RVUIGetScriptDebugMode", 105}, {"RVUISetScriptDebugMode", 106},
                   {"RVUIGetInterfaceManager", 107}, {"RVUIQueryInterfaceManager", 108},
                   {"RVUIGetCurrentDebugDoc", 112}, {"RVUISetCurrentDebugDoc", 113},
                   {"RVUISetLastObjRaiseEvent", 201}, {"RVUIGetLastObjRaiseEvent", 202}, {"RVMapRVEError", 204},
                   {"RVDebuggerOpen", 110},         {"RVDebuggerStdWndProc", 200},
                   {"DebuggerPaneNewSubprogram", 111}, {"BrowserNewSubprogram", 109}};
    for (auto &e : exports) {
        FARPROC byName = GetProcAddress(module, e.name);
        // Checked apart from the comparison below, since two failed lookups would give equal
        // nulls.
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(byName, GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal))) << e.name;
    }
}

// Copies a resource of type 300. A missing one gives an empty string, so the callers' size checks
// fail on it. The length is passed along because the data holds zero bytes, and the locked memory
// belongs to the module and is not freed.
std::string Resource(HMODULE module, int id)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(300));
    if (!found)
        return "";
    const char *data = static_cast<const char *>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
}

// Reads a little-endian word: bytes 2C 01 give 0x2C + 0x100 = 300. The casts keep bytes above 7F
// from being sign-extended. The caller makes sure that at + 1 is inside the data.
uint16_t Word(const std::string &data, size_t at) { return (uint8_t)data[at] | (uint8_t)data[at + 1] << 8; }

TEST_F(Library, PageDescriptionsHaveTheirSizesAndHeaders)
{
    struct {
        int id;
        size_t size;
        uint8_t firstRecord;
    } pages[] = {{66, 59, 3}, {500, 105, 12}, {1100, 225, 12}};
    for (auto &p : pages) {
        std::string data = Resource(module, p.id);
        ASSERT_EQ(data.size(), p.size) << p.id;
        // The explicit length matters, as the zero byte inside would otherwise end the literal
        // early.
        EXPECT_EQ(data.substr(0, 5), std::string("\x01\x04\x00\x02\x06", 5));
        EXPECT_EQ(Word(data, 5), p.size) << "total length in the header";
        EXPECT_EQ((uint8_t)data[7], p.firstRecord);
        EXPECT_EQ(data.back(), '\x02') << "end byte";
    }
}

TEST_F(Library, PageSetListsTwoTabsForPanel111)
{
    std::string data = Resource(module, 66);
    ASSERT_EQ(data.size(), 59u);
    // A record is one type byte, a length word and the body. This one starts at 7, so its body
    // ends at 7 + 3 + 48 = 58, the place of the end byte in 59 bytes.
    EXPECT_EQ(Word(data, 8), 48) << "page-set record length";
    EXPECT_EQ(Word(data, 10), 66);
    EXPECT_EQ(Word(data, 15), 1) << "one panel record";
    EXPECT_EQ((uint8_t)data[17], 10);
    // The nested panel record ends with its parent: 17 + 3 + 38 = 58.
    EXPECT_EQ(Word(data, 18), 38);
    EXPECT_EQ(Word(data, 22), 111) << "panel kind";
    EXPECT_EQ((uint8_t)data[26], 2) << "two tabs";
    // The two tab entries lie six bytes apart, and each names the resource of its page.
    EXPECT_EQ(Word(data, 29), 500);
    EXPECT_EQ(Word(data, 35), 1100);
    EXPECT_EQ(data.substr(41, 12), std::string("B\0a\0s\0i\0c\0s\0", 12));
    EXPECT_EQ(Word(data, 54), 720);
    EXPECT_EQ(Word(data, 56), 300);
}

// Walks a page's item records by their lengths: every body ends where its length says.
std::vector<uint16_t> ItemControlIds(const std::string &data)
{
    std::vector<uint16_t> ids;
    size_t at = 7;
    at += 3 + Word(data, at + 1); // the page record
    while (at < data.size() && (uint8_t)data[at] == 13) {
        // Skips the record's three-byte head and then three bytes of the body to reach the id.
        ids.push_back(Word(data, at + 3 + 3));
        at += 3 + Word(data, at + 1);
        // A single byte 24 or 25 may follow a record without being counted in its length. Left in
        // place, it would end the walk early.
        if ((uint8_t)data[at] == 24 || (uint8_t)data[at] == 25)
            at++;
    }
    // For page 500, with 105 bytes, the walk has to stop at 104.
    EXPECT_EQ(at, data.size() - 1) << "the records end at the end byte";
    return ids;
}

// The property id ending each control's item record (labels carry none).
std::vector<uint32_t> ItemPropertyIds(const std::string &data)
{
    std::vector<uint32_t> ids;
    size_t at = 7;
    at += 3 + Word(data, at + 1);
    while (at < data.size() && (uint8_t)data[at] == 13) {
        // One past the body, so the property id is the four bytes before it, low word first: 00 02
        // 00 00 is 512.
        size_t end = at + 3 + Word(data, at + 1);
        if ((uint8_t)data[at + 5] == 0x87)
            ids.push_back(Word(data, end - 4) | (uint32_t)Word(data, end - 2) << 16);
        at = end;
        if ((uint8_t)data[at] == 24 || (uint8_t)data[at] == 25)
            at++;
    }
    return ids;
}

TEST_F(Library, EachPageControlAsksForTheValueOfItsOwnId)
{
    EXPECT_EQ(ItemPropertyIds(Resource(module, 500)), (std::vector<uint32_t>{512}));
    EXPECT_EQ(ItemPropertyIds(Resource(module, 1100)), (std::vector<uint32_t>{130, 131}));
}

TEST_F(Library, PagesHoldTheirControls)
{
    // The zeros are the labels. The other ids are the same numbers the property ids gave above.
    EXPECT_EQ(ItemControlIds(Resource(module, 500)), (std::vector<uint16_t>{0, 512}));
    EXPECT_EQ(ItemControlIds(Resource(module, 1100)), (std::vector<uint16_t>{0, 130, 0, 131}));
    std::string page = Resource(module, 1100);
    // The page stores its text as two-byte characters, so the eight characters searched for take
    // 16 bytes.
    EXPECT_NE(page.find(std::string("S\0m\0a\0r\0t\0 \0&\0i\0", 16)), std::string::npos);
}

TEST_F(Library, IconAndPictures)
{
    EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(750)), nullptr);
    for (int id : {701, 702, 703}) {
        HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
        ASSERT_NE(bitmap, nullptr) << id;
        BITMAP info;
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, id == 703 ? 28 : 12);
        EXPECT_EQ(info.bmHeight, id == 703 ? 14 : 12);
        // A bitmap from LoadBitmapA belongs to the caller and must be deleted, while the icon from
        // LoadIconA is shared and must not be destroyed.
        DeleteObject(bitmap);
    }
}

} // namespace
