// Threads that take a thread slot and stay alive until their holder goes.
// Slots are known by process and thread id, and Wine gives a new thread the
// id of one that ended (more often the more threads other programs of the
// prefix make), so a slot-holding thread that ended could lend its slot to a
// later one. Live, every holder has an id of its own, as a store's threads do.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>
#include <vector>

class SlotThreads {
public:
    SlotThreads() : m_release(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~SlotThreads()
    {
        SetEvent(m_release);
        for (std::thread &t : m_threads)
            t.join();
        CloseHandle(m_release);
    }
    SlotThreads(const SlotThreads &) = delete;
    SlotThreads &operator=(const SlotThreads &) = delete;

    // Runs `work` on a new thread, returning once it is done; the thread
    // lives on until the holder goes.
    void Run(const std::function<void()> &work)
    {
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_threads.emplace_back([this, &work, done] {
            work();
            SetEvent(done);
            WaitForSingleObject(m_release, INFINITE);
        });
        WaitForSingleObject(done, INFINITE);
        CloseHandle(done);
    }

private:
    HANDLE m_release;
    std::vector<std::thread> m_threads;
};
