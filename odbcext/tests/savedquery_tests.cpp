// Saved-query documents: reading the profile-style text, looking entries up,
// changing them, writing the text back; a query object saved into a document
// and set up from one.
#include "qtfixture.h"

#include <testkit.h>

using namespace qttest;

namespace {

// These tests open a document from text or a file name, read, change and write it through the QTSQ
// calls, and compare the results; the last two send a query object's saved text through a second
// query object and fetch a row. DocumentTest holds one document in doc: a test calls Open before
// the other helpers, and TearDown frees what doc points to at the end. The SqliteTest cases use
// the query object and source of the shared fixture instead.
const char kSample[] = "[ Connect ]\r\nDataSource = Sales // main\r\n[SQL]\r\nselect * from t\r\n";

class DocumentTest : public ::testing::Test {
protected:
    // The source is either the document text itself or a file name. Open overwrites doc without
    // freeing it, so a test that opens twice has to call QTSQFree in between.
    void Open(const char* source) { ASSERT_EQ(QTSQOpen(source, nullptr, nullptr, &doc), QT_SUCCESS); }
    void TearDown() override { QTSQFree(doc); }
    std::string Entry(const char* section, const char* key, LONG size = 256)
    {
        char buffer[256] = "";
        if (QTSQGetEntry(doc, section, key, buffer, size) != QT_SUCCESS)
            return "<none>";
        return buffer;
    }
    // A null buffer with size 0 makes the call return allocated text, which is copied before
    // QTFree gives it back.
    std::string Written()
    {
        char* text = QTSQGetSavedQuery(doc, nullptr, 0);
        std::string out = text ? text : "<null>";
        QTFree(text);
        return out;
    }
    QTSQDocument* doc = nullptr;
};

TEST_F(DocumentTest, ReadsSectionsEntriesCommentsAndRawText)
{
    Open(kSample);
    EXPECT_EQ(QTSQIsFileName(doc), 0);
    QTLIST* sections = QTSQListSections(doc);
    ASSERT_EQ(QTListCountItems(sections), 2);
    EXPECT_STREQ(QTListGetItemPtr(sections, 0), "Connect");
    EXPECT_STREQ(QTListGetItemPtr(sections, 1), "SQL");
    QTListFree(sections);
    EXPECT_EQ(Entry("connect", "datasource"), "Sales");  // names without regard to case
    EXPECT_EQ(Entry("SQL", nullptr), "select * from t\r\n");
    EXPECT_EQ(Entry("Connect", "DataSourc"), "<none>");  // equal length only
    EXPECT_EQ(Entry("Missing", "DataSource"), "<none>");
    // Size 0 changes what the buffer argument means: it is then the address of a pointer that
    // receives the allocated value, and the caller frees it.
    char* whole = nullptr;
    ASSERT_EQ(QTSQGetEntry(doc, "Connect", "DataSource", &whole, 0), QT_SUCCESS);
    EXPECT_STREQ(whole, "Sales");
    QTFree(whole);
}

TEST_F(DocumentTest, WritesTheDocumentBackWithoutComments)
{
    Open(kSample);
    EXPECT_EQ(Written(), "\r\n[ Connect ]\r\nDataSource = Sales\r\n\r\n[ SQL ]\r\nselect * from t\r\n");
    LONG size = 0;
    ASSERT_EQ(QTSQGetSizeSavedQuery(doc, &size), QT_SUCCESS);
    // The reported size is an upper bound, so it may exceed the text but not fall short of it.
    EXPECT_GE(size, (LONG)Written().size());
    char small[8];
    EXPECT_EQ(QTSQGetSavedQuery(doc, small, sizeof(small)), nullptr);  // does not fit
}

// Writing ends a raw text such as "select 1" with a line end before the next header. The size has
// to count those additions, since the buffer here is exactly as large as reported.
TEST_F(DocumentTest, TheSizeHoldsRawTextsWithoutALineEndFollowedByMoreSections)
{
    Open("[ Connect ]\r\nDataSource = Sales\r\n");
    for (const char* name : {"SQL", "SQL*2"})
        ASSERT_EQ(QTSQSetEntry(doc, name, nullptr, "select 1", 0x4 | 0x40), QT_SUCCESS) << name;
    ASSERT_EQ(QTSQSetEntry(doc, "Last", "Key", "value", 0x4 | 0x40), QT_SUCCESS);
    LONG size = 0;
    ASSERT_EQ(QTSQGetSizeSavedQuery(doc, &size), QT_SUCCESS);
    std::string expected = Written();
    std::vector<char> buffer(size);
    ASSERT_NE(QTSQGetSavedQuery(doc, buffer.data(), size), nullptr);
    EXPECT_EQ(std::string(buffer.data()), expected);
}

TEST_F(DocumentTest, TextBeforeTheFirstHeaderAndLinesThatAreNoHeaders)
{
    // Only B counts as a section: the comment swallows the closing bracket of A, and the last
    // header has a blank name.
    Open("ignored = 1\n[ A // no ]\n[B]\nkey\n// comment\n  k2 =  v2  \n[ ]\n");
    QTLIST* sections = QTSQListSections(doc);
    ASSERT_EQ(QTListCountItems(sections), 1);
    EXPECT_STREQ(QTListGetItemPtr(sections, 0), "B");
    QTListFree(sections);
    EXPECT_EQ(QTSQTestMultipleEntries(doc, "B", "key"), 1);  // a line without "=" is a key
    EXPECT_EQ(Entry("B", "key"), "<none>");                // ... with an empty value
    EXPECT_EQ(Entry("B", "k2"), "v2");
}

TEST_F(DocumentTest, CutsValuesToTheBufferAndWalksEntries)
{
    Open("[S]\nName = Northwind\nName = Second\nOther = x\n");
    // Six bytes hold five characters and the terminator, and the cut value still counts as
    // success.
    EXPECT_EQ(Entry("S", "Name", 6), "North");
    std::vector<std::string> walked;
    char buffer[32];
    // This call sets the walk before the first entry, so the first step below yields Northwind and
    // not Second.
    QTSQGetEntry(doc, "S", nullptr, buffer, sizeof(buffer));
    while (QTSQGetNextEntry(doc, "S", nullptr, buffer, sizeof(buffer)) == QT_SUCCESS) {
        char key[32];
        ASSERT_EQ(QTSQGetEntryName(doc, key, sizeof(key)), QT_SUCCESS);
        walked.push_back(std::string(key) + "=" + buffer);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"Name=Northwind", "Name=Second", "Other=x"}));
    EXPECT_EQ(QTSQTestMultipleEntries(doc, "S", "name"), 2);
    // With a key given, the step goes to the next entry of that name, from Northwind to Second.
    QTSQGetEntry(doc, "S", "Name", buffer, sizeof(buffer));
    ASSERT_EQ(QTSQGetNextEntry(doc, "S", "Name", buffer, sizeof(buffer)), QT_SUCCESS);
    EXPECT_STREQ(buffer, "Second");
    QTSQEntryInfo info;
    ASSERT_EQ(QTSQGetEntryInfo(doc, "S", "Other", &info), QT_SUCCESS);
    EXPECT_EQ(std::string(info.value, info.length), "x");
}

TEST_F(DocumentTest, ChangesEntriesAndSections)
{
    Open("[S]\nA = 1\nB = 2\n");
    // The last argument picks the action: 0x2 replaces A, 0x8 removes B, 0x4 adds C, 0x10 puts a
    // second C beside the first. Adding to a missing section fails unless 0x40 is set as well.
    EXPECT_EQ(QTSQSetEntry(doc, "S", "A", "one", 0x2), QT_SUCCESS);
    EXPECT_EQ(QTSQSetEntry(doc, "S", "B", nullptr, 0x8), QT_SUCCESS);
    EXPECT_EQ(QTSQSetEntry(doc, "S", "C", "3", 0x4), QT_SUCCESS);
    EXPECT_EQ(QTSQSetEntry(doc, "S", "C", "4", 0x10), QT_SUCCESS);
    EXPECT_EQ(QTSQSetEntry(doc, "T", "X", "y", 0x4), QT_FAIL);  // no such section
    EXPECT_EQ(QTSQSetEntry(doc, "T", "X", "y", 0x44), QT_SUCCESS);
    EXPECT_EQ(QTSQSetEntry(doc, "SQL", nullptr, "select 1", 0x60), QT_SUCCESS);
    EXPECT_EQ(Written(), "\r\n[ S ]\r\nA = one\r\nC = 3\r\nC = 4\r\n\r\n[ T ]\r\nX = y\r\n"
                         "\r\n[ SQL ]\r\nselect 1\r\n");
    // A null key and value with 0x80 remove the whole section, so X is gone at the end.
    EXPECT_EQ(QTSQSetEntry(doc, "T", nullptr, nullptr, 0x80), QT_SUCCESS);
    QTLIST* items = QTListCreate(QTSQListSections(doc), 0);
    QTListAppendItem(items, "a", 0);
    QTListAppendItem(items, "b", 0);
    ASSERT_EQ(QTSQSetEntryList(doc, "S", "L", items, 0x4), QT_SUCCESS);
    QTLIST* back = nullptr;
    ASSERT_EQ(QTSQGetEntryList(doc, "S", "L", &back), QT_SUCCESS);
    ASSERT_EQ(QTListCountItems(back), 2);
    EXPECT_STREQ(QTListGetItemPtr(back, 1), "b");
    EXPECT_EQ(Entry("T", "X"), "<none>");
}

TEST_F(DocumentTest, FilesAreReadAndWritten)
{
    std::string dir = testkit::MakeTempDir("sq");
    std::string missing = dir + "\\MISSING.QRY";
    Open(missing.c_str());  // a name that does not exist: an empty document
    EXPECT_EQ(QTSQListSections(doc), nullptr);
    ASSERT_EQ(QTSQSetEntry(doc, "Connect", "DataSource", "Sales", 0x44), QT_SUCCESS);
    // Size -1 makes the buffer argument the name of the file to write. The answer is null here
    // too, so reopening the file is what proves the writing.
    EXPECT_EQ(QTSQGetSavedQuery(doc, const_cast<char*>(missing.c_str()), -1), nullptr);
    QTSQFree(doc);
    Open(missing.c_str());
    EXPECT_EQ(QTSQIsFileName(doc), 1);
    EXPECT_EQ(Entry("Connect", "DataSource"), "Sales");
}

// A query object saved into a document and set up again from its text.
TEST_F(SqliteTest, SavesAndSubmitsQueries)
{
    Run({"create table t (a integer)", "insert into t values (5)"});
    ASSERT_EQ(QTSetSQL(qt, "select a from t", 0), QT_SUCCESS);
    char* text = nullptr;
    ASSERT_EQ(QTGetSavedQueryDoc(qt, nullptr, 0, &text), QT_SUCCESS);
    std::string saved = text;
    QTFree(text);
    EXPECT_NE(saved.find("DataSource = " + std::string(source.info.dataSource)), std::string::npos) << saved;
    EXPECT_NE(saved.find("[ SQL ]\r\nselect a from t"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Pwd"), std::string::npos);

    // This object gets nothing but the saved text, so fetching 5 shows that both source and SQL
    // went through it.
    QTObject* other = nullptr;
    ASSERT_EQ(QTCreate(1, nullptr, nullptr, &other), QT_SUCCESS);
    EXPECT_EQ(QTSubmitDoc(other, saved.c_str()), QT_SUCCESS) << LastExplanation(other);
    ASSERT_EQ(QTExecute(other), QT_SUCCESS);
    ASSERT_EQ(QTFirstRow(other), QT_SUCCESS);
    LONG a = 0;
    EXPECT_EQ(QTFetch(other, 1, sizeof(a), &a, nullptr), QT_SUCCESS);
    EXPECT_EQ(a, 5);
    QTDestroy(other);
}

// A line holding just [Order Details] looks like a section header. If reading took it for one, the
// SQL would end after "from" and could not be executed.
TEST_F(SqliteTest, SavedSQLWithBracketedNamesReadsBackWhole)
{
    Run({"create table [Order Details] (a integer)", "insert into [Order Details] values (7)"});
    const char* queries[] = {
        "select a\r\nfrom\r\n[Order Details]",
        "select a from -- the details\n[Order Details]",
    };
    for (const char* sql : queries) {
        ASSERT_EQ(QTSetSQL(qt, sql, 0), QT_SUCCESS) << sql;
        char* text = nullptr;
        ASSERT_EQ(QTGetSavedQueryDoc(qt, nullptr, 0, &text), QT_SUCCESS);
        std::string saved = text;
        QTFree(text);
        QTObject* other = nullptr;
        ASSERT_EQ(QTCreate(1, nullptr, nullptr, &other), QT_SUCCESS);
        EXPECT_EQ(QTSubmitDoc(other, saved.c_str()), QT_SUCCESS) << saved;
        ASSERT_EQ(QTExecute(other), QT_SUCCESS) << saved;
        ASSERT_EQ(QTFirstRow(other), QT_SUCCESS);
        LONG a = 0;
        EXPECT_EQ(QTFetch(other, 1, sizeof(a), &a, nullptr), QT_SUCCESS);
        EXPECT_EQ(a, 7) << saved;
        QTDestroy(other);
    }
}

}  // namespace
