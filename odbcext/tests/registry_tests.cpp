// The data-source registry: the type table, names built from type and path,
// typed sources registered from the varends.ini template, listings.
#include "qtfixture.h"

#include <testkit.h>

using namespace qttest;

namespace {

std::vector<std::string> Items(QTLIST* list)
{
    std::vector<std::string> out;
    for (LONG i = 0; i < QTListCountItems(list); i++)
        out.push_back(QTListGetItemPtr(list, i));
    // The texts have been copied into strings by now, so freeing the list leaves the result
    // intact.
    QTListFree(list);
    return out;
}

// The comparison is exact, including case.
bool Has(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

std::string WindowsFile(const char* name)
{
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, sizeof(dir));
    return std::string(dir) + "\\" + name;
}

// A source has two parts in odbc.ini: its own section and its entry under "ODBC Data Sources". A
// null key deletes the whole section, a null value just the one entry.
void Unregister(const char* name)
{
    WritePrivateProfileStringA(name, nullptr, nullptr, "odbc.ini");
    WritePrivateProfileStringA("ODBC Data Sources", name, nullptr, "odbc.ini");
}

// The inherited qt is created but not connected; each test makes the connects it needs.
class RegistryTest : public QueryTest {};

// The odbc.ini section of a source as "key=value;" texts, read at the moment the
// library begins to wait for its connect: a source registered for a connect
// that fails is gone again afterwards.
struct SectionWatch {
    // A pointer and not a copy of the name, because the connect itself fills in dataSource after
    // the watch has been set up.
    const QTConnectInfo* record;
    // Empty until a section has been captured.
    std::string section;

    static QTSTATUS CALLBACK Callback(void* data, QTObject*, DWORD message, DWORD, void*)
    {
        auto* self = static_cast<SectionWatch*>(data);
        // Keeps the first section seen, so a later wait does not append to it.
        if (message == QTCB_WAIT_BEGIN && self->section.empty()) {
            char text[4096] = "";
            DWORD n = GetPrivateProfileSectionA(self->record->dataSource, text, sizeof(text), "odbc.ini");
            // The section arrives as null-terminated texts one after another, closed by an extra
            // null. "Driver=a", null, "FileType=b", null becomes "Driver=a;FileType=b;".
            for (const char* p = text; p < text + n && *p; p += strlen(p) + 1)
                self->section += std::string(p) + ";";
        }
        // The watch only looks on and reports every message, the wait included, as not handled.
        return QTCB_NOT_HANDLED;
    }
};

TEST_F(RegistryTest, TypesComeFromTheStringTableAndTheInstalledDrivers)
{
    QTLIST* list = nullptr;
    ASSERT_EQ(QTListValidDataSourceTypes(qt, &list), QT_SUCCESS);
    std::vector<std::string> valid = Items(list);
    // An exact count, so a type added to the library's list has to be counted here too.
    EXPECT_EQ(valid.size(), 13u);
    for (const char* t : {"dBase", "Text", "SQL Server", "Oracle7", "DB2", "ODBC"})
        EXPECT_TRUE(Has(valid, t)) << t;
    ASSERT_EQ(QTListDataSourceTypes(qt, &list), QT_SUCCESS);
    // The SQLite driver is of no known type: listed as installed all the same.
    EXPECT_TRUE(Has(Items(list), "SQLite3"));
}

TEST_F(RegistryTest, ATypedSourceIsRegisteredFromTheTemplate)
{
    // Removed first, so that finding the file after the connect shows that the connect created it.
    DeleteFileA(WindowsFile("varends.ini").c_str());
    QTConnectInfo ci{};
    strcpy(ci.path, "C:\\DATA\\SALES");
    strcpy(ci.typeName, "dBase");
    SectionWatch watch{&ci, ""};
    QTObject* watched = nullptr;
    // The fixture's qt was created without a callback, so the watch needs an object of its own.
    ASSERT_EQ(QTCreate(1, SectionWatch::Callback, &watch, &watched), QT_SUCCESS);
    EXPECT_EQ(QTConnectTo(watched, &ci), QT_FAIL);  // no such driver here
    // The name is the type, an underscore and the path, used whole because it is short.
    EXPECT_STREQ(ci.dataSource, "dBase_C:\\DATA\\SALES");
    EXPECT_EQ(GetFileAttributesA(WindowsFile("varends.ini").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof(system));
    // The keys are compared in the order they stand in the section. DataDirectory comes from the
    // record's path, and FileType reads dBase4 although the record's type is dBase.
    EXPECT_EQ(watch.section, "Driver=" + std::string(system) +
                                 "\\SIMBA.DLL;Description=dBase Data;FileType=dBase4;"
                                 "DataDirectory=C:\\DATA\\SALES;SingleUser=False;");
    // Registered for the failed connect alone, and removed with it.
    char type[64];
    // The default is empty, so an empty result means that the entry is missing.
    GetPrivateProfileStringA("ODBC Data Sources", ci.dataSource, "", type, sizeof(type), "odbc.ini");
    EXPECT_STREQ(type, "");
    char* text = nullptr;
    EXPECT_EQ(QTGetRegistrationInfo(watched, ci.dataSource, &text), QT_FAIL);
    EXPECT_EQ(LastCode(watched), QT_CANF);
    QTDestroy(watched);
}

TEST_F(RegistryTest, LongPathsGiveShortenedNamesAndAnUnknownTemplateTypeIsRefused)
{
    QTConnectInfo ci{};
    strcpy(ci.typeName, "Text");
    strcpy(ci.path, "C:\\DATA\\A RATHER LONG FOLDER\\REPORTS");
    // The status does not matter here, only the name built on the way.
    QTConnectTo(qt, &ci);
    // Type and full path would make 41 characters. The drive and the last folder are kept and the
    // middle becomes three dots.
    EXPECT_STREQ(ci.dataSource, "Text_C:\\...\\REPORTS");
    Unregister(ci.dataSource);
    QTConnectInfo server{};
    strcpy(server.typeName, "Oracle7");  // its template section is empty
    // For a network path the server takes the place of the type in the name: SRV, an underscore,
    // then VOL\DIR.
    strcpy(server.path, "\\\\SRV\\VOL\\DIR");
    EXPECT_EQ(QTConnectTo(qt, &server), QT_FAIL);
    EXPECT_STREQ(server.dataSource, "SRV_VOL\\DIR");
    // The name is built before the template is consulted, so it is filled in even though the type
    // is refused.
    EXPECT_EQ(LastCode(qt), QT_TMPL);
}

TEST_F(RegistryTest, AShortenedNameOfAnotherPathIsNotTakenForThisOne)
{
    // Another path's source under the name this path shortens to.
    const char* name = "Text_C:\\...\\REPORTS";
    // An installed driver is named on purpose: the refusal must then come from the differing
    // DataDirectory, not from a missing driver.
    WritePrivateProfileStringA(name, "Driver", "SQLite3", "odbc.ini");
    WritePrivateProfileStringA(name, "DataDirectory", "C:\\OTHER\\FOLDER OF SOMEONE ELSE\\REPORTS", "odbc.ini");
    QTConnectInfo ci{};
    strcpy(ci.typeName, "Text");
    strcpy(ci.path, "C:\\DATA\\A RATHER LONG FOLDER\\REPORTS");
    // Both paths shorten to the same name, so the name alone cannot tell them apart. The stored
    // directory has to match as well.
    EXPECT_EQ(QTConnectTo(qt, &ci), QT_FAIL);
    EXPECT_STREQ(ci.dataSource, name);
    EXPECT_EQ(LastCode(qt), QT_NAUT);
    // Its own path's source under that name is used.
    WritePrivateProfileStringA(name, "DataDirectory", ci.path, "odbc.ini");
    // A new record with an empty dataSource, so the name is derived from type and path again and
    // not taken from the earlier attempt.
    QTConnectInfo same{};
    strcpy(same.typeName, "Text");
    strcpy(same.path, ci.path);
    EXPECT_EQ(QTConnectTo(qt, &same), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_ODBC);  // found and connected to: SQLite wants a database
    Unregister(name);
}

TEST_F(RegistryTest, ServersOfTheSourcesOfAType)
{
    QTConnectInfo a{};
    strcpy(a.typeName, "SQL Server");
    strcpy(a.server, "ALPHA");
    strcpy(a.path, "Sales");
    QTConnectTo(qt, &a);
    QTConnectInfo b = a;
    // The copy brought along the name built for a. It is cleared so that the connect builds one
    // from ALPHA and Stock.
    strcpy(b.dataSource, "");
    strcpy(b.path, "Stock");
    QTConnectTo(qt, &b);
    EXPECT_STREQ(b.dataSource, "ALPHA_Stock");
    // Configured by hand as the template would have registered them (the failed
    // connects above took theirs away again).
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof(system));
    for (const QTConnectInfo* ci : {&a, &b}) {
        WritePrivateProfileStringA(ci->dataSource, "Driver", (std::string(system) + "\\SQLSRVR.DLL").c_str(),
                                   "odbc.ini");
        WritePrivateProfileStringA(ci->dataSource, "Server", "ALPHA", "odbc.ini");
        WritePrivateProfileStringA("ODBC Data Sources", ci->dataSource, "SQL Server", "odbc.ini");
    }
    QTLIST* list = nullptr;
    ASSERT_EQ(QTListServers(qt, "SQL Server", &list), QT_SUCCESS);
    // Two sources name the same server, and it must be listed once. Another SQL Server source in
    // odbc.ini with a different server would break this.
    EXPECT_EQ(Items(list), std::vector<std::string>{"ALPHA"});
    // Starts at 0 and is expected to become 1, then 0 again, so each call must really write its
    // answer.
    SHORT browsing = 0;
    ASSERT_EQ(QTIsBrowsingSupported(qt, "SQL Server", &browsing), QT_SUCCESS);
    EXPECT_EQ(browsing, 1);
    ASSERT_EQ(QTIsBrowsingSupported(qt, "dBase", &browsing), QT_SUCCESS);
    EXPECT_EQ(browsing, 0);  // file-based
    Unregister(a.dataSource);
    Unregister(b.dataSource);
}

TEST_F(RegistryTest, GenericPairsCannotAddSectionsOrLoadLibrariesOfTheirChoice)
{
    // The first two values carry line breaks that would start a new section in the file. The third
    // names a driver by file path instead of an installed driver's name. The fourth has a key that
    // would itself read as a section header.
    const char* refused[] = {
        "Driver=SQLite3;Database=/tmp/x.qsf\r\n[QtEvil]\r\nDriver=/tmp/evil.so",
        "Driver=SQLite3;Database=/tmp/x.qsf\n[QtEvil]",
        "Driver=/tmp/evil.so;Database=/tmp/x.qsf",
        "Driver=SQLite3;[QtEvil]=1",
    };
    for (const char* pairs : refused) {
        Source s("QtPairs" + std::to_string(GetCurrentProcessId()), pairs);
        EXPECT_EQ(QTConnectTo(qt, &s.info), QT_FAIL) << pairs;
        EXPECT_EQ(LastCode(qt), QT_NAUT) << pairs;
        char driver[64] = "";
        // Neither the smuggled section nor the source's own may exist: the refusal must leave
        // nothing written, not even the harmless pairs.
        GetPrivateProfileStringA("QtEvil", "Driver", "", driver, sizeof(driver), "odbc.ini");
        EXPECT_STREQ(driver, "") << pairs;
        GetPrivateProfileStringA(s.info.dataSource, "Driver", "", driver, sizeof(driver), "odbc.ini");
        EXPECT_STREQ(driver, "") << pairs;
    }
    // The pairs are acceptable here; the closing bracket in the name would end the section header
    // early.
    Source badName("Qt]Name", "Driver=SQLite3;Database=/tmp/x.qsf");
    EXPECT_EQ(QTConnectTo(qt, &badName.info), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_NAUT);
}

TEST_F(RegistryTest, RegistrationInfoNeverShowsAPassword)
{
    std::string name = "QtSecret" + std::to_string(GetCurrentProcessId());
    // Only the section is written, with no entry under "ODBC Data Sources"; the registration is
    // read all the same.
    WritePrivateProfileStringA(name.c_str(), "Driver", "SQLite3", "odbc.ini");
    WritePrivateProfileStringA(name.c_str(), "UID", "scott", "odbc.ini");
    WritePrivateProfileStringA(name.c_str(), "PWD", "tiger", "odbc.ini");
    WritePrivateProfileStringA(name.c_str(), "Password", "tiger", "odbc.ini");
    char* text = nullptr;
    ASSERT_EQ(QTGetRegistrationInfo(qt, name.c_str(), &text), QT_SUCCESS);
    // The five letters of the password show as eight asterisks, so its length is hidden too. Both
    // spellings of the key are masked, while the user name stays readable.
    EXPECT_STREQ(text, "Driver=SQLite3;UID=scott;PWD=********;Password=********;");
    QTFree(text);
    Unregister(name.c_str());
}

TEST_F(RegistryTest, RegistrationInfoAndListingsOfAGenericSource)
{
    Source s = SqliteSource("reginfo");
    // After a successful connect the registration stays, unlike that of a failed one, so it can be
    // read and listed below.
    ASSERT_EQ(QTConnectTo(qt, &s.info), QT_SUCCESS);
    char* text = nullptr;
    ASSERT_EQ(QTGetRegistrationInfo(qt, s.info.dataSource, &text), QT_SUCCESS);
    // A test for the beginning of the text only, since the database path after it differs from run
    // to run.
    EXPECT_EQ(std::string(text).rfind("Driver=SQLite3;Database=", 0), 0u) << text;
    QTFree(text);
    EXPECT_EQ(QTGetRegistrationInfo(qt, "NoSuchSource", &text), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_CANF);
    QTLIST* list = nullptr;
    ASSERT_EQ(QTListDataSources(qt, nullptr, nullptr, &list), QT_SUCCESS);
    EXPECT_TRUE(Has(Items(list), s.info.dataSource));
    ASSERT_EQ(QTListDataSources(qt, "dBase", nullptr, &list), QT_SUCCESS);
    EXPECT_FALSE(Has(Items(list), s.info.dataSource));
    // An unknown type is an error, whereas a known type without this source gives a list that
    // lacks it.
    EXPECT_EQ(QTListDataSources(qt, "Nonsense", nullptr, &list), QT_FAIL);
    QTListFree(list);
}

}  // namespace
