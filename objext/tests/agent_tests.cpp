// Agents of a database: listed (another user's private agent left out),
// described by the core's agent object, run over the documents they select,
// and removed.
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"

#include <algorithm>

namespace objext_test {
namespace {

// Runs agents through the script objects and checks what they leave behind. Databases are built
// from text descriptions such as this one; a test picks an agent by name, calls its Run, and then
// looks at LastError, at the items of the documents and at the exit code stored in the agent's
// note. The first tests use formula agents, the next ones script agents, and the last ones repeat
// both with the process set up as a server, where the owner's rights decide. The later fixtures
// inherit the helpers of the first but build databases of their own. In this description, the
// agents Hidden and Mine carry the same flags and differ in their owner.
const char kLibrary[] = R"(
title Library
document
  Form = "Book"
  Subject = "Apple trees"
document
  Form = "Book"
  Subject = "Pear trees"
document
  Form = "Review"
  Subject = "On pears"
agent Mark books
  $Owner = "Carl Clerk/Sales"
  $Comment = "Marks every book as reviewed"
  $Server = "Hub/Sales"
  $Query = "apple OR pear"
  select Form = "Book"
  action FIELD Reviewed := "yes"
agent Hidden
  $Owner = "Otto Other/Sales"
  $Flags = 16
agent Mine
  $Owner = "Anna Berg/Sales"
  $Flags = 16
  $Enabled = 0
)";

// The helpers work on whatever database Open made last, which lets the derived fixtures use them
// with other descriptions.
class Agents : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        Open("library.qsf", kLibrary);
    }
    // Replaces `session_` and `db_`, so a test may call it again to move on to another database.
    // If the description does not compile, the ASSERT leaves this method before `db_` is set, and
    // the caller goes on.
    void Open(const char* file, const char* description)
    {
        session_ = New("OmbraSession");
        std::string error;
        ASSERT_TRUE(qsfgen::Make(file, description, &error)) << error;
        db_ = New("OmbraDatabase", {Str(""), Str(file)});
    }
    std::vector<RVsValue> List()
    {
        std::vector<RVsValue> agents;
        RVsValue array = Get(db_, "Agents");
        int32_t lower = 0, upper = -1;
        // A value without array bounds counts as no agents, so a test on the result sees an empty
        // list.
        if (!RVEArrayBounds(engine_, &array, &lower, &upper))
            return agents;
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue agent;
            EXPECT_TRUE(RVEArrayElement(engine_, &array, i, &agent));
            agents.push_back(agent);
        }
        return agents;
    }
    // Fetches the list anew at each call and compares names with their case. An unknown or
    // unlisted agent comes back as Empty, which is why tests check the handle for null before they
    // use the agent.
    RVsValue Named(const char* name)
    {
        for (const RVsValue& agent : List())
            if (Text(Get(agent, "Name")) == name)
                return agent;
        return RVEEmpty();
    }
    // Gives the subjects in the order of AllDocuments. HasItem is asked first, so GetFirstItem is
    // called for documents that have the item and its text is read from a real item.
    std::vector<std::string> Reviewed()
    {
        std::vector<std::string> subjects;
        RVsValue all = Get(db_, "AllDocuments");
        for (RVsValue doc = Call(all, "GetFirstDocument"); doc.v.obj.handle;
             doc = Call(all, "GetNextDocument", {doc}))
            if (Call(doc, "HasItem", {Str("Reviewed")}).v.i &&
                Text(Get(Call(doc, "GetFirstItem", {Str("Reviewed")}), "Text")) == "yes")
                subjects.push_back(Text(Get(Call(doc, "GetFirstItem", {Str("Subject")}), "Text")));
        return subjects;
    }
    // The agent's recorded exit code, read from its note.
    static std::string ExitCode(const char* file, const char* agent)
    {
        // Opens the file by a handle of its own, so the code is what is stored in the database and
        // not what the agent object remembers.
        DatabaseHandle db = 0;
        if (QSFDbOpen(file, &db))
            return "(no database)";
        NoteId id = 0;
        NoteHandle note = 0;
        // This text stays when the agent or its note cannot be found, and a comparison with a
        // number then fails with a readable reason.
        char code[20] = "(not run)";
        // The note is opened after a successful lookup, since `id` is not set otherwise, and it is
        // closed just when the open succeeded.
        if (DesignLookupNameBE(db, NOTE_CLASS_FILTER, 0, agent, (uint16_t)strlen(agent), 4, &id, nullptr) == 0 &&
            QSFNoteOpen(db, id, 0, &note) == 0) {
            QSFItemGetText(note, "$LastExitCode", code, sizeof code);
            QSFNoteClose(note);
        }
        QSFDbClose(db);
        return code;
    }
    RVsValue session_, db_;
};

// The user of the fixture is Anna Berg/Sales. Hidden and Mine are both private, so it is the owner
// that keeps Mine in the list and Hidden out.
TEST_F(Agents, ListsTheAgentsTheUserMaySee)
{
    std::vector<std::string> names;
    for (const RVsValue& agent : List())
        names.push_back(Text(Get(agent, "Name")));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mark books", "Mine"})) << "another user's private agent is left out";
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Named("Mine").v.obj.handle, Named("Mine").v.obj.handle) << "one object per agent";

    // A database object that is not open must give Empty and raise 4063, which a caller can tell
    // from a database that has no agents.
    RVsValue closed = New("OmbraDatabase", {Str(""), Str("")});
    EXPECT_EQ(Get(closed, "Agents").type, RVTYPE_EMPTY);
    EXPECT_EQ(LastError().number, 4063);
}

// Mark books has neither $Enabled nor $Flags in its description and must still count as enabled
// and public. Mine sets both, and has no $Query, which reads as an empty text and not as an error.
TEST_F(Agents, DescribeThemselves)
{
    RVsValue mark = Named("Mark books");
    ASSERT_NE(mark.v.obj.handle, nullptr);
    EXPECT_EQ(Text(Get(mark, "Owner")), "Carl Clerk/Sales");
    EXPECT_EQ(Text(Get(mark, "Comment")), "Marks every book as reviewed");
    EXPECT_EQ(Text(Get(mark, "ServerName")), "Hub/Sales");
    EXPECT_EQ(Text(Get(mark, "Query")), "apple OR pear");
    EXPECT_NE(Get(mark, "IsEnabled").v.i, 0);
    EXPECT_NE(Get(mark, "IsPublic").v.i, 0);
    EXPECT_EQ(Get(mark, "Parent").v.obj.handle, db_.v.obj.handle);

    RVsValue mine = Named("Mine");
    EXPECT_EQ(Get(mine, "IsEnabled").v.i, 0);
    EXPECT_EQ(Get(mine, "IsPublic").v.i, 0);
    EXPECT_EQ(Text(Get(mine, "Query")), "");
}

TEST_F(Agents, RunActsOnTheDocumentsItSelectsAndRecordsTheRun)
{
    RVsValue mark = Named("Mark books");
    ASSERT_NE(mark.v.obj.handle, nullptr);
    Call(mark, "Run");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    // The review stays unmarked although its subject speaks of pears: the selection goes by Form.
    EXPECT_EQ(Reviewed(), (std::vector<std::string>{"Apple trees", "Pear trees"}));
    // The value is just a floor that an unset time would miss; the exact time of the run is not
    // compared.
    EXPECT_GT(Get(mark, "LastRun").v.d, 40000.0);

    // The run is stored with the agent.
    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("library.qsf", &db), 0);
    NoteId id = 0;
    NoteHandle note = 0;
    // The 10 is the length of "Mark books" and has to change with the name, as the 8 below goes
    // with "$LastRun".
    ASSERT_EQ(DesignLookupNameBE(db, NOTE_CLASS_FILTER, 0, "Mark books", 10, 4, &id, nullptr), 0);
    ASSERT_EQ(QSFNoteOpen(db, id, 0, &note), 0);
    // With null for all the results, the call just tells whether the item exists.
    EXPECT_EQ(QSFItemInfo(note, "$LastRun", 8, nullptr, nullptr, nullptr, nullptr), 0);
    char code[20] = "";
    QSFItemGetText(note, "$LastExitCode", code, sizeof code);
    EXPECT_STREQ(code, "0");
    QSFNoteClose(note);
    QSFDbClose(db);
}

TEST_F(Agents, RemoveDeletesTheAgentAndARefusalKeepsTheObject)
{
    // Both objects are fetched before anything is removed, since `mark` is needed after its note
    // has gone and could not be looked up then.
    RVsValue mine = Named("Mine");
    RVsValue mark = Named("Mark books");
    Call(mine, "Remove");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_FALSE(RVEIsAlive(engine_, &mine));
    // The one left is Mark books; Hidden is still in the database but is not listed for this user.
    EXPECT_EQ(List().size(), 1u);

    // The note goes from under the object: the refused Remove leaves it whole.
    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("library.qsf", &db), 0);
    NoteId id = 0;
    ASSERT_EQ(DesignLookupNameBE(db, NOTE_CLASS_FILTER, 0, "Mark books", 10, 4, &id, nullptr), 0);
    ASSERT_EQ(QSFNoteDelete(db, id, 1), 0);
    QSFDbClose(db);
    // The core's error comes through as it is. The object may be given up just after a successful
    // delete, so here it must stay alive and still tell its owner.
    Call(mark, "Remove");
    EXPECT_EQ(LastError().number, 549);
    ASSERT_TRUE(RVEIsAlive(engine_, &mark));
    EXPECT_EQ(Text(Get(mark, "Owner")), "Carl Clerk/Sales");
}

// Agents whose action is a script, run by the script engine in a session of
// their own.
const char kScripts[] = R"qsf(
title Scripts
document
  Form = "Book"
  Subject = "Apple trees"
document
  Form = "Review"
  Subject = "On pears"
document
  Form = "Book"
  Subject = "Pear trees"
agent Stamp books
  select Form = "Book"
  script Sub Initialize
  script   Set s = New OmbraSession
  script   Set agent = s.CurrentAgent
  script   Set by = agent.Name
  script   Set db = s.CurrentDatabase
  script   Set docs = db.UnprocessedDocuments
  script   Set doc = docs.GetFirstDocument
  script   Do While doc
  script     doc.StampedBy = by
  script     doc.Save True, False
  script     Set doc = docs.GetNextDocument(doc)
  script   Loop
  script End Sub
agent Broken
  script Sub Initialize
  script   Set = New OmbraSession
  script End Sub
agent Stops
  script Sub Initialize
  script   Error Nothing to do
  script End Sub
agent Misspelt
  script Sub Initialize
  script   Set s = New OmbraSession
  script   s.UpdateProcesedDoc
  script End Sub
agent Unnamed
  script Sub Other
  script End Sub
agent Orphan
  script Sub Initialize
  script   Set doc = New OmbraDocument(nothing)
  script End Sub
agent Remember
  select Form = "Book"
  script Sub Initialize
  script   Set s = New OmbraSession
  script   Set data = s.SavedData
  script   If data.HasItem("Seen") Then
  script     data.Seen = "again"
  script   Else
  script     data.Seen = "once"
  script   End If
  script   data.Save True, False
  script   Set doc = s.CurrentDatabase.UnprocessedDocuments.GetFirstDocument
  script   ForAll seen In data.Seen
  script     doc.Seen = seen
  script   End ForAll
  script   doc.Save True, False
  script End Sub
agent Tally
  script Sub Initialize
  script   Dim s As New OmbraSession
  script   Dim docs As OmbraDocumentCollection, first As OmbraDocument
  script   Dim books As Integer, total As Integer, share As Double
  script   Set docs = s.CurrentDatabase.AllDocuments
  script   Set doc = docs.GetFirstDocument
  script   Set first = doc
  script   Do While doc
  script     total = total + 1
  script     ForAll form In doc.Form
  script       If form = "Book" Then books = books + 1
  script     End ForAll
  script     Set doc = docs.GetNextDocument(doc)
  script   Loop
  script   share = books * 100 / total
  script   first.Tally = books & " of " & total & " (" & share \ 1 & "%)"
  script   If share >= 90 Then
  script     first.Mix = "all books"
  script   ElseIf share >= 60 Then
  script     first.Mix = "mostly books"
  script   Else
  script     first.Mix = "mixed"
  script   End If
  script   first.Save True, False
  script   If books < 5 Then Error 1001, "Only " & books & " books"
  script End Sub
agent Shelve
  script Sub Initialize
  script   Dim s As New OmbraSession
  script   Dim docs As OmbraDocumentCollection, doc As OmbraDocument, pears As OmbraDocument
  script   Dim counts(1) As Integer, i As Integer
  script   Set docs = s.CurrentDatabase.AllDocuments
  script   For i = 1 To docs.Count
  script     forms = docs.GetNthDocument(i).Form
  script     If forms(0) = "Book" Then counts(0) = counts(0) + 1 Else counts(1) = counts(1) + 1
  script   Next
  script   For i = 1 To docs.Count
  script     Set doc = docs.GetNthDocument(i)
  script     subjects = doc.Subject
  script     If subjects(0) = "On pears" Then
  script       Set pears = doc
  script       Exit For
  script     End If
  script   Next
  script   If pears Is Nothing Then Error 1002, "No review of pears"
  script   Set doc = docs.GetFirstDocument
  script   Do Until doc Is Nothing
  script     n = n + 1
  script     doc.Shelf = "shelf " & n
  script     doc.Save True, False
  script     Set doc = docs.GetNextDocument(doc)
  script   Loop
  script   pears.Counts = counts(0) & " books, " & counts(1) & " other; pears at " & i & " of " & n
  script   pears.Save True, False
  script End Sub
agent Sort
  script Sub Initialize
  script   Set s = New OmbraSession
  script   Set docs = s.CurrentDatabase.AllDocuments
  script   Set doc = docs.GetFirstDocument
  script   Do While doc
  script     ForAll form In doc.Form
  script       If form = "Book" Then
  script         doc.Shelf = "books"
  script       Else
  script         If Not doc.HasItem("Subject") Then
  script           Error no subject
  script         End If
  script         doc.Shelf = "other"
  script       End If
  script     End ForAll
  script     doc.Save True, False
  script     Set doc = docs.GetNextDocument(doc)
  script   Loop
  script End Sub
)qsf";

// SetUp goes straight to ObjextTest and skips the one of Agents, so library.qsf is not made and
// `db_` is the scripts database. The ExitCode with one argument hides the inherited one, hence the
// qualified call inside it.
class ScriptAgents : public Agents {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        Open("scripts.qsf", kScripts);
    }
    static std::string ExitCode(const char* agent) { return Agents::ExitCode("scripts.qsf", agent); }
};

// ItemTexts gives one text per document, empty where the item is missing. The documents are a
// book, a review and a book, so the middle one stays empty.
TEST_F(ScriptAgents, AScriptChangesTheDocumentsTheAgentSelects)
{
    RVsValue stamp = Named("Stamp books");
    ASSERT_NE(stamp.v.obj.handle, nullptr);
    Call(stamp, "Run");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    // Its session's current agent, database and unprocessed documents were the run's.
    EXPECT_EQ(ItemTexts("scripts.qsf", "StampedBy"), (std::vector<std::string>{"Stamp books", "", "Stamp books"}));
    EXPECT_EQ(ExitCode("Stamp books"), "0");
    EXPECT_GT(Get(stamp, "LastRun").v.d, 40000.0);
}

TEST_F(ScriptAgents, AFailedScriptIsReportedWithTheEngineStatusAndRecorded)
{
    // One status serves two checks: it must be the error the caller sees and also the exit code
    // stored with the agent.
    struct Case {
        const char* agent;
        uint16_t status;
    } cases[] = {
        {"Broken", 4519},   // does not compile
        {"Stops", 4512},    // raises an error while running
        {"Unnamed", 4535},  // has no Initialize
        {"Misspelt", 4504}, // calls a method the session lacks
        {"Orphan", 4509},   // the library refuses to make the object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agent);
        RVsValue agent = Named(c.agent);
        ASSERT_NE(agent.v.obj.handle, nullptr);
        Call(agent, "Run");
        EXPECT_EQ(LastError().number, c.status) << LastError().text;
        EXPECT_EQ(ExitCode(c.agent), std::to_string(c.status));
        // A failed run counts as a run too, even for the script that does not compile.
        EXPECT_GT(Get(agent, "LastRun").v.d, 40000.0);
    }
    EXPECT_EQ(ItemTexts("scripts.qsf", "StampedBy"), (std::vector<std::string>{"", "", ""}));
}

// The loop takes all three documents. The script's Error line sits under a test for a missing
// Subject; as each document has one, the run must get past it without an error.
TEST_F(ScriptAgents, ConditionsLoopsAndMemberChainsSortTheDocuments)
{
    Call(Named("Sort"), "Run");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(ItemTexts("scripts.qsf", "Shelf"), (std::vector<std::string>{"books", "other", "books"}));
}

// Typed variables, arithmetic, ElseIf and one-line Ifs in an agent; the
// script's own numbered error reaches the caller with its number and text.
TEST_F(ScriptAgents, ArithmeticAndTypedVariablesCountTheDocuments)
{
    Call(Named("Tally"), "Run");
    EXPECT_EQ(LastError().number, 1001);
    EXPECT_EQ(LastError().text, "Only 2 books (Tally)");
    // The stored code is the engine's status for a script stopped by an error, not the script's
    // own 1001.
    EXPECT_EQ(ExitCode("Tally"), "4512");
    EXPECT_EQ(ItemTexts("scripts.qsf", "Tally"), (std::vector<std::string>{"2 of 3 (67%)", "", ""}));
    EXPECT_EQ(ItemTexts("scripts.qsf", "Mix"), (std::vector<std::string>{"mostly books", "", ""}));
}

// Counted loops with an Exit, a loop until Nothing is left and a fixed
// array of counts in an agent that shelves the documents.
TEST_F(ScriptAgents, LoopsAndAnArrayShelveTheDocuments)
{
    // The first loop counts 2 books and 1 other. The second leaves at the review with `i` at 2,
    // and the third numbers all documents, so `n` ends at 3; together they give the text expected
    // below.
    Call(Named("Shelve"), "Run");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(ExitCode("Shelve"), "0");
    // The script fetched `pears` before the loop that writes Shelf and saves it again after that
    // loop. "shelf 2" must survive this second save.
    EXPECT_EQ(ItemTexts("scripts.qsf", "Shelf"), (std::vector<std::string>{"shelf 1", "shelf 2", "shelf 3"}));
    EXPECT_EQ(ItemTexts("scripts.qsf", "Counts"), (std::vector<std::string>{"", "2 books, 1 other; pears at 2 of 3", ""}))
        << "the search for the review left its loop where it found it";
}

// The first run finds no Seen in the saved data and stores "once"; the second finds it and stores
// "again". The script copies the value to the first selected document, where the test can read it.
// ItemTexts still lists three documents, so the saved data is not counted as a fourth.
TEST_F(ScriptAgents, SavedDataOutlivesTheRunAndIsNoDocument)
{
    RVsValue remember = Named("Remember");
    ASSERT_NE(remember.v.obj.handle, nullptr);
    Call(remember, "Run");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(ItemTexts("scripts.qsf", "Seen"), (std::vector<std::string>{"once", "", ""}));
    Call(remember, "Run");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(ItemTexts("scripts.qsf", "Seen"), (std::vector<std::string>{"again", "", ""}))
        << "the second run sees what the first saved, and no selection picked the saved data up";
}

// On a server a script agent runs with its owner's rights: the server
// document of this server lists who runs unrestricted and who restricted,
// and the database's access list must let the owner in.
const char kServerNames[] = R"(
document
  ServerName = "Hub/Sales"
  UnrestrictedList = "Ursula Un/Sales" : "Agent Runners" : "Rhea Reader/Sales"
  RestrictedList = "Rita Re/Sales"
document
  ListName = "Agent Runners"
  Members = "Gus Group/Sales"
)";

// The script writes the user name it sees into the environment variable RanAs. This shows whom it
// ran as, and also whether it was allowed to set the environment at all.
std::string EnvAgent(const char* name, const char* owner)
{
    return std::string("agent ") + name + "\n  $Owner = \"" + owner +
           "\"\n  script Sub Initialize\n  script   Set s = New OmbraSession\n"
           "  script   s.SetEnvironmentVar \"RanAs\", s.UserName\n  script End Sub\n";
}

// An agent that marks the database's documents with its owner's name: a
// formula, or a script that saves each document.
std::string MarkAgent(const char* name, const char* owner, bool script)
{
    std::string agent = std::string("agent ") + name + "\n  $Owner = \"" + owner + "\"\n";
    // The formula has no selection of its own, while the script marks the first document. In the
    // fixture's database with its single document both come to the same.
    if (!script)
        return agent + "  action FIELD MarkedBy := \"" + owner + "\"\n";
    return agent +
           "  script Sub Initialize\n  script   Set s = New OmbraSession\n"
           "  script   Set doc = s.CurrentDatabase.AllDocuments.GetFirstDocument\n"
           "  script   doc.MarkedBy = s.UserName\n  script   doc.Save True, False\n  script End Sub\n";
}

class ServerAgents : public Agents {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        std::string error;
        ASSERT_TRUE(qsfgen::Make("names.qsf", kServerNames, &error)) << error;
        // Gus, Rita and Nora have no entry of their own and fall under the default of 3. Ursula
        // has 4, Rhea 2 and Barry 0, which gives the write test an editor, authors, a reader and
        // someone shut out.
        std::string agents = "title Server agents\nacl Anna Berg/Sales | 6\nacl -Default- | 3\n"
                             "acl Barry Barred/Sales | 0\nacl Ursula Un/Sales | 4\nacl Rhea Reader/Sales | 2\n"
                             "document\n  Subject = \"Plan\"\n" +
                             EnvAgent("Ursula", "Ursula Un/Sales") + EnvAgent("Gus", "Gus Group/Sales") +
                             EnvAgent("Rita", "Rita Re/Sales") + EnvAgent("Nobody", "Nora Body/Sales") +
                             EnvAgent("Barry", "Barry Barred/Sales");
        // Makes ten agents, a formula and a script one for each of the five owners, with names
        // such as "Script Rhea Reader/Sales". The write test builds the same names again, so both
        // places must agree.
        for (bool script : {false, true})
            for (const char* owner : {"Ursula Un/Sales", "Rhea Reader/Sales", "Gus Group/Sales",
                                      "Nora Body/Sales", "Barry Barred/Sales"})
                agents += MarkAgent((std::string(script ? "Script " : "Formula ") + owner).c_str(), owner, script);
        SetEnvironment("ServerName", "Hub/Sales");
        SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
        Open("agents.qsf", agents.c_str());
    }
    void TearDown() override
    {
        // The variable belongs to the whole process; left set, it would turn later tests into
        // server runs.
        SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);
        Agents::TearDown();
    }
    // Runs the agent; the error it raised and whom its script ran as.
    std::pair<uint16_t, std::string> Run(const char* agent)
    {
        // Cleared first, or a script that was not allowed to write the variable would seem to have
        // run as the owner of the run before.
        SetEnvironment("RanAs", "");
        RVsValue object = Named(agent);
        // The error is 0 here, so a missing agent shows up in the second half of the pair.
        if (!object.v.obj.handle)
            return {0, "(no agent)"};
        Call(object, "Run");
        char ranAs[256] = "";
        OSGetEnvironmentString("RanAs", ranAs, sizeof ranAs);
        return {LastError().number, ranAs};
    }
};

TEST_F(ServerAgents, RunWithTheirOwnersRights)
{
    // The error and the exit code differ for Rita alone: her script did start, so the stored code
    // says that a script was stopped, and the error says by what. Nobody and Barry are turned away
    // before their scripts start, so both numbers are the same.
    const struct {
        const char* agent;
        uint16_t error, exit;
        const char* ranAs;
    } cases[] = {
        {"Ursula", 0, 0, "Ursula Un/Sales"},  // named unrestricted
        {"Gus", 0, 0, "Gus Group/Sales"},     // through a group
        {"Rita", 4182, 4512, ""},             // restricted: may not set the environment
        {"Nobody", 4423, 4423, ""},           // in neither list: not run at all
        {"Barry", 582, 582, ""},              // kept out of the database
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agent);
        std::pair<uint16_t, std::string> run = Run(c.agent);
        EXPECT_EQ(run.first, c.error) << LastError().text;
        EXPECT_EQ(run.second, c.ranAs);
        EXPECT_EQ(ExitCode("agents.qsf", c.agent), std::to_string(c.exit));
    }
    // Run again because LastError holds the outcome of the latest run, which was Barry's.
    Run("Rita");
    EXPECT_EQ(LastError().text, "Cannot set environment variables when running on a server (Rita)")
        << "the error that stopped the script, as it was raised, with the agent's name";
}

// Formula and script agents alike write as their owner: the access list is
// asked at each save (an editor may, a reader or an author not named in the
// document may not), and the server document's lists decide first.
TEST_F(ServerAgents, WriteAsTheirOwnersEachWriteChecked)
{
    // When the save is refused, a formula agent stores the refusal itself, 4431, while a script
    // agent stores 4512 for a script stopped by an error. Owners refused before the run, with 4423
    // or 582, store the same code for both kinds.
    const struct {
        const char* owner;
        uint16_t error;
        const char* exit;  // the recorded exit code of the formula and of the script agent
        const char* scriptExit;
    } cases[] = {
        {"Rhea Reader/Sales", 4431, "4431", "4512"},    // a reader
        {"Gus Group/Sales", 4431, "4431", "4512"},      // an author the document does not name
        {"Nora Body/Sales", 4423, "4423", "4423"},      // in neither list of the server document
        {"Barry Barred/Sales", 582, "582", "582"},      // no access to the database
        {"Ursula Un/Sales", 0, "0", "0"},               // an editor
    };
    // Ursula has to stay last: the check after each refused run expects the document to be still
    // unmarked, and her run is the one that marks it.
    for (const auto& c : cases) {
        for (bool script : {false, true}) {
            std::string agent = std::string(script ? "Script " : "Formula ") + c.owner;
            SCOPED_TRACE(agent);
            Run(agent.c_str());
            EXPECT_EQ(LastError().number, c.error) << LastError().text;
            EXPECT_EQ(ExitCode("agents.qsf", agent.c_str()), script ? c.scriptExit : c.exit);
            if (c.error) {
                EXPECT_EQ(ItemTexts("agents.qsf", "MarkedBy"), (std::vector<std::string>{""}));
            }
        }
    }
    EXPECT_EQ(ItemTexts("agents.qsf", "MarkedBy"), (std::vector<std::string>{"Ursula Un/Sales"}));
    std::vector<std::string> editors = ItemTexts("agents.qsf", "$UpdatedBy");
    // Must stop the test on a wrong count, since the next line reads the first element.
    ASSERT_EQ(editors.size(), 1u);
    // Searched for and not compared as a whole, because the item may hold other editors or another
    // form of the text as well.
    EXPECT_NE(editors[0].find("Ursula Un/Sales"), std::string::npos) << "saved as the owner: " << editors[0];
    // Repeats a refused run, as LastError by now tells of Ursula's. The text ends with the agent's
    // name in brackets.
    Run("Script Rhea Reader/Sales");
    EXPECT_EQ(LastError().text, "You are not authorized to edit this document (Script Rhea Reader/Sales)")
        << "the core's refusal reached the script as its error";
}

// The server document's lists as users write them: "*" takes in everyone,
// "*/Org" every name below that part, in either form of the name.
// A document with Readers items is read by an agent only when they (or its
// Authors items) name the owner or one of the owner's groups: in the
// database's documents, a search and a view alike.
TEST_F(ServerAgents, ReadOnlyWhatTheirOwnersMayRead)
{
    // One document is open to all and three carry a readers item. Ursula is named in none of
    // those, but she is an author of Anna's document; her level of 4 alone must not open the other
    // two to her. The view is sorted by subject, which fixes the order of the names in the
    // expected texts.
    std::string readers = "title Readers\nacl -Default- | 3\nacl Ursula Un/Sales | 4\nacl Rhea Reader/Sales | 2\n"
                          "document\n  Subject = \"Open\"\n"
                          "document\n  Subject = \"Rhea's\"\n  readers DocReaders = \"Rhea Reader/Sales\"\n"
                          "document\n  Subject = \"Runners'\"\n  readers DocReaders = \"Agent Runners\" : \"Nobody\"\n"
                          "document\n  Subject = \"Anna's\"\n  readers DocReaders = \"Anna Berg/Sales\"\n"
                          "  authors DocAuthors = \"Ursula Un/Sales\"\n"
                          "view All\n  select @All\n  column Subject | Subject | sorted\n";
    // Each script reports the count of AllDocuments, the count of a search for everything, and the
    // subjects it meets while walking the view. It reports through SetEnvironmentVar, which
    // restricted agents may not use, so the owners here must all be on the unrestricted list.
    for (const char* owner : {"Rhea Reader/Sales", "Gus Group/Sales", "Ursula Un/Sales"})
        readers += std::string("agent ") + owner + "\n  $Owner = \"" + owner + "\"\n" +
                   "  script Sub Initialize\n"
                   "  script   Set s = New OmbraSession\n"
                   "  script   Set db = s.CurrentDatabase\n"
                   "  script   Set view = db.GetView(\"All\")\n"
                   "  script   Set doc = view.GetFirstDocument\n"
                   "  script   Do Until doc Is Nothing\n"
                   "  script     subjects = doc.Subject\n"
                   "  script     seen = seen & subjects(0) & \";\"\n"
                   "  script     Set doc = view.GetNextDocument(doc)\n"
                   "  script   Loop\n"
                   "  script   found = db.Search(\"@All\", Nothing, 0).Count\n"
                   "  script   s.SetEnvironmentVar \"Seen\", db.AllDocuments.Count & \" \" & found & \" \" & seen\n"
                   "  script End Sub\n";
    // Takes the place of the fixture's database; Named looks for the agents in this one from here
    // on.
    Open("readers.qsf", readers.c_str());
    // Of the four documents each owner sees two. For Gus these are the open one and the one for
    // the group Agent Runners, so the text is "2 2 Open;Runners';".
    const struct {
        const char* owner;
        const char* seen;  // documents, found, the view's subjects
    } cases[] = {
        {"Rhea Reader/Sales", "2 2 Open;Rhea's;"},    // named
        {"Gus Group/Sales", "2 2 Open;Runners';"},    // through a group
        {"Ursula Un/Sales", "2 2 Anna's;Open;"},      // an author, not a reader
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        // Emptied so that a script that reports nothing cannot pass with the text of the owner
        // before.
        SetEnvironment("Seen", "");
        Call(Named(c.owner), "Run");
        EXPECT_FALSE(LastError().raised) << LastError().text;
        char seen[256] = "";
        OSGetEnvironmentString("Seen", seen, sizeof seen);
        EXPECT_STREQ(seen, c.seen);
    }
}

TEST_F(ServerAgents, ListsTakeWildcards)
{
    const struct {
        const char* unrestricted;
        const char* restricted;
        const char* owner;
        uint16_t error;
    } cases[] = {
        {"\"*/East/Sales\"", "\"*\"", "Wil Card/East/Sales", 0},
        {"\"*/East/Sales\"", "\"*\"", "Deep Down/Unit/East/Sales", 0},
        {"\"*/East/Sales\"", "\"*\"", "CN=Can On/OU=East/O=Sales", 0},
        {"\"*/East/Sales\"", "\"*\"", "Wes Tern/West/Sales", 4182},  // restricted by "*"
        {"\"*/East/Sales\"", "\"*\"", "Out Sider", 4182},
        {"\"*/O=Sales\"", "\"Nobody\"", "Wes Tern/West/Sales", 0},
        {"\"*/O=Sales\"", "\"Nobody\"", "Sal Es/NotSales", 4423},
        {"\"*/O=Sales\"", "\"Nobody\"", "Sales", 4423},
        {"\"*\"", "\"Nobody\"", "Out Sider", 0},
    };
    // One database holds the agents of all cases, each named after its owner; from case to case
    // just the address book changes.
    std::string owners;
    for (const auto& c : cases)
        owners += EnvAgent(c.owner, c.owner);
    std::string error;
    ASSERT_TRUE(qsfgen::Make("wild.qsf", "acl -Default- | 3\n" + owners, &error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " in " + c.unrestricted + " / " + c.restricted);
        // Clears away the book of the fixture or of the case before, so that a single server
        // document with this case's lists is found.
        QSFDbDelete("names.qsf");
        ASSERT_TRUE(qsfgen::Make("names.qsf",
                                 std::string("document\n  ServerName = \"Hub/Sales\"\n  UnrestrictedList = ") +
                                     c.unrestricted + "\n  RestrictedList = " + c.restricted + "\n",
                                 &error))
            << error;
        // The fixture's `db_` is agents.qsf, which lacks these agents. The object is made again
        // for each case, after the new address book is in place.
        db_ = New("OmbraDatabase", {Str(""), Str("wild.qsf")});
        std::pair<uint16_t, std::string> run = Run(c.owner);
        EXPECT_EQ(run.first, c.error) << LastError().text;
        // An owner written with labels must come back in the same form, as the comparison is with
        // the name as given in the table.
        EXPECT_EQ(run.second, c.error ? "" : c.owner);
    }
}

// Both settings change after SetUp has made the session, so a run has to go by the values at that
// time. Ursula is unrestricted on Hub/Sales, but the address book has no document for Edge/Sales
// and she is refused.
TEST_F(ServerAgents, OffAServerOrWithoutAServerDocument)
{
    SetEnvironment("ServerName", "Edge/Sales");
    EXPECT_EQ(Run("Ursula"), std::make_pair(uint16_t(4423), std::string())) << "no document for this server";
    SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);
    // Nora is in neither list and was refused on the server; here the script runs and may set the
    // environment, and it still sees the owner as its user.
    EXPECT_EQ(Run("Nobody"), std::make_pair(uint16_t(0), std::string("Nora Body/Sales"))) << "a workstation runs any agent";
}

}  // namespace
}  // namespace objext_test
