// SPELLER.DLL loaded at run time with its exports bound by name, the way the
// client library reaches it (tests, demo and benchmark share this).
#pragma once

#include <windows.h>

#include <cstring>

#include "speller.h"

struct SpellerDll {
    decltype(&::GetICBuffSize) GetICBuffSize = nullptr;
    decltype(&::OurInit) OurInit = nullptr;
    decltype(&::OurVerify) OurVerify = nullptr;
    decltype(&::OurCorrect) OurCorrect = nullptr;
    decltype(&::OurTerm) OurTerm = nullptr;
    decltype(&::OurAddUser) OurAddUser = nullptr;
    decltype(&::OurReadUserDict) OurReadUserDict = nullptr;
    decltype(&::QueryLanguages) QueryLanguages = nullptr;
    decltype(&::ClearPrevWord) ClearPrevWord = nullptr;
    HMODULE module = nullptr;

    // True when the library loaded and every export was found.
    bool Load(const char* path = "SPELLER.DLL") {
        module = LoadLibraryA(path);
        return module && Bind("GetICBuffSize", &GetICBuffSize) && Bind("OurInit", &OurInit) &&
               Bind("OurVerify", &OurVerify) && Bind("OurCorrect", &OurCorrect) && Bind("OurTerm", &OurTerm) &&
               Bind("OurAddUser", &OurAddUser) && Bind("OurReadUserDict", &OurReadUserDict) &&
               Bind("QueryLanguages", &QueryLanguages) && Bind("ClearPrevWord", &ClearPrevWord);
    }

private:
    template <typename F>
    bool Bind(const char* name, F* f) {
        FARPROC p = GetProcAddress(module, name);
        memcpy(f, &p, sizeof p);
        return p != nullptr;
    }
};
