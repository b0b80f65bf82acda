// Shared fixtures of the query-interface tests: a query object, and real data
// sources (a SQLite file registered as a temporary ODBC source; PostgreSQL when
// the test script started a server and named it in OMBRA_PG_*).
#pragma once

#include "querytool.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace qttest {

// The precise code of the last error.
inline LONG LastCode(QTObject* qt)
{
    QTErrorRecord r;
    QTGetLastError(qt, &r);
    return r.code;
}

inline std::string LastMessage(QTObject* qt)
{
    QTErrorRecord r;
    QTGetLastError(qt, &r);
    return r.message ? r.message : "";
}

inline std::string LastExplanation(QTObject* qt)
{
    QTErrorRecord r;
    QTGetLastError(qt, &r);
    return r.explanation ? r.explanation : "";
}

// The client's side of the login prompt (message 3064): counts the prompts and
// answers each with `answer`, filling in the login first. Pass `this` as the
// callback data of QTCreate with LoginPrompt::Callback.
struct LoginPrompt {
    QTSTATUS answer = QT_SUCCESS;
    std::string user, password;
    int prompts = 0;

    static QTSTATUS CALLBACK Callback(void* data, QTObject*, DWORD message, DWORD, void* out)
    {
        auto* self = static_cast<LoginPrompt*>(data);
        if (message != QTCB_LOGIN)
            return QTCB_NOT_HANDLED;
        self->prompts++;
        char* fields = static_cast<char*>(out);
        strncpy(fields, self->user.c_str(), 255);
        strncpy(fields + 256, self->password.c_str(), 255);
        return self->answer;
    }
};

// A connect record for a data source by name, with an optional generic
// registration ("key=value;..." pairs) and login.
struct Source {
    QTConnectInfo info{};
    QTLogin login{};

    explicit Source(const std::string& name, const std::string& pairs = "",
                    const std::string& user = "", const std::string& password = "")
    {
        strncpy(info.dataSource, name.c_str(), sizeof(info.dataSource) - 1);
        strcpy(info.typeName, "ODBC");
        strncpy(info.path, pairs.c_str(), sizeof(info.path) - 1);
        if (!user.empty() || !password.empty()) {
            strncpy(login.userId, user.c_str(), sizeof(login.userId) - 1);
            strncpy(login.password, password.c_str(), sizeof(login.password) - 1);
            info.logins = &login;
        }
    }
    Source(const Source& other) { *this = other; }
    Source& operator=(const Source& other)
    {
        info = other.info;
        login = other.login;
        if (other.info.logins)
            info.logins = &login;
        return *this;
    }
};

// Unix path of a fresh SQLite database file and a data source for it; each
// call gives a new source name, because unixODBC caches sources per process.
Source SqliteSource(const std::string& stem);

// PostgreSQL source from the script's environment; empty name when no server.
Source PostgresSource(bool withLogin = true);
bool HavePostgres();

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QTCreate(1, nullptr, nullptr, &qt), QT_SUCCESS); }
    void TearDown() override
    {
        if (qt)
            QTDestroy(qt);
    }

    // Runs statements directly, failing the test on any error.
    void Run(const std::vector<std::string>& statements)
    {
        for (const std::string& s : statements)
            ASSERT_EQ(QTExecuteStmt(qt, s.c_str(), 0), QT_SUCCESS) << s << ": " << LastExplanation(qt);
    }

    // Column `c` of the current row as text ("<null>" for a null value).
    std::string Text(LONG c)
    {
        QTValue v{};
        v.type = QT_TEXT;
        if (QTFetchAllocate(qt, c, &v) != QT_SUCCESS)
            return "<error " + std::to_string(LastCode(qt)) + ">";
        if (v.indicator == QT_NULL_VALUE)
            return "<null>";
        std::string out = static_cast<const char*>(v.v.p);
        QTFree(v.v.p);
        return out;
    }

    LONG Long(LONG c)
    {
        LONG value = 0;
        LONG indicator = 0;
        EXPECT_EQ(QTFetch(qt, c, sizeof(value), &value, &indicator), QT_SUCCESS);
        return value;
    }

    QTObject* qt = nullptr;
};

// A query object connected to a fresh SQLite database.
class SqliteTest : public QueryTest {
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        source = SqliteSource(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(QTConnectTo(qt, &source.info), QT_SUCCESS) << LastExplanation(qt);
    }
    Source source{""};
};

}  // namespace qttest
