// Data-source names and their registration in odbc.ini: the part the
// connection code needs (name building, lookup, generic temporary sources).
// The type table built from the string table is not built yet, so every type
// name resolves to the generic type and a source is given by name.
#include "qtinternal.h"

#include <string.h>

namespace {

const DWORD kGenericType = 0x4000000;
const DWORD kFileClass = 0x4000;
const DWORD kServerClass = 0x2000;
const char kOdbcIni[] = "odbc.ini";
const char kSourcesSection[] = "ODBC Data Sources";

DWORD _QTDSNameToDSType(const char*) { return kGenericType; }

bool IsGeneric(const QTConnectInfo* ci)
{
    return !ci->typeName[0] || _stricmp(ci->typeName, "ODBC") == 0;
}

LONG _QTFindDataSource(QTObject* qt, QTConnectInfo* ci)
{
    char name[32];
    LONG status = _QTBuildDataSourceName(qt, ci, name, sizeof(name));
    if (status != QT_SUCCESS)
        return status;
    char driver[256];
    GetPrivateProfileStringA(name, "Driver", "", driver, sizeof(driver), kOdbcIni);
    return driver[0] ? QT_SUCCESS : QT_CANF;
}

// Registers a generic source whose path holds key=value pairs separated by ";".
LONG _QTCreateTempDataSource(QTObject* qt, QTConnectInfo* ci)
{
    if (!IsGeneric(ci))
        return QT_TYPE;  // typed sources need the template of the type table
    char name[32];
    LONG status = _QTBuildDataSourceName(qt, ci, name, sizeof(name));
    if (status != QT_SUCCESS)
        return status;
    if (!strchr(ci->path, '='))
        return QT_NAUT;
    // Written through the profile functions rather than appended to the file,
    // so that the copy the profile code keeps of the file never differs from it.
    if (!WritePrivateProfileStringA(kSourcesSection, name, "ODBC", kOdbcIni))
        return QT_NAUT;
    const char* p = ci->path;
    while (*p) {
        const char* end = strchr(p, ';');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        char pair[256];
        if (len >= sizeof(pair))
            return QT_INTR;
        memcpy(pair, p, len);
        pair[len] = 0;
        char* equals = strchr(pair, '=');
        if (equals) {
            *equals = 0;
            if (!WritePrivateProfileStringA(name, pair, equals + 1, kOdbcIni))
                return QT_NAUT;
        }
        p += len + (end ? 1 : 0);
    }
    return QT_SUCCESS;
}

}  // namespace

LONG _QTSetSelectRef(QTConnectInfo* ci)
{
    if (ci->path[0] != '\\' || ci->path[1] != '\\')
        return QT_SUCCESS;
    const char* server = ci->path + 2;
    const char* sep = strchr(server, '\\');
    if (!sep || !sep[1])
        return QT_BADP;
    size_t len = (size_t)(sep - server);
    if (len >= sizeof(ci->server))
        return QT_BADP;
    memcpy(ci->server, server, len);
    ci->server[len] = 0;
    memmove(ci->path, sep + 1, strlen(sep + 1) + 1);
    return QT_SUCCESS;
}

LONG _QTBuildDataSourceName(QTObject*, QTConnectInfo* ci, char* buffer, LONG size)
{
    if (ci->dataSource[0]) {
        size_t n = strnlen(ci->dataSource, sizeof(ci->dataSource));
        if ((LONG)n >= size)
            return QT_INTR;
        memcpy(buffer, ci->dataSource, n);
        buffer[n] = 0;
        return QT_SUCCESS;
    }
    DWORD cls = _QTDSNameToDSType(ci->typeName) >> 16;
    if (!(cls & (kFileClass | kServerClass)))
        return QT_BADP;
    // File and server types need the type table (see the file head).
    return QT_BADP;
}

LONG _QTAutoRegisterDataSource(QTObject* qt, QTConnectInfo* ci, BOOL* created)
{
    *created = FALSE;
    if (IsBadReadPtr(ci, sizeof(*ci)))
        return QT_BADP;
    if (_QTFindDataSource(qt, ci) == QT_SUCCESS)
        return QT_SUCCESS;
    LONG status = _QTCreateTempDataSource(qt, ci);
    *created = status == QT_SUCCESS;
    return status;
}

LONG _QTDeleteTempDataSource(QTObject* qt, QTConnectInfo* ci)
{
    char name[32];
    LONG status = _QTBuildDataSourceName(qt, ci, name, sizeof(name));
    if (status != QT_SUCCESS)
        return status;
    WritePrivateProfileStringA(name, nullptr, nullptr, kOdbcIni);
    WritePrivateProfileStringA(kSourcesSection, name, nullptr, kOdbcIni);
    return QT_SUCCESS;
}
