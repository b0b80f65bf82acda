// corelib_bench <work directory> [sizes...]: for each size (default 1,000 and
// 50,000) makes a database of that many notes, then times rounds of 500 more
// notes saved one by one (QSFNoteUpdate, ten items each). Beside it, the same
// rounds of 500 rows of ten columns inserted into an SQLite table already
// holding that many rows: one transaction per row, and all in one
// transaction. Prints one line per measure: name, size, rows a round, the
// median round's seconds and rows per second, and the mean rows per second
// (which takes in the journal's occasional rewrite of the whole file).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corelib.h"
#ifdef HAVE_SQLITE
#include "sqlite3.h"
#endif

namespace {

const int kMeasured = 500;
const int kRounds = 7;
const int kItems = 10;

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

std::string Value(int row, int column)
{
    return "value " + std::to_string(row) + " of column " + std::to_string(column);
}

bool SaveNote(DatabaseHandle db, int row)
{
    NoteHandle note;
    if (QSFNoteCreate(db, &note))
        return false;
    bool ok = true;
    for (int c = 0; c < kItems && ok; c++) {
        std::string name = "Column" + std::to_string(c), text = Value(row, c);
        ok = QSFItemAppend(note, ITEM_SUMMARY, name.c_str(), (uint16_t)name.size(), OMBRA_TYPE_TEXT, text.data(),
                           (uint32_t)text.size()) == 0;
    }
    ok = ok && QSFNoteUpdate(note, 0) == 0;
    QSFNoteClose(note);
    return ok;
}

// Times `round(first row)` kRounds times, each round on the next kMeasured
// rows, and reports the median and the mean; false when a round failed.
template <typename Round>
bool Measure(const char* name, int size, int firstRow, Round round)
{
    std::vector<double> seconds;
    for (int r = 0; r < kRounds; r++) {
        double start = Now();
        if (!round(firstRow + r * kMeasured))
            return false;
        seconds.push_back(Now() - start);
    }
    double total = 0;
    for (double s : seconds)
        total += s;
    std::sort(seconds.begin(), seconds.end());
    double median = seconds[seconds.size() / 2];
    std::printf("%-28s %7d %5d %9.3f %10.0f %10.0f\n", name, size, kMeasured, median, kMeasured / median,
                kMeasured * kRounds / total);
    std::fflush(stdout);
    return true;
}

bool Corelib(const std::string& dir, int size)
{
    std::string path = dir + "\\bench" + std::to_string(size) + ".qsf";
    DeleteFileA(path.c_str());
    DatabaseHandle db;
    if (QSFDbCreate(path.c_str(), 0xFF01, FALSE) || QSFDbOpen(path.c_str(), &db))
        return false;
    for (int row = 0; row < size; row++)
        if (!SaveNote(db, row))
            return false;
    bool ok = Measure("corelib QSFNoteUpdate", size, size, [db](int first) {
        for (int row = first; row < first + kMeasured; row++)
            if (!SaveNote(db, row))
                return false;
        return true;
    });
    QSFDbClose(db);
    DeleteFileA(path.c_str());
    return ok;
}

#ifdef HAVE_SQLITE
bool Insert(sqlite3_stmt* insert, int row)
{
    sqlite3_bind_int(insert, 1, row);
    std::string texts[kItems];
    for (int c = 0; c < kItems; c++) {
        texts[c] = Value(row, c);
        sqlite3_bind_text(insert, c + 2, texts[c].c_str(), (int)texts[c].size(), SQLITE_TRANSIENT);
    }
    bool ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    return ok;
}

bool Sqlite(const std::string& dir, int size)
{
    std::string path = dir + "\\bench" + std::to_string(size) + "-sqlite.qsf";
    DeleteFileA(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db,
                 "CREATE TABLE notes (id INTEGER PRIMARY KEY, c0 TEXT, c1 TEXT, c2 TEXT, c3 TEXT, c4 TEXT, c5 TEXT,"
                 " c6 TEXT, c7 TEXT, c8 TEXT, c9 TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO notes VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    bool ok = insert != nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int row = 0; row < size && ok; row++)
        ok = Insert(insert, row);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    ok = ok && Measure("sqlite3 insert, autocommit", size, size, [insert](int first) {
        for (int row = first; row < first + kMeasured; row++)
            if (!Insert(insert, row))
                return false;
        return true;
    });
    ok = ok && Measure("sqlite3 insert, one commit", size, size + kRounds * kMeasured, [db, insert](int first) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        bool inserted = true;
        for (int row = first; row < first + kMeasured && inserted; row++)
            inserted = Insert(insert, row);
        return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && inserted;
    });
    sqlite3_finalize(insert);
    sqlite3_close(db);
    DeleteFileA(path.c_str());
    return ok;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: corelib_bench <work directory> [sizes...]\n");
        return 2;
    }
    std::string dir = argv[1];
    CreateDirectoryA(dir.c_str(), nullptr);
    std::vector<int> sizes;
    for (int i = 2; i < argc; i++)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 50000};
    OSInit(0);
    std::printf("%-28s %7s %5s %9s %10s %10s\n", "", "notes", "saved", "median s", "per second", "mean/s");
    int status = 0;
    for (int size : sizes) {
        if (!Corelib(dir, size)) {
            std::printf("corelib: saving into a database of %d notes failed\n", size);
            status = 1;
        }
#ifdef HAVE_SQLITE
        if (!Sqlite(dir, size)) {
            std::printf("sqlite3: inserting into a table of %d rows failed\n", size);
            status = 1;
        }
#else
        std::printf("sqlite3: not built (scripts/setup fetches its amalgamation)\n");
#endif
    }
    OSTerm();
    return status;
}
