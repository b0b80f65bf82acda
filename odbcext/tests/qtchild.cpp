// Child program of the query-interface tests, for what needs a process of its
// own. usage: odbcext_child nohelper | unload
//   nohelper  QTCreate's status as the exit code (run where odbchelp.dll is not)
//   unload    arms the disconnect timer, destroys the last object, unloads the
//             library and keeps dispatching messages past the timer's period;
//             exit code 0 when the helper library went with it and nothing
//             fired into the unloaded library
#include "querytool.h"

#include <string.h>

typedef QTSTATUS(QTAPI* CreateFn)(DWORD, QTClientCallback, void*, QTObject**);
typedef QTSTATUS(QTAPI* DestroyFn)(QTObject*);
typedef QTSTATUS(QTAPI* ConnectFn)(QTObject*, QTConnectInfo*);
typedef QTSTATUS(QTAPI* TimeOutFn)(QTObject*, QTConnectInfo*, LONG, LONG);

template <typename T>
T Proc(HMODULE m, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // The library is loaded by name, never imported, so that it can be unloaded.
    if (strcmp(argv[1], "nohelper") == 0) {
        HMODULE m = LoadLibraryA("odbcext.dll");
        if (!m)
            return 3;
        QTObject* qt = nullptr;
        return Proc<CreateFn>(m, "QTCreate")(1, nullptr, nullptr, &qt);
    }
    if (strcmp(argv[1], "unload") == 0 && argc >= 3) {
        HMODULE m = LoadLibraryA("odbcext.dll");
        if (!m)
            return 3;
        QTObject* qt = nullptr;
        if (Proc<CreateFn>(m, "QTCreate")(1, nullptr, nullptr, &qt) != QT_SUCCESS)
            return 4;
        QTConnectInfo ci{};
        strcpy(ci.dataSource, "QtChildUnload");
        strcpy(ci.typeName, "ODBC");
        strncpy(ci.path, argv[2], sizeof(ci.path) - 1);
        WritePrivateProfileStringA(ci.dataSource, nullptr, nullptr, "odbc.ini");  // a stale one
        if (Proc<ConnectFn>(m, "QTConnectTo")(qt, &ci) != QT_SUCCESS)
            return 5;
        if (Proc<TimeOutFn>(m, "QTSetTimeOut")(qt, nullptr, 1, 0) != QT_SUCCESS)
            return 6;
        Proc<DestroyFn>(m, "QTDestroy")(qt);
        if (!GetModuleHandleA("odbchelp.dll"))
            return 7;  // loaded by the first QTCreate and kept
        FreeLibrary(m);
        if (GetModuleHandleA("odbchelp.dll"))
            return 8;  // the library let it go
        DWORD until = GetTickCount() + 6500;
        while (GetTickCount() < until) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(20);
        }
        return 0;
    }
    return 2;
}
