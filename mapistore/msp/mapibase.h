// Conventions shared by every COM object that the store hands to MAPI:
// allocation through MAPI's allocator, the last-error record read by
// GetLastError, the entry trace and the per-object critical section.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <mapispi.h>
#include <stddef.h>

#include "common/status.h"

// Allocation of all MAPI objects: MAPIAllocateBuffer/MAPIFreeBuffer. A failed
// allocation gives null (the constructor is not run); its SCODE is kept for
// MAPIGetLastNewError.
class CMapiOmbraBaseClass {
public:
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *block) noexcept;
};

// SCODE of the last allocation made through CMapiOmbraBaseClass::operator new.
SCODE MAPIGetLastNewError();

// Writes "name" and a line feed to the debugger output; never arguments or data.
void MapiTrace(const char *name);
// Writes "cls::method" and a line feed.
void MapiTraceMethod(const char *cls, const char *method);

// The three memory routines with which an object allocates what it returns to MAPI.
struct MapiMemRoutines {
    LPALLOCATEBUFFER allocate;
    LPALLOCATEMORE allocateMore;
    LPFREEBUFFER free;
};

// True when `size` bytes at `p` can be read / written (null is neither).
bool MapiCanRead(const void *p, size_t size);
bool MapiCanWrite(void *p, size_t size);
// True when the tag array can be read whole (its count word, then its tags).
inline bool MapiCanReadTags(const SPropTagArray *tags)
{
    return MapiCanRead(tags, 4) && tags->cValues <= 0x0FFFFFFF && MapiCanRead(tags, CbSPropTagArray(tags));
}

// A tag array of fixed size, for the constant lists the objects answer with.
template <ULONG N>
struct MapiTagSet {
    ULONG cValues;
    ULONG aulPropTag[N];
};

// The common head that follows the interface table of every MAPI object:
// reference count (1 after construction), the last recorded SCODE (0 = none),
// the text buffer of a GetLastError in progress and the status word recorded
// with the last SCODE (0 when the failure had no access-layer cause).
// `Interface` is the one MAPI or OLE interface the class implements; the
// class name is what the trace shows ("MSP::SetErrorStatus").
template <class Interface>
class MapiObject : public Interface, public CMapiOmbraBaseClass {
protected:
    ULONG m_refs = 1;
    SCODE m_lastScode = 0;
    char *m_errorText = nullptr;
    StatusWord m_ownStatus = 0;

    const char *const m_className;
    MapiMemRoutines m_mem;
    HINSTANCE m_instance;
    // The object's lock, or null for objects used by one thread only.
    CRITICAL_SECTION *m_lock;

    MapiObject(const char *className, const MapiMemRoutines &mem, HINSTANCE instance, CRITICAL_SECTION *lock)
        : m_className(className), m_mem(mem), m_instance(instance), m_lock(lock) {}
    ~MapiObject() = default;

    void Trace(const char *method) const { MapiTraceMethod(m_className, method); }
    void Enter() const { if (m_lock) EnterCriticalSection(m_lock); }
    void Leave() const { if (m_lock) LeaveCriticalSection(m_lock); }

public:
    // Records a failure and answers its SCODE, so failing paths read `return SetErrorStatus(...)`.
    SCODE SetErrorStatus(SCODE sc, StatusWord status)
    {
        Trace("SetErrorStatus");
        m_lastScode = sc;
        m_ownStatus = status;
        return sc;
    }
    SCODE LastScode() const { return m_lastScode; }
    StatusWord LastStatus() const { return m_ownStatus; }

protected:
    // QueryInterface for IUnknown plus `count` own interface ids.
    HRESULT QueryInterfaceOf(REFIID iid, void **out, const IID *const *ids, size_t count)
    {
        Trace("QueryInterface");
        if (!MapiCanRead(&iid, sizeof(IID)) || IsEqualGUID(iid, GUID_NULL) || !MapiCanWrite(out, sizeof(*out)))
            return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
        *out = nullptr;
        bool known = IsEqualGUID(iid, IID_IUnknown);
        for (size_t i = 0; i < count && !known; ++i)
            known = IsEqualGUID(iid, *ids[i]);
        if (!known)
            return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
        Enter();
        ++m_refs;
        Leave();
        *out = static_cast<Interface *>(this);
        return S_OK;
    }

    ULONG AddRefOf()
    {
        Trace("AddRef");
        Enter();
        ULONG refs = ++m_refs;
        Leave();
        return refs;
    }

    // Lowers the count; at zero calls `release` (which frees what the object holds and deletes it).
    template <class Self>
    ULONG ReleaseOf(Self *self)
    {
        Trace("Release");
        Enter();
        ULONG refs = --m_refs;
        Leave();
        if (refs == 0)
            self->FinalRelease();
        return refs;
    }

    HRESULT GetLastErrorOf(HRESULT asked, ULONG flags, LPMAPIERROR *out);

    // The body of GetProps for objects that answer from their own fields:
    // checks the arguments (MAPI_E_INVALID_PARAMETER), clears the outputs,
    // refuses MAPI_UNICODE with MAPI_E_BAD_CHARWIDTH when `narrowOnly`, then
    // inside `lock`'s CSLockOut/CSUnLock fills one value per tag (the
    // `defaults` for a null array, none for an empty one) with
    // fill(tag, base, &value, &fatal). A tag `fill` does not know (false)
    // becomes PT_ERROR with MAPI_E_NOT_FOUND; any PT_ERROR value makes the
    // result MAPI_W_ERRORS_RETURNED; a fatal SCODE ends the call with no values.
    template <class Lock, class Fill>
    HRESULT GetPropsOf(Lock *lock, LPSPropTagArray tags, ULONG flags, bool narrowOnly, const SPropTagArray *defaults,
                       ULONG *count, LPSPropValue *values, Fill fill)
    {
        if ((tags && !MapiCanReadTags(tags)) || !MapiCanWrite(count, sizeof *count) ||
            !MapiCanWrite(values, sizeof *values))
            return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
        *count = 0;
        *values = nullptr;
        if (narrowOnly && (flags & MAPI_UNICODE))
            return MAPI_E_BAD_CHARWIDTH;
        const SPropTagArray *list = tags ? tags : defaults;
        if (!list->cValues)
            return S_OK;
        lock->CSLockOut();
        LPSPropValue props = nullptr;
        SCODE sc = m_mem.allocate(list->cValues * sizeof(SPropValue), (void **)&props);
        if (sc != S_OK) {
            lock->CSUnLock();
            return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
        }
        HRESULT result = S_OK;
        for (ULONG i = 0; i < list->cValues; ++i) {
            ULONG tag = list->aulPropTag[i];
            SPropValue &value = props[i];
            value.ulPropTag = tag;
            value.dwAlignPad = 0;
            SCODE fatal = S_OK;
            if (!fill(tag, props, &value, &fatal)) {
                value.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
                value.Value.err = MAPI_E_NOT_FOUND;
            }
            if (fatal != S_OK) {
                m_mem.free(props);
                lock->CSUnLock();
                return fatal;
            }
            if (PROP_TYPE(value.ulPropTag) == PT_ERROR)
                result = MAPI_W_ERRORS_RETURNED;
        }
        lock->CSUnLock();
        *count = list->cValues;
        *values = props;
        return result;
    }
};

// Explains `status` in the store's words: the core's text for its core error
// when it carries one, else the store's text for its own number (string table
// of `instance`). Fills `text` (NUL-terminated, at most size-1 characters);
// false when there is no such text.
bool MapiStatusText(HINSTANCE instance, StatusWord status, char *text, size_t size);

// The body of GetLastError for every class; see MapiObject::GetLastErrorOf.
HRESULT MapiBuildLastError(const MapiMemRoutines &mem, HINSTANCE instance, StatusWord status, ULONG flags,
                           LPMAPIERROR *out, SCODE *failure, StatusWord *failureStatus, char **workText);

template <class Interface>
HRESULT MapiObject<Interface>::GetLastErrorOf(HRESULT asked, ULONG flags, LPMAPIERROR *out)
{
    Trace("GetLastError");
    if (flags & ~MAPI_UNICODE)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (!MapiCanWrite(out, sizeof(*out)))
        return MAPI_E_INVALID_PARAMETER;
    Enter();
    HRESULT hr = S_OK;
    if (asked == 0 || asked != m_lastScode) {
        *out = nullptr;
    } else {
        SCODE failure = S_OK;
        StatusWord failureStatus = 0;
        hr = MapiBuildLastError(m_mem, m_instance, m_ownStatus, flags, out, &failure, &failureStatus, &m_errorText);
        if (hr != S_OK)
            SetErrorStatus(failure, failureStatus);
    }
    Leave();
    return hr;
}
