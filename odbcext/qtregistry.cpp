// Data-source names and their registration in odbc.ini: the type table (from
// the string table and the installed drivers), names built from type, server
// and path, temporary sources registered from the varends.ini template or
// from generic key=value pairs, and the listing exports.
#include "qtinternal.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Stands for a name the type table doesn't hold. Its high word is 0x0400, with neither class bit
// set, so no source name can be built from a path or server for it; the caller has to supply one
// in dataSource.
const DWORD kGenericType = 0x4000000;
// Given to drivers that ODBC enumerates but the string table doesn't describe. The high word
// 0x8000 has neither class bit either.
const DWORD kUnknownType = 0x80000000;
// The two class bits are compared with the code shifted right by 16: 0x40000012 gives 0x4000, a
// file type, and 0x20000002 gives 0x2000, a server type.
const DWORD kFileClass = 0x4000;
const DWORD kServerClass = 0x2000;
// Tested against the unshifted code, and one common bit is enough: 0x40000012 shares 0x10 with the
// mask, while 0x40000008 shares nothing and keeps its path as a directory.
const DWORD kPathIsFile = 0x200014;  // types whose path names a file, not a directory
const char kOdbcIni[] = "odbc.ini";
const char kSourcesSection[] = "ODBC Data Sources";
const char kSqlServer[] = "SQL Server";

// One known kind of source. The driver is a bare file name: Substitute puts the system directory
// before it, and OfType compares it with the last component of a source's Driver entry.
struct DataSourceType {
    DWORD code;
    SHORT installed;
    std::string name, fileType, extensions, driver;
};

struct TypeId {
    UINT id;
    DWORD code;
};
// Pairs a string resource with a type code. Each string holds four fields split by "|": name, file
// type, extensions, driver. The order here is the order of the table and so of the listings.
const TypeId kTypeIds[] = {
    {1100, 0x40000001}, {1101, 0x40000002}, {1102, 0x40000004}, {1103, 0x40000008},
    {1104, 0x40000010}, {1105, 0x40000012}, {1107, 0x20000002}, {1110, 0x20000004},
    {1111, 0x20000008}, {1112, 0x20000010}, {1113, 0x20000012}, {1114, 0x20000014},
    {1115, 0x4000000}};

// The type table of the process, built on first use.
std::vector<DataSourceType>& TypeTable()
{
    // Code elsewhere in this file holds pointers to elements of this vector. They stay valid
    // because BuildTypeTable returns at once when the table is filled, so nothing is added after
    // the first build.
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

// A directory of that name doesn't count, so a folder called varends.ini is not taken for the
// template.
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
    // The resource is the last source of the template. Each step depends on the one before, so a
    // failure at any of them leaves text null and ends in the empty result.
    HRSRC res = FindResourceA(QTModule(), "VARENDS", "DEFAULTTEMPLATE");
    HGLOBAL g = res ? LoadResource(QTModule(), res) : nullptr;
    const char* text = g ? static_cast<const char*>(LockResource(g)) : nullptr;
    if (!text)
        return "";
    // The text is bounded by the size of the resource and also ends at the first zero byte, so
    // padding after the text is not written to the file.
    size_t n = strnlen(text, SizeofResource(QTModule(), res));
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(text, 1, n, f) == n;
    if (f)
        ok = fclose(f) == 0 && ok;
    // The result of fclose counts as well, because buffered bytes may reach the disk only there.
    // The path is returned only after a full write and a good close.
    return ok ? path : "";
}

// The type name an alias of [Driver Cross-Reference] stands for (the name
// itself when it is a key or no alias).
std::string ResolveAlias(QTSQDocument* doc, const std::string& name)
{
    // An empty table means no alias is looked up, so callers must have filled the type table
    // before they rely on this.
    if (!doc || TypeTable().empty())
        return name;
    char section[64];
    QTLoadString(1012, section, sizeof(section));
    QTSQEntryInfo info;
    // The first call selects the section and the loop then steps through its entries. It ends when
    // a step fails or yields no entry.
    for (QTSTATUS s = QTSQGetEntryInfo(doc, section, nullptr, &info);; ) {
        s = QTSQGetNextEntryInfo(doc, section, nullptr, &info);
        if (s != QT_SUCCESS || !info.entry)
            break;
        char key[128] = "";
        QTSQGetEntryName(doc, key, sizeof(key));
        if (_stricmp(key, name.c_str()) == 0)
            return key;
        // The value comes with a length, so it is copied by count and not as a zero-terminated
        // string.
        std::string aliases(info.value, info.length);
        size_t start = 0;
        // Splits at commas and trims each piece: "a, b" gives "a", then start moves to 2 and the
        // rest gives "b". The bound includes the size itself, so a trailing comma yields one last
        // empty piece and the loop still ends.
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

// The caller owns the document and frees it with QTSQFree. Null means that the template could not
// be found, created or opened.
QTSQDocument* OpenTemplate()
{
    std::string file = TemplateFile();
    QTSQDocument* doc = nullptr;
    if (file.empty() || QTSQOpen(file.c_str(), nullptr, nullptr, &doc) != QT_SUCCESS)
        return nullptr;
    return doc;
}

// Compares without regard to case and returns the first match. It neither builds the table nor
// resolves aliases; callers do both beforehand. The pointer leads into the table itself, so
// changes through it are lasting.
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
    // A filled table marks the work as done. The errors returned below occur before the table is
    // assigned, so after one of them the table is still empty and the next call tries again.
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
            // The first three fields must end in a bar and the fourth takes the rest. The error
            // names the field that would have followed: no bar after the name gives QT_FITY, none
            // after the file type gives QT_FILT.
            const char* bar = f < 3 ? strchr(p, '|') : nullptr;
            if (f < 3 && !bar)
                return missing[f + 1];
            fields[f] = bar ? std::string(p, bar - p) : std::string(p);
            if (fields[f].size() > 256)
                return QT_INTR;
            // A single space in the string stands for an empty field.
            if (fields[f] == " ")
                fields[f].clear();
            p = bar ? bar + 1 : p;
        }
        built.push_back(DataSourceType{id.code, 0, fields[0], fields[1], fields[2], fields[3]});
    }
    // The table must be filled before the drivers are walked, because ResolveAlias returns names
    // unchanged while it is empty and FindType would find nothing.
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
        // A driver's description may carry a suffix in parentheses that the type names lack. "X
        // Driver (*.abc)" is cut at the parenthesis and trimmed to "X Driver" before its alias is
        // resolved.
        size_t paren = name.find('(');
        name = ResolveAlias(doc, Trim(paren == std::string::npos ? name : name.substr(0, paren)));
        std::string extensions, driver;
        // The attributes are a run of zero-terminated strings closed by an empty one, so each step
        // skips a string and its terminator.
        for (const char* a = attributes; *a; a += strlen(a) + 1) {
            if (_strnicmp(a, "FileExtns=", 10) == 0)
                extensions = a + 10;
            else if (_strnicmp(a, "Driver=", 7) == 0) {
                // Keeps just the file name: "C:\drv\x.dll" gives "x.dll". The backslash is tried
                // first, then the slash, and a value with neither is taken whole.
                const char* file = strrchr(a + 7, '\\');
                const char* unixFile = strrchr(a + 7, '/');
                driver = file ? file + 1 : unixFile ? unixFile + 1 : a + 7;
            }
        }
        // Looked up anew for each driver, since the push_back below may move the elements and
        // leave an older pointer dangling.
        DataSourceType* t = FindType(name);
        if (!t) {
            // A later driver whose shortened name is the same finds this entry and updates it, so
            // the name is not added twice.
            table.push_back(DataSourceType{kUnknownType, 1, name, "", extensions, driver});
            continue;
        }
        if (driver.empty() && t->code != kGenericType)
            continue;  // no Driver entry: the type stays not installed
        t->installed = 1;
        // The driver's extensions replace those of the string table even when it reports none. The
        // driver file is replaced only by a non-empty one, which matters for the generic type, the
        // one let through without a Driver entry.
        t->extensions = extensions;
        if (!driver.empty())
            t->driver = driver;
    }
    QTSQFree(doc);
    return QT_SUCCESS;
}

// Gives the generic code for an empty name, an unknown name and a table that could not be built
// alike, so callers cannot tell these apart. Aliases are not resolved here.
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

// A source counts as present when its odbc.ini section has a Driver entry; otherwise the result is
// QT_CANF. Building the name can change ci, since a path "\\server\rest" is split into server and
// path on the way.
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

// "C:\db\a.mdb" gives "a.mdb". A path without a separator is returned whole, where
// WithoutLastComponent returns an empty string for it.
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
    // A placeholder is recognised only when it makes up the whole value; inside longer text it is
    // copied as it stands. For SQL Server and server SRV, the address becomes
    // "\\SRV\PIPE\SQL\QUERY". With path "C:\db\a.mdb" and a type in kPathIsFile, %%PATH%% gives
    // "C:\db" and %%FILE%% gives "a.mdb"; for other types %%PATH%% is the full path.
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
    // 255 characters and the terminator just fill the 256-byte buffers with which this file reads
    // values back from odbc.ini.
    return out->size() < 256 ? QT_SUCCESS : QT_INTR;
}

// Text that may stand in a profile file: a line break would end the entry
// and start entries or sections of the caller's choosing.
bool SafeValue(const char* text) { return !strpbrk(text, "\r\n"); }
// A section name besides may not close its header early or hold a pair separator.
bool SafeName(const char* text) { return SafeValue(text) && !strpbrk(text, "[];="); }

// Whether `driver` names a driver ODBC has installed (by description, braces allowed).
bool InstalledDriver(std::string driver)
{
    // "{SQL Server}" and "SQL Server" are treated alike, since ODBC enumerates the description
    // without braces.
    if (driver.size() >= 2 && driver.front() == '{' && driver.back() == '}')
        driver = driver.substr(1, driver.size() - 2);
    char description[256];
    char attributes[2048];
    SQLSMALLINT dl = 0, al = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(QTEnvironment(), direction, (SQLCHAR*)description, sizeof(description),
                                    &dl, (SQLCHAR*)attributes, sizeof(attributes), &al))) {
        direction = SQL_FETCH_NEXT;
        if (_stricmp(description, driver.c_str()) == 0)
            return true;
    }
    return false;
}

// Registers a source of a known type from its template section.
LONG CreateTypedSource(QTConnectInfo* ci, const char* name)
{
    // The name becomes a section header and an entry key, while server and path end up inside
    // values through Substitute. All three are checked before anything is written.
    if (!SafeName(name) || !SafeValue(ci->server) || !SafeValue(ci->path))
        return QT_NAUT;
    LONG status = BuildTypeTable();
    if (status != QT_SUCCESS)
        return status;
    QTSQDocument* doc = OpenTemplate();
    if (!doc)
        return QT_TMPL;
    const DataSourceType* type = FindType(ResolveAlias(doc, ci->typeName));
    QTSQEntryInfo info;
    // The template section is looked up by the name in the type table, not by what the caller
    // wrote, so an alias reaches the same section as its type.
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
        // Address and Network are remembered as substituted, because the SQL Server entry after
        // the loop is made from both, wherever they stand in the template.
        if (_stricmp(key, "Address") == 0)
            address = value;
        if (_stricmp(key, "Network") == 0)
            network = value;
        written++;
    }
    QTSQFree(doc);
    if (status != QT_SUCCESS)
        return status;
    // A section without entries would leave a source with no content, so it is reported as a
    // template error.
    if (written == 0)
        return QT_TMPL;
    // The entry in the list of sources comes after the source's own section, so a source whose
    // values failed above is not listed.
    WritePrivateProfileStringA(kSourcesSection, name, type->name.c_str(), kOdbcIni);
    // SQL Server sources also get an entry in win.ini, which is where WriteProfileStringA writes.
    // Network N and server SRV give "N,\\SRV\PIPE\SQL\QUERY". QTRemoveDataSource has to delete
    // this entry too.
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
    // A generic source needs at least one key=value pair, and the name must be fit for a section
    // header, as in CreateTypedSource.
    if (!strchr(ci->path, '=') || !SafeName(name) || !SafeValue(ci->path))
        return QT_NAUT;
    // The pairs are checked whole before any is written: each key a plain name,
    // and a driver only one that ODBC has installed (a path would load any code).
    for (const char* p = ci->path; *p;) {
        // A last pair without ";" runs to the end of the string. For "Driver={X};DBQ=a" the first
        // pair has 10 characters and p moves on by 11, past the separator. Pieces without "=" are
        // passed over here and in the writing loop.
        const char* end = strchr(p, ';');
        std::string pair(p, end ? (size_t)(end - p) : strlen(p));
        size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            std::string key = Trim(pair.substr(0, equals));
            if (key.empty() || !SafeName(key.c_str()) || strpbrk(key.c_str(), "/\\"))
                return QT_NAUT;
            if (_stricmp(key.c_str(), "Driver") == 0 && !InstalledDriver(Trim(pair.substr(equals + 1))))
                return QT_NAUT;
        }
        p += pair.size() + (end ? 1 : 0);
    }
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
        // The pair is copied because it is cut in two at the "=" and ci->path must stay whole.
        // Only the first "=" separates: "A=B=C" writes the value "B=C" under the key "A".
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

// Splits "\\SRV\data\x" into server "SRV" and path "data\x", both stored in ci. Other paths are
// left alone, so a second call on that result changes nothing and later name building gives the
// same name.
LONG _QTSetSelectRef(QTConnectInfo* ci)
{
    if (ci->path[0] != '\\' || ci->path[1] != '\\')
        return QT_SUCCESS;
    const char* server = ci->path + 2;
    const char* sep = strchr(server, '\\');
    // "\\SRV" and "\\SRV\" name a server but nothing on it, and are refused.
    if (!sep || !sep[1])
        return QT_BADP;
    size_t len = (size_t)(sep - server);
    if (len >= sizeof(ci->server))
        return QT_BADP;
    memcpy(ci->server, server, len);
    ci->server[len] = 0;
    // Source and target overlap within the same field, which memmove allows and memcpy does not.
    // The extra byte is the terminator.
    memmove(ci->path, sep + 1, strlen(sep + 1) + 1);
    return QT_SUCCESS;
}

LONG _QTBuildDataSourceName(QTObject*, QTConnectInfo* ci, char* buffer, LONG size)
{
    // A name supplied by the caller wins and is used as it is. This returns before the path is
    // split, so ci stays unchanged in this case.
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
    // The class bits decide how the name is made: file types use type and path, server types use
    // server and path. Types with neither bit, and server types without a server, end in QT_BADP.
    DWORD cls = _QTDSNameToDSType(ci->typeName) >> 16;
    std::string type = ci->typeName;
    std::string path = ci->path;
    std::string name;
    if (cls & kFileClass) {
        name = type + "_" + path;
        if ((LONG)name.size() >= size) {
            // Too long: the type, the path's start and its last component.
            name = type + "_";
            // Both forms of the start are at most seven characters. With size 32, type "TYPE" and
            // path "C:\projects\archive\sales.mdb" the full name would be 34 long, so it becomes
            // "TYPE_C:\...\sales.mdb". A piece that doesn't fit is left out whole.
            std::string start = path.substr(0, 7);
            if (path.size() >= 2 && path[1] == ':')
                start = path.substr(0, 2) + "\\...\\";
            for (const std::string& piece : {start, LastComponent(path)})
                if ((LONG)(name.size() + piece.size()) < size)
                    name += piece;
        }
    } else if ((cls & kServerClass) && ci->server[0]) {
        // Server SRV with path "pubs" gives "SRV_pubs"; without a path it is "SRV". Unlike file
        // names, a server name that is too long is refused and not shortened.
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

namespace {

// Whether a source found under a name built from a typed record is that
// record's: shortened names of different paths coincide, and the one found
// must not stand in for another path's database.
bool SourceHoldsPath(const char* name, const QTConnectInfo* ci)
{
    std::string path = ci->path;
    for (const char* key : {"DataDirectory", "Database"}) {
        char value[256];
        GetPrivateProfileStringA(name, key, "", value, sizeof(value), kOdbcIni);
        // The first key with a value decides. The directory is accepted as well as the path, since
        // the template may have stored only that: "C:\db" fits "C:\db\a.mdb", while "D:\db" does
        // not.
        if (value[0])
            return _stricmp(value, path.c_str()) == 0 || _stricmp(value, WithoutLastComponent(path).c_str()) == 0;
    }
    return true;  // nothing to tell it by
}

}  // namespace

LONG _QTAutoRegisterDataSource(QTObject* qt, QTConnectInfo* ci, BOOL* created, bool nameBuilt)
{
    *created = FALSE;
    if (IsBadReadPtr(ci, sizeof(*ci)))
        return QT_BADP;
    // A name in ci may itself have been built earlier, which nameBuilt reports. Only built names
    // need the path check below; a name that the caller chose is taken at its word.
    bool built = nameBuilt || !ci->dataSource[0];
    if (_QTFindDataSource(qt, ci) == QT_SUCCESS) {
        char name[32];
        if (built && !IsGeneric(ci) && ci->path[0] &&
            _QTBuildDataSourceName(qt, ci, name, sizeof(name)) == QT_SUCCESS && !SourceHoldsPath(name, ci))
            return QT_NAUT;
        return QT_SUCCESS;
    }
    // Reached when no source was found under the name. The flag is set only if this call
    // registered it, so the caller can tell a new source from one that was already there.
    LONG status = _QTCreateTempDataSource(qt, ci);
    *created = status == QT_SUCCESS;
    return status;
}

// The name is built again from the same ci. This finds the registered section because a path split
// by the first build yields the same server and path now.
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
    // A null key deletes the whole section, and a null value deletes a single entry, so these
    // calls undo both parts of the registration.
    WritePrivateProfileStringA(name, nullptr, nullptr, kOdbcIni);
    WritePrivateProfileStringA(kSourcesSection, name, nullptr, kOdbcIni);
    if (sqlServer)
        WriteProfileStringA("SQLSERVER", name, nullptr);
}

// ---- Exports -------------------------------------------------------------------

namespace {

QTSTATUS TypeNames(QTObject* qt, QTLIST** out, bool installedOnly)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = nullptr;
    if (BuildTypeTable() != QT_SUCCESS || TypeTable().empty())
        return _QTSetInternalErrorCode(qt, QT_BADP);
    QTLIST* list = QTListCreate(qt, 0);
    if (!list)
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    // The two listings differ in more than the flag: the installed one includes drivers of unknown
    // type, while the other gives the string table's types whether or not a driver is present.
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
    // A source without a Driver entry belongs to no type. Only the file name is compared, so the
    // directory of the installed driver doesn't matter.
    if (!driver[0] || _stricmp(LastComponent(driver).c_str(), type.driver.c_str()) != 0)
        return false;
    // For file types the driver alone doesn't settle the type: a FileType entry, if the source has
    // one, must agree as well.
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

namespace {

// Declared ahead because its definition stands further down. The unnamed namespaces of one source
// file are the same namespace, so both refer to one function.
std::vector<std::string> AllSources();

// The sources ODBC lists that are of `type`.
std::vector<std::string> SourcesOfType(const DataSourceType& type)
{
    std::vector<std::string> names;
    for (const std::string& name : AllSources())
        if (OfType(name.c_str(), type))
            names.push_back(name);
    return names;
}

// Takes the name literally, without resolving aliases as ResolvedType does. Null, an unknown name
// and a failed build all give null.
const DataSourceType* KnownType(const char* name)
{
    if (!name || BuildTypeTable() != QT_SUCCESS)
        return nullptr;
    return FindType(name);
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTListServers(QTObject* qt, const char* typeName, QTLIST** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = QTListCreate(qt, 0);
    if (!*out)
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    // The list has been handed out by now, so an unknown type returns QT_TYPE together with an
    // empty list.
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
            // "\\SRV\PIPE\SQL\QUERY" loses its leading backslashes and is then cut at the next
            // one, leaving "SRV".
            while (*p == '\\')
                p++;
            QTCopyText(server, sizeof(server), p);
            char* end = strchr(server, '\\');
            if (end)
                *end = 0;
        }
        // Several sources may point to one server; a negative position means that it is not in the
        // list yet.
        if (server[0] && QTListLocateItem(*out, server, 0) < 0)
            QTListAppendItem(*out, server, 0);
    }
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTIsBrowsingSupported(QTObject* qt, const char* typeName, SHORT* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    // Browsing needs a server type and at least one registered source of it. An unknown or null
    // type is no error here: the answer is 0 with QT_SUCCESS.
    const DataSourceType* type = KnownType(typeName);
    *out = type && (type->code >> 16 & kServerClass) && !SourcesOfType(*type).empty();
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetRegistrationInfo(QTObject* qt, const char* name, char** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)) || !name || !*name)
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = nullptr;
    char driver[256];
    GetPrivateProfileStringA(name, "Driver", "", driver, sizeof(driver), kOdbcIni);
    if (!driver[0])
        return _QTSetInternalErrorCode(qt, QT_CANF);
    // The file is parsed as a document so that entries can be walked in order without knowing
    // their keys. A section that isn't found gives QT_ENTR.
    QTSQDocument* doc = nullptr;
    if (QTSQOpen(WindowsFile(kOdbcIni).c_str(), nullptr, nullptr, &doc) != QT_SUCCESS)
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    std::string text;
    QTSQEntryInfo info;
    LONG status = QTSQGetEntryInfo(doc, name, nullptr, &info) == QT_SUCCESS ? QT_SUCCESS : QT_ENTR;
    while (status == QT_SUCCESS && QTSQGetNextEntryInfo(doc, name, nullptr, &info) == QT_SUCCESS) {
        char key[256] = "";
        QTSQGetEntryName(doc, key, sizeof(key));
        // A stored password is never handed out.
        bool secret = _stricmp(key, "PWD") == 0 || _stricmp(key, "Password") == 0;
        // The result is one line such as "Driver=x.dll;PWD=********;", with a semicolon after each
        // pair, the last included.
        text += std::string(key) + "=" + (secret ? std::string("********") : std::string(info.value, info.length)) + ";";
    }
    QTSQFree(doc);
    // The text is copied into memory allocated through qt, with one byte more for the terminator.
    // On any failure *out keeps the null set above.
    if (status == QT_SUCCESS) {
        *out = static_cast<char*>(QTALLOC(qt, (LONG)text.size() + 1, QTK_REGISTRY));
        if (*out)
            memcpy(*out, text.c_str(), text.size() + 1);
        else
            status = QT_MEMF;
    }
    return _QTSetInternalErrorCode(qt, status);
}

namespace {

// A value as it may stand in a browse request: braced (with "}" doubled) when
// it holds what would end it or start another attribute.
std::string BrowseValue(const std::string& v)
{
    // The empty check comes before front() and back(), which need at least one character. Spaces
    // at either end also call for braces. "a;b}" becomes "{a;b}}}": the inner brace doubled, then
    // the closing one.
    if (v.find_first_of(";{}=") == std::string::npos && (v.empty() || (v.front() != ' ' && v.back() != ' ')))
        return v;
    std::string out = "{";
    for (char ch : v) {
        out += ch;
        if (ch == '}')
            out += '}';
    }
    return out + "}";
}

std::string ProfileValue(const char* section, const char* key)
{
    char value[256];
    GetPrivateProfileStringA(section, key, "", value, sizeof(value), kOdbcIni);
    return value;
}

// First component of a "\\server\pipe\..." address.
std::string AddressServer(const std::string& address)
{
    // An address that is empty or holds only backslashes has no server and gives an empty string.
    size_t start = address.find_first_not_of('\\');
    if (start == std::string::npos)
        return "";
    size_t end = address.find('\\', start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The Server entry of a source; for SQL Server without one, its Address's.
std::string ServerOf(const char* source, const DataSourceType& type)
{
    std::string server = ProfileValue(source, "Server");
    if (server.empty() && type.name == kSqlServer)
        server = AddressServer(ProfileValue(source, "Address"));
    return server;
}

std::vector<std::string> AllSources()
{
    std::vector<std::string> names;
    char name[SQL_MAX_DSN_LENGTH + 1];
    char description[256];
    SQLSMALLINT nl = 0, dl = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(QTEnvironment(), direction, (SQLCHAR*)name, sizeof(name), &nl,
                                        (SQLCHAR*)description, sizeof(description), &dl))) {
        direction = SQL_FETCH_NEXT;
        names.push_back(name);
    }
    return names;
}

// The type a name stands for, aliases resolved; null when unknown.
const DataSourceType* ResolvedType(const char* name)
{
    if (!name || BuildTypeTable() != QT_SUCCESS)
        return nullptr;
    QTSQDocument* doc = OpenTemplate();
    // The table has been built above, as ResolveAlias needs. The pointer leads into the type table
    // and not into the document, so it outlives the QTSQFree below.
    const DataSourceType* type = FindType(ResolveAlias(doc, name));
    QTSQFree(doc);
    return type;
}

// The catalogue names a temporary connection to the server lists.
void ServerCatalogs(QTObject* qt, const DataSourceType& type, const char* server, QTLIST* out)
{
    QTConnectInfo ci{};
    QTCopyText(ci.typeName, sizeof(ci.typeName), type.name.c_str());
    QTCopyText(ci.server, sizeof(ci.server), server);
    ci.typeCode = type.code;
    // QTConnectInternal leaves its connection in qt->connection. The previous one is kept here and
    // put back on both ways out, so the caller's connection is unaffected by the listing.
    QTConnection* previous = qt->connection;
    if (QTConnectInternal(qt, &ci) != QT_SUCCESS) {
        qt->connection = previous;
        return;
    }
    QTConnection* made = qt->connection;
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    if (SQL_SUCCEEDED(SQLAllocStmt(made->hdbc, &hstmt))) {
        // With "%" as catalogue and empty schema and table names, SQLTables returns the list of
        // catalogues instead of tables; the name is in column 1.
        if (SQL_SUCCEEDED(SQLTables(hstmt, (SQLCHAR*)"%", SQL_NTS, (SQLCHAR*)"", 0, (SQLCHAR*)"", 0,
                                    (SQLCHAR*)"", 0))) {
            char name[257];
            SQLLEN length = 0;
            // A null name has a negative length, so it ends the loop, as does an empty one.
            while (SQL_SUCCEEDED(SQLFetch(hstmt)) &&
                   SQL_SUCCEEDED(SQLGetData(hstmt, 1, SQL_C_CHAR, name, sizeof(name), &length)) &&
                   length > 0)
                if (QTListLocateItem(out, name, 0) < 0)
                    QTListAppendItem(out, name, 0);
        }
        SQLFreeStmt(hstmt, SQL_DROP);
    }
    QTReleaseConnection(qt, made);
    qt->connection = previous;
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTListDataSources(QTObject* qt, const char* typeName,
                                                   const char* server, QTLIST** out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    *out = QTListCreate(qt, 0);
    if (!*out)
        return _QTSetInternalErrorCode(qt, QT_MEMF);
    const DataSourceType* type = nullptr;
    if (typeName && *typeName) {
        type = ResolvedType(typeName);
        // A type name that was given but can't be resolved is an error, while a null or empty one
        // means sources of every type.
        if (!type || type->code == 0)
            return _QTSetInternalErrorCode(qt, QT_TYPE);
    }
    // There is no return between here and the restore below, so the wait cursor is undone on both
    // branches.
    _QTSetWaitCursor(qt);
    if (type && server && *server) {
        // The server's own catalogues, else the databases its sources name.
        ServerCatalogs(qt, *type, server, *out);
        // An empty list can mean that the connection failed or that it listed nothing; both lead
        // to the Database entries of sources on the same server, each name taken once.
        if (QTListCountItems(*out) == 0)
            for (const std::string& source : SourcesOfType(*type)) {
                if (_stricmp(ServerOf(source.c_str(), *type).c_str(), server) != 0)
                    continue;
                std::string database = ProfileValue(source.c_str(), "Database");
                if (!database.empty() && QTListLocateItem(*out, database.c_str(), 0) < 0)
                    QTListAppendItem(*out, database.c_str(), 0);
            }
    } else {
        // The generic type works like no type at all and lets every source through. Others are
        // filtered by OfType.
        for (const std::string& name : AllSources())
            if (!type || type->code == kGenericType || OfType(name.c_str(), *type))
                QTListAppendItem(*out, name.c_str(), 0);
    }
    _QTRestoreClientCursor(qt);
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

extern "C" QTEXPORT QTSTATUS QTAPI QTGetDataSourceTypeInfo(QTObject* qt, const char* typeName,
                                                         QTDataSourceTypeInfo* out)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!QTWritable(out, sizeof(*out)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    if (BuildTypeTable() != QT_SUCCESS || TypeTable().empty())
        return _QTSetInternalErrorCode(qt, QT_BADP);
    // The name may be an alias; the structure then receives the table's name for the type. It is
    // cleared only once the type is known, so an error leaves its contents alone.
    const DataSourceType* type = ResolvedType(typeName);
    if (!type)
        return _QTSetInternalErrorCode(qt, QT_NAUT);
    memset(out, 0, sizeof(*out));
    out->typeCode = type->code;
    QTCopyText(out->typeName, sizeof(out->typeName), type->name.c_str());
    QTCopyText(out->extensions, sizeof(out->extensions), type->extensions.c_str());
    return _QTSetInternalErrorCode(qt, QT_SUCCESS);
}

namespace {

// One walk of the browse levels; the precise status.
LONG BrowseLevels(QTObject* qt, SQLHDBC hdbc, const char* name, const DataSourceType* type,
                  QTDataSourceInfo* info)
{
    char prefix[64];
    if (!QTLoadString(1000, prefix, sizeof(prefix)))
        return QT_SNFD;
    std::string request = std::string(prefix) + name;
    std::vector<std::string> keywords;
    char answer[2000];
    char user[256] = "";
    char password[256] = "";
    LONG status = QT_SUCCESS;
    // Each SQL_NEED_DATA answer names the attribute wanted next, and the next request supplies it
    // from the source's section. The loop ends when the connection is made or when an error sets
    // status.
    for (;;) {
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLBrowseConnect(hdbc, (SQLCHAR*)request.c_str(), SQL_NTS, (SQLCHAR*)answer,
                                        sizeof(answer), &length);
        // From the second level on the request may hold a password, so it is wiped as soon as the
        // call has used it.
        SecureZeroMemory(&request[0], request.size());
        if (SQL_SUCCEEDED(rc))
            break;
        if (rc != SQL_NEED_DATA) {
            status = _QTDebugGetError(qt, hdbc, SQL_NULL_HSTMT);
            break;
        }
        // A leading "*" marks an optional attribute and is not part of its name.
        // "*SERVER:Server=?;" gives the keyword "SERVER"; without a colon the keyword ends at "="
        // or ";".
        const char* start = answer[0] == '*' ? answer + 1 : answer;
        const char* colon = strchr(start, ':');
        std::string keyword(start, colon ? (size_t)(colon - start) : strcspn(start, "=;"));
        // A keyword asked for twice means that the value sent did not move the connection on.
        // Sending it again could go on without end, so the walk stops with QT_BROW.
        for (const std::string& k : keywords)
            if (_stricmp(k.c_str(), keyword.c_str()) == 0)
                status = QT_BROW;
        if (status != QT_SUCCESS)
            break;
        LONG level = (LONG)keywords.size();
        keywords.push_back(keyword);
        info->levels = level + 1;
        if (strstr(answer, "PWD")) {
            // Bit n records that level n asked for a password. The mask keeps the shift within 32
            // bits, so level 32 would share bit 0. The first level sets its bit but doesn't ask
            // the user.
            info->passwordLevels |= 1u << (level & 31);
            if (level > 0 && QTAskLogin(qt, user, password) == QT_CANCELLED) {
                status = QT_ACCS;
                break;
            }
        }
        std::string value = ProfileValue(name, keyword.c_str());
        bool serverKey = _stricmp(keyword.c_str(), "Server") == 0;
        // SQL Server sources may give the server only within Address, as ServerOf also allows for.
        if (value.empty() && serverKey && type && type->name == kSqlServer)
            value = AddressServer(ProfileValue(name, "Address"));
        if (value.empty()) {
            status = serverKey && type && type->name == kSqlServer ? QT_NOSV : QT_ENTR;
            break;
        }
        request = keyword + "=" + BrowseValue(value);
        // User and password stay in their buffers after the login, so they go with the requests of
        // later levels too. Each passes through BrowseValue, so that a ";" in it can't start
        // another attribute.
        if (user[0])
            request += ";UID=" + BrowseValue(user);
        if (password[0])
            request += ";PWD=" + BrowseValue(password);
        if (request.size() >= 256) {
            status = QT_INTR;
            break;
        }
    }
    // Leaving the loop early can leave a newly built request with the password in it, so both are
    // wiped here, where every break arrives.
    SecureZeroMemory(&request[0], request.size());
    SecureZeroMemory(password, sizeof(password));
    return status;
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTGetDataSourceInfo(QTObject* qt, const char* name,
                                                     QTDataSourceInfo* info)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (!name || IsBadReadPtr(name, 1) || !*name || !QTWritable(info, sizeof(*info)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    // The search for the terminator stops after 33 characters, enough to tell that a name exceeds
    // the 32 that dataSource takes.
    if (strnlen(name, SQL_MAX_DSN_LENGTH + 1) > 32)
        return _QTSetInternalErrorCode(qt, QT_INTR);
    if (strpbrk(name, ";{}"))
        return _QTSetInternalErrorCode(qt, QT_BADP);  // would add attributes of its own
    // The type name is input here, read from the caller's structure. The last byte is set to zero
    // so that the reads below end within the field.
    info->typeName[sizeof(info->typeName) - 1] = 0;
    const DataSourceType* type = info->typeName[0] ? ResolvedType(info->typeName) : nullptr;
    info->typeCode = type ? type->code : _QTDSNameToDSType(info->typeName);
    QTCopyText(info->dataSource, 33, name);
    info->levels = 0;
    info->passwordLevels = 0;
    _QTSetWaitCursor(qt);
    SQLHDBC hdbc = SQL_NULL_HDBC;
    LONG status;
    if (!SQL_SUCCEEDED(SQLAllocConnect(QTEnvironment(), &hdbc))) {
        status = _QTDebugGetError(qt, SQL_NULL_HDBC, SQL_NULL_HSTMT);
    } else {
        status = BrowseLevels(qt, hdbc, name, type, info);
        // A browse that stopped between levels still holds its connection open, so it is
        // disconnected before the handle is freed, whatever the status.
        SQLDisconnect(hdbc);
        SQLFreeConnect(hdbc);
    }
    _QTRestoreClientCursor(qt);
    return _QTSetInternalErrorCode(qt, status);
}

namespace {

void CopyCut(char* buffer, LONG size, const std::string& text)
{
    if (buffer && size > 0)
        QTCopyText(buffer, (size_t)size, text.c_str());
}

}  // namespace

extern "C" QTEXPORT QTSTATUS QTAPI QTConfigDataSource(QTObject* qt, const char* typeName, char* name,
                                                    LONG nameSize, char* server, LONG serverSize,
                                                    char* database, LONG databaseSize)
{
    if (!QTIsObject(qt))
        return QT_BADP;
    if (nameSize <= 0 || serverSize < 0 || databaseSize < 0 || !QTWritable(name, nameSize) ||
        (serverSize && !QTWritable(server, serverSize)) ||
        (databaseSize && !QTWritable(database, databaseSize)))
        return _QTSetInternalErrorCode(qt, QT_BADP);
    const DataSourceType* type = ResolvedType(typeName);
    if (!type || type->code == 0)
        return _QTSetInternalErrorCode(qt, QT_TYPE);
    // Taken before the new source is registered; comparing it with a second listing afterwards
    // shows which name was added.
    std::vector<std::string> before = AllSources();
    LONG status = QT_SUCCESS;
    // The source to add, as the caller describes it.
    QTConnectInfo ci{};
    QTCopyText(ci.typeName, sizeof(ci.typeName), type->name.c_str());
    QTCopyText(ci.dataSource, (size_t)std::min<LONG>(nameSize + 1, sizeof(ci.dataSource)), name);
    if (server && serverSize)
        QTCopyText(ci.server, (size_t)std::min<LONG>(serverSize + 1, sizeof(ci.server)), server);
    if (database && databaseSize)
        QTCopyText(ci.path, (size_t)std::min<LONG>(databaseSize + 1, sizeof(ci.path)), database);
    // A section with a Driver entry means that the source exists. The name is cleared so that it
    // is not registered over, and since nothing is added, the output buffers come back empty.
    if (ci.dataSource[0] && !ProfileValue(ci.dataSource, "Driver").empty())
        ci.dataSource[0] = 0;  // already there: nothing to add
    if (ci.dataSource[0]) {
        status = CreateTypedSource(&ci, ci.dataSource);
    }
    std::string added;
    if (status == QT_SUCCESS)
        for (const std::string& n : AllSources())
            if (std::find(before.begin(), before.end(), n) == before.end()) {
                added = n;
                break;
            }
    std::string addedServer, addedDatabase;
    // Only server types report a server and a database. If the new source has no server, the
    // status is QT_NOSV, although the source stays registered and its name is returned.
    if (!added.empty() && (type->code >> 16 & kServerClass)) {
        addedServer = ServerOf(added.c_str(), *type);
        if (addedServer.empty())
            status = QT_NOSV;
        addedDatabase = ProfileValue(added.c_str(), "Database");
    }
    // These buffers were also the input, so they are overwritten only now that their contents have
    // been copied into ci and used.
    CopyCut(name, nameSize, added);
    CopyCut(server, serverSize, addedServer);
    CopyCut(database, databaseSize, addedDatabase);
    return _QTSetInternalErrorCode(qt, status);
}
