// Agents of a database: listed (another user's private agent left out),
// described by the core's agent object, run over the documents they select,
// and removed.
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"

#include <algorithm>

namespace objext_test {
namespace {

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

class Agents : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        Open("library.qsf", kLibrary);
    }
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
        if (!RVEArrayBounds(engine_, &array, &lower, &upper))
            return agents;
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue agent;
            EXPECT_TRUE(RVEArrayElement(engine_, &array, i, &agent));
            agents.push_back(agent);
        }
        return agents;
    }
    RVsValue Named(const char* name)
    {
        for (const RVsValue& agent : List())
            if (Text(Get(agent, "Name")) == name)
                return agent;
        return RVEEmpty();
    }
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
    RVsValue session_, db_;
};

TEST_F(Agents, ListsTheAgentsTheUserMaySee)
{
    std::vector<std::string> names;
    for (const RVsValue& agent : List())
        names.push_back(Text(Get(agent, "Name")));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mark books", "Mine"})) << "another user's private agent is left out";
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_EQ(Named("Mine").v.obj.handle, Named("Mine").v.obj.handle) << "one object per agent";

    RVsValue closed = New("OmbraDatabase", {Str(""), Str("")});
    EXPECT_EQ(Get(closed, "Agents").type, RVTYPE_EMPTY);
    EXPECT_EQ(LastError().number, 4063);
}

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
    EXPECT_EQ(Reviewed(), (std::vector<std::string>{"Apple trees", "Pear trees"}));
    EXPECT_GT(Get(mark, "LastRun").v.d, 40000.0);

    // The run is stored with the agent.
    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("library.qsf", &db), 0);
    NoteId id = 0;
    NoteHandle note = 0;
    ASSERT_EQ(DesignLookupNameBE(db, NOTE_CLASS_FILTER, 0, "Mark books", 10, 4, &id, nullptr), 0);
    ASSERT_EQ(QSFNoteOpen(db, id, 0, &note), 0);
    EXPECT_EQ(QSFItemInfo(note, "$LastRun", 8, nullptr, nullptr, nullptr, nullptr), 0);
    char code[20] = "";
    QSFItemGetText(note, "$LastExitCode", code, sizeof code);
    EXPECT_STREQ(code, "0");
    QSFNoteClose(note);
    QSFDbClose(db);
}

TEST_F(Agents, RemoveDeletesTheAgentAndARefusalKeepsTheObject)
{
    RVsValue mine = Named("Mine");
    RVsValue mark = Named("Mark books");
    Call(mine, "Remove");
    EXPECT_FALSE(LastError().raised) << LastError().text;
    EXPECT_FALSE(RVEIsAlive(engine_, &mine));
    EXPECT_EQ(List().size(), 1u);

    // The note goes from under the object: the refused Remove leaves it whole.
    DatabaseHandle db = 0;
    ASSERT_EQ(QSFDbOpen("library.qsf", &db), 0);
    NoteId id = 0;
    ASSERT_EQ(DesignLookupNameBE(db, NOTE_CLASS_FILTER, 0, "Mark books", 10, 4, &id, nullptr), 0);
    ASSERT_EQ(QSFNoteDelete(db, id, 1), 0);
    QSFDbClose(db);
    Call(mark, "Remove");
    EXPECT_EQ(LastError().number, 549);
    ASSERT_TRUE(RVEIsAlive(engine_, &mark));
    EXPECT_EQ(Text(Get(mark, "Owner")), "Carl Clerk/Sales");
}

// Agents whose action is a script, run by the script engine in a session of
// their own.
const char kScripts[] = R"(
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
)";

class ScriptAgents : public Agents {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        Open("scripts.qsf", kScripts);
    }
    // The agent's recorded exit code, read from its note.
    static std::string ExitCode(const char* agent)
    {
        DatabaseHandle db = 0;
        if (QSFDbOpen("scripts.qsf", &db))
            return "(no database)";
        NoteId id = 0;
        NoteHandle note = 0;
        char code[20] = "(not run)";
        if (DesignLookupNameBE(db, NOTE_CLASS_FILTER, 0, agent, (uint16_t)strlen(agent), 4, &id, nullptr) == 0 &&
            QSFNoteOpen(db, id, 0, &note) == 0) {
            QSFItemGetText(note, "$LastExitCode", code, sizeof code);
            QSFNoteClose(note);
        }
        QSFDbClose(db);
        return code;
    }
};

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
    struct Case {
        const char* agent;
        uint16_t status;
    } cases[] = {
        {"Broken", 4519},   // does not compile
        {"Stops", 4512},    // raises an error while running
        {"Unnamed", 4535},  // has no Initialize
        {"Misspelt", 4504}, // calls a method the session lacks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agent);
        RVsValue agent = Named(c.agent);
        ASSERT_NE(agent.v.obj.handle, nullptr);
        Call(agent, "Run");
        EXPECT_EQ(LastError().number, c.status) << LastError().text;
        EXPECT_EQ(ExitCode(c.agent), std::to_string(c.status));
        EXPECT_GT(Get(agent, "LastRun").v.d, 40000.0);
    }
    EXPECT_EQ(ItemTexts("scripts.qsf", "StampedBy"), (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace objext_test
