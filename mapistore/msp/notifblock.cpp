// Notifications flattened into blocks and moved between address spaces.
#include "msp/notifblock.h"

#include <string.h>
#include <wchar.h>

#include <new>
#include <vector>

namespace {

// Rounds up to a multiple of 8, so each piece laid in a block starts at an offset divisible by 8:
// 13 gives 20 & ~7 = 16, and 16 stays 16.
ULONG Align(ULONG n)
{
    return (n + 7) & ~7u;
}

// Visits every pointer of the notifications, a parent before what it points
// at. Modes: count the bytes, copy into a block, or relocate within one.
class Walker {
public:
    enum Mode { COUNT, COPY, RELOCATE };
    Walker(Mode mode, BYTE *block, ULONG room, const BYTE *oldBase)
        : m_mode(mode), m_block(block), m_room(room), m_oldBase(oldBase)
    {
    }

    // The array of notifications takes the head of the block, so m_used starts just behind it and
    // what the pointers reach goes after. The walk stops at the first notification that fails.
    SCODE Notifications(ULONG count, NOTIFICATION *n)
    {
        m_used = Align(count * (ULONG)sizeof(NOTIFICATION));
        // When relocating, the array itself must fit in the room before any of its fields is read.
        if (m_mode == RELOCATE && m_used > m_room)
            return MAPI_E_CORRUPT_DATA;
        for (ULONG i = 0; i < count && m_sc == S_OK; ++i)
            One(n ? &n[i] : nullptr);
        return m_sc;
    }
    ULONG Used() const { return m_used; }

private:
    // A pointer to `size` bytes (for a text: its length found after relocation).
    template <class T>
    void Pointer(T **field, ULONG size)
    {
        // A null pointer stays null and takes no bytes. After a failure nothing more is followed,
        // as later pointers may rest on one that was refused.
        if (m_sc != S_OK || !field || !*field)
            return;
        if (m_mode == RELOCATE) {
            // The sender's address is used only as a number: with old base 0x1000, a field of
            // 0x1058 gives offset 0x58. A pointer just below the base, 0x0FF8, wraps to 0xFFFFFFF8
            // and fails the room test.
            ULONG offset = (ULONG)((const BYTE *)*field - m_oldBase);
            // Testing the offset first keeps m_room - offset from going below zero; adding offset
            // and size instead could wrap round and pass.
            if (offset >= m_room || size > m_room - offset) {
                m_sc = MAPI_E_CORRUPT_DATA;
                return;
            }
            *field = (T *)(m_block + offset);
            // Here m_used is the furthest end seen, not a sum, since the pointers of a received
            // block may come in any order or overlap.
            m_used = offset + size > m_used ? Align(offset + size) : m_used;
            return;
        }
        if (m_mode == COPY) {
            // The bytes are taken from the old address before the field is turned to the copy.
            // Pointers inside those bytes are then met in the copy, which is why a parent goes
            // before its children.
            memcpy(m_block + m_used, *field, size);
            *field = (T *)(m_block + m_used);
        }
        // Counting and copying advance by the same amount, so a block of the counted size holds
        // the copy exactly.
        m_used += Align(size);
    }
    // In a block being relocated: the bytes from `p` up to a zero unit of
    // `unit` bytes lie inside the block.
    void Terminated(const void *p, ULONG unit)
    {
        // `p` has already been relocated, so the offset is taken from the new block and not from
        // the old base.
        ULONG offset = (ULONG)((const BYTE *)p - m_block);
        // Steps by whole units, so the zero high byte of one wide character next to a zero low
        // byte of another does not pass for an end. The bound keeps every read within the room.
        for (ULONG at = offset; at + unit <= m_room; at += unit) {
            bool zero = true;
            for (ULONG b = 0; b < unit; ++b)
                zero = zero && m_block[at + b] == 0;
            if (zero) {
                // The terminator counts as used: "abc" at offset 96 has its zero at 99, so the end
                // is 100, rounded to 104.
                if (Align(at + unit) > m_used)
                    m_used = Align(at + unit);
                return;
            }
        }
        m_sc = MAPI_E_CORRUPT_DATA;
    }
    void Text(char **text)
    {
        if (!text || !*text)
            return;
        if (m_mode == RELOCATE) {
            // strlen cannot run on the sender's address. So one byte is checked and the pointer
            // moved first, and only then is the text scanned in the block.
            Pointer(text, 1);
            if (m_sc == S_OK)
                Terminated(*text, 1);
            return;
        }
        Pointer(text, (ULONG)strlen(*text) + 1);
    }
    void WideText(WCHAR **text)
    {
        if (!text || !*text)
            return;
        if (m_mode == RELOCATE) {
            // As for the narrow text, but the first check covers one whole 2-byte unit.
            Pointer(text, 2);
            if (m_sc == S_OK)
                Terminated(*text, 2);
            return;
        }
        // Size in bytes with the terminator: "ab" takes (2 + 1) * 2 = 6.
        Pointer(text, (ULONG)(wcslen(*text) + 1) * 2);
    }
    // The SPropValue itself already lies in the array or notification that holds it; only what it
    // points at is handled here.
    void Value(SPropValue *v)
    {
        switch (PROP_TYPE(v->ulPropTag)) {
        case PT_BINARY:
            Pointer(&v->Value.bin.lpb, v->Value.bin.cb);
            break;
        case PT_STRING8:
            Text(&v->Value.lpszA);
            break;
        case PT_UNICODE:
            WideText(&v->Value.lpszW);
            break;
        case PT_CLSID:
            Pointer(&v->Value.lpguid, sizeof(GUID));
            break;
        default:
            // A multi-valued property keeps its values in an array behind a pointer that this walk
            // does not follow, so it is refused. Other types pass through as they stand.
            if (PROP_TYPE(v->ulPropTag) & MV_FLAG)
                m_sc = MAPI_E_INVALID_PARAMETER;
        }
    }
    void Values(SPropValue **values, ULONG count)
    {
        // Keeps the product below from wrapping where SPropValue takes 16 bytes: 0x0FFFFFFF * 16 =
        // 0xFFFFFFF0 still fits in a ULONG, while one more would give 0.
        if (count > 0x0FFFFFFF) {
            m_sc = MAPI_E_INVALID_PARAMETER;
            return;
        }
        Pointer(values, count * (ULONG)sizeof(SPropValue));
        // `*values` is read again after Pointer, so in the copying and relocating modes the
        // pointers changed are those of the array in the block.
        for (ULONG i = 0; m_sc == S_OK && values && *values && i < count; ++i)
            Value(&(*values)[i]);
    }
    // ulEventType decides which member of the union is live, and so which fields are pointers.
    void One(NOTIFICATION *n)
    {
        switch (n->ulEventType) {
        case fnevNewMail: {
            NEWMAIL_NOTIFICATION &m = n->info.newmail;
            Pointer(&m.lpEntryID, m.cbEntryID);
            Pointer(&m.lpParentID, m.cbParentID);
            // The flag in the notification tells the width of the class text, whose declared type
            // depends on the build.
            if (m.ulFlags & MAPI_UNICODE)
                WideText((WCHAR **)&m.lpszMessageClass);
            else
                Text((char **)&m.lpszMessageClass);
            break;
        }
        case fnevObjectCreated:
        case fnevObjectDeleted:
        case fnevObjectModified:
        case fnevObjectMoved:
        case fnevObjectCopied:
        case fnevSearchComplete: {
            OBJECT_NOTIFICATION &o = n->info.obj;
            Pointer(&o.lpEntryID, o.cbEntryID);
            Pointer(&o.lpParentID, o.cbParentID);
            Pointer(&o.lpOldID, o.cbOldID);
            Pointer(&o.lpOldParentID, o.cbOldParentID);
            // Outside relocation the tag array can be read where it is, so its own count gives the
            // size.
            if (o.lpPropTagArray && m_mode != RELOCATE) {
                Pointer(&o.lpPropTagArray, CbSPropTagArray(o.lpPropTagArray));
            } else if (o.lpPropTagArray) {
                // When relocating, the size stands in the array itself. The 4 bytes of cValues are
                // checked and the pointer moved before the count is read.
                Pointer(&o.lpPropTagArray, 4);
                ULONG offset = m_sc == S_OK ? (ULONG)((BYTE *)o.lpPropTagArray - m_block) : 0;
                // The division comes first so that a huge count cannot wrap the size computed
                // after it. With 40 bytes left, 11 tags fail the first test, 10 need 44 bytes and
                // fail the second, and 9 need exactly 40.
                if (m_sc == S_OK && (o.lpPropTagArray->cValues > (m_room - offset) / 4 ||
                                     CbSPropTagArray(o.lpPropTagArray) > m_room - offset))
                    m_sc = MAPI_E_CORRUPT_DATA;
            }
            break;
        }
        case fnevTableModified: {
            TABLE_NOTIFICATION &t = n->info.tab;
            Value(&t.propIndex);
            Value(&t.propPrior);
            Values(&t.row.lpProps, t.row.cValues);
            break;
        }
        case fnevExtended: {
            EXTENDED_NOTIFICATION &e = n->info.ext;
            Pointer(&e.pbEventParameters, e.cb);
            break;
        }
        case fnevStatusObjectModified: {
            STATUS_OBJECT_NOTIFICATION &s = n->info.statobj;
            Pointer(&s.lpEntryID, s.cbEntryID);
            Values(&s.lpPropVals, s.cValues);
            break;
        }
        default:
            // An event whose pointers are not known cannot be flattened, so it is refused rather
            // than carried with pointers into the sender's memory.
            m_sc = MAPI_E_INVALID_PARAMETER;
        }
    }

    Mode m_mode;
    BYTE *m_block;
    // Bounds the block in RELOCATE only; the other modes are given 0 and do not look at it.
    ULONG m_room;
    const BYTE *m_oldBase;
    // Next free offset while counting or copying; furthest end reached while relocating.
    ULONG m_used = 0;
    // Once it holds a failure it is not set back to S_OK, so a walker serves for one walk.
    SCODE m_sc = S_OK;
};

// The critical section guards m_context and m_calling. The callback runs outside it, so a callback
// may detach its own sink or receive another notification meanwhile.
class CallbackSink final : public IMAPIAdviseSink {
public:
    CallbackSink(NotifCallback callback, void *context) : m_callback(callback), m_context(context)
    {
        InitializeCriticalSection(&m_cs);
        // Auto-reset. If it cannot be created the sink still works, and Detach polls instead.
        m_callEnded = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    STDMETHODIMP QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return MAPI_E_INVALID_PARAMETER;
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IMAPIAdviseSink))
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        AddRef();
        *out = this;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        // Returns the local count, as the object may already be deleted.
        return (ULONG)refs;
    }
    STDMETHODIMP_(ULONG) OnNotify(ULONG count, LPNOTIFICATION notifications) override
    {
        EnterCriticalSection(&m_cs);
        void *context = m_context;
        // The context is read and the thread listed under one hold of the lock. So Detach either
        // clears the context before this call sees it, or finds the thread listed and waits for
        // it.
        if (context)
            m_calling.push_back(GetCurrentThreadId());
        LeaveCriticalSection(&m_cs);
        if (!context)
            return 0;  // the owner has gone
        ULONG result = m_callback(context, count, notifications);
        EnterCriticalSection(&m_cs);
        // Removes one entry only: a thread that re-entered OnNotify is listed once for each call
        // still under way.
        for (size_t i = 0; i < m_calling.size(); i++)
            if (m_calling[i] == GetCurrentThreadId()) {
                m_calling.erase(m_calling.begin() + (ptrdiff_t)i);
                break;
            }
        LeaveCriticalSection(&m_cs);
        if (m_callEnded)
            SetEvent(m_callEnded);
        return result;
    }
    void Detach()
    {
        EnterCriticalSection(&m_cs);
        m_context = nullptr;
        // A call on this thread (the owner detaching from its own callback) is not waited for.
        auto others = [&] {
            size_t n = 0;
            for (DWORD thread : m_calling)
                n += thread != GetCurrentThreadId();
            return n;
        };
        while (others()) {
            // The lock is let go while waiting, since a call must take it to strike itself off the
            // list.
            LeaveCriticalSection(&m_cs);
            if (m_callEnded)
                WaitForSingleObject(m_callEnded, 50);
            else
                Sleep(1);
            EnterCriticalSection(&m_cs);
        }
        LeaveCriticalSection(&m_cs);
    }

private:
    ~CallbackSink()
    {
        if (m_callEnded)
            CloseHandle(m_callEnded);
        DeleteCriticalSection(&m_cs);
    }
    CRITICAL_SECTION m_cs;
    HANDLE m_callEnded;
    NotifCallback m_callback;
    void *m_context;        // null once detached
    std::vector<DWORD> m_calling;  // threads in a call
    // The first reference belongs to whoever called NewCallbackSink.
    LONG m_refs = 1;
};

}  // namespace

SCODE ScCountNotifs(ULONG count, const NOTIFICATION *notifications, ULONG *size)
{
    if (!size || (count && !notifications))
        return MAPI_E_INVALID_PARAMETER;
    Walker walker(Walker::COUNT, nullptr, 0, nullptr);
    // Counting reads the notifications only; a copy lets the walker take pointers to their fields.
    std::vector<NOTIFICATION> copy(notifications, notifications + count);
    // Only the top-level structures are duplicated; what they point at is read in place. No
    // notifications give size 0 and S_OK.
    SCODE sc = walker.Notifications(count, copy.data());
    *size = sc == S_OK ? walker.Used() : 0;
    return sc;
}

SCODE ScCopyNotifs(ULONG count, const NOTIFICATION *notifications, void *block, ULONG *size)
{
    if (!block || (count && !notifications))
        return MAPI_E_INVALID_PARAMETER;
    // The array is copied first, then the walker changes the pointers of the copy, leaving the
    // source as it was. The room is not checked: the block must have the size counted for these
    // same notifications.
    memcpy(block, notifications, count * sizeof(NOTIFICATION));
    Walker walker(Walker::COPY, (BYTE *)block, 0, nullptr);
    SCODE sc = walker.Notifications(count, (NOTIFICATION *)block);
    if (size)
        *size = walker.Used();
    return sc;
}

SCODE ScRelocNotifs(ULONG count, void *block, ULONG room, const void *oldBase, ULONG *size)
{
    if (!block)
        return MAPI_E_INVALID_PARAMETER;
    Walker walker(Walker::RELOCATE, (BYTE *)block, room, (const BYTE *)oldBase);
    // Works in place, so after a failure some pointers are already moved and others not, and the
    // block cannot be used or relocated again.
    SCODE sc = walker.Notifications(count, (NOTIFICATION *)block);
    if (size)
        *size = walker.Used();
    return sc;
}

SCODE BuildNotifBlock(const NOTIFICATION &notification, ULONG headSize, std::vector<BYTE> *block)
{
    ULONG size = 0;
    if (SCODE sc = ScCountNotifs(1, &notification, &size))
        return sc;
    // Zeroes the caller's head as well as the gaps left by rounding, so the head has to be filled
    // after this call.
    block->assign(headSize + size, 0);
    BYTE *copy = block->data() + headSize;
    if (SCODE sc = ScCopyNotifs(1, &notification, copy, nullptr))
        return sc;
    ULONG base = (ULONG)(ULONG_PTR)copy;
    // Base and size are the last 8 bytes of either head: offsets 16 and 20 of the 24-byte one, 4
    // and 8 of the 12-byte one. headSize must be at least 8.
    memcpy(block->data() + headSize - 8, &base, 4);
    memcpy(block->data() + headSize - 4, &size, 4);
    return S_OK;
}

SCODE ReadNotifBlock(const void *block, ULONG blockSize, ULONG headSize, ULONG expectedType,
                     std::vector<BYTE> *copy, NOTIFICATION **notification)
{
    *notification = nullptr;
    if (!block || blockSize < headSize || IsBadReadPtr(block, blockSize))
        return MAPI_E_CALL_FAILED;
    ULONG base = 0, size = 0;
    memcpy(&base, (const BYTE *)block + headSize - 8, 4);
    memcpy(&size, (const BYTE *)block + headSize - 4, 4);
    // The stored size must match exactly: a 112-byte block with a 12-byte head must say 100.
    if (size != blockSize - headSize || size < sizeof(NOTIFICATION))
        return MAPI_E_CALL_FAILED;
    // Relocation writes into the bytes, so it is done on a copy. The notification returned lives
    // in that copy and lasts only while the vector is neither changed nor destroyed.
    copy->assign((const BYTE *)block + headSize, (const BYTE *)block + blockSize);
    NOTIFICATION *n = (NOTIFICATION *)copy->data();
    if (n->ulEventType != expectedType)
        return MAPI_E_CALL_FAILED;
    ULONG used = 0;
    // `used` is rounded up to 8, as the sender's size is. A 100-byte body whose last text ends at
    // 98 gives 104 and is refused.
    if (ScRelocNotifs(1, copy->data(), size, (const void *)(ULONG_PTR)base, &used) != S_OK || used > size)
        return MAPI_E_CALL_FAILED;
    *notification = n;
    return S_OK;
}

// The new sink carries one reference for the caller. With a null context it ignores every
// notification, just as if detached.
SCODE NewCallbackSink(NotifCallback callback, void *context, LPMAPIADVISESINK *out)
{
    if (!callback || !out)
        return MAPI_E_INVALID_PARAMETER;
    *out = new (std::nothrow) CallbackSink(callback, context);
    return *out ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

void DetachCallbackSink(LPMAPIADVISESINK sink)
{
    // The cast holds only for a sink made by NewCallbackSink. Detaching does not release the
    // caller's reference.
    if (sink)
        ((CallbackSink *)sink)->Detach();
}
