// usage: odbcext_scriptdemo <unix path of a scratch SQLite file>
// Shows the data-access script classes at work the way a script uses them:
// the script engine loads odbcext.dll, a DataAccess object connects to a
// SQLite data source, runs a query with a named parameter, walks the rows
// with an event handler attached, and a failing call raises a script error.
#include "rvengine.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// Str, Text and Call reach the engine through this variable, so main has to set it before using
// them.
RVEngine* engine;

RVsValue Str(const std::string& s)
{
    RVsValue v;
    RVEStringValue(engine, s.c_str(), &v);
    return v;
}

std::string Text(const RVsValue& v)
{
    // Integers are formatted here from the union member their type selects; other values go
    // through the engine into these 512 bytes. A negative answer from RVEValueText gives an empty
    // string.
    char buffer[512];
    if (RVEBaseType(&v) == RVTYPE_LONG || RVEBaseType(&v) == RVTYPE_INTEGER)
        return std::to_string(RVEBaseType(&v) == RVTYPE_LONG ? v.v.l : v.v.i);
    return RVEValueText(engine, &v, buffer, sizeof buffer) >= 0 ? buffer : "";
}

// Calls a method and says whether it answered true; a raised error is shown.
RVsValue Call(const RVsValue& o, const char* method, std::vector<RVsValue> args = {})
{
    // Starting from Empty makes True answer false when a failed call stores no result.
    RVsValue result = RVEEmpty();
    RVECallMethod(engine, &o, method, args.data(), static_cast<uint32_t>(args.size()), &result);
    uint16_t number;
    char text[256];
    // The last error is asked for right after the call, so the message belongs to this method. A
    // raised error is printed and the demo goes on.
    if (RVELastError(engine, &number, text, sizeof text))
        printf("  (%s raised script error %u: \"%s\")\n", method, number, text);
    return result;
}

// Script True is -1, not 1. A Long of -1 or an Empty value does not count as true.
bool True(const RVsValue& v) { return RVEBaseType(&v) == RVTYPE_BOOLEAN && v.v.i == -1; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: odbcext_scriptdemo <sqlite file>\n");
        return 2;
    }
    const char* name = "OmbraScriptDemo";
    engine = RVECreateEngine();
    if (RVELoadLibrary(engine, "odbcext.dll") != 0) {
        printf("the engine could not load odbcext.dll\n");
        return 1;
    }
    printf("The script engine loaded odbcext.dll: %u classes, %u constants (DB_COMMIT and friends).\n",
           RVEClassCount(engine), RVEConstantCount(engine));
    RVsValue da = RVEEmpty();
    RVENew(engine, "DataAccess", nullptr, 0, &da);
    printf("New DataAccess; ConnectTo \"%s\" (a SQLite file registered on the fly)...\n", name);
    // For the argument /tmp/demo.db this gives "Driver=SQLite3;Database=/tmp/demo.db".
    std::string pairs = std::string("Driver=SQLite3;Database=") + argv[1];
    // The Empty values hold the second and third positions, so that "ODBC" and the attribute pairs
    // arrive as the fourth and fifth arguments.
    if (!True(Call(da, "ConnectTo", {Str(name), RVEEmpty(), RVEEmpty(), Str("ODBC"), Str(pairs)})))
        return 1;
    printf("  connected: IsConnected answers %s\n", True(Call(da, "IsConnected")) ? "True" : "False");
    // The file must not contain a staff table yet: the table is created unconditionally, and the
    // rows bring fixed primary keys 1 to 4.
    Call(da, "Execute", {Str("CREATE TABLE staff (id INTEGER PRIMARY KEY, name TEXT, city TEXT)")});
    for (const char* row : {"(1, 'Ada', 'London')", "(2, 'Grace', 'Arlington')", "(3, 'Linus', 'Helsinki')",
                            "(4, 'Barbara', 'Boston')"})
        Call(da, "Execute", {Str(std::string("INSERT INTO staff VALUES ") + row)});
    printf("Filled table staff with 4 rows through Execute.\n");

    // With first set to 2 further down, ids 2, 3 and 4 match, so the walk covers Grace, Linus and
    // Barbara but not Ada.
    RVsValue sql = Str("SELECT name, city FROM staff WHERE id >= ?first ORDER BY id");
    RVESetProperty(engine, &da, "SQL", &sql);
    printf("SQL = \"%s\": %s parameter, named \"%s\".\n", Text(sql).c_str(),
           Text(Call(da, "NumParameters")).c_str(), Text(Call(da, "GetParameterName", {RVEInteger(1)})).c_str());
    Call(da, "SetParameter", {Str("first"), RVEInteger(2)});
    printf("SetParameter \"first\" to 2, then Execute: %s\n", True(Call(da, "Execute")) ? "True" : "False");

    tag_AdtMsgParam afterNextRow = {};
    afterNextRow.eventId = 10;
    RVEClassMessage(engine, &da, RVICMSG_EVENTADDED, afterNextRow);
    printf("A script handler is attached to AfterNextRow; walking the rows:\n");
    RVERaisedEvents(engine, nullptr, 0);
    // The walk ends at the first answer that is not True, so a NextRow that raises an error ends
    // it as well.
    while (True(Call(da, "NextRow"))) {
        RVsValue row = RVEEmpty();
        RVEGetProperty(engine, &da, "CurrentRow", &row);
        printf("  CurrentRow %s: %s from %s\n", Text(row).c_str(), Text(Call(da, "GetValue", {Str("name")})).c_str(),
               Text(Call(da, "GetValue", {Str("city")})).c_str());
    }
    printf("IsEndOfData answers %s; the handler was called %u times.\n",
           True(Call(da, "IsEndOfData")) ? "True" : "False", RVERaisedEvents(engine, nullptr, 0));

    RVsValue tables = Call(da, "ListTables");
    RVsValue first;
    RVEArrayElement(engine, &tables, 1, &first);
    printf("ListTables answers an array starting at 1: \"%s\".\n", Text(first).c_str());
    Call(da, "Disconnect");
    printf("Disconnected; the engine is closed and the data source removed.\n");
    // The object goes first, while the engine it belongs to still exists.
    RVERelease(engine, &da);
    RVEDestroyEngine(engine);
    // A null key removes the whole section of this source; the next call passes a null value and
    // so removes a single entry from the list of sources.
    WritePrivateProfileStringA(name, nullptr, nullptr, "odbc.ini");
    WritePrivateProfileStringA("ODBC Data Sources", name, nullptr, "odbc.ini");
    return 0;
}
