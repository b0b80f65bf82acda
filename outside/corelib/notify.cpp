// Notifications posted to the client. The product's client shows them on its
// status bar; this stand-in keeps them, in order, in a bounded per-process
// queue that a client (or a test) reads back. The oldest is dropped when full.
#include "internal.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

struct Notification {
    uint32_t kind;
    std::string text;
};

constexpr size_t kMaxQueued = 256;

std::mutex queueLock;
std::deque<Notification> queue;
uint32_t changes;

}  // namespace

extern "C" {

CoreStatus CORE_API NetPostAsyncNotification(uint32_t r1, uint32_t r2, uint32_t r3, uint32_t r4, uint32_t r5,
                                             uint32_t kind, const char* text, uint16_t length)
{
    if (!text)
        return CORE_ERR_BADARG;
    std::lock_guard<std::mutex> hold(queueLock);
    if (queue.size() == kMaxQueued)
        queue.pop_front();
    queue.push_back(Notification{kind, std::string(text, strnlen(text, length))});
    return 0;
}

void CORE_API NetChangeNotify(void)
{
    std::lock_guard<std::mutex> hold(queueLock);
    changes++;
}

BOOL CORE_API NetGetNotification(uint32_t* kind, char* buffer, uint16_t size)
{
    std::lock_guard<std::mutex> hold(queueLock);
    if (queue.empty())
        return FALSE;
    Notification next = std::move(queue.front());
    queue.pop_front();
    if (kind)
        *kind = next.kind;
    if (buffer && size) {
        size_t length = next.text.size() < (size_t)size - 1 ? next.text.size() : (size_t)size - 1;
        memcpy(buffer, next.text.data(), length);
        buffer[length] = 0;
    }
    return TRUE;
}

uint32_t CORE_API NetChangeCount(void)
{
    std::lock_guard<std::mutex> hold(queueLock);
    return changes;
}

}  // extern "C"
