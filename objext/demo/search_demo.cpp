// usage: objext_search_demo.exe
// A script's searches over a demo library made from a readable description:
// a formula search, a full-text search, a categorised view walked with its
// column values, and agents (a formula's and scripts') run over the
// documents they select; then, served, agents that write and read as their
// owners.
#include <windows.h>

#include <cstdio>
#include <string>

#include "corelib.h"
#include "qsfgen.h"
#include "demo_calls.h"
#include "rvengine.h"

namespace {

const char kLibrary[] = R"(
title Demo library
document
  Form = "Book"
  Genre = "Novels"
  Title = "The sea and the lighthouse"
  Year = 1927
document
  Form = "Book"
  Genre = "Novels"
  Title = "A house by the sea"
  Year = 1998
document
  Form = "Book"
  Genre = "Gardening"
  Title = "Apple trees for small gardens"
  Year = 2004
document
  Form = "Book"
  Genre = "Gardening"
  Title = "The kitchen garden"
  Year = 1911
view By genre
  select Form = "Book"
  column Genre | Genre | category
  column Title | Title | sorted
  column Year | Year
agent Mark classics
  $Owner = "Anna Berg/Sales"
  $Comment = "Marks the books published before 1950"
  select Year < 1950
  action FIELD Classic := "yes"
agent Shelve gardening
  $Comment = "A script that puts the gardening books on the garden shelf"
  select Genre = "Gardening"
  script Sub Initialize
  script   Set s = New OmbraSession
  script   Set docs = s.CurrentDatabase.UnprocessedDocuments
  script   Set doc = docs.GetFirstDocument
  script   Do While doc
  script     If Not doc.HasItem("Shelf") Then
  script       doc.Shelf = "garden"
  script       doc.Save True, False
  script     End If
  script     Set doc = docs.GetNextDocument(doc)
  script   Loop
  script End Sub
agent Rate the collection
  $Comment = "A script that counts the books by age and writes a summary"
  script Sub Initialize
  script   Dim s As New OmbraSession
  script   Dim docs As OmbraDocumentCollection
  script   Dim books As Integer, classics As Integer, years As Long
  script   Set docs = s.CurrentDatabase.Search("Form = ""Book""", Nothing, 0)
  script   Set doc = docs.GetFirstDocument
  script   Do While doc
  script     books = books + 1
  script     ForAll year In doc.Year
  script       years = years + (2026 - year)
  script       If year < 1950 Then classics = classics + 1
  script     End ForAll
  script     Set doc = docs.GetNextDocument(doc)
  script   Loop
  script   If books = 0 Then Error 1001, "The library has no books"
  script   Set summary = New OmbraDocument(s.CurrentDatabase)
  script   summary.Form = "Summary"
  script   summary.AverageAge = years \ books
  script   If classics * 2 > books Then
  script     summary.Rating = "mostly classics"
  script   ElseIf classics > 0 Then
  script     summary.Rating = classics & " classics of " & books & " books"
  script   Else
  script     summary.Rating = "all recent"
  script   End If
  script   summary.Save True, False
  script End Sub
)";

// Added for the run on a server: the server document (in the address book)
// lets everyone of Sales run agents; the library's access list makes Ed an
// editor and everyone else a reader, whose save inside a script is refused.
const char kServerNames[] = R"(
document
  ServerName = "Demo/Sales"
  UnrestrictedList = "*/Sales"
)";
// Ed is listed by name and gets level 4; Rhea is not listed, so the -Default- line with level 2
// applies to her. The two stamping agents show that difference.
const char kServerAccess[] = "acl Anna Berg/Sales | 6\nacl Ed Editor/Sales | 4\nacl -Default- | 2\n";

// An agent whose script stamps the first document with its owner's name.
std::string StampAgent(const char* name, const char* owner)
{
    // The name and owner are pasted into the description as they stand, so they must hold no
    // double quotes or line breaks. The script takes the name it stamps from the session's
    // UserName and not from the text here, which is what makes the stamp show whose identity the
    // agent ran under.
    return std::string("agent ") + name + "\n  $Owner = \"" + owner +
           "\"\n  script Sub Initialize\n  script   Dim s As New OmbraSession\n"
           "  script   Set doc = s.CurrentDatabase.AllDocuments.GetFirstDocument\n"
           "  script   doc.StampedBy = s.UserName\n  script   doc.Save True, False\n  script End Sub\n";
}

// An agent whose script counts the books and other documents its owner may
// read (a memo for Ed's eyes only is among them) and leaves the counts in
// the environment variable Seen.
std::string CountAgent(const char* name, const char* owner)
{
    // The array counts(1) has the elements 0 and 1, for books and for the rest, and forms(0) is
    // needed because an item's values arrive as an array. After the earlier agents the library
    // holds four books and the summary, and the memo is added with these agents. Ed should
    // therefore see 4 books and 2 other documents, Rhea 4 and 1.
    return std::string("agent ") + name + "\n  $Owner = \"" + owner + "\"\n" +
           "  script Sub Initialize\n"
           "  script   Dim s As New OmbraSession\n"
           "  script   Dim docs As OmbraDocumentCollection, counts(1) As Integer\n"
           "  script   Set docs = s.CurrentDatabase.AllDocuments\n"
           "  script   For i = 1 To docs.Count\n"
           "  script     forms = docs.GetNthDocument(i).Form\n"
           "  script     If forms(0) = \"Book\" Then counts(0) = counts(0) + 1 Else counts(1) = counts(1) + 1\n"
           "  script   Next\n"
           "  script   s.SetEnvironmentVar \"Seen\", counts(0) & \" books and \" & counts(1) & \" other documents\"\n"
           "  script End Sub\n";
}
// Applied together with the server agents, so the searches and agents of the first half never meet
// this memo. Its Form puts it among the "other documents" of the counts.
const char kMemo[] = "document\n  Form = \"Memo\"\n  Subject = \"Staff notes\"\n"
                     "  readers DocReaders = \"Ed Editor/Sales\"\n";

using namespace demo;

// Asks HasItem first, so a document without the item gives an empty string and no member is read
// from an item object that is not there. The item's Text property is used, so a number such as
// Year prints as well as a title.
std::string Item(const RVsValue& document, const char* name)
{
    if (!Call(document, "HasItem", {Str(name)}).v.i)
        return "";
    return Text(Get(Call(document, "GetFirstItem", {Str(name)}), "Text"));
}

// The database's agent of that name (empty when it has none).
RVsValue Agent(const RVsValue& db, const char* name)
{
    // A plain walk that compares names exactly, letter case included, and takes the first match.
    // Callers test the object handle of the result to tell a found agent from the empty value.
    for (const RVsValue& agent : Elements(Get(db, "Agents")))
        if (Text(Get(agent, "Name")) == name)
            return agent;
    return RVEEmpty();
}

void PrintCollection(const RVsValue& collection, bool scored)
{
    // The collection signals its end with a value whose object handle is null. Each step passes
    // the current document back in, so doc must stay the collection's own document until the next
    // one has been fetched.
    for (RVsValue doc = Call(collection, "GetFirstDocument"); doc.v.obj.handle;
         doc = Call(collection, "GetNextDocument", {doc})) {
        if (scored)
            std::printf("    %3d  %s\n", Get(doc, "FTSearchScore").v.i, Item(doc, "Title").c_str());
        else
            std::printf("    %s (%s)\n", Item(doc, "Title").c_str(), Item(doc, "Year").c_str());
    }
}

}  // namespace

int main()
{
    std::string error;
    if (!qsfgen::Make("library.qsf", kLibrary, &error)) {
        std::printf("the demo library was not made: %s\n", error.c_str());
        return 1;
    }
    // The engine has to exist and the library has to be loaded before RVENew can create the
    // session and database classes by name.
    Engine() = RVECreateEngine();
    if (RVELoadLibrary(Engine(), "objext.dll")) {
        std::printf("objext.dll did not load\n");
        return 1;
    }
    RVsValue session = RVEEmpty(), db = RVEEmpty();
    RVENew(Engine(), "OmbraSession", nullptr, 0, &session);
    RVsValue open[2] = {Str(""), Str("library.qsf")};
    RVENew(Engine(), "OmbraDatabase", open, 2, &db);
    std::printf("A script opens \"%s\" (library.qsf).\n", Text(Get(db, "Title")).c_str());

    // Three of the four books pass this formula, those of 1927, 1998 and 1911; the one of 2004
    // fails the Year test.
    const char* formula = "Form = \"Book\" & Year < 2000";
    RVsValue found = Call(db, "Search", {Str(formula), RVEEmpty(), RVEInteger(0)});
    std::printf("\nSearch(%s) finds %ld documents:\n", formula, (long)Get(found, "Count").v.l);
    PrintCollection(found, false);

    // The index is brought up to date before the search that reads it. "sea" stands in two titles
    // and words beginning with "garden" in the other two, so all four books qualify and the score
    // decides their order.
    Call(db, "UpdateFTIndex", {RVEInteger(1)});
    RVsValue hits = Call(db, "FTSearch", {Str("sea OR garden*"), RVEInteger(0)});
    std::printf("\nUpdateFTIndex(1), then FTSearch(\"sea OR garden*\") finds %ld documents, best first "
                "(score, title):\n",
                (long)Get(hits, "Count").v.l);
    PrintCollection(hits, true);

    RVsValue view = Call(db, "GetView", {Str("By genre")});
    std::printf("\nThe categorised view \"%s\", walked document by document with its column values:\n",
                Text(Get(view, "Name")).c_str());
    // The documents must come from the view itself: ColumnValues is filled for a document reached
    // through a view entry and is empty for others. The category and sorted columns put the
    // Gardening books before the Novels, and the titles in order within each.
    for (RVsValue doc = Call(view, "GetFirstDocument"); doc.v.obj.handle; doc = Call(view, "GetNextDocument", {doc})) {
        std::string line;
        const char* separator = "";
        for (const RVsValue& value : Elements(Get(doc, "ColumnValues"))) {
            // The separator is empty for the first value and " | " from then on, so the line has
            // no leading bar. A column without a value shows as "(empty)" and keeps its place.
            line += separator + Text(value, "(empty)");
            separator = " | ";
        }
        std::printf("    %s\n", line.c_str());
    }

    // Runs the agents defined in the library so far; the server agents are not there yet. What
    // each one did is shown by the searches that follow, not by the result of Run.
    for (const RVsValue& agent : Elements(Get(db, "Agents"))) {
        std::printf("\nThe database's agent \"%s\" (%s) runs\n", Text(Get(agent, "Name")).c_str(),
                    Text(Get(agent, "Comment")).c_str());
        Call(agent, "Run");
    }
    // One search for each of the two marking agents. "The kitchen garden" turns up in both lists,
    // being from 1911 and a gardening book.
    const char* searches[] = {"Classic = \"yes\"", "Shelf = \"garden\""};
    for (const char* formula : searches) {
        RVsValue found = Call(db, "Search", {Str(formula), RVEEmpty(), RVEInteger(0)});
        std::printf("    afterwards Search(%s) finds:\n", formula);
        PrintCollection(found, false);
    }
    // The library was made afresh and the rating agent ran once, so the first document found is
    // the one it wrote.
    RVsValue summaries = Call(db, "Search", {Str("Form = \"Summary\""), RVEEmpty(), RVEInteger(0)});
    RVsValue summary = Call(summaries, "GetFirstDocument");
    std::printf("    afterwards the summary says: average age %s years, %s\n", Item(summary, "AverageAge").c_str(),
                Item(summary, "Rating").c_str());
    uint16_t number = 0;
    char text[256];
    // Asked after the agents have run and the summary is printed, so it tells of an error raised
    // on the way, such as the 1001 the rating script raises for a library without books.
    if (RVELastError(Engine(), &number, text, sizeof text))
        std::printf("the library raised script error %u: \"%s\"\n", number, text);

    // The same library served: agents run as their owners, each save checked.
    DatabaseHandle library = 0;
    // The conditions run from left to right and stop at the first failure: the address book is
    // made, the library is opened, then the additions are applied to it. Apply takes an open
    // handle and adds to the library, where Make takes a file name.
    if (!qsfgen::Make("names.qsf", kServerNames, &error) || QSFDbOpen("library.qsf", &library) ||
        !qsfgen::Apply(library, kServerAccess + StampAgent("Stamp by Ed", "Ed Editor/Sales") +
                                    StampAgent("Stamp by Rhea", "Rhea Reader/Sales") + kMemo +
                                    CountAgent("Count by Ed", "Ed Editor/Sales") +
                                    CountAgent("Count by Rhea", "Rhea Reader/Sales"),
                       &error)) {
        std::printf("the server's agents were not made: %s\n", error.c_str());
        return 1;
    }
    QSFDbClose(library);
    // Set only now, so the agents above ran locally. The name has to match the ServerName item of
    // the server document, which is where the right to run agents is looked up.
    OSSetEnvironmentVariable("ServerName", "Demo/Sales");
    SetEnvironmentVariableA("OMBRA_ON_SERVER", "1");
    std::printf("\nOn the server Demo/Sales (agents of */Sales may run; Ed edits, others only read):\n");
    for (const char* name : {"Stamp by Ed", "Stamp by Rhea"}) {
        // The agents are read from the database again at each lookup, and one that is not found is
        // skipped.
        RVsValue agent = Agent(db, name);
        if (!agent.v.obj.handle)
            continue;
        Call(agent, "Run");
        // The error is fetched straight after Run, before other calls into the library. Ed's save
        // should go through and print "saved"; Rhea's should print the text of the refusal.
        bool raised = RVELastError(Engine(), &number, text, sizeof text);
        std::printf("    \"%s\" (owner %s) runs: %s\n", name, Text(Get(agent, "Owner")).c_str(),
                    raised ? text : "saved");
    }
    // Checks the stored result independently of the messages: one document for Ed's stamp and none
    // for Rhea's.
    for (const char* formula : {"StampedBy = \"Ed Editor/Sales\"", "StampedBy = \"Rhea Reader/Sales\""}) {
        RVsValue found = Call(db, "Search", {Str(formula), RVEEmpty(), RVEInteger(0)});
        std::printf("    afterwards Search(%s) finds %ld document(s)\n", formula, (long)Get(found, "Count").v.l);
    }
    std::printf("    a memo whose Readers item names Ed only is added; agents count what their owners read:\n");
    for (const char* name : {"Count by Ed", "Count by Rhea"}) {
        RVsValue agent = Agent(db, name);
        if (!agent.v.obj.handle)
            continue;
        // Cleared before each run, so that a count left by the previous agent cannot be printed as
        // this one's.
        OSSetEnvironmentVariable("Seen", "");
        Call(agent, "Run");
        char seen[256] = "";
        OSGetEnvironmentString("Seen", seen, sizeof seen);
        bool raised = RVELastError(Engine(), &number, text, sizeof text);
        std::printf("    \"%s\" sees %s\n", name, raised ? text : seen);
    }
    // A null value removes the variable from the process environment, which ends the served part
    // before the engine goes.
    SetEnvironmentVariableA("OMBRA_ON_SERVER", nullptr);
    RVEDestroyEngine(Engine());
    return 0;
}
