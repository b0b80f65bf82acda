// The test program is the client: it holds the library's instance handle and
// the resources the library loads through it.
#include "fixture.h"

#include <algorithm>

// Null asks for the handle of the running executable, and the call is made during static
// initialization, before the first test starts.
HINSTANCE hMyInstance = GetModuleHandleA(nullptr);

namespace idetest {

void WriteIdeLibrary(const std::string &lines)
{
    // RemoveIdeLibrary spells the same path again, so a new name has to go into both.
    std::string path = testkit::ProgramDir() + "\\rvidelib.rvl";
    // Binary mode writes line ends as the caller gave them.
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(lines.c_str(), f);
    fclose(f);
}

void RemoveIdeLibrary() { DeleteFileA((testkit::ProgramDir() + "\\rvidelib.rvl").c_str()); }

void SetScript(CProgrammableObject &object, const std::string &source)
{
    object.SetCommonProperty(CLIENT_PROP_SOURCE, source.data(), (uint32_t)source.size());
}

std::vector<std::string> PostedStatuses()
{
    std::vector<std::string> texts;
    char text[256];
    for (uint32_t i = 0; QEMGetPostedStatus(i, text, sizeof text); i++)
        texts.push_back(text);
    return texts;
}

std::string LastAssert()
{
    char text[256];
    OSAssertLast(text, sizeof text);
    return text;
}

std::vector<std::string> NewStatuses(size_t before)
{
    auto all = PostedStatuses();
    // Clamping keeps the start inside the list: with before at 5 and three statuses the range runs
    // from 3 to 3 and is empty.
    return std::vector<std::string>(all.begin() + (long)std::min(before, all.size()), all.end());
}

std::string ClipboardText()
{
    if (!OpenClipboard(nullptr))
        return "";
    HANDLE data = GetClipboardData(CF_TEXT);
    std::string text = data ? static_cast<const char *>(GlobalLock(data)) : "";
    if (data)
        GlobalUnlock(data);
    // The text has been copied out by now; the clipboard's memory must not be used after closing.
    CloseClipboard();
    return text;
}

std::vector<std::string> Events()
{
    std::vector<std::string> events;
    char text[256];
    for (uint32_t i = 0; RVEIcEventText(i, text, sizeof text); i++)
        events.push_back(text);
    return events;
}

} // namespace idetest
