// usage: objext_search_demo.exe
// A script's searches over a demo library made from a readable description:
// a formula search, a full-text search, a categorised view walked with its
// column values, and agents (a formula's and a script's) run over the
// documents they select.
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
)";

using namespace demo;

std::string Item(const RVsValue& document, const char* name)
{
    if (!Call(document, "HasItem", {Str(name)}).v.i)
        return "";
    return Text(Get(Call(document, "GetFirstItem", {Str(name)}), "Text"));
}

void PrintCollection(const RVsValue& collection, bool scored)
{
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

    const char* formula = "Form = \"Book\" & Year < 2000";
    RVsValue found = Call(db, "Search", {Str(formula), RVEEmpty(), RVEInteger(0)});
    std::printf("\nSearch(%s) finds %ld documents:\n", formula, (long)Get(found, "Count").v.l);
    PrintCollection(found, false);

    Call(db, "UpdateFTIndex", {RVEInteger(1)});
    RVsValue hits = Call(db, "FTSearch", {Str("sea OR garden*"), RVEInteger(0)});
    std::printf("\nUpdateFTIndex(1), then FTSearch(\"sea OR garden*\") finds %ld documents, best first "
                "(score, title):\n",
                (long)Get(hits, "Count").v.l);
    PrintCollection(hits, true);

    RVsValue view = Call(db, "GetView", {Str("By genre")});
    std::printf("\nThe categorised view \"%s\", walked document by document with its column values:\n",
                Text(Get(view, "Name")).c_str());
    for (RVsValue doc = Call(view, "GetFirstDocument"); doc.v.obj.handle; doc = Call(view, "GetNextDocument", {doc})) {
        RVsValue values = Get(doc, "ColumnValues");
        int32_t lower = 0, upper = -1;
        RVEArrayBounds(Engine(), &values, &lower, &upper);
        std::string line;
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue element = RVEEmpty();
            RVEArrayElement(Engine(), &values, i, &element);
            line += (i > lower ? " | " : "") + Text(element, "(empty)");
        }
        std::printf("    %s\n", line.c_str());
    }

    RVsValue agents = Get(db, "Agents");
    int32_t first = 0, last = -1;
    RVEArrayBounds(Engine(), &agents, &first, &last);
    for (int32_t i = first; i <= last; i++) {
        RVsValue agent = RVEEmpty();
        RVEArrayElement(Engine(), &agents, i, &agent);
        std::printf("\nThe database's agent \"%s\" (%s) runs\n", Text(Get(agent, "Name")).c_str(),
                    Text(Get(agent, "Comment")).c_str());
        Call(agent, "Run");
    }
    const char* searches[] = {"Classic = \"yes\"", "Shelf = \"garden\""};
    for (const char* formula : searches) {
        RVsValue found = Call(db, "Search", {Str(formula), RVEEmpty(), RVEInteger(0)});
        std::printf("    afterwards Search(%s) finds:\n", formula);
        PrintCollection(found, false);
    }
    uint16_t number = 0;
    char text[256];
    if (RVELastError(Engine(), &number, text, sizeof text))
        std::printf("the library raised script error %u: \"%s\"\n", number, text);
    RVEDestroyEngine(Engine());
    return 0;
}
