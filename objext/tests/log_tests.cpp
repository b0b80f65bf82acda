// OmbraLog writing to a text file and to a log database, and the checks of
// events; the outputs are read back from the file and from the notes.
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"
#include "testkit.h"

#include <map>

namespace objext_test {
namespace {

// Callback for the note scan. The untyped pointer must be a vector of NoteId, and returning 0 lets
// the scan go on to the next note.
CoreStatus CORE_API CollectId(void* ids, NoteId id, uint16_t)
{
    static_cast<std::vector<NoteId>*>(ids)->push_back(id);
    return 0;
}

class Log : public ObjextTest {
protected:
    // The base set-up comes first because New needs its engine. The log's constructor argument
    // becomes the program name that the tests look for, and the path is just composed here;
    // OpenFileLog makes the file.
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        log_ = New("OmbraLog", {Str("Nightly")});
        ASSERT_FALSE(LastError().raised) << LastError().text;
        path_ = dataDir_ + "\\agent.log";
    }
    std::string FileText() { return testkit::ReadFileText(path_); }
    RVsValue Long(int32_t value)
    {
        RVsValue v = {};
        v.type = RVTYPE_LONG;
        v.v.l = value;
        return v;
    }
    // Every item text of each document of the database, in note-id order.
    std::vector<std::map<std::string, std::string>> Entries(const char* file)
    {
        // Ids are collected first and the notes opened after the scan has ended. An item the note
        // lacks gets no key in the map, so the tests can tell a missing item from an empty one
        // with count().
        std::vector<std::map<std::string, std::string>> entries;
        DatabaseHandle db = 0;
        EXPECT_EQ(QSFDbOpen(file, &db), 0);
        std::vector<NoteId> ids;
        QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectId, &ids);
        for (NoteId id : ids) {
            NoteHandle note = 0;
            EXPECT_EQ(QSFNoteOpen(db, id, 0, &note), 0);
            std::map<std::string, std::string> items;
            for (const char* name : {"A$LOGTIME", "A$USER", "A$PROGNAME", "A$LOGTYPE", "A$ACTION", "A$ERRCODE",
                                     "A$ERRMSG", "Form"}) {
                // A non-zero status means the note has no such item, so the name is skipped.
                if (QSFItemInfo(note, name, (uint16_t)strlen(name), nullptr, nullptr, nullptr, nullptr))
                    continue;
                char text[256] = "";
                QSFItemGetText(note, name, text, sizeof text);
                items[name] = text;
            }
            entries.push_back(items);
            // Notes are closed one by one, before the database they belong to.
            QSFNoteClose(note);
        }
        QSFDbClose(db);
        return entries;
    }
    RVsValue session_, log_;
    std::string path_;
};

TEST_F(Log, FileLogWritesActionsAndErrorsAndCountsThem)
{
    Call(log_, "OpenFileLog", {Str(path_.c_str())});
    ASSERT_FALSE(LastError().raised) << LastError().text;
    Call(log_, "LogAction", {Str("copied 3 documents")});
    Call(log_, "LogError", {Long(-1), Str("server down")});
    // Clearing the switch affects the actions that follow: the next one is neither written nor
    // counted, while the first keeps its place in both.
    Set(log_, "LogActions", RVEInteger(0));
    Call(log_, "LogAction", {Str("hidden")});
    Call(log_, "Close");

    EXPECT_EQ(Get(log_, "NumActions").v.i, 1) << "actions while LogActions is cleared are not counted";
    EXPECT_EQ(Get(log_, "NumErrors").v.i, 1);
    std::string text = FileText();
    ASSERT_EQ(text.substr(0, 4), "\r\n\r\n") << text;
    EXPECT_NE(text.find("\r\nNightly: "), std::string::npos) << text;
    EXPECT_NE(text.find(": copied 3 documents"), std::string::npos) << text;
    // The code is passed as the signed long -1 and printed as unsigned, which gives 4294967295.
    EXPECT_NE(text.find(": Error (4294967295): server down"), std::string::npos) << "the code is unsigned: " << text;
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

// Reopening the same path keeps the earlier text, so both runs are found. The overwrite switch is
// set before the third open, which then leaves a lone line break because nothing is logged before
// the close.
TEST_F(Log, ExistingFileIsAppendedUnlessOverwriteIsSet)
{
    Call(log_, "OpenFileLog", {Str(path_.c_str())});
    Call(log_, "LogAction", {Str("first run")});
    Call(log_, "Close");
    Call(log_, "OpenFileLog", {Str(path_.c_str())});
    Call(log_, "LogAction", {Str("second run")});
    Call(log_, "Close");
    std::string appended = FileText();
    EXPECT_NE(appended.find("first run"), std::string::npos);
    EXPECT_NE(appended.find("second run"), std::string::npos);

    Set(log_, "OverwriteFile", RVEInteger(1));
    Call(log_, "OpenFileLog", {Str(path_.c_str())});
    Call(log_, "Close");
    EXPECT_EQ(FileText(), "\r\n") << "an overwritten file starts empty";
}

TEST_F(Log, FileLogFailuresRaise4136)
{
    struct Case {
        // Two ways for an open to fail: the path is a directory, or its parent directory does not
        // exist. The error text must name the path in both cases.
        std::string path;
    } cases[] = {{dataDir_}, {dataDir_ + "\\no such dir\\x.log"}};
    for (const Case& c : cases) {
        Call(log_, "OpenFileLog", {Str(c.path.c_str())});
        Raised raised = LastError();
        EXPECT_TRUE(raised.raised) << c.path;
        EXPECT_NE(raised.text.find(c.path), std::string::npos) << raised.text;
    }
    Call(log_, "LogAction", {Str("nowhere")});
    EXPECT_EQ(Get(log_, "NumActions").v.i, 1) << "actions count without an output";
}

// The database must exist before the log is opened; a missing one raises, as the next test shows.
// Each logged call becomes a document of its own, and the items of the other kind are left out
// rather than stored empty: an action has no A$ERRCODE and an error has no A$ACTION.
TEST_F(Log, DatabaseEntriesCarryTheirKindsItems)
{
    ASSERT_EQ(QSFDbCreate("log.qsf", 0xFF01, FALSE), 0);
    Call(log_, "OpenOmbraLog", {Str(""), Str("log.qsf")});
    ASSERT_FALSE(LastError().raised) << LastError().text;
    Call(log_, "LogAction", {Str("mailed the report")});
    Call(log_, "LogError", {Long(17), Str("no recipients")});
    Call(log_, "Close");

    auto entries = Entries("log.qsf");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["A$LOGTYPE"], "Action");
    EXPECT_EQ(entries[0]["A$ACTION"], "mailed the report");
    EXPECT_EQ(entries[0]["A$PROGNAME"], "Nightly");
    EXPECT_EQ(entries[0].count("A$ERRCODE"), 0u);
    EXPECT_EQ(entries[0]["Form"], "Log Entry");
    EXPECT_EQ(entries[0].count("A$LOGTIME"), 1u);
    EXPECT_EQ(entries[1]["A$LOGTYPE"], "Error");
    // The code was passed as the number 17; the helper reads items as text, hence the string.
    EXPECT_EQ(entries[1]["A$ERRCODE"], "17");
    EXPECT_EQ(entries[1]["A$ERRMSG"], "no recipients");
    EXPECT_EQ(entries[1].count("A$ACTION"), 0u);
}

TEST_F(Log, DatabaseLogFailures)
{
    Call(log_, "OpenOmbraLog", {Str(""), Str("")});
    EXPECT_FALSE(LastError().raised) << "an empty file name does nothing";
    Call(log_, "OpenOmbraLog", {Str(""), Str("absent.qsf")});
    EXPECT_TRUE(LastError().raised);
    // A pair longer than the core's path is refused, not cut to another database.
    std::string longName(300, 'a');
    Call(log_, "OpenOmbraLog", {Str("Hub"), Str(longName.c_str())});
    Raised raised = LastError();
    EXPECT_EQ(raised.number, 4157) << raised.text;
}

TEST_F(Log, ProgramNameIsTheObjectName)
{
    EXPECT_EQ(Text(Get(log_, "ProgramName")), "Nightly");
    Set(log_, "ProgramName", Str(""));
    EXPECT_EQ(Text(Get(log_, "ProgramName")), "");
    Call(log_, "OpenFileLog", {Str(path_.c_str())});
    Call(log_, "LogAction", {Str("unnamed")});
    Call(log_, "Close");
    EXPECT_EQ(FileText().find("Nightly"), std::string::npos);
    // These are the defaults of a new log: errors are logged and an existing file is kept. The
    // append test above relies on the second one.
    EXPECT_TRUE(Get(log_, "LogErrors").v.i != 0);
    EXPECT_TRUE(Get(log_, "OverwriteFile").v.i == 0);
}

// The plain fixture does not set OMBRA_ON_SERVER, so the event is refused. ServerLog below sets it
// and sees the same call succeed.
TEST_F(Log, EventsOnlyOnAServer)
{
    Call(log_, "LogEvent", {Str("disk full"), Str("q"), RVEInteger(5), RVEInteger(2)});
    EXPECT_EQ(LastError().number, 4215);
}

// The mail log: entries collected in a memo of the user's mail database
// (the location's), sent to the recipients when the log closes.
class MailLog : public Log {
protected:
    // The names.qsf document leads from the recipient Ann Lee to the mail file ann.qsf, where the
    // tests look for delivered memos. The sender's own database is mail.qsf, named by Location.22.
    // Both files are created here because opening a mail log with a missing sender database raises
    // 259.
    void SetUp() override
    {
        Log::SetUp();
        std::string error;
        ASSERT_TRUE(qsfgen::Make("names.qsf", "document\n  FullName = \"CN=Ann Lee/O=Acme\"\n  MailFile = \"ann.qsf\"\n",
                                 &error))
            << error;
        for (const char* file : {"ann.qsf", "mail.qsf"})
            ASSERT_EQ(QSFDbCreate(file, 0xFF01, FALSE), 0);
        SetEnvironment("Location.22", "mail.qsf");
    }
    bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
};

TEST_F(MailLog, EntriesAreMailedWhenTheLogCloses)
{
    Call(log_, "OpenMailLog", {Str("Ann Lee/Acme"), Str("Nightly report")});
    Call(log_, "LogAction", {Str("copied 12 files")});
    Call(log_, "LogError", {Long(7), Str("disk full")});
    // Checked before the close, since the entries are gathered in one memo and the close is what
    // sends it.
    EXPECT_TRUE(ItemTexts("ann.qsf", "Subject").empty()) << "nothing is sent before the close";
    Call(log_, "Close");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(ItemTexts("ann.qsf", "Subject"), (std::vector<std::string>{"Nightly report"}));
    std::vector<std::string> bodies = ItemTexts("ann.qsf", "Body");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(Has(bodies[0], "Nightly starting")) << bodies[0];
    EXPECT_TRUE(Has(bodies[0], "copied 12 files")) << bodies[0];
    EXPECT_TRUE(Has(bodies[0], "Error (7): disk full")) << bodies[0];
    // Opening the mail log records its "Nightly starting" line as an action, so one LogAction call
    // gives 2. A file log counts 1 for the same call.
    EXPECT_EQ(Get(log_, "NumActions").v.i, 2) << "the start counts as an action";

    Call(log_, "Close");
    EXPECT_EQ(ItemTexts("ann.qsf", "Subject").size(), 1u) << "a closed log sends nothing more";
}

// The second open drops the first memo together with its entry. The close then delivers a single
// memo, which has the second subject and none of the first text.
TEST_F(MailLog, ReopeningReplacesTheMemoUnsent)
{
    Call(log_, "OpenMailLog", {Str("Ann Lee/Acme"), Str("first")});
    Call(log_, "LogAction", {Str("one")});
    Call(log_, "OpenMailLog", {Str("Ann Lee/Acme"), Str("second")});
    Call(log_, "LogAction", {Str("two")});
    Call(log_, "Close");
    EXPECT_EQ(ItemTexts("ann.qsf", "Subject"), (std::vector<std::string>{"second"}));
    std::vector<std::string> bodies = ItemTexts("ann.qsf", "Body");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(Has(bodies[0], "two")) << bodies[0];
    EXPECT_FALSE(Has(bodies[0], "one")) << bodies[0];
}

// The refusals come at different moments. Without recipients the memo is still opened and written,
// and error 4168 is there after the close. With a missing sender database the open itself raises
// 259, and since no memo exists, the later entry and close raise nothing.
TEST_F(MailLog, RefusalsOfTheMailLog)
{
    Call(log_, "OpenMailLog", {RVEEmpty(), Str("no one")});
    Call(log_, "LogAction", {Str("lost")});
    Call(log_, "Close");
    EXPECT_EQ(LastError().number, 4168) << "a memo without recipients cannot be sent";
    EXPECT_TRUE(ItemTexts("ann.qsf", "Subject").empty());

    SetEnvironment("Location.22", "gone.qsf");
    Call(log_, "OpenMailLog", {Str("Ann Lee/Acme"), Str("x")});
    EXPECT_EQ(LastError().number, 259);
    Call(log_, "LogAction", {Str("nowhere")});
    Call(log_, "Close");
    EXPECT_FALSE(LastError().raised) << "no memo remains";
}

class ServerLog : public Log {
protected:
    void SetUp() override
    {
        // Set before the base set-up so that the engine, the session and the log are all created
        // with the variable in place.
        SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
        Log::SetUp();
    }
    void TearDown() override
    {
        Log::TearDown();
        // A null value removes the variable from the process. Otherwise later tests in the same
        // run, such as EventsOnlyOnAServer, would still count as running on a server. It goes
        // last, after the base has torn down.
        SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);
    }
    std::string Events() { return testkit::ReadFileText(dataDir_ + "\\events.txt"); }
};

TEST_F(ServerLog, EventsGoToTheServersQueue)
{
    Call(log_, "LogEvent", {Str("disk full"), Str("Alarms"), RVEInteger(5), RVEInteger(2)});
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_NE(Events().find("Alarms type=5 severity=2: disk full"), std::string::npos) << Events();
    Call(log_, "LogEvent", {Str(""), Str("Alarms"), RVEInteger(5), RVEInteger(2)});
    // The queue name stands before the text in an event line, so the search starts at "disk full"
    // to skip the first event. Another "Alarms" after that point would be a second event.
    EXPECT_EQ(Events().find("Alarms", Events().find("disk full")), std::string::npos) << "no text, no event";
}

// One type and severity pair with the error number it should raise, 0 meaning that the event is
// accepted.
struct EventCase {
    int16_t type, severity;
    uint16_t raised;
};

class EventChecks : public ServerLog, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventChecks, TypeAndSeverityAreChecked)
{
    Call(log_, "LogEvent", {Str("x"), Str("q"), RVEInteger(GetParam().type), RVEInteger(GetParam().severity)});
    EXPECT_EQ(LastError().number, GetParam().raised);
    // Ties the queue to the error: a refused event must leave the queue empty, and an accepted one
    // must write to it.
    EXPECT_EQ(Events().empty(), GetParam().raised != 0);
}

// The rows sit on the edges of the ranges: types 0 and 9 pass while -1 and 10 raise 4170, and
// severities 1 and 5 pass while 0 and 6 raise 4171. The upper limits match the registered
// constants EV_UPDATE, 9, and SEV_NORMAL, 5.
INSTANTIATE_TEST_SUITE_P(Table, EventChecks,
    ::testing::Values(EventCase{9, 5, 0}, EventCase{0, 1, 0}, EventCase{10, 5, 4170}, EventCase{-1, 5, 4170},
                      EventCase{1, 0, 4171}, EventCase{1, 6, 4171}));

}  // namespace
}  // namespace objext_test
