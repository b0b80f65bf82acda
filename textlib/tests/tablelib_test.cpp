// The table library: search list, header cache, selection, loading and the
// checks that keep a damaged file from being read outside its bodies.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "internal.h"

namespace {

// Exercises the layer below the sessions: where libraries are looked for, how headers are chosen,
// and how table bodies are loaded and checked. qzSTRIGetTableHeaders yields one block of records,
// a stride apart; the VNL_find calls fill a null-ended list with pointers into that block, so
// names must be read before qzSTRIFreeTableHeaders. Bodies are obtained by name through LoadByName
// and released with qzSTRIFreeTable. The last test covers the record behind a session. This helper
// copies the search directories into strings before freeing them, and gives an empty vector for a
// null list.
std::vector<std::string> SearchList() {
  std::vector<std::string> v;
  char **list = qzSTRIPlatformGetTLBSearchList();
  for (int i = 0; list && list[i]; i++) v.push_back(list[i]);
  qzSTRIPlatformFreeTLBSearchList(list);
  return v;
}

TEST(SearchList, VarenClsGetsOneBackslash) {
  SetEnvironmentVariableA("VAREN_CLS", "C:\\CLS");
  // The directory from the variable stands last in the list; when the variable is unset that place
  // holds ".\".
  EXPECT_EQ("C:\\CLS\\", SearchList().back());
  SetEnvironmentVariableA("VAREN_CLS", "C:\\CLS\\");
  EXPECT_EQ("C:\\CLS\\", SearchList().back());
  SetEnvironmentVariableA("VAREN_CLS", nullptr);
  EXPECT_EQ(".\\", SearchList().back());
}

TEST(SearchList, ProgramDirectoryFromAQuotedCommandLine) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string dir = exe;
  // Keeps the path up to and including its last backslash, the form in which the list holds
  // directories.
  dir.erase(dir.rfind('\\') + 1);
  // The case is about a quoted command line, so the test stops if the program name is not quoted.
  ASSERT_EQ('"', GetCommandLineA()[0]);  // Wine quotes the program
  auto list = SearchList();
  bool found = false;
  // Compared without regard to case, as Windows paths may differ in it.
  for (auto &d : list) found |= _stricmp(d.c_str(), dir.c_str()) == 0;
  EXPECT_TRUE(found) << dir;
}

TEST(SearchList, OverlongDirectoriesAreLeftOut) {
  // Longer than MAX_PATH, which is 260. The entry is dropped, not cut, and the list ends as if the
  // variable were unset.
  std::string longDir(300, 'x');
  SetEnvironmentVariableA("VAREN_CLS", longDir.c_str());
  auto list = SearchList();
  EXPECT_EQ(".\\", list.back());
  SetEnvironmentVariableA("VAREN_CLS", nullptr);
}

// Holds the header block of the "select" library for one test. The library member is constructed
// before SetUp reads the headers and outlives TearDown, which frees them.
class Select : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running with a null block.
  void SetUp() override { ASSERT_EQ(QZSTR_OK, qzSTRIGetTableHeaders(&block_, &count_, &stride_)); }
  void TearDown() override { qzSTRIFreeTableHeaders(); }
  // Returns the names of the matching records in the order found, and checks the status on the
  // way.
  std::vector<std::string> Find(uint16_t cls, uint16_t csid, uint16_t rev, const char *country,
                                const char *language, QZSTATUS expected = VNL_OK) {
    // One slot per record and one for the null end. The slots start as null, so the loop also ends
    // at once when nothing matched.
    std::vector<const uint8_t *> list(count_ + 1);
    EXPECT_EQ(expected, VNL_find_tables(block_, stride_, count_, cls, csid, rev, country, language, list.data()));
    std::vector<std::string> names;
    for (int i = 0; list[i]; i++) names.push_back((const char *)list[i] + TLB_HDR_NAME);
    return names;
  }
  UseLibrary lib_{"select"};
  uint8_t *block_ = nullptr;
  uint16_t count_ = 0, stride_ = 0;
};

typedef std::vector<std::string> Names;

TEST_F(Select, CountryTablesOverGeneralOnes) {
  // The US table displaces the general one for US English, while FR, having no table of its own,
  // falls back to the general one.
  EXPECT_EQ(Names{"US English collation"}, Find(TLB_CLASS_COLLATE, 160, 1, "US", "en"));
  EXPECT_EQ(Names{"General collation"}, Find(TLB_CLASS_COLLATE, 160, 1, "FR", "fr"));
  // any country: the tables whose languages name the language
  EXPECT_EQ(Names{"US English collation"}, Find(TLB_CLASS_COLLATE, 160, 1, nullptr, "en"));
  // "**" matches everything, so the general table and the country tables appear together. The
  // extra parentheses keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ((Names{"General collation", "US English collation", "Upper weight collation", "Dutch collation"}),
            Find(TLB_CLASS_COLLATE, 160, 1, "**", "**"));
}

TEST_F(Select, RevisionsAndCharacterSets) {
  // Revision 0xFFFF selects the highest, here 3 out of 2 and 3. A plain number must match exactly,
  // and 0 accepts every revision.
  EXPECT_EQ(Names{"General collation rev 3"}, Find(TLB_CLASS_COLLATE, 82, 0xFFFF, "FR", "fr"));
  EXPECT_EQ(Names{"General collation rev 2"}, Find(TLB_CLASS_COLLATE, 82, 2, "FR", "fr"));
  EXPECT_EQ((Names{"General collation rev 2", "General collation rev 3"}),
            Find(TLB_CLASS_COLLATE, 82, 0, "FR", "fr"));
  EXPECT_EQ(Names{}, Find(TLB_CLASS_COLLATE, 82, 7, "FR", "fr", VNL_NO_MATCH));
  // a translation table serves both of its sets
  EXPECT_EQ(Names{"Unicode <-> Windows Latin 1"}, Find(TLB_CLASS_TRANSLATION, 82, 0, nullptr, nullptr));
  std::vector<const uint8_t *> list(count_ + 1);
  // The sets are asked for as 82 and 160 although the header holds 160 first: either order
  // matches.
  EXPECT_EQ(VNL_OK, VNL_find_xlate_tables(block_, stride_, count_, 82, 160, 0, "**", "**", list.data()));
  EXPECT_EQ(VNL_NO_MATCH, VNL_find_xlate_tables(block_, stride_, count_, 82, 9, 0, "**", "**", list.data()));
  EXPECT_EQ(VNL_BAD_ARGUMENT, VNL_find_tables(nullptr, stride_, count_, 4, 160, 0, nullptr, nullptr, list.data()));
}

TEST_F(Select, HeaderQueries) {
  // These positions rely on the order of records in the "select" fixture: the first is a collation
  // table, the second the US one and the sixth a translation table.
  const uint8_t *xlate = block_ + 5 * stride_, *coll = block_;
  uint16_t cls, a, b;
  // Starts non-null so that the later failing query can be seen to clear it.
  const char *n1 = "x", *n2;
  EXPECT_EQ(VNL_OK, VNL_get_table_class(coll, &cls));
  EXPECT_EQ(TLB_CLASS_COLLATE, cls);
  EXPECT_EQ(VNL_OK, VNL_get_table_xlate_charsets(xlate, &a, &b));
  EXPECT_EQ(160, a);
  EXPECT_EQ(82, b);
  // A collation header has no pair of sets: the query fails and sets the output to 0xFFFF.
  EXPECT_EQ(VNL_MISSING_TABLE, VNL_get_table_xlate_charsets(coll, &a, &b));
  EXPECT_EQ(0xFFFF, a);
  EXPECT_EQ(VNL_OK, VNL_get_table_xlate_names(xlate, &n1, &n2));
  EXPECT_STREQ("Windows Latin 1", n2);
  EXPECT_EQ(VNL_MISSING_TABLE, VNL_get_table_xlate_names(coll, &n1, &n2));
  EXPECT_EQ(nullptr, n1);
  const char *countries = nullptr;
  // The output pointer must be non-null on entry. With null the call is refused; with any text in
  // it, the text is replaced by the header's country list.
  EXPECT_EQ(VNL_BAD_ARGUMENT, VNL_get_table_countries(coll + stride_, &countries));
  countries = "set";
  EXPECT_EQ(VNL_OK, VNL_get_table_countries(coll + stride_, &countries));
  // The countries are a comma-separated list, so just its first entry is compared.
  EXPECT_EQ(0, strncmp("US,", countries, 3));
  uint8_t bad[400] = {'X', 'X'};
  EXPECT_EQ(VNL_BAD_SIGNATURE, VNL_get_table_rev(bad, &a));
  EXPECT_EQ(VNL_BAD_ARGUMENT, VNL_get_table_rev(nullptr, &a));
}

TEST(Selection, BadRecordSignatureEndsTheSearch) {
  UseLibrary lib("badrecord");
  uint8_t *block;
  uint16_t count, stride;
  // Reading the block succeeds: the wrong signature of a single record shows up only when the
  // search reaches it.
  ASSERT_EQ(QZSTR_OK, qzSTRIGetTableHeaders(&block, &count, &stride));
  std::vector<const uint8_t *> list(count + 1);
  EXPECT_EQ(VNL_BAD_SIGNATURE,
            VNL_find_tables(block, stride, count, TLB_CLASS_COLLATE, 160, 0, nullptr, nullptr, list.data()));
  qzSTRIFreeTableHeaders();
}

TEST(Loading, DamagedLibrariesGiveTableLibraryErrors) {
  struct {
    const char *fixture;
    QZSTATUS headers;
  } cases[] = {{"badsig", QZSTR_TLB_ERROR}, {"oversized", QZSTR_TLB_ERROR}, {"toolarge", QZSTR_TLB_ERROR},
               {"none", QZSTR_TLB_MISSING}, {"swapped", QZSTR_OK}};
  for (auto &c : cases) {
    UseLibrary lib(c.fixture);
    uint8_t *block;
    // Count and stride may be null when the caller does not need them.
    EXPECT_EQ(c.headers, qzSTRIGetTableHeaders(&block, nullptr, nullptr)) << c.fixture;
    // Called after failed reads as well, so freeing must work with no headers held.
    qzSTRIFreeTableHeaders();
  }
  // Damage is judged table by table: the "badoffset" library still loads its intact Unicode table
  // while it refuses the other three.
  struct {
    const char *fixture, *table;
    bool loads;
  } tables[] = {{"badoffset", "Offset past the end", false}, {"badoffset", "Size past the end", false},
                {"badoffset", "Negative offset", false},     {"badoffset", "Unicode <-> Windows Latin 1", true},
                {"badchain", "Chain leaves the body", false}, {"badchain", "Data past the body", false},
                {"badbody", "Bad body signature", false},    {"nohash", "No hash mark", false},
                {"swapped", "Swapped signature", true}};
  for (auto &t : tables) {
    UseLibrary lib(t.fixture);
    uint8_t *body = LoadByName(t.table);
    EXPECT_EQ(t.loads, body != nullptr) << t.fixture << " " << t.table;
    // The body is null for each refused table, and freeing has to accept that.
    qzSTRIFreeTable(body);
  }
}

TEST(Loading, BodiesLargerThanSixtyFourKilobytes) {
  UseLibrary lib;
  uint8_t *body = LoadByName("Unicode properties");
  ASSERT_NE(nullptr, body);
  // A size above 0x10000 does not fit in 16 bits, so a size cut to 16 bits anywhere on the way
  // would fail here.
  EXPECT_GT(qzSTRITableSize(body), 0x10000u);
  EXPECT_TRUE(VNLINT_check_body(body, qzSTRITableSize(body)));
  qzSTRIFreeTable(body);
  // a body cut short fails the check
  uint8_t *sjis = LoadByName("Unicode <-> Shift-JIS");
  ASSERT_NE(nullptr, sjis);
  // One byte less than the real size is enough for the check to refuse the body.
  EXPECT_FALSE(VNLINT_check_body(sjis, qzSTRITableSize(sjis) - 1));
  qzSTRIFreeTable(sjis);
}

TEST(Loading, BuiltInLeadByteTable) {
  // The built-in table has the same header layout as a loaded body, so the same size, check and
  // field offsets apply to it.
  EXPECT_EQ((uint32_t)VNLINT_LEADBYTE_TABLE_SIZE, qzSTRITableSize(VNLINT_vmbcs_leadbyte_table));
  EXPECT_TRUE(VNLINT_check_body(VNLINT_vmbcs_leadbyte_table, VNLINT_LEADBYTE_TABLE_SIZE));
  EXPECT_STREQ("VMBCS Lead Byte Table", (const char *)VNLINT_vmbcs_leadbyte_table + TLB_HDR_NAME);
  EXPECT_EQ(256, rd16(VNLINT_vmbcs_leadbyte_table + TLB_HDR_CSID));
}

TEST(SessionRecord, AccessorsAndSetup) {
  uint16_t v;
  EXPECT_EQ(VNL_OK, VNL_get_info_size(&v));
  // Pins the size of the session record; a change to its fields that alters the size fails here.
  EXPECT_EQ(84, v);
  EXPECT_EQ(VNL_OK, VNL_revision(&v));
  EXPECT_EQ(256, v);
  UseLibrary lib;
  Session s(160), vm(256), none(82);
  uint16_t csid;
  uint8_t group;
  VNL_get_info_charset(vm, &csid, &group);
  // A VMBCS session, CSID 256, starts with group 1 as its implied group.
  EXPECT_EQ(1, group);
  const void *unk;
  VNL_get_info_unkchar(s, &unk);
  // The unknown character is "?" followed by zeros, compared over four bytes.
  EXPECT_EQ(0, memcmp("?\0\0\0", unk, 4));
  uint8_t *body;
  // Class 19 is out of range: the call is refused and the output is cleared.
  EXPECT_EQ(VNL_BAD_ARGUMENT, VNL_get_info_table(s, 19, &body));
  EXPECT_EQ(nullptr, body);
  EXPECT_EQ(VNL_OK, VNL_get_info_table(s, TLB_CLASS_TOUPPER, &body));
  EXPECT_NE(nullptr, body);
  VNL_set_info_user_data(s, 77);
  uint32_t data;
  VNL_get_info_user_data(s, &data);
  EXPECT_EQ(77u, data);
  // every class slot of a Unicode session but the translation one is filled
  // or absent by the library; the translation slot waits for a translation
  EXPECT_EQ(nullptr, s.get()->TranslationTable);
  EXPECT_NE(nullptr, s.get()->UnicodeNSMTable);
  EXPECT_NE(nullptr, none.get()->FallbackTable);
}

}  // namespace
