// Formulas (compile, decompile, evaluate against a note), formula searches,
// the full-text index, and categorised views with column values and keys.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib.h"
#include "qsfgen.h"
#include "testkit.h"

namespace {

// Callback for QSFDbScanNotes. `p` is the vector that Documents() passes in, so the ids come out
// in scan order.
CoreStatus CORE_API CollectId(void* p, NoteId id, uint16_t)
{
    static_cast<std::vector<NoteId>*>(p)->push_back(id);
    return 0;
}

// What one search reported. `offered` counts callback calls, so it also includes notes that end up
// in neither list.
struct Seen {
    std::vector<NoteId> matched, deleted;
    int offered = 0;
};

// Callback for QSFSearch, with a Seen behind `p`. The two flag tests are independent, so a note
// that was offered but not selected raises the count without being listed.
CoreStatus CORE_API SeeMatch(void* p, const SEARCH_MATCH* m, const void*)
{
    Seen* s = static_cast<Seen*>(p);
    s->offered++;
    if (m->seFlags & SE_DELETED)
        s->deleted.push_back(m->id);
    if (m->matchFlags & SEARCH_MATCH_FORMULA)
        s->matched.push_back(m->id);
    return 0;
}

// Callback for DesignEnum2 that needs just a tally. `p` points to the caller's int, which must
// start at 0.
CoreStatus CORE_API CountDesign(void* p, DatabaseHandle, NoteId, uint16_t)
{
    ++*static_cast<int*>(p);
    return 0;
}

// The tests index Documents() by the order used here: [0] lunch, [1] apple pie, [2] budget, [3]
// the Note. Reordering the documents or changing an Amount breaks expected values further down.
// Plain is the view marked as default and deliberately stands second. The columns of "By category"
// are read by position: 0 category, 1 subject, 2 doubled amount.
const char kFixture[] = R"(
title Formula fixture
document
  Form = "Memo"
  Subject = "Lunch plans"
  Category = "Food"
  Amount = 12
  Tags = "a" : "b"
document
  Form = "Memo"
  Subject = "apple pie recipe apple"
  Category = "Food"
  Amount = 3
document
  Form = "Memo"
  Subject = "Budget"
  Category = "Work"
  Amount = 40
document
  Form = "Note"
  Subject = "unrelated apple"
  Category = "Work"
view By category
  select Form = "Memo"
  column Category | Category | category
  column Subject | Subject | sorted
  column Double | =Amount * 2 |
view Plain
  default
)";

// Builds a new database from kFixture for each test, so tests may delete or change notes without
// affecting one another.
class Formulas : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::MakeTempDir("corelib-formulas");
        // The database is named without a directory below, so the data directory has to be set
        // before it is made and opened.
        SetEnvironmentVariableA("OMBRA_DATA", dir_.c_str());
        std::string error;
        ASSERT_TRUE(qsfgen::Make("formulas.qsf", kFixture, &error)) << error;
        ASSERT_EQ(QSFDbOpen("formulas.qsf", &db_), 0);
        ASSERT_EQ(DesignLookupNameBE(db_, NOTE_CLASS_VIEW, 0, "By category", 0xFFFF, 4, &view_, nullptr), 0);
    }
    // Passing nullptr removes the variable from the process, so a later test does not inherit this
    // directory.
    void TearDown() override
    {
        QSFDbClose(db_);
        SetEnvironmentVariableA("OMBRA_DATA", nullptr);
    }
    // The formula's result as text against note `id` (0: none); "error N" on failure.
    std::string Eval(const char* formula, NoteId id = 0, bool* matches = nullptr)
    {
        MemHandle compiled = 0;
        uint16_t length = 0, error = 0;
        // The formula is zero-terminated text, and 0xFFFF is passed in place of its length.
        // `error` receives the detailed reason when the status reports a failure.
        CoreStatus status = QSFFormulaCompile(nullptr, 0, formula, 0xFFFF, &compiled, &length, &error, nullptr,
                                              nullptr, nullptr, nullptr);
        // Both numbers are kept: "1 +" gives "compile 1200 1281", the general status followed by
        // the detail. Nothing has been locked or opened yet, so returning here is enough.
        if (status)
            return "compile " + std::to_string(status) + " " + std::to_string(error);
        HCOMPUTE compute;
        // The compute works from the locked formula block, so the block stays locked until
        // QSFComputeStop below.
        EXPECT_EQ(QSFComputeStart(0, OSLockObject(compiled), &compute), 0);
        NoteHandle note = 0;
        // With id 0 the note handle stays 0 and the formula is evaluated without a note.
        if (id) {
            EXPECT_EQ(QSFNoteOpen(db_, id, 0, &note), 0);
        }
        MemHandle result = 0;
        uint16_t resultLength = 0;
        BOOL selected = FALSE;
        status = QSFComputeEvaluate(compute, note, &result, &resultLength, &selected, nullptr);
        // Everything but the result is released before the status is looked at, so a formula that
        // fails, such as 1 / 0, takes the same cleanup path. The compute stops first because it
        // uses the compiled block.
        QSFComputeStop(compute);
        OSUnlockObject(compiled);
        OSMemFree(compiled);
        if (note)
            QSFNoteClose(note);
        // Written even when evaluation fails. `selected` began as FALSE, so the caller never reads
        // an unset value.
        if (matches)
            *matches = selected != FALSE;
        if (status)
            return "error " + std::to_string(status);
        // The result is a two-byte type word followed by the value, which is why the reads below
        // start at value + 2.
        const uint8_t* value = (const uint8_t*)OSLockObject(result);
        uint16_t type;
        std::memcpy(&type, value, 2);
        std::string text;
        if (type == OMBRA_TYPE_TEXT) {
            // The text has no terminator to rely on, so its size comes from the result length less
            // the type word: "abcd" arrives as 6 bytes and 4 are taken.
            text = std::string((const char*)value + 2, resultLength - 2);
        } else if (type == OMBRA_TYPE_NUMBER) {
            double d;
            std::memcpy(&d, value + 2, 8);
            // The cast drops any fraction, so 7.0 becomes "7" and 2.5 would become "2". Expected
            // values must be whole numbers.
            text = std::to_string((long long)d);
        } else if (type == OMBRA_TYPE_TEXT_LIST) {
            // FALSE tells the list calls that no type word comes first, since value + 2 has
            // already passed it. Entries are joined with a bar: "a" and "b" give "a|b".
            for (uint16_t i = 0, n = ListGetNumEntries(value + 2, FALSE); i < n; i++) {
                const char* entry;
                uint16_t entryLength;
                ListGetText(value + 2, FALSE, i, &entry, &entryLength);
                text += (i ? "|" : "") + std::string(entry, entryLength);
            }
        } else {
            // Other types yield their number, so an unexpected type shows up in the failed
            // comparison.
            text = "type " + std::to_string(type);
        }
        OSUnlockObject(result);
        OSMemFree(result);
        return text;
    }
    // Ids of the documents now in the database. After a deletion the positions shift, so tests
    // that delete notes take the list beforehand.
    std::vector<NoteId> Documents()
    {
        std::vector<NoteId> ids;
        QSFDbScanNotes(db_, NOTE_CLASS_DOCUMENT, nullptr, CollectId, &ids);
        return ids;
    }
    std::string dir_;
    DatabaseHandle db_ = 0;
    // Note id of "By category", which CategorisedView opens as a collection.
    NoteId view_ = 0;
};

// Runs each formula against the lunch note, where Amount is 12 and Tags holds "a" and "b".
TEST_F(Formulas, EvaluatesTheLanguage)
{
    NoteId lunch = Documents()[0];
    // Comparing a list succeeds when one entry matches, and != is the opposite of that: Tags !=
    // "b" is 0 although "a" differs. A missing field reads as empty text. Run-time failures start
    // with "error", while syntax, unknown function and argument count failures are found at
    // compile time and start with "compile".
    const struct {
        const char* formula;
        const char* result;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"\"ab\" + \"cd\"", "abcd"},
        {"Subject", "Lunch plans"},
        {"Amount * 2", "24"},
        {"Tags", "a|b"},
        {"Tags = \"b\"", "1"},
        {"Tags != \"b\"", "0"},
        {"Missing", ""},
        {"@IsAvailable(Subject) & !@IsAvailable(Missing)", "1"},
        {"@If(Amount > 10; \"big\"; \"small\")", "big"},
        {"@UpperCase(Subject)", "LUNCH PLANS"},
        {"@Contains(Subject; \"plan\")", "1"},
        {"@Begins(Subject; \"plan\")", "0"},
        {"@Elements(Tags)", "2"},
        {"x := 5; x * x", "25"},
        {"@Implode(\"a\" : \"b\" : \"c\"; \",\")", "a,b,c"},
        {"1 / 0", "error 1285"},
        {"1 + \"a\"", "error 1284"},
        {"1 +", "compile 1200 1281"},
        {"@NoSuchThing(1)", "compile 1200 1282"},
        {"@If(1; 2)", "compile 1200 1283"},
        {"\"unterminated", "compile 1200 1281"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.formula, lunch), c.result) << c.formula;
}

// Covers the two effects a formula has besides its value: selecting the note and writing a field
// to it.
TEST_F(Formulas, SelectDecidesTheMatchAndFieldWritesTheNote)
{
    NoteId lunch = Documents()[0];
    // Starts as true so that the first check fails if Eval leaves it untouched. Amount is 12, so
    // Amount > 20 must turn it to false.
    bool matches = true;
    Eval("SELECT Amount > 20", lunch, &matches);
    EXPECT_FALSE(matches);
    Eval("SELECT @All", lunch, &matches);
    EXPECT_TRUE(matches);
    Eval("Form = \"Memo\"", lunch, &matches);
    EXPECT_TRUE(matches) << "without SELECT the result decides";

    MemHandle compiled;
    uint16_t length;
    ASSERT_EQ(QSFFormulaCompile(nullptr, 0, "FIELD Status := \"Done\"; Amount + 1", 0xFFFF, &compiled, &length, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
              0);
    HCOMPUTE compute;
    ASSERT_EQ(QSFComputeStart(0, OSLockObject(compiled), &compute), 0);
    NoteHandle note;
    ASSERT_EQ(QSFNoteOpen(db_, lunch, 0, &note), 0);
    BOOL modified = FALSE;
    // The result pointers are null because just the modified flag matters here. The formula still
    // runs to its end, and FIELD sets the flag.
    EXPECT_EQ(QSFComputeEvaluate(compute, note, nullptr, nullptr, nullptr, &modified), 0);
    EXPECT_TRUE(modified);
    char status[32];
    // The new item is read through the same open handle. The note is then closed without
    // QSFNoteUpdate.
    QSFItemGetText(note, "Status", status, sizeof status);
    EXPECT_STREQ(status, "Done");
    QSFNoteClose(note);
    QSFComputeStop(compute);

    MemHandle text;
    uint16_t textLength;
    ASSERT_EQ(QSFFormulaDecompile(OSLockObject(compiled), FALSE, &text, &textLength), 0);
    EXPECT_EQ(std::string((const char*)OSLockObject(text), textLength), "FIELD Status := \"Done\"; Amount + 1");
    OSMemFree(text);
    OSMemFree(compiled);
}

// The comparisons bind tighter than &. Amounts 12 and 40 pass, the pie with 3 does not, and the
// fourth document has another Form.
TEST_F(Formulas, SearchFlagsTheSelectedNotes)
{
    MemHandle compiled;
    uint16_t length;
    ASSERT_EQ(QSFFormulaCompile(nullptr, 0, "Form = \"Memo\" & Amount >= 12", 0xFFFF, &compiled, &length, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
              0);
    Seen seen;
    // The search takes the handle of the compiled formula, whereas QSFComputeStart takes a locked
    // pointer. The handle is freed once the search has returned.
    ASSERT_EQ(QSFSearch(db_, compiled, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr, SeeMatch, &seen, nullptr), 0);
    OSMemFree(compiled);
    std::vector<NoteId> docs = Documents();
    // The callback is called for notes that do not match as well, so four are offered and two are
    // flagged.
    EXPECT_EQ(seen.offered, 4);
    EXPECT_EQ(seen.matched, (std::vector<NoteId>{docs[0], docs[2]}));
}

// One note is deleted before the mark and one after it, which shows that the mark separates the
// two.
TEST_F(Formulas, ASearchSinceAMarkReportsTheNotesDeletedAfterIt)
{
    // Taken before the deletions, since the deleted ids could not be listed afterwards.
    std::vector<NoteId> docs = Documents();
    ASSERT_EQ(QSFNoteDelete(db_, docs[0], 0), 0);
    TIMEDATE mark = {};
    Seen before;
    // A null start time searches all notes, and the last argument receives the time to use as the
    // start of the next search.
    ASSERT_EQ(QSFSearch(db_, 0, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr, SeeMatch, &before, &mark), 0);
    EXPECT_TRUE(before.deleted.empty()) << "a search of every note reports no deletions";
    ASSERT_EQ(QSFNoteDelete(db_, docs[1], 0), 0);
    // The deletion is kept in the file: a fresh handle sees it too.
    QSFDbClose(db_);
    // The new handle goes back into db_, so TearDown closes this one.
    ASSERT_EQ(QSFDbOpen("formulas.qsf", &db_), 0);
    Seen since;
    // `mark` is both the start of this search and the place for the next mark, so the second
    // search moves it forward.
    ASSERT_EQ(QSFSearch(db_, 0, nullptr, 0, NOTE_CLASS_DOCUMENT, &mark, SeeMatch, &since, &mark), 0);
    EXPECT_EQ(since.deleted, std::vector<NoteId>{docs[1]}) << "only the one deleted after the mark";
    // The two remaining documents have not changed since the mark and are not offered at all.
    EXPECT_EQ(since.offered, 1);
    EXPECT_TRUE(since.matched.empty()) << "a deletion matches no formula";
    Seen again;
    ASSERT_EQ(QSFSearch(db_, 0, nullptr, 0, NOTE_CLASS_DOCUMENT, &mark, SeeMatch, &again, nullptr), 0);
    EXPECT_EQ(again.offered, 0) << "the mark moved past it";
}

// Goes from no index, through creating one, to ranked results, query operators and the result
// limit.
TEST_F(Formulas, FullTextSearchRanksByOccurrences)
{
    FTSearchHandle search;
    ASSERT_EQ(FTOpenSearch(&search), 0);
    uint32_t count = 0;
    MemHandle results = 0;
    EXPECT_EQ(FTSearch(db_, &search, 0, "apple", 136, 0, 0, &count, nullptr, &results), CORE_ERR_FT_NOT_INDEXED);
    TIMEDATE indexed;
    ASSERT_EQ(FTGetLastIndexTime(db_, &indexed), 0);
    // Asking for the time succeeds even without an index. A zero first word is what tells the
    // caller.
    EXPECT_EQ(indexed.word[0], 0u) << "never indexed";
    ASSERT_EQ(FTIndex(db_, FT_INDEX_CREATE, nullptr, nullptr), 0);
    ASSERT_EQ(FTGetLastIndexTime(db_, &indexed), 0);
    EXPECT_NE(indexed.word[0], 0u);

    ASSERT_EQ(FTSearch(db_, &search, 0, "APPLE", 136, 0, 0, &count, nullptr, &results), 0);
    ASSERT_EQ(count, 2u);
    const uint8_t* block = (const uint8_t*)OSLockObject(results);
    NoteId first, second;
    // After 8 header bytes come the note ids, 4 bytes each, then one score byte per hit. With two
    // hits the ids lie at 8 and 12 and the scores at 16 and 17.
    std::memcpy(&first, block + 8, 4);
    std::memcpy(&second, block + 12, 4);
    std::vector<NoteId> docs = Documents();
    EXPECT_EQ(first, docs[1]) << "two occurrences rank first";
    EXPECT_EQ(second, docs[3]);
    // The pie subject contains "apple" twice and scores 100. The other contains it once and scores
    // 50.
    EXPECT_EQ(block[16], 100);
    EXPECT_EQ(block[17], 50);
    OSUnlockObject(results);
    OSMemFree(results);

    // Words side by side must all occur, so "apple pie" finds one note. OR finds both apple notes
    // and the budget, NOT leaves the Note document, and the star matches the start of "Lunch".
    const struct {
        const char* query;
        uint32_t hits;
    } cases[] = {{"apple pie", 1}, {"apple OR budget", 3}, {"apple NOT pie", 1}, {"lun*", 1}, {"nothing", 0}};
    for (const auto& c : cases) {
        CoreStatus status = FTSearch(db_, &search, 0, c.query, 136, 0, 0, &count, nullptr, &results);
        // Finding nothing is reported as a status of its own, so the count is compared just for
        // queries that should have hits.
        EXPECT_EQ(status, c.hits ? 0 : CORE_ERR_FT_NO_HITS) << c.query;
        EXPECT_EQ(c.hits ? count : 0u, c.hits) << c.query;
        if (results)
            OSMemFree(results);
        // Cleared so that a query without results does not free the previous handle again.
        results = 0;
    }
    // Two notes contain the word but the limit is 1, and `count` gives the number returned, not
    // the number found.
    EXPECT_EQ(FTSearch(db_, &search, 0, "apple", 136, 1, 0, &count, nullptr, &results), 0);
    EXPECT_EQ(count, 1u) << "the limit";
    OSMemFree(results);
    EXPECT_EQ(FTCloseSearch(search), 0);
}

// Adds an open collection on "By category" and a reader that turns one entry into a short string.
class CategorisedView : public Formulas {
protected:
    void SetUp() override
    {
        // The base runs first because the collection needs its db_ and view_.
        Formulas::SetUp();
        ASSERT_EQ(QIFOpenCollection(db_, db_, view_, 0, 0, &collection_, nullptr, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        // The collection is closed before the base closes the database under it.
        QIFCloseCollection(collection_);
        Formulas::TearDown();
    }
    // The entry reached: "cat:<value>" or the subject column, with its level; "" at the end.
    std::string Read(COLLECTIONPOSITION& position, uint16_t navigator, uint32_t skip = 1, uint16_t* score = nullptr)
    {
        MemHandle buffer = 0;
        uint32_t count = 0;
        // The score is requested just when the caller wants it, because it adds bytes after the
        // summary.
        uint32_t mask = READ_MASK_NOTEID | READ_MASK_SUMMARY | (score ? READ_MASK_SCORE : 0);
        // Moves `skip` steps with the navigator and reads one entry there. `position` is updated
        // in place, so successive calls continue from where the last one ended.
        EXPECT_EQ(QIFReadEntries(collection_, &position, navigator, skip, NAVIGATE_CURRENT, 1, mask, &buffer, nullptr,
                                 nullptr, &count, nullptr),
                  0);
        if (!count)
            return "";
        const uint8_t* p = (const uint8_t*)OSLockObject(buffer);
        NoteId id;
        std::memcpy(&id, p, 4);
        uint16_t total, n;
        std::memcpy(&total, p + 4, 2);
        std::memcpy(&n, p + 6, 2);
        std::vector<std::string> values;
        // Offset of the first value, counted from the summary at p + 4: two words for total and
        // count, then one length word per column. With three columns it is 10, so values start at
        // p + 14.
        size_t at = 4 + 2 * n;
        for (uint16_t i = 0; i < n; i++) {
            uint16_t length;
            std::memcpy(&length, p + 8 + 2 * i, 2);
            uint16_t type = 0;
            // A column without a value can be shorter than a type word. It still adds an empty
            // string, which keeps the column numbers right.
            if (length >= 2)
                std::memcpy(&type, p + 4 + at, 2);
            std::string v;
            if (type == OMBRA_TYPE_TEXT)
                v = std::string((const char*)p + 4 + at + 2, length - 2);
            else if (type == OMBRA_TYPE_NUMBER) {
                double d;
                std::memcpy(&d, p + 4 + at + 2, 8);
                v = std::to_string((int)d);
            }
            values.push_back(v);
            at += length;
        }
        // `total` covers the whole summary including its own header, so the score follows directly
        // after it.
        if (score)
            std::memcpy(score, p + 4 + total, 2);
        OSUnlockObject(buffer);
        OSMemFree(buffer);
        // The top bit of the id marks a category row, which has its text in column 0. Documents
        // show subject and doubled amount, as in "1 Lunch plans/24".
        std::string text = (id & 0x80000000u) ? "cat:" + values[0] : values[1] + "/" + values[2];
        return std::to_string(position.level) + " " + text;
    }
    // A position at level 0 whose number counts from 1, so Top(2) is the second top-level entry.
    static COLLECTIONPOSITION Top(uint32_t n)
    {
        COLLECTIONPOSITION p = {};
        p.tumbler[0] = n;
        return p;
    }
    CollectionHandle collection_ = 0;
};

TEST_F(CategorisedView, WalksCategoriesAndDocumentsWithColumnValues)
{
    COLLECTIONPOSITION p = Top(1);
    std::vector<std::string> walk;
    // The first read stays on the starting entry, and later ones step forward, going into a
    // category before moving to the next. The empty string ends the loop.
    for (std::string entry = Read(p, NAVIGATE_CURRENT); !entry.empty(); entry = Read(p, NAVIGATE_NEXT))
        walk.push_back(entry);
    EXPECT_EQ(walk, (std::vector<std::string>{"0 cat:Food", "1 apple pie recipe apple/6", "1 Lunch plans/24",
                                              "0 cat:Work", "1 Budget/80"}))
        << "the Note form is not selected; subjects sorted without case";
    p = Top(2);
    EXPECT_EQ(Read(p, NAVIGATE_CURRENT), "0 cat:Work") << "the second top-level entry";
    EXPECT_EQ(Read(p, NAVIGATE_PREV_PEER), "0 cat:Food");
    EXPECT_EQ(Read(p, NAVIGATE_CHILD), "1 apple pie recipe apple/6");
    EXPECT_EQ(Read(p, NAVIGATE_NEXT_PEER), "1 Lunch plans/24");
    EXPECT_EQ(Read(p, NAVIGATE_NEXT_PEER), "") << "the last child of its category";
    // The move that found nothing has left the position inside Food, so its parent can still be
    // reached.
    EXPECT_EQ(Read(p, NAVIGATE_PARENT), "0 cat:Food");
    p = Top(1);
    // There are far fewer entries than the skip asks for. With NAVIGATE_CONTINUE the move stops on
    // the last one instead of returning nothing.
    EXPECT_EQ(Read(p, NAVIGATE_NEXT | NAVIGATE_CONTINUE, 0xFFFFFFFF), "1 Budget/80");
}

TEST_F(CategorisedView, FindsByKeyAndWalksHits)
{
    // Builds a lookup key: total length, item count, four bytes per item with its length in the
    // second half, then the values. {"food"} takes 4 + 4 + 6 = 14 bytes.
    auto key = [](std::vector<std::string> texts) {
        std::vector<uint8_t> k(4 + 4 * texts.size());
        uint16_t n = (uint16_t)texts.size();
        std::memcpy(&k[2], &n, 2);
        for (size_t i = 0; i < texts.size(); i++) {
            // Each item's length includes the two type bytes put in front of its text.
            uint16_t length = (uint16_t)texts[i].size() + 2;
            std::memcpy(&k[4 + 4 * i + 2], &length, 2);
            k.push_back(0x00);
            k.push_back(0x05);
            k.insert(k.end(), texts[i].begin(), texts[i].end());
        }
        // The total is filled in last, when the values have been appended.
        uint16_t total = (uint16_t)k.size();
        std::memcpy(&k[0], &total, 2);
        return k;
    };
    COLLECTIONPOSITION p;
    uint32_t matches = 0;
    // The temporary key lives until the call returns, so passing its data is valid. Case is
    // ignored, and the position lands on the first document in Food, not on the category row.
    ASSERT_EQ(QIFFindByKey(collection_, key({"food"}).data(), 1, &p, &matches), 0);
    EXPECT_EQ(matches, 2u);
    EXPECT_EQ(Read(p, NAVIGATE_CURRENT), "1 apple pie recipe apple/6");
    // A second text is compared with the subject column and narrows the two matches to one.
    ASSERT_EQ(QIFFindByKey(collection_, key({"Food", "lunch plans"}).data(), 1, &p, &matches), 0);
    EXPECT_EQ(matches, 1u);
    EXPECT_EQ(QIFFindByKey(collection_, key({"Play"}).data(), 1, &p, &matches), CORE_ERR_NOT_IN_VIEW);

    ASSERT_EQ(FTIndex(db_, FT_INDEX_CREATE, nullptr, nullptr), 0);
    FTSearchHandle search;
    ASSERT_EQ(FTOpenSearch(&search), 0);
    uint32_t count = 0;
    MemHandle table = 0;
    // Given a collection, the search also leaves its hits there for the hit navigators. The
    // results here are a note-id table, so they are counted and destroyed with the ID calls.
    ASSERT_EQ(FTSearch(db_, &search, collection_, "apple | lunch", 137, 0, 0, &count, nullptr, &table), 0);
    FTCloseSearch(search);
    EXPECT_EQ(count, 3u) << "the Note document is a hit but not in the view";
    EXPECT_EQ(IDEntries(table), 3u);
    IDDestroyTable(table);
    uint16_t score = 0;
    p = Top(1);
    // Hits are walked as a flat list in order of score, so documents have level 0 here and no
    // category rows appear.
    EXPECT_EQ(Read(p, NAVIGATE_CURRENT_HIT, 1, &score), "0 apple pie recipe apple/6");
    EXPECT_EQ(score, 100);
    EXPECT_EQ(Read(p, NAVIGATE_NEXT_HIT, 1, &score), "0 Lunch plans/24");
    EXPECT_EQ(score, 50);
    EXPECT_EQ(Read(p, NAVIGATE_NEXT_HIT), "") << "the third hit is outside the view";
    // Passing 0 removes the hits from the collection.
    ASSERT_EQ(QIFSetSearchResults(collection_, 0), 0);
    p = Top(1);
    EXPECT_EQ(Read(p, NAVIGATE_CURRENT), "0 cat:Food");
}

TEST_F(Formulas, DesignTablesAndTheDefaultView)
{
    MemHandle table;
    ASSERT_EQ(DesignGetNoteTable(db_, NOTE_CLASS_VIEW, &table), 0);
    EXPECT_EQ(IDEntries(table), 2u);
    IDDestroyTable(table);
    NoteId plain = 0, special = 0;
    // The lower-case name finds "Plain", so the lookup ignores case.
    ASSERT_EQ(DesignLookupNameBE(db_, NOTE_CLASS_VIEW, 0, "plain", 0xFFFF, 4, &plain, nullptr), 0);
    ASSERT_EQ(QSFDbGetSpecialNoteID(db_, SPECIAL_ID_DEFAULT_VIEW, &special), 0);
    EXPECT_EQ(special, plain) << "the marked view, not the first";
    int seen = 0;
    // Enumerating the views must agree with the table above, which also held two.
    ASSERT_EQ(DesignEnum2(db_, 0, NOTE_CLASS_VIEW, 1, CountDesign, &seen), 0);
    EXPECT_EQ(seen, 2);
}

}  // namespace
