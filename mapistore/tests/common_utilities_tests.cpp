// Shared utilities of the access layer: trimming, universal-id texts, icon
// numbers and date conversions.
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "headers.h"
#include "trace.h"
#include "utilities.h"

namespace {

TEST(Trim, DropsBlanksAtBothEndsOfTheStretchOnly)
{
    struct Case {
        const char *text;
        uint16_t start, length, wantStart, wantLength;
    } cases[] = {
        {"  ab c  ", 0, 8, 2, 4},
        {"x  ab  x", 1, 6, 3, 2},
        {"    ", 0, 4, 4, 0},
        {"\tab", 0, 3, 0, 3},  // only 0x20 counts as blank
        {"", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        uint16_t s = 99, l = 99;
        qmcTrim(c.text, c.start, c.length, &s, &l);
        EXPECT_EQ(c.wantStart, s) << c.text;
        EXPECT_EQ(c.wantLength, l) << c.text;
    }
}

TEST(UniversalId, WordsAreWrittenInTheOrderOneZeroThreeTwo)
{
    uint32_t words[4] = {1, 2, 3, 4};
    UNIVERSALNOTEID unid;
    memcpy(&unid, words, sizeof unid);
    char text[33];
    memset(text, '#', sizeof text);
    UNIDToString(&unid, text);
    EXPECT_STREQ("00000002000000010000000400000003", text);
}

TEST(IconNumber, NumbersTextsAndDefaults)
{
    auto number = [](double v, BOOL person = FALSE) {
        return GetColumnIconNumber(&v, OMBRA_TYPE_NUMBER, sizeof v, person);
    };
    auto text = [](const char *t, BOOL person = FALSE) {
        return GetColumnIconNumber(t, OMBRA_TYPE_TEXT, (uint16_t)strlen(t), person);
    };
    EXPECT_EQ(3, text("group"));
    EXPECT_EQ(4, text("ATTACHMENT"));
    EXPECT_EQ(0, text("Document"));
    EXPECT_EQ(1, text(""));
    EXPECT_EQ(2, text("", TRUE));
    EXPECT_EQ(1, text("Groups"));
    EXPECT_EQ(58, number(58));
    EXPECT_EQ(0, number(7));
    EXPECT_EQ(5, number(5.9));
    EXPECT_EQ(124, number(124));

    char range[4 + 2 * 8];
    RANGE head = {2, 0};
    double values[2] = {89, 3};
    memcpy(range, &head, sizeof head);
    memcpy(range + 4, values, sizeof values);
    EXPECT_EQ(89, GetColumnIconNumber(range, OMBRA_TYPE_NUMBER_RANGE, sizeof range, FALSE));
    RANGE empty = {0, 0};
    EXPECT_EQ(1, GetColumnIconNumber(&empty, OMBRA_TYPE_NUMBER_RANGE, sizeof empty, FALSE));
}

// 2024-03-05 14:07:09.25 made in a zone five hours west of GMT.
TIMEDATE Sample()
{
    TIME t = {};
    t.year = 2024, t.month = 3, t.day = 5;
    t.hour = 14, t.minute = 7, t.second = 9, t.hundredth = 25;
    t.zone = 5, t.dst = 0;
    EXPECT_FALSE(TimeLocalToGM(&t));
    return t.GM;
}

TEST(Dates, OmbraDatePacksTheLocalFieldsOfTheValue)
{
    TIMEDATE td = Sample();
    qmcDate d;
    qmcConvertOmbraDate(&td, &d);
    EXPECT_EQ((uint32_t)QMC_DATE_LOCAL, d.kind);
    EXPECT_EQ((2024u << 16) | (3u << 8) | 5u, d.date);
    EXPECT_EQ((14u << 24) | (7u << 16) | (9u << 8) | 25u, d.time);

    TIMEDATE any = {{TIMEDATE_ANY, TIMEDATE_ANY}};
    memset(&d, 0x55, sizeof d);
    qmcConvertOmbraDate(&any, &d);
    EXPECT_EQ(0u, d.kind | d.date | d.time);
}

TEST(Dates, QmcDateComesBackAsTheSameLocalFields)
{
    qmcDate d = {QMC_DATE_LOCAL, (2023u << 16) | (11u << 8) | 30u, (23u << 24) | (59u << 16) | (1u << 8)};
    TIME t;
    ASSERT_TRUE(qmcConvertQMCDate(&d, &t));
    qmcDate back;
    qmcConvertOmbraDate(&t.GM, &back);
    EXPECT_EQ(d.date, back.date);
    EXPECT_EQ(d.time, back.time);

    qmcDate bad = {QMC_DATE_LOCAL, (2023u << 16) | (13u << 8) | 1u, 0};
    EXPECT_FALSE(qmcConvertQMCDate(&bad, &t));
}

// MAPI reads PT_SYSTIME as UTC: the sample was made at 14:07 five hours
// west of GMT.
TEST(Dates, FileTimeHoldsTheUtcOfTheValue)
{
    TIMEDATE td = Sample();
    FILETIME ft;
    ASSERT_TRUE(qmcConvertFILETIME(&td, &ft));
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(2024, st.wYear);
    EXPECT_EQ(3, st.wMonth);
    EXPECT_EQ(5, st.wDay);
    EXPECT_EQ(19, st.wHour);
    EXPECT_EQ(7, st.wMinute);
    EXPECT_EQ(9, st.wSecond);
    EXPECT_EQ(250, st.wMilliseconds);

    TIMEDATE any = {{TIMEDATE_ANY, TIMEDATE_ANY}};
    ft.dwLowDateTime = ft.dwHighDateTime = 7;
    EXPECT_FALSE(qmcConvertFILETIME(&any, &ft)) << "a value without a time is no point in time";
    EXPECT_EQ(0u, ft.dwLowDateTime | ft.dwHighDateTime);
}

}  // namespace

namespace {

// The receiving side of the debug-output protocol: a shared buffer (process
// id, then the text) and the two events writers and readers signal. The
// monitor is seen by every process of the machine, whose writers wait for
// it: a thread takes each text at once, and the buffer goes before the
// thread stops so that no writer is left waiting.
class DebugMonitor {
public:
    DebugMonitor()
    {
        m_buffer = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "DBWIN_BUFFER");
        m_ready = CreateEventA(nullptr, FALSE, TRUE, "DBWIN_BUFFER_READY");
        m_data = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY");
        m_view = m_buffer ? (const char *)MapViewOfFile(m_buffer, FILE_MAP_READ, 0, 0, 4096) : nullptr;
        // An earlier monitor's objects may live on in a writer's hands, the
        // buffer taken: it is free again.
        if (m_ready)
            SetEvent(m_ready);
        if (Listening())
            m_reader = std::thread([this] { Read(); });
    }
    ~DebugMonitor()
    {
        CloseHandle(m_buffer);
        Sleep(100);  // writers that found the buffer just before are still answered
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_view)
            UnmapViewOfFile(m_view);
        for (HANDLE h : {m_ready, m_data})
            if (h)
                CloseHandle(h);
    }
    bool Listening() const { return m_view && m_ready && m_data; }
    // Whether this process wrote `text` within about a second.
    bool Saw(const std::string &text)
    {
        for (int i = 0; i < 100; i++) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                for (const std::string &seen : m_texts)
                    if (seen == text)
                        return true;
            }
            Sleep(10);
        }
        return false;
    }

private:
    void Read()
    {
        while (!m_stop) {
            if (WaitForSingleObject(m_data, 10) != WAIT_OBJECT_0)
                continue;
            DWORD pid;
            memcpy(&pid, m_view, 4);
            if (pid == GetCurrentProcessId()) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_texts.emplace_back(m_view + 4, strnlen(m_view + 4, 4092));
            }
            SetEvent(m_ready);
        }
    }
    HANDLE m_buffer = nullptr, m_ready = nullptr, m_data = nullptr;
    const char *m_view = nullptr;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

// The monitors of the programs of one Wine prefix, one at a time: two
// share the protocol's buffer and events, and the one that wakes first takes
// the other's texts.
class MonitorTurn {
public:
    MonitorTurn() : m_mutex(CreateMutexA(nullptr, FALSE, "Local\\mapistore-tests-debug-monitor"))
    {
        m_held = m_mutex && WaitForSingleObject(m_mutex, 60000) != WAIT_TIMEOUT;
    }
    ~MonitorTurn()
    {
        if (m_held)
            ReleaseMutex(m_mutex);
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    bool Held() const { return m_held; }

private:
    HANDLE m_mutex;
    bool m_held = false;
};

TEST(Trace, AnEntryTraceReachesAMonitorThatStartedAfterEarlierTraces)
{
    MonitorTurn turn;
    ASSERT_TRUE(turn.Held());
    qmcTrace("before any monitor\n");
    DebugMonitor monitor;
    ASSERT_TRUE(monitor.Listening());
    Sleep(150);  // a monitor is looked for at most every tenth of a second
    EXPECT_EQ(QMC_ERR_INVALID_PARAMETER, GetMessageHeader(0, 0, nullptr));
    EXPECT_TRUE(monitor.Saw("GetMessageHeader\n"));
}

}  // namespace
