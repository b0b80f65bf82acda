// Browsing and configuring data sources against the browse test driver (a native
// driver of ours that answers SQLBrowseConnect level by level, registered in the
// tests' odbcinst.ini as a server type): the login prompt of a connect, the walk
// of the levels, the server form of the listing, and adding a source of a type.
#include "qtfixture.h"

#include <stdlib.h>

#include <map>

using namespace qttest;

namespace {

// Returns an empty string when ODBCSYSINI is unset, which SetUp turns into a fatal failure before
// any source is written.
std::string DriverPath()
{
    const char* dir = getenv("ODBCSYSINI");
    return dir ? std::string(dir) + "/libqtbrowse.so" : "";
}

// Sources of the test driver, written into odbc.ini as an administrator would,
// and removed at the end.
class BrowseTest : public ::testing::Test {
protected:
    // Creates the one query object a test shares. The prompt is handed over by address, so a test
    // changes what the login callback answers by assigning to the member afterwards, without
    // creating qt again.
    void SetUp() override
    {
        ASSERT_FALSE(DriverPath().empty()) << "ODBCSYSINI names the tests' driver list";
        ASSERT_EQ(QTCreate(1, LoginPrompt::Callback, &prompt, &qt), QT_SUCCESS);
    }
    // The object goes first, then the sources. For each name a null key deletes the whole section,
    // and a null value deletes just that name's line in the list of sources.
    void TearDown() override
    {
        QTDestroy(qt);
        for (const std::string& name : sources) {
            WritePrivateProfileStringA(name.c_str(), nullptr, nullptr, "odbc.ini");
            WritePrivateProfileStringA("ODBC Data Sources", name.c_str(), nullptr, "odbc.ini");
        }
    }
    // A new source of the driver with these entries; its name.
    std::string Add(const std::map<std::string, std::string>& entries)
    {
        // The process id keeps parallel runs apart and the counter keeps the sources of one run
        // apart, across tests too since it is static. In process 40 the first two names are
        // QtBrw40_1 and QtBrw40_2.
        static int serial = 0;
        std::string name = "QtBrw" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
        // The list entry gives the source its type, Sybase, while the Driver entry of its section
        // names the test library that really answers.
        WritePrivateProfileStringA("ODBC Data Sources", name.c_str(), "Sybase", "odbc.ini");
        WritePrivateProfileStringA(name.c_str(), "Driver", DriverPath().c_str(), "odbc.ini");
        for (const auto& [key, value] : entries)
            WritePrivateProfileStringA(name.c_str(), key.c_str(), value.c_str(), "odbc.ini");
        // Remembered here so that TearDown removes the source even when the test stops at a fatal
        // assertion.
        sources.push_back(name);
        return name;
    }
    QTObject* qt = nullptr;
    LoginPrompt prompt;
    std::vector<std::string> sources;
};

// A single level, since there is no "|". UID comes first, so that is the keyword the driver
// insists on in the next request; the PWD part is what makes the source want a password.
const char kLoginLevel[] = "UID:Login ID=?;PWD:Password=?";
// Two levels: the first asks for a server, the second for a database and a login together.
const char kTwoLevels[] = "SERVER:Server=?|DATABASE:Database=?;UID:Login ID=?;PWD:Password=?";

// One login prompt and its outcome: answer is what the callback returns, password what it
// supplies, and status and code are what the connect then gives.
struct PromptCase {
    QTSTATUS answer;
    const char* password;
    QTSTATUS status;
    LONG code;
};

TEST_F(BrowseTest, AConnectAsksTheClientForALoginWhenTheSourceWantsAPassword)
{
    // Every source here accepts only "secret". In the last case the connect goes on without a
    // login, so the driver compares an empty password with "secret" and refuses, which is why the
    // code is QT_ODBC and not one for a failed callback.
    const PromptCase cases[] = {
        {QT_SUCCESS, "secret", QT_SUCCESS, QT_SUCCESS},
        {QT_SUCCESS, "wrong", QT_FAIL, QT_ODBC},   // the driver refuses it
        {QT_FAIL, "secret", QT_FAIL, QT_CCON},
        {QT_CANCELLED, "secret", QT_CANCELLED, QT_CANCELLED},
        {QTCB_NOT_HANDLED, "secret", QT_FAIL, QT_ODBC},  // connected without a login
    };
    for (const PromptCase& c : cases) {
        Source source(Add({{"BrowseLevels", kLoginLevel}, {"Password", "secret"}}));
        // Assigning a whole LoginPrompt also puts its count back, so the check for exactly one
        // prompt holds for this case alone.
        prompt = LoginPrompt{c.answer, "scott", c.password, 0};
        EXPECT_EQ(QTConnectTo(qt, &source.info), c.status) << c.answer;
        EXPECT_EQ(LastCode(qt), c.code) << c.answer;
        EXPECT_EQ(prompt.prompts, 1) << c.answer;
        // Only a successful case has a connection to ask for its user and to close. Closing it
        // leaves qt free for the next case.
        if (c.status == QT_SUCCESS) {
            char user[64] = "";
            EXPECT_EQ(QTGetUserID(qt, sizeof(user), user), QT_SUCCESS);
            EXPECT_STREQ(user, "scott");
            EXPECT_EQ(QTDisconnectFrom(qt, nullptr), QT_SUCCESS);
        }
    }
}

TEST_F(BrowseTest, NoPromptWithALoginGivenOrASourceWithoutPassword)
{
    // This level has no PWD part and the source has no Password entry, so nothing calls for a
    // login and the driver accepts an empty password.
    Source open(Add({{"BrowseLevels", "SERVER:Server=?"}, {"Server", "alpha"}}));
    EXPECT_EQ(QTConnectTo(qt, &open.info), QT_SUCCESS) << LastExplanation(qt);
    Source withLogin(Add({{"BrowseLevels", kLoginLevel}, {"Password", "secret"}}), "", "scott", "secret");
    EXPECT_EQ(QTConnectTo(qt, &withLogin.info), QT_SUCCESS) << LastExplanation(qt);
    // Covers both connects above, as the count is not reset between them.
    EXPECT_EQ(prompt.prompts, 0);
    // Without a callback nobody is asked: the source is connected without a login.
    QTObject* plain = nullptr;
    ASSERT_EQ(QTCreate(1, nullptr, nullptr, &plain), QT_SUCCESS);
    Source guarded(Add({{"BrowseLevels", kLoginLevel}, {"Password", "secret"}}));
    EXPECT_EQ(QTConnectTo(plain, &guarded.info), QT_FAIL);
    EXPECT_EQ(LastCode(plain), QT_ODBC);
    // The words come from the driver's own diagnostic in browsedriver.c, so this also shows that
    // the driver's message reaches the explanation. Changing the text there breaks this check.
    EXPECT_NE(LastExplanation(plain).find("password refused"), std::string::npos);
    QTDestroy(plain);
}

TEST_F(BrowseTest, TheLevelsAreWalkedWithTheSourcesEntriesAndTheClientsLogin)
{
    // Server and Database are the source's answers to the two levels; Password is what the driver
    // compares with, not an answer. The driver should see three requests: the source name, then
    // SERVER=alpha, then the database with the prompted login.
    std::string name = Add({{"BrowseLevels", kTwoLevels}, {"Server", "alpha"}, {"Database", "sales"},
                            {"Password", "secret"}});
    prompt = LoginPrompt{QT_SUCCESS, "scott", "secret", 0};
    QTDataSourceInfo info{};
    strcpy(info.typeName, "Sybase");
    ASSERT_EQ(QTGetDataSourceInfo(qt, name.c_str(), &info), QT_SUCCESS) << LastExplanation(qt);
    EXPECT_EQ(info.typeCode, 0x20000012u);
    EXPECT_EQ(std::string(info.dataSource), name);
    EXPECT_EQ(info.levels, 2);
    // Bit 0 stands for the first level and bit 1 for the second, so a password asked for at level
    // two alone gives 0x2.
    EXPECT_EQ(info.passwordLevels, 0x2u);  // the second level asks
    EXPECT_EQ(prompt.prompts, 1);
    // A password asked for at the first level sets its bit without a prompt.
    std::string first = Add({{"BrowseLevels", "PWD:Password=?"}, {"PWD", "secret"}, {"Password", "secret"}});
    prompt.prompts = 0;
    ASSERT_EQ(QTGetDataSourceInfo(qt, first.c_str(), &info), QT_SUCCESS) << LastExplanation(qt);
    EXPECT_EQ(info.levels, 1);
    EXPECT_EQ(info.passwordLevels, 0x1u);
    EXPECT_EQ(prompt.prompts, 0);
}

// One failing walk: entries become the source's section, typeName is the type passed in, prompt is
// how the callback behaves, and what labels the failure messages.
struct BrowseFailure {
    const char* what;
    std::map<std::string, std::string> entries;
    const char* typeName;
    LoginPrompt prompt;
    LONG code;
};

TEST_F(BrowseTest, BrowseFailuresGiveTheirCodes)
{
    const std::string longValue(255, 'x');
    // BrowseFail 2 refuses the second request, the one carrying SERVER=alpha, because the request
    // with the source name counts as level 1. In the last case an unquoted login would read
    // UID=scott;PWD=secret;PWD=wrong, and the driver takes the first PWD it finds, so it would
    // accept. A refusal shows that the user name stayed one value. The 255 characters would fit
    // the driver's own buffers, and the code expected is QT_INTR, not the QT_ODBC of a driver's
    // refusal.
    const BrowseFailure cases[] = {
        {"same keyword twice", {{"BrowseLevels", "SERVER:Server=?|SERVER:Server=?"}, {"Server", "alpha"}}, "",
         {}, QT_BROW},
        {"login cancelled", {{"BrowseLevels", kTwoLevels}, {"Server", "alpha"}, {"Database", "sales"}}, "",
         {QT_CANCELLED, "", "", 0}, QT_ACCS},
        {"entry missing", {{"BrowseLevels", kTwoLevels}, {"Server", "alpha"}}, "", {}, QT_ENTR},
        {"server missing", {{"BrowseLevels", "SERVER:Server=?"}}, "SQL Server", {}, QT_NOSV},
        {"request too long", {{"BrowseLevels", kTwoLevels}, {"Server", longValue}}, "", {}, QT_INTR},
        {"driver refuses a level", {{"BrowseLevels", kTwoLevels}, {"Server", "alpha"}, {"BrowseFail", "2"}}, "",
         {}, QT_ODBC},
        {"password refused",
         {{"BrowseLevels", kTwoLevels}, {"Server", "alpha"}, {"Database", "sales"}, {"Password", "secret"}}, "",
         {QT_SUCCESS, "scott", "wrong", 0}, QT_ODBC},
        // A login cannot add attributes of its own to the request.
        {"login with attributes",
         {{"BrowseLevels", kTwoLevels}, {"Server", "alpha"}, {"Database", "sales"}, {"Password", "secret"}}, "",
         {QT_SUCCESS, "scott;PWD=secret", "wrong", 0}, QT_ODBC},
    };
    for (const BrowseFailure& c : cases) {
        std::string name = Add(c.entries);
        prompt = c.prompt;
        QTDataSourceInfo info{};
        // An empty type name leaves the type open. With "SQL Server" a missing server has a code
        // of its own, QT_NOSV, where the other missing entry gives QT_ENTR.
        strcpy(info.typeName, c.typeName);
        EXPECT_EQ(QTGetDataSourceInfo(qt, name.c_str(), &info), QT_FAIL) << c.what;
        EXPECT_EQ(LastCode(qt), c.code) << c.what << ": " << LastExplanation(qt);
    }
    // A source whose Server is missing takes it from its Address (SQL Server).
    std::string addressed = Add({{"BrowseLevels", "SERVER:Server=?"}, {"Address", "\\\\beta\\pipe\\sql\\query"}});
    QTDataSourceInfo info{};
    strcpy(info.typeName, "SQL Server");
    EXPECT_EQ(QTGetDataSourceInfo(qt, addressed.c_str(), &info), QT_SUCCESS) << LastExplanation(qt);
    // Put into a request, this name would read DSN=a;DRIVER=x, which is two attributes, so it is
    // refused as a bad parameter.
    EXPECT_EQ(QTGetDataSourceInfo(qt, "a;DRIVER=x", &info), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
}

TEST_F(BrowseTest, AServerListsItsCataloguesElseTheDatabasesOfItsSources)
{
    std::string server = Add({{"Catalogs", "north,south"}});  // a source named for its server
    QTLIST* list = nullptr;
    ASSERT_EQ(QTListDataSources(qt, "Sybase", server.c_str(), &list), QT_SUCCESS) << LastExplanation(qt);
    std::vector<std::string> names;
    for (LONG i = 0; i < QTListCountItems(list); i++)
        names.push_back(QTListGetItemPtr(list, i));
    // The names come back in the order of the Catalogs entry, which the driver hands out one row
    // at a time.
    EXPECT_EQ(names, (std::vector<std::string>{"north", "south"}));
    QTListFree(list);

    // No source is named gamma, so the listing falls back to the Database entries of sources whose
    // Server is gamma. The server is compared without regard to case, which brings in stock; the
    // repeated sales appears once, and delta's database stays out.
    Add({{"Server", "gamma"}, {"Database", "sales"}});
    Add({{"Server", "GAMMA"}, {"Database", "stock"}});
    Add({{"Server", "gamma"}, {"Database", "sales"}});
    Add({{"Server", "delta"}, {"Database", "other"}});
    ASSERT_EQ(QTListDataSources(qt, "Sybase", "gamma", &list), QT_SUCCESS);
    names.clear();
    for (LONG i = 0; i < QTListCountItems(list); i++)
        names.push_back(QTListGetItemPtr(list, i));
    EXPECT_EQ(names, (std::vector<std::string>{"sales", "stock"}));
    QTListFree(list);
    SHORT browsing = 0;
    ASSERT_EQ(QTIsBrowsingSupported(qt, "Sybase", &browsing), QT_SUCCESS);
    EXPECT_EQ(browsing, 1);
    EXPECT_EQ(QTListDataSources(qt, "Nonsense", "gamma", &list), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_TYPE);
    QTListFree(list);
}

TEST_F(BrowseTest, TypeInfoGivesCodeNameAndExtensions)
{
    QTDataSourceTypeInfo info{};
    ASSERT_EQ(QTGetDataSourceTypeInfo(qt, "Text Driver", &info), QT_SUCCESS);  // an alias
    EXPECT_EQ(info.typeCode, 0x40000012u);
    EXPECT_STREQ(info.typeName, "Text");
    EXPECT_STREQ(info.extensions, "*.TXT;*.CSV");
    ASSERT_EQ(QTGetDataSourceTypeInfo(qt, "Sybase", &info), QT_SUCCESS);
    EXPECT_EQ(info.typeCode, 0x20000012u);
    // An unknown type gives QT_NAUT here, while QTListDataSources reports QT_TYPE for the same
    // name.
    EXPECT_EQ(QTGetDataSourceTypeInfo(qt, "Nonsense", &info), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_NAUT);
    // The type is a known one, so the failure can come only from the null result pointer.
    EXPECT_EQ(QTGetDataSourceTypeInfo(qt, "Text", nullptr), QT_FAIL);
    EXPECT_EQ(LastCode(qt), QT_BADP);
}

TEST_F(BrowseTest, ConfiguringAddsASourceOfTheTypeAndReportsIt)
{
    std::string wanted = "QtCfg" + std::to_string(GetCurrentProcessId());
    // Registered before the call, so that TearDown removes the source even if the assertion on the
    // call fails.
    sources.push_back(wanted);
    // These buffers are both input and output: they carry the proposed values in and the
    // configured ones back, hence the sizes passed along with them.
    char name[64], server[8], database[64];
    strcpy(name, wanted.c_str());
    strcpy(server, "ALPHA");
    strcpy(database, "Sales");
    ASSERT_EQ(QTConfigDataSource(qt, "SQL Server", name, sizeof(name), server, sizeof(server), database,
                                 sizeof(database)),
              QT_SUCCESS) << LastCode(qt);
    EXPECT_EQ(std::string(name), wanted);
    EXPECT_STREQ(server, "ALPHA");
    EXPECT_STREQ(database, "Sales");
    char driver[MAX_PATH] = "";
    GetPrivateProfileStringA(wanted.c_str(), "Driver", "", driver, sizeof(driver), "odbc.ini");
    EXPECT_NE(std::string(driver).find("SQLSRVR.DLL"), std::string::npos);
    // Already there: the list gains nothing, and the buffers come back empty.
    EXPECT_EQ(QTConfigDataSource(qt, "SQL Server", name, sizeof(name), server, sizeof(server), database,
                                 sizeof(database)),
              QT_SUCCESS);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(server, "");
    struct Refused {
        const char* type;
        const char* name;
        LONG code;
    };
    // The last name would close its section header and open a section called Evil if it were
    // written to odbc.ini as it stands.
    const Refused refused[] = {
        {"Nonsense", "QtCfgX", QT_TYPE},
        {"Sybase", "QtCfgY", QT_TMPL},  // an empty template section
        {"SQL Server", "QtCfg]\r\n[Evil", QT_NAUT},
    };
    for (const Refused& r : refused) {
        // Copied in for each case because the call may rewrite the buffer, as the empty name above
        // shows.
        strcpy(name, r.name);
        EXPECT_EQ(QTConfigDataSource(qt, r.type, name, sizeof(name), nullptr, 0, nullptr, 0), QT_FAIL) << r.name;
        EXPECT_EQ(LastCode(qt), r.code) << r.name;
    }
    char evil[64] = "";
    // The default is empty, so an empty result means that no Evil section with a Driver entry came
    // into being.
    GetPrivateProfileStringA("Evil", "Driver", "", evil, sizeof(evil), "odbc.ini");
    EXPECT_STREQ(evil, "");
}

}  // namespace
