// Sessions: opening by country, language and CSID; table lists; CSID conversion.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include <string.h>

#include "fixture.h"

namespace {

// Drives the public session calls against table libraries chosen by fixture name, some of them
// damaged, and checks both the status and the values handed back. A test that depends on the
// tables creates a UseLibrary before it opens a Session or asks for a list, and since locals are
// destroyed in reverse order the sessions go first. Lists from qzSTRGetTableList run to a null
// entry; their names are passed to qzSTRSetTable while the list is still held, and
// qzSTRFreeTableList releases them. Null arguments and failing statuses are tried alongside the
// normal ones.
struct OpenCase {
  uint16_t country;
  const char *language;
  QZSTATUS expected;
};

class OpenSession : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenSession, KnownCountriesAndLanguagesOpen) {
  UseLibrary lib;
  const OpenCase &c = GetParam();
  VNO_INFO *s = nullptr;
  // The call takes the country by address and the case is const, so it gets a local copy.
  uint16_t country = c.country;
  EXPECT_EQ(c.expected, qzSTROpenStrSession(&s, &country, c.language, 82));
  // The session pointer has to be set exactly when the call succeeds; a failed open leaves it
  // null.
  EXPECT_EQ(c.expected == QZSTR_OK, s != nullptr);
  // Runs for the failing cases too, so closing has to accept a null session.
  qzSTRCloseStrSession(s);
}

// Language codes match in either case ("ENU", "fra", "enu"), but a full word such as "english"
// fails, and so do a null language and country 999.
INSTANTIATE_TEST_SUITE_P(Table, OpenSession,
                         testing::Values(OpenCase{39, "ENU", QZSTR_OK}, OpenCase{33, "fra", QZSTR_OK},
                                         OpenCase{999, "ENU", QZSTR_FAILED},
                                         OpenCase{1, "english", QZSTR_FAILED},
                                         OpenCase{1, "enu", QZSTR_OK}, OpenCase{1, nullptr, QZSTR_FAILED}));

TEST(Sessions, OpenWithoutLibraryWorksWithoutTables) {
  UseLibrary none("none");
  Session s(82);
  ASSERT_NE(nullptr, s.get());
  // No tables: ASCII still compares, a character above 0x7F has no class.
  const uint8_t e_acute[] = {0xE9, 0};
  EXPECT_EQ(0, qzSTRIsalpha(s, e_acute));
  Session dos(9);
  uint8_t buf[8];
  // Both sessions open without tables; the missing library is reported only when a translation
  // between sets 9 and 82 needs one.
  EXPECT_EQ(QZSTR_TLB_MISSING, qzSTRCpyXlate(dos, s, buf, "abc", 0));
}

TEST(Sessions, TableListsNameTranslationAndCollationTables) {
  UseLibrary lib;
  char **list = nullptr;
  uint16_t csid = 82;
  ASSERT_EQ(QZSTR_OK, qzSTRGetTableList(&csid, 1, &list));
  std::vector<std::string> names;
  // Copied into strings because the list is freed before the names are searched.
  for (int i = 0; list[i]; i++) names.push_back(list[i]);
  qzSTRFreeTableList(list);
  // a table from Unicode by its own name, any other by its second set's
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "Unicode <-> Windows Latin 1"));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "DOS Latin 1"));

  // A null CSID asks for tables of every set. Kind 1 lists translation tables and kind 2 collation
  // tables; kind 3 is refused below.
  ASSERT_EQ(QZSTR_OK, qzSTRGetTableList(nullptr, 2, &list));
  int n = 0;
  while (list[n]) n++;
  EXPECT_GE(n, 5);
  qzSTRFreeTableList(list);
  EXPECT_EQ(QZSTR_TLB_ERROR, qzSTRGetTableList(nullptr, 3, &list));
}

TEST(Sessions, ListEntriesStayValidWhileSessionsOpenAndClose) {
  UseLibrary lib;
  char **list = nullptr;
  uint16_t csid = 160;
  ASSERT_EQ(QZSTR_OK, qzSTRGetTableList(&csid, 2, &list));
  ASSERT_NE(nullptr, list[0]);
  // A copy of the text, so the later comparison shows whether the list's own entry changed.
  std::string first = list[0];
  {
    // Opening a session frees the header cache it read; the list keeps it.
    Session other(160);
    Session again(82);
  }
  EXPECT_EQ(first, list[0]);
  Session s(160);
  EXPECT_EQ(QZSTR_OK, qzSTRSetTable(s, list[0]));
  qzSTRFreeTableList(list);
  EXPECT_NE(QZSTR_OK, qzSTRSetTable(s, "not from a list"));
}

TEST(Sessions, SetTableReplacesTheTranslationTable) {
  UseLibrary lib;
  Session latin(82), unicode(160);
  char **list = nullptr;
  uint16_t csid = 9;
  ASSERT_EQ(QZSTR_OK, qzSTRGetTableList(&csid, 1, &list));
  int unicodeTable = -1;
  for (int i = 0; list[i]; i++)
    if (strcmp(list[i], "Unicode <-> DOS Latin 1") == 0) unicodeTable = i;
  // Stops the test here if the name was absent, since -1 would otherwise index the list.
  ASSERT_GE(unicodeTable, 0);
  Session dos(9);
  EXPECT_EQ(QZSTR_OK, qzSTRSetTable(unicode, list[unicodeTable]));
  // Freed before the translation runs: the table chosen for the session must not depend on the
  // list.
  qzSTRFreeTableList(list);
  const uint8_t src[] = {0x82, 0};  // e acute in code page 850
  uint16_t out[4] = {0};
  EXPECT_EQ(QZSTR_OK, qzSTRCpyXlate(unicode, dos, out, src, 0));
  EXPECT_EQ(0xE9, out[0]);
}

// Direction 2 turns a CSID into a code page and direction 1 a code page into a CSID. For {2, 160,
// 1200} the call gets 160 and must write 1200.
struct CsidCase {
  uint16_t direction;
  uint32_t csid;
  uint16_t codePage;
  QZSTATUS expected;
};

TEST(Sessions, CsidConversionBothWays) {
  const CsidCase cases[] = {{2, 160, 1200, QZSTR_OK}, {1, 8, 437, QZSTR_OK}, {1, 0, 1257, QZSTR_NOT_FOUND},
                            {2, 82, 1252, QZSTR_OK}, {2, 999, 0, QZSTR_NOT_FOUND}, {1, 18, 932, QZSTR_OK}};
  for (const CsidCase &c : cases) {
    // The side to be computed starts at 0, so a correct value there can only come from the call.
    uint32_t csid = c.direction == 2 ? c.csid : 0;
    uint16_t cp = c.direction == 2 ? 0 : c.codePage;
    EXPECT_EQ(c.expected, qzSTRCsidConv(&csid, &cp, c.direction)) << c.csid << " " << c.codePage;
    // Nothing is asserted about the two values after a failed lookup.
    if (c.expected == QZSTR_OK) {
      EXPECT_EQ(c.csid, csid);
      EXPECT_EQ(c.codePage, cp);
    }
  }
}

TEST(Sessions, DamagedLibrariesStillOpenSessions) {
  for (const char *fixture : {"badsig", "oversized", "toolarge", "badoffset", "badchain", "badbody"}) {
    UseLibrary lib(fixture);
    Session s(160);
    EXPECT_NE(nullptr, s.get()) << fixture;
    char **list = nullptr;
    // Damage may spoil the whole library, which fails here, or single tables, which are still
    // listed and fail when set.
    QZSTATUS st = qzSTRGetTableList(nullptr, 2, &list);
    if (st == QZSTR_OK) {
      // every listed table that is damaged refuses to load
      for (int i = 0; list[i]; i++) {
        QZSTATUS set = qzSTRSetTable(s, list[i]);
        EXPECT_TRUE(set == QZSTR_OK || set == QZSTR_TLB_ERROR) << fixture << " " << list[i];
        // These fragments pick out the tables that the fixtures name after their damage, such as
        // "Negative offset"; for them a successful load is an error.
        if (strstr(list[i], "past") || strstr(list[i], "Negative") || strstr(list[i], "Bad") ||
            strstr(list[i], "leaves")) {
          EXPECT_EQ(QZSTR_TLB_ERROR, set) << fixture << " " << list[i];
        }
      }
      qzSTRFreeTableList(list);
    } else {
      EXPECT_EQ(QZSTR_TLB_ERROR, st) << fixture;
    }
  }
}

TEST(Sessions, HeaderBlocksBeyondTheLimitAreRefused) {
  for (const char *fixture : {"badsig", "oversized", "toolarge"}) {
    UseLibrary lib(fixture);
    char **list = nullptr;
    EXPECT_EQ(QZSTR_TLB_ERROR, qzSTRGetTableList(nullptr, 2, &list)) << fixture;
  }
}

TEST(Sessions, SettingTheFirstListedCollationTable) {
  // swapped signature bytes are accepted; a record without "#" cannot be loaded
  const struct {
    const char *fixture;
    QZSTATUS expected;
  } cases[] = {{"swapped", QZSTR_OK}, {"nohash", QZSTR_TLB_ERROR}};
  for (auto &c : cases) {
    UseLibrary lib(c.fixture);
    char **list = nullptr;
    ASSERT_EQ(QZSTR_OK, qzSTRGetTableList(nullptr, 2, &list)) << c.fixture;
    // Guards the use of list[0] below: an empty list holds just its null end.
    ASSERT_NE(nullptr, list[0]) << c.fixture;
    Session s(160);
    EXPECT_EQ(c.expected, qzSTRSetTable(s, list[0])) << c.fixture;
    qzSTRFreeTableList(list);
  }
}

TEST(Sessions, LibraryFoundThroughVarenCls) {
  UseLibrary none("none");
  std::string dir = TlbDir("select");
  SetEnvironmentVariableA("VAREN_CLS", dir.c_str());
  char **list = nullptr;
  EXPECT_EQ(QZSTR_OK, qzSTRGetTableList(nullptr, 2, &list));
  qzSTRFreeTableList(list);
  // The directory is accepted with or without a closing backslash.
  SetEnvironmentVariableA("VAREN_CLS", (dir + "\\").c_str());
  EXPECT_EQ(QZSTR_OK, qzSTRGetTableList(nullptr, 2, &list));
  qzSTRFreeTableList(list);
  // A null value removes the variable. The library is then missing again, which shows that the two
  // successes came from VAREN_CLS.
  SetEnvironmentVariableA("VAREN_CLS", nullptr);
  EXPECT_EQ(QZSTR_TLB_MISSING, qzSTRGetTableList(nullptr, 2, &list));
}

}  // namespace
