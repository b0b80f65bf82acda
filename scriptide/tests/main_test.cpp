// The test program is the client: it holds the library's instance handle and
// the resources the library loads through it.
#include "fixture.h"

HINSTANCE hMyInstance = GetModuleHandleA(nullptr);

namespace idetest {

void WriteIdeLibrary(const std::string &lines)
{
    std::string path = testkit::ProgramDir() + "\\rvidelib.rvl";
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

} // namespace idetest
