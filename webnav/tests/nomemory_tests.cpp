// Out of memory on the retrieval path: the entry points answer a status and
// leave nothing behind that stops a later retrieval.
#include "peers.h"
#include "webdb.h"

#include "src/cache.h"
#include "src/hook.h"
#include "src/navglobals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// The n-th allocation by operator new on the armed thread fails.
std::atomic<long> failAfter{-1};
// Only the thread named here can be made to fail, so allocations on other threads go on as usual.
// Zero means that no thread is armed.
std::atomic<DWORD> armedThread{0};

// Counts down to a single failure. With failAfter at 2 the calls see 2, 1 and 0, and the third one
// fails. The counter is then -1, which switches failing off, so the allocations after it succeed.
bool FailNow()
{
    if (armedThread != GetCurrentThreadId())
        return false;
    long left = failAfter.load();
    if (left < 0)
        return false;
    failAfter = left - 1;
    return left == 0;
}

}  // namespace

// Replaces operator new for the whole program. A size of 0 is raised to 1 because malloc(0) may
// return null, which would look like a lack of memory.
void* operator new(size_t size)
{
    if (FailNow())
        throw std::bad_alloc();
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Memory comes from malloc above, so both forms of delete have to hand it to free.
void operator delete(void* p) noexcept
{
    free(p);
}

void operator delete(void* p, size_t) noexcept
{
    free(p);
}

namespace {

using namespace webdb;

TEST(OutOfMemory, TheLookupByUrlAnswersAStatusAndCanBeRetried)
{
    peers::HttpServer server([](const std::string& request, int) {
        std::string page = "<title>P</title><p>text <a href=\"/a.html\">a</a> <a href=\"/b.html\">b</a></p>";
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + page;
    });
    UNIVERSALNOTEID stub;
    MakeWebDatabase("webnomem.qsf", server.Url("http", "/stub.html"), &stub);
    strcpy(DbNameBuf, "webnomem.qsf");
    ASSERT_EQ(0, InitGlobalCache(szDbName));
    int failures = 0;
    for (long n : {0L, 1L, 2L, 3L, 5L, 8L, 13L, 21L, 34L, 55L, 89L, 144L, 233L, 377L}) {
        // Each n gets its own page, so no lookup can be answered from a page stored in an earlier
        // round.
        std::string url = server.Url("http", "/page" + std::to_string(n) + ".html");
        UNIVERSALNOTEID unid;
        armedThread = GetCurrentThreadId();
        failAfter = n;
        CoreStatus status = GetNoteInfoByURL(url.c_str(), nullptr, nullptr, &unid);
        // A negative counter shows that the n-th allocation was reached. If the call needed fewer,
        // nothing failed and the round is skipped. Both variables are reset before any check runs,
        // since the checks allocate memory themselves.
        bool failed = failAfter < 0;
        failAfter = -1;
        armedThread = 0;
        if (!failed)
            continue;
        failures++;
        // A URL still marked as in progress would stand in the way of the next retrieval. The
        // retry below is needed only if the call reported an error; a failure may also have been
        // absorbed on the way.
        EXPECT_FALSE(IsURLInProgress(url.c_str())) << n;
        // Memory back: the same URL is retrieved.
        if (status) {
            EXPECT_EQ(0, GetNoteInfoByURL(url.c_str(), nullptr, nullptr, &unid)) << n;
            EXPECT_TRUE(IsURLReady(url.c_str())) << n;
        }
    }
    EXPECT_GT(failures, 5) << "allocations on the path failed";
}

}  // namespace
