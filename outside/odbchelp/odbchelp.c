/* odbchelp.dll: stand-in for the ODBC helper library that the query interface
 * loads by name when its first query object is made. The interface only needs
 * the library to be present; it calls nothing in it. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    return TRUE;
}
