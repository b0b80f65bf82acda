// usage: launcher_demo.exe
// Shows the launcher's hand-over to the client library, then its warning when
// the client library is missing, in words a newcomer can follow.
#include <cstdio>
#include <map>
#include <sstream>

#include "testkit.h"

namespace {

// Reads key=value lines. The first '=' splits, so a value may contain more of them: "arg7=a=b"
// gives "a=b". Lines without one are skipped, and emplace keeps the first value of a repeated key.
std::map<std::string, std::string> ReadRecord(const std::string& path) {
    std::map<std::string, std::string> values;
    std::istringstream lines(testkit::ReadFileText(path));
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return values;
}

// Stops at the first copy that fails; CLIENTLIB.DLL counts towards the result only when it is
// asked for.
bool Install(const std::string& dir, bool withClientlib) {
    const std::string bin = testkit::ProgramDir();
    return testkit::CopyInto(bin, "launcher.exe", dir) && testkit::CopyInto(bin, "stringres.dll", dir) &&
           (!withClientlib || testkit::CopyInto(bin, "CLIENTLIB.DLL", dir));
}

}  // namespace

int main() {
    std::string dir = testkit::MakeTempDir("ombra-client");
    if (!Install(dir, true)) {
        printf("Could not set up a client directory in %s\n", dir.c_str());
        return 1;
    }
    std::string record = dir + "\\handover.txt";
    printf("A client installation in %s holds launcher.exe, CLIENTLIB.DLL (a stand-in\n"
           "for the client library) and stringres.dll.\n\n", dir.c_str());
    printf("Starting: launcher.exe open names.qsf\n");
    testkit::ChildOptions options;
    // The result must be nonzero for the second entry to be reported as called: WinMain calls it
    // only then.
    options.environment = {"CLIENTLIB_RECORD=" + record, "CLIENTLIB_LOGO=1", "CLIENTLIB_RESULT=1"};
    // The inner quotes keep a directory with spaces in one piece. WinMain strips the "open "
    // before handing the rest on.
    testkit::ChildResult run = testkit::RunChild("\"" + dir + "\\launcher.exe\" open names.qsf", options);
    auto r = ReadRecord(record);
    // Indexing the map with a missing key yields an empty string, so an entry absent from the
    // record prints as NOT or WRONG instead of stopping the demo.
    printf("The client library's main entry was called%s with:\n", r["entry1.called"] == "1" ? "" : " NOT");
    printf("  the launcher's own module handle (%s), so the client can read its\n"
           "  string table: string 12116 reads \"%s\";\n",
           r["arg1.is_launcher_module"] == "1" ? "checked" : "WRONG", r["string.12116"].c_str());
    printf("  the hidden main frame window of class \"%s\" (visible: %s, at %s);\n",
           r["frame.class"].c_str(), r["frame.visible"] == "1" ? "yes" : "no", r["frame.rect"].c_str());
    printf("  the program directory \"%s\";\n", r["arg6"].c_str());
    printf("  the command line without its \"open \": \"%s\".\n", r["arg7"].c_str());
    printf("When the client returned 1, the launcher told the logo window (message %s)\n",
           r["logo.message"].c_str());
    printf("and called the second entry (%s), freed the library and ended with %ld.\n\n",
           r["entry2.called"] == "1" ? "called" : "NOT called", static_cast<long>(run.exitCode));

    // Windows refuses to delete a DLL that a process has loaded, so this must follow the end of
    // the first run.
    DeleteFileA((dir + "\\CLIENTLIB.DLL").c_str());
    printf("Now without CLIENTLIB.DLL:\n");
    run = testkit::RunChild("\"" + dir + "\\launcher.exe\"");
    for (const testkit::Box& box : run.boxes)
        printf("  the launcher warned in a box titled \"%s\": \"%s\" (we pressed OK)\n", box.caption.c_str(),
               box.text.c_str());
    // WinMain returns -1 on this path. long has 32 bits on Windows, so an exit code of 0xFFFFFFFF
    // prints as -1.
    printf("  and ended with %ld.\n", static_cast<long>(run.exitCode));
    return 0;
}
