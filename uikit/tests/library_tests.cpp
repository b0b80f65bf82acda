// The library as hosts load it: attach starts the panel object, and the entries
// whose work is still to come answer their failure values.
#include <gtest/gtest.h>
#include <windows.h>

#include "keld.h"

namespace {
// The step through void* lets one helper cast the export to whatever procedure type the caller
// names. A name that is not exported comes back as null, so callers check the first result before
// calling it.
template <typename Proc>
Proc Entry(HMODULE m, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}
}  // namespace

TEST(Library, LoadsAndAnswersFailureFromPendingEntries) {
    HMODULE m = LoadLibraryA("uikit.dll");
    ASSERT_NE(m, nullptr) << "attach starts the panel object, which needs rvsupport.dll";
    typedef long(WINAPI * ApptoFCProc)(long, long);
    typedef void*(WINAPI * ConnectProc)(unsigned long, void*, int);
    typedef LRESULT(CALLBACK * DispatchProc)(HWND, UINT, WPARAM, LPARAM);
    ApptoFCProc byName = Entry<ApptoFCProc>(m, "APPTOFC");
    ASSERT_NE(byName, nullptr);
    // The plain name, the decorated name and both ordinals must give one address; 8 is the
    // argument bytes of two 4-byte longs.
    EXPECT_EQ(byName, Entry<ApptoFCProc>(m, "_ApptoFC@8"));
    EXPECT_EQ(byName, Entry<ApptoFCProc>(m, MAKEINTRESOURCEA(1)));
    EXPECT_EQ(byName, Entry<ApptoFCProc>(m, MAKEINTRESOURCEA(291)));
    EXPECT_EQ(byName(0, 0), 0);
    ConnectProc connect = Entry<ConnectProc>(m, "_KELDConnect@12");
    ASSERT_NE(connect, nullptr);
    // Here the suffix is 12, for three 4-byte arguments, and the plain name and ordinal 10 lead to
    // the same entry.
    EXPECT_EQ(connect, Entry<ConnectProc>(m, "KELDCONNECT"));
    EXPECT_EQ(connect, Entry<ConnectProc>(m, MAKEINTRESOURCEA(10)));
    iKELDConnection* connection = static_cast<iKELDConnection*>(connect(1, nullptr, 1));
    ASSERT_NE(connection, nullptr) << "a connection with its own application record";
    EXPECT_EQ(connection->Disconnect(), KELD_OK);
    DispatchProc proxy = Entry<DispatchProc>(m, MAKEINTRESOURCEA(290));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy(nullptr, WM_CLOSE, 0, 0), 0) << "no proxy registry: 0";
    // The library goes last, since every pointer taken from it is dead afterwards.
    EXPECT_TRUE(FreeLibrary(m));
}
