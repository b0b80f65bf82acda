// The table object over a row source filled in the test: rows, columns,
// positioning, the ambiguous-name restriction, the name search and bookmarks.
#include <gtest/gtest.h>

#include <mapiutil.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "msp/table.h"

namespace {

// Rows by sender name; row r has note id 100 + r.
class ListSource : public MSRowSource {
public:
    std::vector<std::string> senders;
    // When not 0, FillRows fails with this status while CountRows still succeeds, so a table can
    // be opened first and then fail on reading.
    StatusWord failWith = 0;
    // Counts the fills that got past failWith; with largestFill it shows how the table uses its
    // cache.
    ULONG fills = 0;
    ULONG largestFill = 0;
    // The answer to OrderedByName. Set it before the table searches, and only with senders in name
    // order, since the table then need not look at the rows one by one.
    BOOL sorted = FALSE;

    BOOL OrderedByName() override { return sorted; }

    StatusWord CountRows(ULONG *count) override
    {
        *count = (ULONG)senders.size();
        return 0;
    }
    // Reads from readPos[0] and ignores the position argument. It moves readPos[0] on by the rows
    // delivered, so the next fill continues there.
    StatusWord FillRows(ULONG readPos[2], ULONG, ULONG wanted, _MSCREC *records, ULONG *filled,
                        BOOL *more) override
    {
        if (failWith)
            return failWith;
        ++fills;
        largestFill = wanted > largestFill ? wanted : largestFill;
        ULONG n = 0;
        // Stops at the end of senders even when the table expects more rows, so a test can shrink
        // the list after opening.
        for (ULONG row = readPos[0]; n < wanted && row < senders.size(); ++row, ++n) {
            _MSCREC &rec = records[n];
            lstrcpynA(rec.senderName, senders[row].c_str(), sizeof rec.senderName);
            lstrcpynA(rec.subject, ("Subject " + std::to_string(row)).c_str(), sizeof rec.subject);
            lstrcpynA(rec.messageClass, "IPM.Note", sizeof rec.messageClass);
            rec.noteId = 100 + row;
            rec.rowNumber = row;
            // Priority runs 0, 1, 2 and odd rows have an attachment. Row 1, which the columns test
            // reads, therefore has priority 1 and the attachment flag.
            rec.priority = row % 3;
            rec.messageFlags = row % 2 ? MSGFLAG_HASATTACH : 0;
        }
        readPos[0] += n;
        *filled = n;
        *more = readPos[0] < senders.size();
        return 0;
    }
};

// Tests fill source first and then call Open, or let OpenRows do both. The table keeps pointing at
// source and folder, so both are members that outlive it.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override { memset(&folder, 0, sizeof folder); }
    void TearDown() override
    {
        if (table) {
            // The fixture holds the one reference, so a count other than 0 means the table was
            // left with an extra one. Tests that release the table themselves set it to null.
            EXPECT_EQ(table->Release(), 0u);
        }
    }
    void OpenRows(ULONG rows)
    {
        for (ULONG r = 0; r < rows; ++r) {
            char name[32];
            wsprintfA(name, "Sender %03lu", r);
            source.senders.push_back(name);
        }
        Open(MSTABLE_CONTENTS);
    }
    void Open(ULONG kind)
    {
        // The folder's own and parent references and note ids all differ, so the test of the entry
        // id can tell which one landed in which field.
        MSTableContext c = {};
        c.kind = kind;
        c.source = &source;
        c.malloc = MAPIGetDefaultMalloc();
        c.mem = {MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer};
        const uint8_t uid[16] = {0xAA, 0xBB};
        memcpy(c.storeUid, uid, 16);
        c.folderOwn = {0, 2};
        c.folderParent = {0, 1};
        c.folderNoteId = 0x20;
        c.folderParentNoteId = 0x10;
        folder.type = EID_TYPE_FOLDER;
        folder.version = EID_VERSION;
        c.parentId = &folder;
        ASSERT_EQ(NewMSTable(c, &table), S_OK);
    }
    // Sender names of the rows the next QueryRows(count, flags) returns.
    std::vector<std::string> Senders(LONG count, ULONG flags = 0)
    {
        static const SizedSPropTagArray(1, names) = {1, {PR_SENDER_NAME_A}};
        EXPECT_EQ(table->SetColumns((LPSPropTagArray)&names, 0), S_OK);
        LPSRowSet rows = nullptr;
        std::vector<std::string> out;
        EXPECT_EQ(table->QueryRows(count, flags, &rows), S_OK);
        if (!rows)
            return out;
        for (ULONG i = 0; i < rows->cRows; ++i)
            out.push_back(rows->aRow[i].lpProps[0].Value.lpszA);
        FreeProws(rows);
        return out;
    }
    ULONG Position()
    {
        // The 99 shows up in a comparison if QueryPosition returns without writing the row.
        ULONG row = 99, num, den;
        EXPECT_EQ(table->QueryPosition(&row, &num, &den), S_OK);
        return row;
    }
    void RestrictTo(const char *text)
    {
        // The restriction lives on this stack frame while the tests read rows after the call, so
        // Restrict must take what it needs and not keep these pointers.
        SPropValue value;
        value.ulPropTag = PR_ANR_A;
        value.Value.lpszA = (LPSTR)text;
        SRestriction r;
        r.rt = RES_PROPERTY;
        r.res.resProperty.relop = RELOP_EQ;
        r.res.resProperty.ulPropTag = PR_ANR_A;
        r.res.resProperty.lpProp = &value;
        ASSERT_EQ(table->Restrict(&r, 0), S_OK);
    }
    // The defaults form the one search the table accepts, a sender name not less than the text.
    // The other tags and operators are passed to see them refused.
    HRESULT FindSender(const char *text, BOOKMARK origin, ULONG tag = PR_SENDER_NAME_A, ULONG relop = RELOP_GE)
    {
        SPropValue value;
        value.ulPropTag = tag;
        value.Value.lpszA = (LPSTR)text;
        SRestriction r;
        r.rt = RES_PROPERTY;
        r.res.resProperty.relop = relop;
        r.res.resProperty.ulPropTag = tag;
        r.res.resProperty.lpProp = &value;
        return table->FindRow(&r, origin, 0);
    }

    ListSource source;
    EID folder;
    MSTABLE *table = nullptr;
};

TEST_F(TableTest, ReadsRowsInStepsFromThePosition)
{
    OpenRows(100);
    // The two reads run left to right, so second starts where first stopped, at row 10.
    std::vector<std::string> first = Senders(10), second = Senders(10);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first[0], "Sender 000");
    EXPECT_EQ(first[9], "Sender 009");
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(second[0], "Sender 010");
    EXPECT_EQ(Position(), 20u);

    // More rows than remain, across two cache fills of 50.
    std::vector<std::string> rest = Senders(500);
    // 20 of the 100 rows are read, so 80 remain and index 79 is row 99.
    ASSERT_EQ(rest.size(), 80u);
    EXPECT_EQ(rest[79], "Sender 099");
    // The source is asked for a whole cache of rows, not for the 10 or 500 the caller wanted.
    EXPECT_EQ(source.largestFill, MSCACHE_ROWS);
}

// Rows that went after the table counted them (it hears of it later): the
// rows read end with the entries the source still has, with no blank rows.
TEST_F(TableTest, RowsEndWithTheEntriesRead)
{
    OpenRows(60);
    // The table still counts 60 rows here, while the source ends after row 54.
    source.senders.resize(55);
    std::vector<std::string> rows = Senders(100);
    ASSERT_EQ(rows.size(), 55u);
    EXPECT_EQ(rows.back(), "Sender 054");
}

TEST_F(TableTest, EmptyTableAndBadCounts)
{
    OpenRows(0u);
    // Starts at 9 so that a count left unwritten cannot pass as 0.
    ULONG count = 9;
    EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(Senders(5).empty());
    LPSRowSet rows = nullptr;
    EXPECT_EQ(table->QueryRows(0, 0, &rows), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(table->QueryRows(-1, 0, &rows), MAPI_E_NO_SUPPORT);
    EXPECT_EQ(table->QueryRows(1, 0x4, &rows), MAPI_E_UNKNOWN_FLAGS);
    BOOKMARK mark = 0;
    EXPECT_EQ(table->CreateBookmark(&mark), S_OK);
    // With no row to mark, the predefined end bookmark is returned and no slot is numbered.
    EXPECT_EQ(mark, (BOOKMARK)BOOKMARK_END);
    EXPECT_EQ(FindSender("A", BOOKMARK_BEGINNING), MAPI_E_NOT_FOUND);
}

TEST_F(TableTest, NoAdvanceLeavesThePosition)
{
    OpenRows(5);
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 2, nullptr), S_OK);
    // Reads rows 2 and 3 but leaves the position at 2, so the plain read below returns "Sender
    // 002" again.
    EXPECT_EQ(Senders(2, TBL_NOADVANCE), (std::vector<std::string>{"Sender 002", "Sender 003"}));
    EXPECT_EQ(Position(), 2u);
    EXPECT_EQ(Senders(1), (std::vector<std::string>{"Sender 002"}));
}

TEST_F(TableTest, ContentsColumnsComeFromTheRowRecord)
{
    OpenRows(3);
    // Row 1 gives values that differ from zero: note id 100 + 1 = 101, priority 1 and an
    // attachment.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 1, nullptr), S_OK);
    static const SizedSPropTagArray(8, cols) = {8, {PR_ENTRYID, PR_PRIORITY, PR_HASATTACH, PR_DISPLAY_TO_A,
                                                    PR_DISPLAY_CC_A, PR_ADDRTYPE_A, PR_SUBMIT_FLAGS,
                                                    PR_OBJECT_TYPE}};
    ASSERT_EQ(table->SetColumns((LPSPropTagArray)&cols, 0), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    const SPropValue *v = rows->aRow[0].lpProps;
    ASSERT_EQ(v[0].Value.bin.cb, 52u);
    const EID *eid = (const EID *)v[0].Value.bin.lpb;
    EXPECT_EQ(eid->type, (uint32_t)EID_TYPE_MESSAGE);
    EXPECT_EQ(eid->storeUid[0], 0xAA);
    EXPECT_EQ(eid->own.a, 101u);
    EXPECT_EQ(eid->own.b, 1u);
    EXPECT_EQ(eid->parent.b, 2u) << "the folder's own reference";
    // These two are the folder's note ids from the context, 0x20 and 0x10; the message's own note
    // id, 101, is in own.a.
    EXPECT_EQ(eid->ownNoteId, 0x20u);
    EXPECT_EQ(eid->parentNoteId, 0x10u);
    EXPECT_EQ(v[1].Value.l, PRIO_NORMAL);
    EXPECT_EQ(v[2].Value.b, 1);
    EXPECT_STREQ(v[3].Value.lpszA, "Sender 001") << "no To text: the sender";
    // A missing Cc text is a null string pointer under its normal tag, unlike the missing submit
    // flags below, which become a PT_ERROR value with the same property id.
    EXPECT_EQ(v[4].Value.lpszA, nullptr);
    EXPECT_STREQ(v[5].Value.lpszA, "Ombra");
    EXPECT_EQ(v[6].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_SUBMIT_FLAGS)));
    EXPECT_EQ(v[6].Value.err, MAPI_E_NOT_FOUND);
    EXPECT_EQ(v[7].Value.l, MAPI_MESSAGE);
    FreeProws(rows);

    LPSPropTagArray all = nullptr;
    ASSERT_EQ(table->QueryColumns(TBL_ALL_COLUMNS, &all), S_OK);
    EXPECT_EQ(all->cValues, 24u) << "the default set of the kind, whatever SetColumns chose";
    MAPIFreeBuffer(all);
}

TEST_F(TableTest, SeekRowReportsTheRowsMoved)
{
    OpenRows(3);
    // The cases run in order, since BOOKMARK_CURRENT starts from where the case before stopped.
    // With 3 rows, 5 from the beginning is cut to 3, and -2 from the end lands on 3 - 2 = 1. From
    // there, -5 can move just 1 row back, so sought is -1.
    struct Case {
        BOOKMARK origin;
        LONG count;
        LONG sought;
        ULONG position;
    } cases[] = {
        {BOOKMARK_BEGINNING, 5, 3, 3},
        {BOOKMARK_END, -2, -2, 1},
        {BOOKMARK_CURRENT, 0, 0, 1},
        {BOOKMARK_CURRENT, -5, -1, 0},
    };
    for (const Case &c : cases) {
        LONG sought = 99;
        EXPECT_EQ(table->SeekRow(c.origin, c.count, &sought), S_OK);
        EXPECT_EQ(sought, c.sought);
        EXPECT_EQ(Position(), c.position);
    }
    // Bookmark 7 is a valid slot number that nothing has been stored in; 40 is no slot at all. The
    // two get different errors.
    EXPECT_EQ(table->SeekRow(7, 1, nullptr), MAPI_E_INVALID_BOOKMARK);
    EXPECT_EQ(table->SeekRow(40, 1, nullptr), MAPI_E_INVALID_PARAMETER);
}

TEST_F(TableTest, ApproximatePositions)
{
    OpenRows(10);
    // The fraction is taken of the row count: 10 * 1 / 2 = 5, and 3 / 3 is the end position 10. A
    // zero denominator is refused.
    ASSERT_EQ(table->SeekRowApprox(1, 2), S_OK);
    EXPECT_EQ(Position(), 5u);
    ASSERT_EQ(table->SeekRowApprox(3, 3), S_OK);
    EXPECT_EQ(Position(), 10u);
    EXPECT_EQ(table->SeekRowApprox(1, 0), MAPI_E_INVALID_PARAMETER);
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 4, nullptr), S_OK);
    ULONG row, num, den;
    ASSERT_EQ(table->QueryPosition(&row, &num, &den), S_OK);
    EXPECT_EQ(row, 4u);
    EXPECT_EQ(num, 4u);
    EXPECT_EQ(den, 10u);
}

TEST_F(TableTest, AmbiguousNamesMatchWordPrefixes)
{
    // Words match by prefix, in any order and without regard to case, and a hyphen splits words:
    // "jo sm" finds "Ann Smith-Jones" through Jones and Smith. "John" fails for want of a word
    // with "sm", and so does "Jo Jo".
    source.senders = {"John Smith", "John", "Smith, Joanne", "Jo Jo", "Ann Smith-Jones", "Smith"};
    Open(MSTABLE_CONTENTS);
    struct Case {
        const char *text;
        std::vector<std::string> rows;
    } cases[] = {
        {"jo sm", {"John Smith", "Smith, Joanne", "Ann Smith-Jones"}},
        {"smith-jones", {"Ann Smith-Jones"}},
        {" smith", {"John Smith", "Smith, Joanne", "Ann Smith-Jones", "Smith"}},
        {"jo jo", {"Jo Jo"}}, // each word of the text takes a word of its own
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        RestrictTo(c.text);
        ULONG count = 0;
        // Under a restriction the count starts as all 6 rows and drops as reading finds rows that
        // fail. After a read to the end it equals the matches, yet is still reported as
        // approximate. A new restriction starts the count and the position afresh.
        EXPECT_EQ(table->GetRowCount(0, &count), MAPI_W_APPROX_COUNT);
        EXPECT_EQ(count, 6u) << "no row known to fail yet";
        EXPECT_EQ(Senders(10), c.rows);
        EXPECT_EQ(table->GetRowCount(0, &count), MAPI_W_APPROX_COUNT);
        EXPECT_EQ(count, c.rows.size());
    }
    // Removing the restriction brings back the exact count and the plain S_OK.
    ASSERT_EQ(table->Restrict(nullptr, 0), S_OK);
    ULONG count = 0;
    EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 6u);
}

TEST_F(TableTest, ARestrictionReadsOnAcrossCacheFills)
{
    // One row in seven matches, so the rows skipped run over the end of a
    // fill of 50: twenty matches lie across three fills.
    for (int r = 0; r < 150; ++r)
        source.senders.push_back((r % 7 == 6 ? "Zed " : "Ann ") + std::to_string(r));
    Open(MSTABLE_CONTENTS);
    RestrictTo("zed");
    std::vector<std::string> rows = Senders(20);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0], "Zed 6");
    EXPECT_EQ(rows[19], "Zed 139");
    EXPECT_EQ(source.fills, 3u);
    EXPECT_EQ(Senders(5), std::vector<std::string>{"Zed 146"}) << "and the last match, at the end of the rows";
}

TEST_F(TableTest, OnlyAmbiguousNameRestrictions)
{
    OpenRows(4);
    SPropValue value;
    value.ulPropTag = PR_SUBJECT_A;
    value.Value.lpszA = (LPSTR) "x";
    SRestriction r;
    r.rt = RES_PROPERTY;
    r.res.resProperty.relop = RELOP_EQ;
    r.res.resProperty.ulPropTag = PR_SUBJECT_A;
    r.res.resProperty.lpProp = &value;
    // A restriction on another property is too complex, and so is the ambiguous name with an
    // operator other than equality.
    EXPECT_EQ(table->Restrict(&r, 0), MAPI_E_TOO_COMPLEX);
    value.ulPropTag = r.res.resProperty.ulPropTag = PR_ANR_A;
    r.res.resProperty.relop = RELOP_GE;
    EXPECT_EQ(table->Restrict(&r, 0), MAPI_E_TOO_COMPLEX);
    // The restriction is still the refused one, so this also shows that the flags are checked
    // before it.
    EXPECT_EQ(table->Restrict(&r, 0x10), MAPI_E_UNKNOWN_FLAGS);
}

TEST_F(TableTest, SeekUnderARestrictionCountsMatchedRows)
{
    // "ann" matches rows 0, 2 and 4. Seeking 2 from the beginning passes the first two matches, so
    // the next row read is "Ann C".
    source.senders = {"Ann", "Bob", "Ann B", "Carl", "Ann C", "Dora"};
    Open(MSTABLE_CONTENTS);
    RestrictTo("ann");
    LONG sought = 0;
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 2, &sought), S_OK);
    EXPECT_EQ(sought, 2);
    EXPECT_EQ(Senders(5), (std::vector<std::string>{"Ann C"}));
    ASSERT_EQ(table->SeekRow(BOOKMARK_END, -5, &sought), S_OK);
    // Three matches lie before the end, so a move of -5 stops after 3 and the position is 0.
    EXPECT_EQ(sought, -3);
    EXPECT_EQ(Position(), 0u);
    EXPECT_EQ(source.largestFill, MSCACHE_ROWS);
}

TEST_F(TableTest, FindRowLandsOnTheFirstNameNotLess)
{
    source.senders = {"Adams", "Baker", "Clark", "Miller", "Moore", "Young"};
    // Claims name order, which this list has, so the table may search by halving.
    source.sorted = TRUE;
    Open(MSTABLE_CONTENTS);
    // The comparison ignores case: "m" lands on "Miller", the first name not less. "N" comes after
    // "Moore" and so lands on "Young".
    ASSERT_EQ(FindSender("m", BOOKMARK_BEGINNING), S_OK);
    EXPECT_EQ(Senders(1), (std::vector<std::string>{"Miller"}));
    ASSERT_EQ(FindSender("N", BOOKMARK_BEGINNING), S_OK);
    EXPECT_EQ(Senders(1), (std::vector<std::string>{"Young"}));
    EXPECT_EQ(FindSender("Zed", BOOKMARK_BEGINNING), MAPI_E_NOT_FOUND);
    // No rows follow the end, so even "A" is not found from there.
    EXPECT_EQ(FindSender("A", BOOKMARK_END), MAPI_E_NOT_FOUND);
    EXPECT_EQ(FindSender("A", BOOKMARK_BEGINNING, PR_DISPLAY_NAME_A), MAPI_E_TOO_COMPLEX);
    EXPECT_EQ(FindSender("A", BOOKMARK_BEGINNING, PR_SENDER_NAME_A, RELOP_EQ), MAPI_E_TOO_COMPLEX);
    // The restriction is left empty because the backward flag is refused before its contents
    // count.
    SRestriction r = {};
    EXPECT_EQ(table->FindRow(&r, BOOKMARK_BEGINNING, DIR_BACKWARD), MAPI_E_NO_SUPPORT);

    // From the end position the first probe must not read past the last row.
    ASSERT_EQ(table->SeekRow(BOOKMARK_END, 0, nullptr), S_OK);
    ASSERT_EQ(FindSender("b", BOOKMARK_BEGINNING), S_OK);
    EXPECT_EQ(Senders(1), (std::vector<std::string>{"Baker"}));
}

// Rows in no name order are searched row by row: halving them would land on
// a later row than the first one not less.
TEST_F(TableTest, FindRowInRowsOfNoOrderTakesTheFirstFromTheOrigin)
{
    source.senders = {"Young", "Adams", "Miller", "Baker"};
    std::vector<std::string> many(120, "Aaron");
    many[70] = "Moss";
    const struct {
        std::vector<std::string> senders;
        const char *wanted;
        BOOKMARK origin;
        std::string found;  // empty: none
    } cases[] = {
        {source.senders, "b", BOOKMARK_BEGINNING, "Young"},
        {source.senders, "m", BOOKMARK_BEGINNING, "Young"},
        {source.senders, "Z", BOOKMARK_BEGINNING, ""},
        {many, "m", BOOKMARK_BEGINNING, "Moss"},  // past the first 50 rows read
    };
    for (const auto &c : cases) {
        source.senders = c.senders;
        Open(MSTABLE_CONTENTS);
        if (c.found.empty()) {
            EXPECT_EQ(FindSender(c.wanted, c.origin), MAPI_E_NOT_FOUND) << c.wanted;
        } else {
            ASSERT_EQ(FindSender(c.wanted, c.origin), S_OK) << c.wanted;
            EXPECT_EQ(Senders(1), (std::vector<std::string>{c.found})) << c.wanted;
        }
        // Open makes a new table for each case, so the old one is released here and the pointer
        // cleared, or TearDown would release it twice after the last case.
        EXPECT_EQ(table->Release(), 0u);
        table = nullptr;
    }
    // From a later row the search goes on from there.
    source.senders = {"Young", "Adams", "Miller", "Baker"};
    Open(MSTABLE_CONTENTS);
    // Starting at row 1, "Adams" is less than "b" and is passed over. "Miller" comes before
    // "Baker" in the list and is taken.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 1, nullptr), S_OK);
    ASSERT_EQ(FindSender("b", BOOKMARK_CURRENT), S_OK);
    EXPECT_EQ(Senders(1), (std::vector<std::string>{"Miller"}));
}

TEST_F(TableTest, TenBookmarkSlots)
{
    OpenRows(20);
    BOOKMARK marks[10];
    for (ULONG i = 0; i < 10; ++i) {
        ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, (LONG)i, nullptr), S_OK);
        ASSERT_EQ(table->CreateBookmark(&marks[i]), S_OK);
        // Numbers 0 to 2 are the predefined bookmarks, so the ten slots are 3 to 12. That is why
        // 13 is refused below.
        EXPECT_EQ(marks[i], 3 + i);
    }
    BOOKMARK extra = 0;
    EXPECT_EQ(table->CreateBookmark(&extra), MAPI_E_UNABLE_TO_COMPLETE);
    // Frees slot 3 + 4 = 7. The next bookmark gets that same number but marks row 15, while
    // marks[7] still stands for row 7.
    EXPECT_EQ(table->FreeBookmark(marks[4]), S_OK);
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 15, nullptr), S_OK);
    ASSERT_EQ(table->CreateBookmark(&extra), S_OK);
    EXPECT_EQ(extra, marks[4]);

    ASSERT_EQ(table->SeekRow(marks[7], 0, nullptr), S_OK);
    EXPECT_EQ(Senders(1), (std::vector<std::string>{"Sender 007"}));
    ASSERT_EQ(table->SeekRow(extra, 0, nullptr), S_OK);
    EXPECT_EQ(Senders(1), (std::vector<std::string>{"Sender 015"}));
    EXPECT_EQ(table->FreeBookmark(13), MAPI_E_INVALID_PARAMETER);
    // Freeing a predefined bookmark is accepted and reported as success.
    EXPECT_EQ(table->FreeBookmark(BOOKMARK_CURRENT), S_OK);
}

TEST_F(TableTest, InterfaceAndStatus)
{
    OpenRows(1);
    // A non-null start value proves that the refusal clears the out pointer.
    void *out = (void *)1;
    EXPECT_EQ(table->QueryInterface(IID_IMAPIProp, &out), MAPI_E_INTERFACE_NOT_SUPPORTED);
    EXPECT_EQ(out, nullptr);
    ULONG status = 0, type = 0;
    EXPECT_EQ(table->GetStatus(&status, &type), S_OK);
    EXPECT_EQ(status, (ULONG)TBLSTAT_COMPLETE);
    EXPECT_EQ(type, (ULONG)TBLTYPE_DYNAMIC);
    LPSSortOrderSet order = nullptr;
    ASSERT_EQ(table->QuerySortOrder(&order), S_OK);
    EXPECT_EQ(order->cSorts, 1u);
    EXPECT_EQ(order->aSort[0].ulPropTag, (ULONG)PR_ENTRYID);
    MAPIFreeBuffer(order);
    EXPECT_EQ(table->ExpandRow(0, nullptr, 0, 0, nullptr, nullptr), MAPI_E_NO_SUPPORT);

    // Set after the table is open, so it is the read that fails. The caller gets a general MAPI
    // error, and the source's own status comes through ulLowLevelError of GetLastError.
    source.failWith = QMC_STATUS(24, 0x103);
    LPSRowSet rows = nullptr;
    EXPECT_EQ(table->QueryRows(1, 0, &rows), MAPI_E_UNABLE_TO_COMPLETE);
    EXPECT_EQ(rows, nullptr);
    LPMAPIERROR error = nullptr;
    ASSERT_EQ(table->GetLastError(MAPI_E_UNABLE_TO_COMPLETE, 0, &error), S_OK);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ulLowLevelError, QMC_STATUS(24, 0x103));
    MAPIFreeBuffer(error);
}

}

namespace {

// Records where each fill was asked to read from.
class RecipientSource : public MSRowSource {
public:
    // The arguments of the latest fill. 99 is no row of this source, so a fill that never came is
    // noticed.
    ULONG lastReadPos = 99, lastPosition = 99;
    StatusWord CountRows(ULONG *count) override
    {
        *count = 4;
        return 0;
    }
    // Builds its rows from position and merely records readPos, unlike ListSource. It ends after
    // the fourth recipient and reports that nothing more follows.
    StatusWord FillRows(ULONG readPos[2], ULONG position, ULONG wanted, _MSCREC *records, ULONG *filled,
                        BOOL *more) override
    {
        lastReadPos = readPos[0];
        lastPosition = position;
        ULONG n = 0;
        for (; n < wanted && position + n < 4; ++n) {
            wsprintfA(records[n].displayName, "Recipient %lu", position + n);
            records[n].objectType = MAPI_MAILUSER;
            records[n].addressKind = 0x3F;
        }
        *filled = n;
        *more = FALSE;
        return 0;
    }
};

TEST(RecipientTableTests, ReadPositionIsTheIndexWithinTheRecipientClass)
{
    RecipientSource source;
    EID message = {};
    MSTableContext c = {};
    c.kind = MSTABLE_RECIPIENTS;
    c.source = &source;
    c.mem = {MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer};
    c.parentId = &message;
    // Two To, one Cc and one Bcc recipient make up the 4 rows the source counts.
    c.toCount = 2;
    c.ccCount = 1;
    c.bccCount = 1;
    MSTABLE *table = nullptr;
    ASSERT_EQ(NewMSTable(c, &table), S_OK);
    struct Case {
        LONG row;
        ULONG readPos;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}};
    for (const Case &k : cases) {
        ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, k.row, nullptr), S_OK);
        LPSRowSet rows = nullptr;
        ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
        ASSERT_EQ(rows->cRows, 1u);
        // Holds only if the read after a seek fills again from that row; rows kept from the case
        // before would leave the old position here.
        EXPECT_EQ(source.lastPosition, (ULONG)k.row);
        EXPECT_EQ(source.lastReadPos, k.readPos) << "row " << k.row;
        // Column 2 of the recipient set is the 812-byte address identifier.
        EXPECT_EQ(rows->aRow[0].lpProps[2].Value.bin.cb, ADDRESS_ID_SIZE);
        EXPECT_EQ(rows->aRow[0].lpProps[4].Value.lpszA, std::string("Ombra"));
        FreeProws(rows);
    }
    EXPECT_EQ(table->Release(), 0u);
}

// Lives on the test's stack, so Release counts down but never deletes. The count starts at 1 for
// the test itself, and what Advise adds can be read from refs.
class CountingSink final : public IMAPIAdviseSink {
public:
    ULONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(ULONG) OnNotify(ULONG, LPNOTIFICATION) override { return 0; }
};

TEST_F(TableTest, AdviseSlotsAreReused)
{
    OpenRows(1);
    CountingSink a, b;
    ULONG first = 0, second = 0, third = 0;
    // Object changes are not offered by a table, so this mask is refused and first gets its
    // connection from the next call.
    EXPECT_EQ(table->Advise(fnevObjectModified, &a, &first), MAPI_E_INVALID_PARAMETER);
    ASSERT_EQ(table->Advise(fnevTableModified, &a, &first), S_OK);
    ASSERT_EQ(table->Advise(fnevTableModified, &b, &second), S_OK);
    EXPECT_EQ(second, first + 1);
    // Advise takes a reference of its own and Unadvise gives it back, hence 2 and then 1.
    EXPECT_EQ(a.refs, 2u);
    ASSERT_EQ(table->Unadvise(first), S_OK);
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(table->Unadvise(first), MAPI_E_INVALID_PARAMETER);
    // Numbers just below the first, far above it and at the top of the range must be refused, not
    // used to index the slots.
    for (ULONG outside : {first - 1, first + 1000, (ULONG)0xFFFFFFFF})
        EXPECT_EQ(table->Unadvise(outside), MAPI_E_INVALID_PARAMETER) << "connection " << outside;
    ASSERT_EQ(table->Advise(fnevTableModified, &a, &third), S_OK);
    EXPECT_EQ(third, first);
    // Both sinks are disconnected here because they go out of scope before TearDown releases the
    // table.
    EXPECT_EQ(table->Unadvise(third), S_OK);
    EXPECT_EQ(table->Unadvise(second), S_OK);
}

}

namespace {

// Threads reading one table share its position: every row goes to exactly one reader.
TEST_F(TableTest, ReadersOnSeveralThreadsShareThePosition)
{
    OpenRows(200);
    static const SizedSPropTagArray(1, names) = {1, {PR_SENDER_NAME_A}};
    // The columns belong to the table and not to a reader, so they are set once before the threads
    // start.
    ASSERT_EQ(table->SetColumns((LPSPropTagArray)&names, 0), S_OK);
    // Each thread gathers into its own vector, so the table is the one thing shared. The exit code
    // is 0 at the end of the rows and 1 for a failed read.
    struct Reader {
        MSTABLE *table;
        std::vector<std::string> rows;
        static DWORD WINAPI Run(void *p)
        {
            Reader *r = (Reader *)p;
            while (true) {
                LPSRowSet set = nullptr;
                // Reading and moving on must be one step inside QueryRows: two threads that saw
                // the same position would both get the same three rows.
                if (r->table->QueryRows(3, 0, &set) != S_OK || !set)
                    return 1;
                ULONG n = set->cRows;
                for (ULONG i = 0; i < n; ++i)
                    r->rows.push_back(set->aRow[i].lpProps[0].Value.lpszA);
                FreeProws(set);
                if (n == 0)
                    return 0;
            }
        }
    };
    Reader readers[4] = {{table, {}}, {table, {}}, {table, {}}, {table, {}}};
    HANDLE threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = CreateThread(nullptr, 0, Reader::Run, &readers[i], 0, nullptr);
    ASSERT_EQ(WaitForMultipleObjects(4, threads, TRUE, 30000), WAIT_OBJECT_0);
    std::vector<std::string> all;
    for (int i = 0; i < 4; ++i) {
        // Neither exit code of Run is 9, so a code that was not fetched fails the check.
        DWORD code = 9;
        GetExitCodeThread(threads[i], &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(threads[i]);
        all.insert(all.end(), readers[i].rows.begin(), readers[i].rows.end());
    }
    // Sorting puts equal names side by side, which std::unique needs. A total of 200 without
    // duplicates means no row was lost and none was read twice.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 200u);
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
}

}
