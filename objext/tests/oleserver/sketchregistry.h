// Registers the sketch server under HKEY_CLASSES_ROOT of the test's prefix:
// "OmbraTest.Sketch" with two verbs and the ".skt" file type, and
// "OmbraTest.Plain" (same server) without verbs.
#pragma once

#include <windows.h>

#include <string>

#include "sketchserver.h"
#include "testkit.h"

namespace sketch {

const char kProgId[] = "OmbraTest.Sketch";
const char kDescription[] = "Ombra Test Sketch";
const char kPlainProgId[] = "OmbraTest.Plain";
const char kPlainDescription[] = "Ombra Test Plain";

inline bool SetKey(const std::string &key, const std::string &value)
{
    return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), (DWORD)value.size()) == ERROR_SUCCESS;
}

inline std::string ClassIdText()
{
    wchar_t wide[64];
    StringFromGUID2(CLSID_OmbraSketch, wide, 64);
    char text[64];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// False when a key could not be written.
inline bool RegisterServer()
{
    std::string clsid = ClassIdText();
    std::string dll = testkit::ProgramDir() + "\\sketchserver.dll";
    bool ok = SetKey("CLSID\\" + clsid, kDescription) && SetKey("CLSID\\" + clsid + "\\InprocServer32", dll) &&
              SetKey("CLSID\\" + clsid + "\\ProgID", kProgId) && SetKey(kProgId, kDescription) &&
              SetKey(std::string(kProgId) + "\\CLSID", clsid) &&
              SetKey(std::string(kProgId) + "\\protocol\\StdFileEditing\\verb\\0", "&Open") &&
              SetKey(std::string(kProgId) + "\\protocol\\StdFileEditing\\verb\\1", "&Print") &&
              SetKey(".skt", kProgId) &&  // an object made from a file gets the class of the file's type
              SetKey(kPlainProgId, kPlainDescription) && SetKey(std::string(kPlainProgId) + "\\CLSID", clsid);
    // Verbs an interrupted earlier run may have left on the class without verbs.
    for (int n = 0; n < 5; ++n)
        RegDeleteKeyA(HKEY_CLASSES_ROOT,
                      (std::string(kPlainProgId) + "\\protocol\\StdFileEditing\\verb\\" + std::to_string(n)).c_str());
    return ok;
}

}  // namespace sketch
