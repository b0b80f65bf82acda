// usage: odbc_bench [rows] [unix path of the database file] [rounds]
// Fetches every row of a ten-column table through the query interface and,
// in the same process over the same driver and table, through a plain ODBC
// loop (SQLExecDirect, SQLFetch, SQLGetData), round after round in turn; prints
// the median elapsed and processor time of each and the interface's cost over
// the plain loop.
// Exit code 0 unless a run fails or the two read different data.
#include "querytool.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int kColumns = 10;
const int kDefaultRounds = 15;

// Counter ticks divided by ticks per second. The zero point is arbitrary, so only the difference
// of two calls means anything.
double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// Processor time of this thread (user and kernel), which other processes on a
// busy machine do not inflate the way they inflate the elapsed time.
double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    // A FILETIME is a 64-bit count of 100 ns units split in two halves, so the high half is
    // shifted up before joining and 1e7 units make a second: a low half of 5,000,000 gives 0.5.
    auto value = [](const FILETIME& f) {
        return double(((ULONGLONG)f.dwHighDateTime << 32) | f.dwLowDateTime) / 1e7;
    };
    return value(kernel) + value(user);
}

// Column kinds of the table: integers, doubles and texts.
enum Kind { kInteger, kDouble, kText };
// The one description of the table's layout: MakeTable takes column types and literals from it,
// and both passes choose the type to read by it. Integers are columns 0, 3 and 6, doubles 2, 5 and
// 8, texts the rest.
const Kind kKinds[kColumns] = {kInteger, kText, kDouble, kInteger, kText,
                               kDouble, kInteger, kText, kDouble, kText};

// What one pass read, to check that both ways see the same data.
struct Checksum {
    long long rows = 0;
    long long integers = 0;
    double doubles = 0;
    long long textBytes = 0;
    bool operator==(const Checksum& o) const
    {
        // Comparing doubles exactly works here because each value ends in .25, which binary holds
        // without rounding, so the sums do not depend on how they were reached.
        return rows == o.rows && integers == o.integers && doubles == o.doubles &&
               textBytes == o.textBytes;
    }
};

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 3, 10 gives 2.5. The list must not be empty, which main ensures by running at least one
// round.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Check(SQLRETURN rc, const char* what)
{
    // SQL_SUCCESS_WITH_INFO passes too.
    if (SQL_SUCCEEDED(rc))
        return true;
    fprintf(stderr, "odbc_bench: %s failed (%d)\n", what, rc);
    return false;
}

bool Exec(SQLHDBC dbc, const std::string& sql)
{
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    bool ok = Check(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS), sql.c_str());
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ok;
}

bool MakeTable(SQLHDBC dbc, int rows)
{
    std::string create = "create table bench (";
    for (int c = 0; c < kColumns; c++) {
        create += (c ? ", c" : "c") + std::to_string(c);
        create += kKinds[c] == kInteger ? " integer" : kKinds[c] == kDouble ? " double" : " varchar(40)";
    }
    create += ")";
    // The drop lets a file left by an earlier run be used again. The explicit begin puts all the
    // inserts in one transaction, sparing a commit for each batch.
    if (!Exec(dbc, "drop table if exists bench") || !Exec(dbc, create) || !Exec(dbc, "begin"))
        return false;
    // No step here: the inner loop advances r, up to 500 rows for each insert statement. 1200 rows
    // go in as 500, 500 and 200.
    for (int r = 0; r < rows;) {
        std::string insert = "insert into bench values ";
        for (int k = 0; k < 500 && r < rows; k++, r++) {
            insert += k ? ",(" : "(";
            for (int c = 0; c < kColumns; c++) {
                if (c)
                    insert += ",";
                // Values follow from row and column alone: row 2 gets 17 in column 3, 2.25 in the
                // double columns and 'text value 2 of column 1' in column 1.
                if (kKinds[c] == kInteger)
                    insert += std::to_string(r * 7 + c);
                else if (kKinds[c] == kDouble)
                    insert += std::to_string(r) + ".25";
                else
                    insert += "'text value " + std::to_string(r % 1000) + " of column " + std::to_string(c) + "'";
            }
            insert += ")";
        }
        if (!Exec(dbc, insert))
            return false;
    }
    return Exec(dbc, "commit");
}

bool PlainPass(SQLHDBC dbc, Checksum* sum)
{
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    if (!Check(SQLExecDirect(st, (SQLCHAR*)"select * from bench", SQL_NTS), "select"))
        return false;
    char text[256];
    // The end of the data and a fetch error both stop this loop; main tells them apart by the row
    // count.
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        sum->rows++;
        for (int c = 0; c < kColumns; c++) {
            SQLLEN got = 0;
            if (kKinds[c] == kInteger) {
                SQLINTEGER v = 0;
                // ODBC numbers columns from 1, hence c + 1.
                SQLGetData(st, c + 1, SQL_C_SLONG, &v, 0, &got);
                sum->integers += v;
            } else if (kKinds[c] == kDouble) {
                double v = 0;
                SQLGetData(st, c + 1, SQL_C_DOUBLE, &v, 0, &got);
                sum->doubles += v;
            } else {
                // The longest text MakeTable writes has 26 characters, so it fits the buffer with
                // its terminator and one call reads it whole.
                SQLGetData(st, c + 1, SQL_C_CHAR, text, sizeof(text), &got);
                sum->textBytes += strlen(text);
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return true;
}

// Mirrors PlainPass step for step, with the same buffer size and sums, so that the difference in
// time is the interface's own cost. The connected object is reused from round to round, and the
// closing call ends each round's query.
bool InterfacePass(QTObject* qt, Checksum* sum)
{
    if (QTSetSQL(qt, "select * from bench", 0) != QT_SUCCESS || QTExecute(qt) != QT_SUCCESS)
        return false;
    char text[256];
    while (QTNextRow(qt) == QT_SUCCESS) {
        sum->rows++;
        for (int c = 0; c < kColumns; c++) {
            LONG indicator;
            if (kKinds[c] == kInteger) {
                LONG v = 0;
                QTFetch(qt, c + 1, sizeof(v), &v, &indicator);
                sum->integers += v;
            } else if (kKinds[c] == kDouble) {
                double v = 0;
                QTFetch(qt, c + 1, sizeof(v), &v, &indicator);
                sum->doubles += v;
            } else {
                QTFetch(qt, c + 1, sizeof(text), text, &indicator);
                sum->textBytes += strlen(text);
            }
        }
    }
    return QTClose(qt, DB_CLOSE) == QT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
{
    int rows = argc > 1 ? atoi(argv[1]) : 100000;
    std::string file = argc > 2 ? argv[2] : "/tmp/ombra-odbc-bench.qsf";
    int rounds = argc > 3 ? atoi(argv[3]) : kDefaultRounds;
    // Also catches an argument that is not a number, which atoi turns into 0.
    if (rounds < 1)
        rounds = 1;
    std::string pairs = "Driver=SQLite3;Database=" + file;

    QTObject* qt = nullptr;
    if (QTCreate(1, nullptr, nullptr, &qt) != QT_SUCCESS)
        return 1;
    QTConnectInfo ci{};
    // The process id keeps the data source names of runs going on at once apart.
    snprintf(ci.dataSource, sizeof(ci.dataSource), "OmbraBench%lu", GetCurrentProcessId());
    strcpy(ci.typeName, "ODBC");
    snprintf(ci.path, sizeof(ci.path), "%s", pairs.c_str());
    // A null key deletes the whole section, clearing what an earlier process with the same id may
    // have left.
    WritePrivateProfileStringA(ci.dataSource, nullptr, nullptr, "odbc.ini");
    if (QTConnectTo(qt, &ci) != QT_SUCCESS) {
        QTErrorRecord r;
        QTGetLastError(qt, &r);
        fprintf(stderr, "odbc_bench: connect failed: %s\n", r.explanation ? r.explanation : "");
        return 1;
    }

    SQLHENV env;
    SQLHDBC dbc;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!Check(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)pairs.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                SQL_DRIVER_NOPROMPT), "connect") ||
        !MakeTable(dbc, rows))
        return 1;

    std::vector<double> elapsedOf[2], cpuOf[2];
    Checksum first[2];
    for (int round = 0; round < rounds; round++) {
        // Both ways run within each round, so a slow drift in the machine's load or caches touches
        // both alike.
        for (int way = 0; way < 2; way++) {
            Checksum sum;
            double start = Seconds();
            double startCpu = CpuSeconds();
            bool ok = way == 0 ? PlainPass(dbc, &sum) : InterfacePass(qt, &sum);
            elapsedOf[way].push_back(Seconds() - start);
            cpuOf[way].push_back(CpuSeconds() - startCpu);
            if (!ok || sum.rows != rows) {
                fprintf(stderr, "odbc_bench: %s pass read %lld rows\n", way ? "interface" : "plain", sum.rows);
                return 1;
            }
            // The sums are kept from the first round only; later rounds are checked by row count.
            if (round == 0)
                first[way] = sum;
        }
    }
    if (!(first[0] == first[1])) {
        fprintf(stderr, "odbc_bench: the two ways read different data\n");
        return 1;
    }
    double elapsed[2] = {Median(elapsedOf[0]), Median(elapsedOf[1])};
    double cpu[2] = {Median(cpuOf[0]), Median(cpuOf[1])};
    printf("rows %d x %d columns, SQLite3 ODBC driver, median of %d rounds each\n", rows, kColumns, rounds);
    printf("                   elapsed            processor time\n");
    // Rows per second come from processor time, not from elapsed time.
    printf("plain ODBC loop:   %.3f s            %.3f s  (%.0f rows/s)\n", elapsed[0], cpu[0], rows / cpu[0]);
    printf("query interface:   %.3f s            %.3f s  (%.0f rows/s)\n", elapsed[1], cpu[1], rows / cpu[1]);
    // A ratio turned into a signed percentage: 0.220 s against 0.200 s prints +10.0. The target is
    // only printed and does not affect the exit code.
    printf("interface cost:    %+.1f %%            %+.1f %%  over the plain loop (target: at most +10 %%)\n",
           (elapsed[1] / elapsed[0] - 1) * 100, (cpu[1] / cpu[0] - 1) * 100);

    // ODBC wants the connection closed before its handle is freed, and that handle freed before
    // the environment. Both connections end before the database file is deleted.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    QTDestroy(qt);
    WritePrivateProfileStringA(ci.dataSource, nullptr, nullptr, "odbc.ini");
    // A null value removes just this source's entry from the shared list.
    WritePrivateProfileStringA("ODBC Data Sources", ci.dataSource, nullptr, "odbc.ini");
    DeleteFileA(("\\\\?\\unix" + file).c_str());
    return 0;
}
