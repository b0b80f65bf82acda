// usage: webnav_bench.exe retrieve <rounds> <url>...
//        webnav_bench.exe convert <rounds> <html file>
// retrieve: each URL loaded <rounds> times through the web access library into
// the page text (HTTP/1.0 from a loopback server); prints one line per URL:
// "retrieve <bytes> <median ms>".
// convert: the file converted <rounds> times into a page note of a fresh web
// database (parse, legalise, build, rich text with a doc link per link, the
// note saved); each round under another host name, so every link is new.
// Prints "convert <bytes> <links> <median ms> <median ms of the note's save>".
#include "src/cache.h"
#include "src/htext.h"
#include "src/navglobals.h"
#include "src/page.h"
#include "src/startup.h"
#include "wwwlib/www.h"

#include "corelib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Now()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart * 1000.0 / frequency.QuadPart;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Retrieve(int rounds, int count, char** urls)
{
    retrieval_limit = 0xFFFFFFFFu;  // the largest page of the bench is over the default
    for (int u = 0; u < count; u++) {
        std::vector<double> times;
        size_t bytes = 0;
        for (int r = 0; r < rounds; r++) {
            free(HTMainText);
            HTMainText = nullptr;
            double start = Now();
            int status = HTLoadAbsolute(urls[u]);
            times.push_back(Now() - start);
            if (status != HT_LOADED) {
                fprintf(stderr, "%s: load status %d\n", urls[u], status);
                return 1;
            }
            bytes = HTMainText ? HTMainText->length : 0;
            HText_doAbort(HTMainText);
        }
        printf("retrieve %u %.1f\n", (unsigned)bytes, Median(times));
    }
    return 0;
}

bool MakeWebDatabase(const char* path)
{
    QSFDbDelete(path);
    DatabaseHandle db;
    NoteHandle view;
    if (QSFDbCreate(path, 0, FALSE) || QSFDbOpen(path, &db) || QSFNoteCreate(db, &view))
        return false;
    uint16_t viewClass = NOTE_CLASS_VIEW;
    QSFNoteSetInfo(view, NOTE_INFO_CLASS, &viewClass);
    QSFItemSetText(view, "$TITLE", "The Web", 7);
    bool ok = QSFNoteUpdate(view, 0) == 0;
    QSFNoteClose(view);
    QSFDbClose(db);
    return ok;
}

int Convert(int rounds, const char* file)
{
    FILE* f = fopen(file, "rb");
    if (!f) {
        fprintf(stderr, "cannot read %s\n", file);
        return 1;
    }
    std::string html;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        html.append(buffer, n);
    fclose(f);
    size_t links = 0;
    for (size_t at = 0; (at = html.find("<a href", at)) != std::string::npos; at++)
        links++;
    std::vector<double> times, saves;
    for (int r = 0; r < rounds; r++) {
        char database[32], url[64];
        snprintf(database, sizeof database, "bench%d.qsf", r);
        snprintf(url, sizeof url, "http://round%d.bench.example/page.html", r);
        if (!MakeWebDatabase(database)) {
            fprintf(stderr, "cannot make %s\n", database);
            return 1;
        }
        strcpy(DbNameBuf, database);
        InitGlobalCache(szDbName);
        char* text = (char*)malloc(html.size() + 1);
        memcpy(text, html.c_str(), html.size() + 1);
        double start = Now();
        convert_document(url, text, nullptr);
        times.push_back(Now() - start);
        if (!IsURLReallyCached(url)) {
            fprintf(stderr, "round %d: the page was not written\n", r);
            return 1;
        }
        // The part of it that wrote the note to the database file: the same
        // note written again.
        TIMEDATE replica;
        UNIVERSALNOTEID unid;
        int stub;
        DatabaseHandle db;
        NoteHandle note;
        if (!GetURLInfoFromCache(url, &replica, &unid, &stub) || QSFDbOpen(database, &db) ||
            QSFNoteOpenByUNID(db, &unid, 0, &note)) {
            fprintf(stderr, "round %d: the page note cannot be opened\n", r);
            return 1;
        }
        start = Now();
        QSFNoteUpdate(note, UPDATE_FORCE);
        saves.push_back(Now() - start);
        QSFNoteClose(note);
        QSFDbClose(db);
        QSFDbDelete(database);
    }
    printf("convert %u %u %.1f %.1f\n", (unsigned)html.size(), (unsigned)links, Median(times), Median(saves));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: webnav_bench.exe retrieve <rounds> <url>... | convert <rounds> <html file>\n");
        return 2;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    init_globals();
    init_heap();
    hMyInstance = GetModuleHandleA(nullptr);
    int rounds = atoi(argv[2]) > 0 ? atoi(argv[2]) : 1;
    if (strcmp(argv[1], "retrieve") == 0)
        return Retrieve(rounds, argc - 3, argv + 3);
    if (strcmp(argv[1], "convert") == 0)
        return Convert(rounds, argv[3]);
    return 2;
}
