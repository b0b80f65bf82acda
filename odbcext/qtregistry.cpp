// Data-source names and their registration in odbc.ini: the type table (from
// the string table and the installed drivers), names built from type, server
// and path, temporary sources registered from the varends.ini template or
// from generic key=value pairs, and the listing exports.
#include "qtinternal.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const DWORD kGenericType = 0x4000000;
const DWORD kUnknownType = 0x80000000;
const DWORD kFileClass = 0x4000;
const DWORD kServerClass = 0x2000;
const DWORD kPathIsFile = 0x200014;  // types whose path names a file, not a directory
const char kOdbcIni[] = "odbc.ini";
const char kSourcesSection[] = "ODBC Data Sources";
const char kSqlServer[] = "SQL Server";

struct DataSourceType {
    DWORD code;
    SHORT installed;
    std::string name, fileType, extensions, driver;
};

struct TypeId {
    UINT id;
    DWORD code;
};
const TypeId kTypeIds[] = {
    {1100, 0x40000001}, {1101, 0x40000002}, {1102, 0x40000004}, {1103, 0x40000008},
    {1104, 0x40000010}, {1105, 0x40000012}, {1107, 0x20000002}, {1110, 0x20000004},
    {1111, 0x20000008}, {1112, 0x20000010}, {1113, 0x20000012}, {1114, 0x20000014},
    {1115, 0x4000000}};

// The type table of the process, built on first use.
std::vector<DataSourceType>& TypeTable()
{
    static std::vector<DataSourceType> table;
    return table;
}

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        i++;
    return s.substr(i);
}

std::string WindowsFile(const char* name)
{
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, sizeof(dir));
    return std::string(dir) + "\\" + name;
}

bool Exists(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The template file: beside the library, else in the Windows directory, where
// it is created from the library's resource when missing. Empty on failure.
std::string TemplateFile()
{
    char module[MAX_PATH];
    GetModuleFileNameA(QTModule(), module, sizeof(module));
    char* slash = strrchr(module, '\\');
    if (slash) {
        strcpy(slash + 1, "varends.ini");
        if (Exists(module))
            return module;
    }
    std::string path = WindowsFile("varends.ini");
    if (Exists(path))
        return path;
    HRSRC res = FindResourceA(QTModule(), "VARENDS", "DEFAULTTEMPLATE");
    HGLOBAL g = res ? LoadResource(QTModule(), res) : nullptr;
    const char* text = g ? static_cast<const char*>(LockResource(g)) : nullptr;
    if (!text)
        return "";
    size_t n = strnlen(text, SizeofResource(QTModule(), res));
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(text, 1, n, f) == n;
    if (f)
        ok = fclose(f) == 0 && ok;
    return ok ? path : "";
}

// The type name an alias of [Driver Cross-Reference] stands for (the name
// itself when it is a key or no alias).
std::string ResolveAlias(QTSQDocument* doc, const std::string& name)
{
    if (!doc || TypeTable().empty())
        return name;
    char section[64];
    QTLoadString(1012, section, sizeof(section));
    QTSQEntryInfo info;
    for (QTSTATUS s = QTSQGetEntryInfo(doc, section, nullptr, &info);; ) {
        s = QTSQGetNextEntryInfo(doc, section, nullptr, &info);
        if (s != QT_SUCCESS || !info.entry)
            break;
        char key[128] = "";
        QTSQGetEntryName(doc, key, sizeof(key));
        if (_stricmp(key, name.c_str()) == 0)
            return key;
        std::string aliases(info.value, info.length);
        size_t start = 0;
        while (start <= aliases.size()) {
            size_t comma = aliases.find(',', start);
            std::string alias = Trim(aliases.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (_stricmp(alias.c_str(), name.c_str()) == 0)
                return key;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return name;
}

QTSQDocument* OpenTemplate()
{
    std::string file = TemplateFile();
    QTSQDocument* doc = nullptr;
    if (file.empty() || QTSQOpen(file.c_str(), nullptr, nullptr, &doc) != QT_SUCCESS)
        return nullptr;
    return doc;
}

DataSourceType* FindType(const std::string& name)
{
    for (DataSourceType& t : TypeTable())
        if (_stricmp(t.name.c_str(), name.c_str()) == 0)
            return &t;
    return nullptr;
}

// Builds the table from the string table, then marks the installed drivers
// (those ODBC enumerates) and adds the ones of no known type.
LONG BuildTypeTable()
{
    std::vector<DataSourceType>& table = TypeTable();
    if (!table.empty())
        return QT_SUCCESS;
    std::vector<DataSourceType> built;
    built.reserve(21);
    for (const TypeId& id : kTypeIds) {
        char text[1100];
        if (!QTLoadString(id.id, text, sizeof(text)))
            return QT_DSTY;
        std::string fields[4];
        const char* p = text;
        const LONG missing[4] = {QT_DSTY, QT_FITY, QT_FILT, QT_DRVN};
        for (int f = 0; f < 4; f++) {
            const char* bar = f < 3 ? strchr(p, '|') : nullptr;
            if (f < 3 && !bar)
                return missing[f + 1];
            fields[f] = bar ? std::string(p, bar - p) : std::string(p);
            if (fields[f].size() > 256)
                return QT_INTR;
            if (fields[f] == " ")
                fields[f].clear();
            p = bar ? bar + 1 : p;
        }
        built.push_back(DataSourceType{id.code, 0, fields[0], fields[1], fields[2], fields[3]});
    }
    table = built;
    QTSQDocument* doc = OpenTemplate();
    SQLHENV env = QTEnvironment();
    char description[256];
    char attributes[2048];
    SQLSMALLINT dl = 0, al = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (env && SQL_SUCCEEDED(SQLDrivers(env, direction, (SQLCHAR*)description, sizeof(description),
                                           &dl, (SQLCHAR*)attributes, sizeof(attributes), &al))) {
        direction = SQL_FETCH_NEXT;
        std::string name = description;
        size_t paren = name.find('(');
        name = ResolveAlias(doc, Trim(paren == std::string::npos ? name : name.substr(0, paren)));
        std::string extensions, driver;
        for (const char* a = attributes; *a; a += strlen(a) + 1) {
            if (_strnicmp(a, "FileExtns=", 10) == 0)
                extensions = a + 10;
            else if (_strnicmp(a, "Driver=", 7) == 0) {
                const char* file = strrchr(a + 7, '\\');
                const char* unixFile = strrchr(a + 7, '/');
                driver = file ? file + 1 : unixFile ? unixFile + 1 : a + 7;
            }
        }
        DataSourceType* t = FindType(name);
        if (!t) {
            table.push_back(DataSourceType{kUnknownType, 1, name, "", extensions, driver});
            continue;
        }
        if (driver.empty() && t->code != kGenericType)
            continue;  // no Driver entry: the type stays not installed
        t->installed = 1;
        t->extensions = extensions;
        if (!driver.empty())
            t->driver = driver;
    }
    QTSQFree(doc);
    return QT_SUCCESS;
}

DWORD _QTDSNameToDSType(const char* name)
{
    if (!name || !*name || BuildTypeTable() != QT_SUCCESS)
        return kGenericType;
    const DataSourceType* t = FindType(name);
    return t ? t->code : kGenericType;
}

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

std::string LastComponent(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutLastComponent(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// A template value with its placeholder replaced; 605 when it exceeds 255.
LONG Substitute(const DataSourceType& type, const QTConnectInfo* ci, const std::string& value,
                std::string* out)
{
    std::string v = Trim(value);
    std::string path = ci->path;
    auto is = [&v](const char* p) { return _stricmp(v.c_str(), p) == 0; };
    if (is("%%DRIVER%%")) {
        char dir[MAX_PATH];
        GetSystemDirectoryA(dir, sizeof(dir));
        *out = std::string(dir) + "\\" + type.driver;
    } else if (is("%%DESCRIPTION%%")) {
        *out = type.name;
    } else if (is("%%DATADIRECTORY%%") || is("%%DATABASE%%")) {
        *out = path;
    } else if (is("%%SERVER%%")) {
        *out = ci->server;
    } else if (is("%%ADDRESS%%") && type.name == kSqlServer) {
        *out = std::string("\\\\") + ci->server + "\\PIPE\\SQL\\QUERY";
    } else if (is("%%FILEPATH%%") || is("%%PATH%%")) {
        *out = (type.code & kPathIsFile) ? WithoutLastComponent(path) : path;
    } else if (is("%%FILENAME%%") || is("%%FILE%%")) {
        *out = LastComponent(path);
    } else {
        *out = v;
    }
    return out->size() < 256 ? QT_SUCCESS : QT_INTR;
}

// Registers a source of a known type from its template section.
LONG CreateTypedSource(QTConnectInfo* ci, const char* name)
{
    LONG status = BuildTypeTable();
    if (status != QT_SUCCESS)
        return status;
    QTSQDocument* doc = OpenTemplate();
    if (!doc)
        return QT_TMPL;
    const DataSourceType* type = FindType(ResolveAlias(doc, ci->typeName));
    QTSQEntryInfo info;
    if (!type || QTSQGetEntryInfo(doc, type->name.c_str(), nullptr, &info) != QT_SUCCESS) {
        QTSQFree(doc);
        return QT_TYPE;
    }
    int written = 0;
    std::string address, network;
    while (status == QT_SUCCESS &&
           QTSQGetNextEntryInfo(doc, type->name.c_str(), nullptr, &info) == QT_SUCCESS) {
        char key[128] = "";
        QTSQGetEntryName(doc, key, sizeof(key));
        std::string value;
        status = Substitute(*type, ci, std::string(info.value, info.length), &value);
        if (status != QT_SUCCESS)
            break;
        WritePrivateProfileStringA(name, key, value.c_str(), kOdbcIni);
        if (_stricmp(key, "Address") == 0)
            address = value;
        if (_stricmp(key, "Network") == 0)
            network = value;
        written++;
    }
    QTSQFree(doc);
    if (status != QT_SUCCESS)
        return status;
    if (written == 0)
        return QT_TMPL;
    WritePrivateProfileStringA(kSourcesSection, name, type->name.c_str(), kOdbcIni);
    if (type->name == kSqlServer && !address.empty())
        WriteProfileStringA("SQLSERVER", name, (network + "," + address).c_str());
    return QT_SUCCESS;
}

// Registers a source: a known type from the template, a generic one from the
// key=value pairs of its path (separated by ";").
LONG _QTCreateTempDataSource(QTObject* qt, QTConnectInfo* ci)
{
    char name[32];
    LONG status = _QTBuildDataSourceName(qt, ci, name, sizeof(name));
    if (status != QT_SUCCESS)
        return status;
    if (!IsGeneric(ci))
        return CreateTypedSource(ci, name);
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
    // A path "\\server\rest" names the server.
    if (_QTSetSelectRef(ci) != QT_SUCCESS)
        return QT_BADP;
    DWORD cls = _QTDSNameToDSType(ci->typeName) >> 16;
    std::string type = ci->typeName;
    std::string path = ci->path;
    std::string name;
    if (cls & kFileClass) {
        name = type + "_" + path;
        if ((LONG)name.size() >= size) {
            // Too long: the type, the path's start and its last component.
            name = type + "_";
            std::string start = path.substr(0, 7);
            if (path.size() >= 2 && path[1] == ':')
                start = path.substr(0, 2) + "\\...\\";
            for (const std::string& piece : {start, LastComponent(path)})
                if ((LONG)(name.size() + piece.size()) < size)
                    name += piece;
        }
    } else if ((cls & kServerClass) && ci->server[0]) {
        name = ci->server;
        if (!path.empty())
            name += "_" + path;
        if ((LONG)name.size() >= size)
            return QT_INTR;
    } else {
        return QT_BADP;
    }
    memcpy(buffer, name.c_str(), name.size() + 1);
    return QT_SUCCESS;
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
    QTRemoveDataSource(name, _stricmp(ci->typeName, kSqlServer) == 0);
    return QT_SUCCESS;
}

void QTRemoveDataSource(const char* name, bool sqlServer)
{
    WritePrivateProfileStringA(name, nullptr, nullptr, kOdbcIni);
    WritePrivateProfileStringA(kSourcesSection, name, nullptr, kOdbcIni);
    if (sqlServer)
        WriteProfileStringA("SQLSERVER", name, nullptr);
}

// ---- Exports -------------------------------------------------------------------

namespace {

QTSTATUS TypeNames(QTObject* qt, QTLIST** out, bool installedOnly)
{
    if (!QTIsObject(qt) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    *out = nullptr;
    if (BuildTypeTable() != QT_SUCCESS || TypeTable().empty())
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTLIST* list = QTListCreate(qt, 0);
    if (!list)
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    for (const DataSourceType& t : TypeTable())
        if (installedOnly ? t.installed != 0 : t.code != kUnknownType)
            QTListAppendItem(list, t.name.c_str(), 0);
    *out = list;
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

// Whether the source `name` (its odbc.ini section) is of `type`.
bool OfType(const char* name, const DataSourceType& type)
{
    char driver[256];
    GetPrivateProfileStringA(name, "Driver", "", driver, sizeof(driver), kOdbcIni);
    if (!driver[0] || _stricmp(LastComponent(driver).c_str(), type.driver.c_str()) != 0)
        return false;
    if (!(type.code >> 16 & kFileClass))
        return true;
    char fileType[256];
    GetPrivateProfileStringA(name, "FileType", "", fileType, sizeof(fileType), kOdbcIni);
    return !fileType[0] || _stricmp(fileType, type.fileType.c_str()) == 0;
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTListDataSourceTypes(QTObject* qt, QTLIST** out)
{
    return TypeNames(qt, out, true);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTListValidDataSourceTypes(QTObject* qt, QTLIST** out)
{
    return TypeNames(qt, out, false);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTListDataSources(QTObject* qt, const char* typeName,
                                                   const char* server, QTLIST** out)
{
    (void)server;
    if (!QTIsObject(qt) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    *out = QTListCreate(qt, 0);
    if (!*out)
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    const DataSourceType* type = nullptr;
    if (typeName && *typeName) {
        BuildTypeTable();
        type = FindType(typeName);
        if (!type)
            return _QTSetInternalErrorCode(qt, QT_TYPE);
    }
    _QTSetWaitCursor(qt);
    char name[SQL_MAX_DSN_LENGTH + 1];
    char description[256];
    SQLSMALLINT nl = 0, dl = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(QTEnvironment(), direction, (SQLCHAR*)name, sizeof(name), &nl,
                                        (SQLCHAR*)description, sizeof(description), &dl))) {
        direction = SQL_FETCH_NEXT;
        if (!type || type->code == kGenericType || OfType(name, *type))
            QTListAppendItem(*out, name, 0);
    }
    _QTRestoreClientCursor(qt);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

namespace {

// The sources ODBC lists that are of `type`.
std::vector<std::string> SourcesOfType(const DataSourceType& type)
{
    std::vector<std::string> names;
    char name[SQL_MAX_DSN_LENGTH + 1];
    char description[256];
    SQLSMALLINT nl = 0, dl = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(QTEnvironment(), direction, (SQLCHAR*)name, sizeof(name), &nl,
                                        (SQLCHAR*)description, sizeof(description), &dl))) {
        direction = SQL_FETCH_NEXT;
        if (OfType(name, type))
            names.push_back(name);
    }
    return names;
}

const DataSourceType* KnownType(const char* name)
{
    if (!name || BuildTypeTable() != QT_SUCCESS)
        return nullptr;
    return FindType(name);
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTListServers(QTObject* qt, const char* typeName, QTLIST** out)
{
    if (!QTIsObject(qt) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    *out = QTListCreate(qt, 0);
    if (!*out)
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    const DataSourceType* type = KnownType(typeName);
    if (!type)
        return _QTSetInternalErrorCode(qt, QT_TYPE);
    for (const std::string& source : SourcesOfType(*type)) {
        char server[256];
        GetPrivateProfileStringA(source.c_str(), "Server", "", server, sizeof(server), kOdbcIni);
        if (!server[0] && type->name == kSqlServer) {
            // "\\server\pipe...": its first component.
            char address[256];
            GetPrivateProfileStringA(source.c_str(), "Address", "", address, sizeof(address), kOdbcIni);
            const char* p = address;
            while (*p == '\\')
                p++;
            QTCopyText(server, sizeof(server), p);
            char* end = strchr(server, '\\');
            if (end)
                *end = 0;
        }
        if (server[0] && QTListLocateItem(*out, server, 0) < 0)
            QTListAppendItem(*out, server, 0);
    }
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTIsBrowsingSupported(QTObject* qt, const char* typeName, SHORT* out)
{
    if (!QTIsObject(qt) || !QTWritable(out, sizeof(*out)))
        return QT_BADP;
    const DataSourceType* type = KnownType(typeName);
    *out = type && (type->code >> 16 & kServerClass) && !SourcesOfType(*type).empty();
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetRegistrationInfo(QTObject* qt, const char* name, char** out)
{
    if (!QTIsObject(qt) || !QTWritable(out, sizeof(*out)) || !name || !*name)
        return QT_BADP;
    *out = nullptr;
    char driver[256];
    GetPrivateProfileStringA(name, "Driver", "", driver, sizeof(driver), kOdbcIni);
    if (!driver[0])
        return _QTSetInternalErrorCode(qt, QT_CANF);
    QTSQDocument* doc = nullptr;
    if (QTSQOpen(WindowsFile(kOdbcIni).c_str(), nullptr, nullptr, &doc) != QT_SUCCESS)
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    std::string text;
    QTSQEntryInfo info;
    LONG status = QTSQGetEntryInfo(doc, name, nullptr, &info) == QT_SUCCESS ? QT_SUCCESS : QT_ENTR;
    while (status == QT_SUCCESS && QTSQGetNextEntryInfo(doc, name, nullptr, &info) == QT_SUCCESS) {
        char key[256] = "";
        QTSQGetEntryName(doc, key, sizeof(key));
        text += std::string(key) + "=" + std::string(info.value, info.length) + ";";
    }
    QTSQFree(doc);
    if (status == QT_SUCCESS) {
        *out = static_cast<char*>(QTALLOC(qt, (LONG)text.size() + 1, QTK_REGISTRY));
        if (*out)
            memcpy(*out, text.c_str(), text.size() + 1);
        else
            status = QT_MEMF;
    }
    return _QTSetInternalErrorCode(qt, status);
}
