// Query objects, the status flow and its texts, the client callback and the
// auxiliary library.
#include "qtfixture.h"
#include "qtinternal.h"

#include "testkit.h"

using namespace qttest;

namespace {

// Covers the life of a query object, how calls report failure, and the two partners the library
// works with: a client callback and the helper library. With a valid object most failures answer
// QT_FAIL and leave the real code and its texts in the object, where QTGetLastError reads them;
// without one, the code itself is the answer. A later successful call clears the pending error, so
// the order of calls within a test matters. Cases that depend on how libraries are loaded or
// unloaded run in a child process.
TEST(QueryObject, CreateRefusesBadOutPointersAndCallbacksThatAreNotCode)
{
    QTObject* qt = nullptr;
    EXPECT_EQ(QTCreate(1, nullptr, nullptr, nullptr), QT_BADP);
    // An address that cannot be written must be refused before anything is stored through it.
    EXPECT_EQ(QTCreate(1, nullptr, nullptr, reinterpret_cast<QTObject**>(0x10)), QT_BADP);
    EXPECT_EQ(QTCreate(1, reinterpret_cast<QTClientCallback>(0x10), nullptr, &qt), QT_BADP);
    // None of the refused calls may have touched the out pointer.
    EXPECT_EQ(qt, nullptr);
}

TEST(QueryObject, FunctionsRefuseWhatIsNotAQueryObject)
{
    char local[128] = {};
    // Half-way into a zeroed array, so that the header looked for in front of the pointer lies
    // within the array and holds no signature.
    QTObject* bogus = reinterpret_cast<QTObject*>(local + 64);
    QTErrorRecord r{};
    EXPECT_EQ(QTGetLastError(bogus, &r), QT_BADP);
    // The record is filled in even though there is no object to read an error from.
    EXPECT_EQ(r.code, QT_BADP);
    EXPECT_EQ(QTDestroy(bogus), QT_BADP);
    EXPECT_EQ(QTExecute(bogus), QT_BADP);
    EXPECT_EQ(QTNextRow(nullptr), QT_BADP);
    // There is no object to record the code in, so it is handed back unchanged; a valid object
    // would answer QT_FAIL for 626.
    EXPECT_EQ(QTSetErrorCode(bogus, 626, 0, "m", "e"), 626);  // the code itself
}

TEST(QueryObject, WithoutTheHelperLibraryCreateAnswers601)
{
    // The fresh directory receives only the program and the main library. The loader looks beside
    // the program first, so the child has to run from a copy that lacks the helper.
    std::string dir = testkit::MakeTempDir("nohelper");
    ASSERT_TRUE(testkit::CopyInto(testkit::ProgramDir(), "odbcext_child.exe", dir));
    ASSERT_TRUE(testkit::CopyInto(testkit::ProgramDir(), "odbcext.dll", dir));
    // Run where odbchelp.dll is neither beside the program nor on the path.
    testkit::ChildOptions options;
    options.workingDir = dir;
    options.environment = {"PATH=C:\\windows\\system32;C:\\windows"};
    testkit::ChildResult r = testkit::RunChild("\"" + dir + "\\odbcext_child.exe\" nohelper", options);
    ASSERT_TRUE(r.started);
    // The child hands over the answer of its create call as its exit code.
    EXPECT_EQ(r.exitCode, (DWORD)QT_NODM);
}

TEST(QueryObject, TheIdleTimerDiesWithTheLastObjectSoItCannotFireIntoAnUnloadedLibrary)
{
    Source s = SqliteSource("unload");
    testkit::ChildOptions options;
    // The limit turns a child that hangs into a reported failure instead of blocking the whole
    // run.
    options.timeoutMs = 30000;
    testkit::ChildResult r = testkit::RunChild(
        "\"" + testkit::ProgramDir() + "\\odbcext_child.exe\" unload \"" + s.info.path + "\"", options);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    // A timer that fired into unloaded code would crash the child, not this process, and would
    // show up as another exit code.
    EXPECT_EQ(r.exitCode, 0u);
}

// Adds nothing to its base; it only gives these tests a suite name of their own.
class StatusTest : public QueryTest {};

TEST_F(StatusTest, SetErrorCodeRecordsTheCodeWithItsTextsAndAnswers501)
{
    // The answer is the general failure, while 626 itself is kept in the object for
    // QTGetLastError.
    EXPECT_EQ(QTSetErrorCode(qt, 626, 42, "Read Only. Data cannot be updated.", "why"), QT_FAIL);
    QTErrorRecord r;
    // Reading the error does not clear it: the status call below still finds it pending.
    EXPECT_EQ(QTGetLastError(qt, &r), 626);
    EXPECT_EQ(r.nativeCode, 42);
    EXPECT_STREQ(r.message, "Read Only. Data cannot be updated.");
    EXPECT_STREQ(r.explanation, "why");
    DWORD status = 0;
    EXPECT_EQ(QTGetStatus(qt, &status), QT_SUCCESS);
    EXPECT_EQ(status, QTST_ERRORPENDING);  // pending before the call
    EXPECT_EQ(LastCode(qt), QT_SUCCESS);    // which cleared it
    // Unlike 626, this code is answered as itself, and the text passed with it is dropped, so the
    // message read below is null.
    EXPECT_EQ(QTSetErrorCode(qt, 502, 0, "ignored", nullptr), 502);
    EXPECT_EQ(LastCode(qt), 502);
    QTGetLastError(qt, &r);
    EXPECT_EQ(r.message, nullptr);
}

TEST_F(StatusTest, AValidObjectAnswers501AndRecordsWhatWasWrong)
{
    // The object is valid but the out pointer is not, so the call answers QT_FAIL and the object
    // holds QT_BADP.
    EXPECT_EQ(QTGetStatus(qt, nullptr), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
    EXPECT_EQ(LastMessage(qt), "Bad parameter");
    DWORD status = 0;
    EXPECT_EQ(QTGetStatus(qt, &status), QT_SUCCESS);
    // The bit reports the failure of the call before; this call succeeds and thereby clears it.
    EXPECT_EQ(status & QTST_ERRORPENDING, QTST_ERRORPENDING);
    EXPECT_EQ(LastCode(qt), QT_SUCCESS);
    EXPECT_EQ(QTGetOptions(qt, reinterpret_cast<DWORD*>(0x10)), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
    // Without texts of its own a code gets those of its resource.
    EXPECT_EQ(QTSetErrorCode(qt, 626, 0, nullptr, nullptr), QT_FAIL);
    EXPECT_EQ(LastCode(qt), 626);
    EXPECT_EQ(LastMessage(qt), "Read Only. Data cannot be updated.");
    EXPECT_EQ(LastExplanation(qt), "The column, table, or data source is Read Only.");
}

struct TextCase {
    // The code asked about and the answer expected are kept apart because they can differ: 720
    // answers 501.
    LONG code;
    LONG answer;
    const char* message;      // null: none
    const char* explanation;  // null: none
};

TEST_F(StatusTest, ErrorInfoGivesTheTextsOfEveryCode)
{
    const TextCase cases[] = {
        {500, 500, nullptr, nullptr},
        {502, 502, nullptr, nullptr},
        {501, 501, nullptr, nullptr},
        {720, 501, nullptr, nullptr},
        {541, 541, "Not Connected to a data source",
         "The requested operation requires that you'd first be connected to a data source."},
        {547, 547, "The end of data has been reached", "No additional information available."},
        {620, 620, "Cannot find Named Data Source.",
         "The data source name could not be found in the registration file. "},
        {626, 626, "Read Only. Data cannot be updated.", "The column, table, or data source is Read Only."},
        {632, 632, "Cannot position at Add Row.",
         "Cannot position at add row, possibly because no AddRow is currently valid."},
        {722, 722, "Probably SQL syntax was bad.", "No additional information available."},
        {999, 999, nullptr, nullptr},  // no resource
    };
    for (const TextCase& c : cases) {
        // Cleared for each case, so that no text of the previous code can pass for this one's.
        QTErrorRecord r{};
        EXPECT_EQ(QTGetErrorInfo(qt, c.code, &r), c.answer) << c.code;
        EXPECT_EQ(r.code, c.code);
        // EXPECT_STREQ takes two null pointers as equal, which is how the cases without texts are
        // checked.
        EXPECT_STREQ(r.message, c.message) << c.code;
        EXPECT_STREQ(r.explanation, c.explanation) << c.code;
    }
    // Here a bad out pointer is answered directly with QT_BADP although the object is valid,
    // unlike in QTGetStatus.
    EXPECT_EQ(QTGetErrorInfo(qt, 541, nullptr), QT_BADP);
}

TEST_F(StatusTest, ErrorInfoLeavesTheLastErrorAsItWas)
{
    // The texts differ from the standard ones of 626, so a lookup that overwrote them would be
    // noticed.
    QTSetErrorCode(qt, 626, 0, "mine", "my explanation");
    QTErrorRecord r{};
    QTGetErrorInfo(qt, 541, &r);
    EXPECT_EQ(LastCode(qt), 626);
    EXPECT_EQ(LastMessage(qt), "mine");
    EXPECT_EQ(LastExplanation(qt), "my explanation");
}

TEST_F(StatusTest, OperationsThatNeedAConnectionAnswer541)
{
    LONG n;
    SHORT flag;
    char buffer[32];
    // The calls run while the array is being initialised, in the order written; the loop below
    // only compares their answers.
    const std::pair<const char*, QTSTATUS> calls[] = {
        {"QTExecute", QTExecute(qt)},
        {"QTTransactions", QTTransactions(qt, DB_COMMIT)},
        {"QTClose", QTClose(qt, DB_CLOSE)},
        {"QTGetDataSourceName", QTGetDataSourceName(qt, sizeof(buffer), buffer)},
        {"QTSetTimeOut", QTSetTimeOut(qt, nullptr, 5, 0)},
        {"QTIsAutoCommit", QTIsAutoCommit(qt, nullptr, &flag)},
        {"QTDisconnectFrom", QTDisconnectFrom(qt, nullptr)},
        {"QTSetDataConversion", QTSetDataConversion(qt, 1, QT_TEXT)},
        {"QTExecProcedure", QTExecProcedure(qt, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
    };
    for (const auto& [name, status] : calls)
        EXPECT_EQ(status, QT_FAIL) << name;
    EXPECT_EQ(QTGetTimeOut(qt, nullptr, &n, nullptr), QT_FAIL);
    // This looks at the last call only, as each failure replaces the recorded one.
    EXPECT_EQ(LastCode(qt), QT_NCON);
    EXPECT_EQ(LastMessage(qt), "Not Connected to a data source");
}

TEST_F(StatusTest, OptionsAreStoredAndBit4ShowsInTheStatus)
{
    // Both parts of the value, 0x100 and 0x4, must be read back, but the status shows nothing
    // beyond QTST_OPTION4.
    EXPECT_EQ(QTSetOptions(qt, 0x104), QT_SUCCESS);
    DWORD options = 0, status = 0;
    EXPECT_EQ(QTGetOptions(qt, &options), QT_SUCCESS);
    EXPECT_EQ(options, 0x104u);
    QTGetStatus(qt, &status);
    EXPECT_EQ(status, QTST_OPTION4);
}

TEST_F(StatusTest, TableInfoIsAFixedTextCutToTheBuffer)
{
    QTConnectInfo ci{};
    char buffer[12];
    // Filled with x, so the comparison below can only succeed if the call writes the terminator
    // itself: 11 characters and a null fill the 12 bytes.
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(QTGetTableInfo(qt, &ci, sizeof(buffer), buffer), QT_SUCCESS);
    EXPECT_STREQ(buffer, "Created: 01");
    strcpy(ci.path, "\\\\SRV");
    // The same call fails once the path names a bare server, so the path is checked even though
    // the text is fixed.
    EXPECT_EQ(QTGetTableInfo(qt, &ci, sizeof(buffer), buffer), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
}

// A client callback that supplies the heap segments and counts what it is told.
struct ClientLog {
    int segmentsGiven = 0;
    int segmentsTaken = 0;
    int waitBegins = 0;
    int waitEnds = 0;
    // Addresses handed out, for the record only; they stay listed after the segment is freed and
    // must not be used then.
    std::vector<void*> memory;
};

// `data` is the log given to QTCreate. The meaning of `out` depends on the message: for a segment
// request it is where the address goes and `arg` is the size, for a release it is the segment
// itself.
QTSTATUS CALLBACK Client(void* data, QTObject*, DWORD message, DWORD arg, void* out)
{
    ClientLog* log = static_cast<ClientLog*>(data);
    switch (message) {
    case QTCB_GET_SEGMENT: {
        // No flag asks for zeroed memory, so the segment arrives with arbitrary content.
        void* p = HeapAlloc(GetProcessHeap(), 0, arg);
        log->memory.push_back(p);
        *static_cast<void**>(out) = p;
        log->segmentsGiven++;
        return QT_SUCCESS;
    }
    case QTCB_FREE_SEGMENT:
        log->segmentsTaken++;
        // Must be the same process heap that the request used.
        HeapFree(GetProcessHeap(), 0, out);
        return QT_SUCCESS;
    case QTCB_WAIT_BEGIN: log->waitBegins++; return QT_SUCCESS;
    case QTCB_WAIT_END: log->waitEnds++; return QT_SUCCESS;
    }
    // Any other message is declared not handled.
    return QTCB_NOT_HANDLED;
}

TEST(ClientCallback, SuppliesAndTakesBackSegmentsAndHearsTheWaitState)
{
    // Declared before the object and still alive at QTDestroy, because the callback writes to it
    // even while the object is being destroyed.
    ClientLog log;
    QTObject* qt = nullptr;
    ASSERT_EQ(QTCreate(7, Client, &log, &qt), QT_SUCCESS);
    // The object lives in a segment itself, so creating it already needs one from the client.
    EXPECT_GE(log.segmentsGiven, 1);
    QTHeapHeader* seg = (reinterpret_cast<QTAreaHeader*>(qt) - 1)->owner;
    EXPECT_EQ(seg->memory, nullptr);  // client memory
    Source s = SqliteSource("callback");
    ASSERT_EQ(QTConnectTo(qt, &s.info), QT_SUCCESS);
    EXPECT_EQ(QTExecuteStmt(qt, "create table t (a integer)", 0), QT_SUCCESS);
    // Connecting and executing each announce a wait, and every beginning needs its end, or a
    // client would stay in its wait state.
    EXPECT_GE(log.waitBegins, 2);
    EXPECT_EQ(log.waitBegins, log.waitEnds);
    int given = log.segmentsGiven;
    EXPECT_EQ(QTDestroy(qt), QT_SUCCESS);
    EXPECT_GE(log.segmentsTaken, 1);
    EXPECT_LE(log.segmentsTaken, given);
}

TEST_F(StatusTest, ShowingAllErrorsPutsTheDriversMessageInABox)
{
    Source s = SqliteSource("box");
    ASSERT_EQ(QTConnectTo(qt, &s.info), QT_SUCCESS);
    EXPECT_EQ(_QTShowAllErrors(qt, 1), QT_SUCCESS);
    // Must be watching before the statement runs, because the box appears during that call.
    testkit::BoxWatcher watcher;
    EXPECT_EQ(QTExecuteStmt(qt, "select * from nowhere", 0), QT_FAIL);
    std::vector<testkit::Box> boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "VarenQuery Error");
    EXPECT_NE(boxes[0].text.find("no such table"), std::string::npos) << boxes[0].text;
    // Showing the error does not use it up; it can still be read from the object.
    EXPECT_EQ(LastCode(qt), QT_ODBC);
    _QTShowAllErrors(qt, 0);
}

}  // namespace
