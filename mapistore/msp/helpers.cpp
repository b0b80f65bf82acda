/*
 * Supports the MAPI objects with a linked list of object pointers, allocation of property arrays
 * and access to single properties. The single-property calls wrap GetProps and SetProps and turn
 * an error reported inside a value or problem array into the return code. HrWrap_GetProps works on
 * a finished GetProps result and replaces the values that depend on the store or on a current
 * count. Memory comes from MAPI's allocator, so whoever receives a buffer must release it with the
 * matching free function.
 */
#include "msp/helpers.h"

#include <string.h>

#include "msp/eid.h"
#include "msp/mapibase.h"

// Puts the node at the head in constant time. The list stores the bare pointer without taking a
// reference, and the same object can be added twice.
SCODE AddCONSNode(CONS **head, void *object)
{
    MapiTrace("AddCONSNode");
    CONS *node = nullptr;
    SCODE sc = MAPIAllocateBuffer(sizeof(CONS), (void **)&node);
    if (sc != S_OK)
        return sc;
    node->object = object;
    node->next = *head;
    *head = node;
    return S_OK;
}

// Removes the first match, which is the most recently added one. Walking the links rather than the
// nodes lets the head be unlinked like any other node. The object itself is not released.
SCODE DeleteCONSNode(CONS **head, void *object)
{
    MapiTrace("DeleteCONSNode");
    for (CONS **link = head; *link; link = &(*link)->next) {
        if ((*link)->object == object) {
            CONS *node = *link;
            *link = node->next;
            MAPIFreeBuffer(node);
            return S_OK;
        }
    }
    return MAPI_E_NOT_FOUND;
}

SCODE HrAllocPropArrays(ULONG count, LPSPropValue *out)
{
    MapiTrace("HrAllocPropArrays");
    *out = nullptr;
    LPSPropValue values = nullptr;
    if (MAPIAllocateBuffer(count * sizeof(SPropValue), (void **)&values) != S_OK)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    // Zeroed so that entries the caller does not fill hold no stray pointers.
    memset(values, 0, count * sizeof(SPropValue));
    *out = values;
    return S_OK;
}

void HrFreePropArrays(LPSPropValue *values)
{
    MapiTrace("HrFreePropArrays");
    if (*values)
        MAPIFreeBuffer(*values);
    *values = nullptr;
}

namespace {
// GetProps for one tag; the count is set first (callers of GetProps must not rely on it).
HRESULT GetOne(LPMAPIPROP object, ULONG tag, LPSPropValue *value)
{
    // Laid out like an SPropTagArray with exactly one tag, which allows the cast below.
    struct {
        ULONG cValues;
        ULONG aulPropTag[1];
    } tags = {1, {tag}};
    ULONG count = 0;
    *value = nullptr;
    return object->GetProps((LPSPropTagArray)&tags, 0, &count, value);
}

// Gives the bytes a type occupies directly in the value union; 0 stands for types not handled as
// plain scalars.
size_t ScalarSize(ULONG type)
{
    switch (type) {
    case PT_I2:
    case PT_BOOLEAN:
        return 2;
    case PT_LONG:
    case PT_R4:
        return 4;
    case PT_DOUBLE:
    case PT_CURRENCY:
    case PT_APPTIME:
    case PT_I8:
    case PT_SYSTIME:
        return 8;
    default:
        return 0;
    }
}
}

// On success the caller owns *out and frees it; on failure it is null. A property error comes back
// as the return code: a PT_ERROR value holding MAPI_E_NOT_FOUND makes the call return
// MAPI_E_NOT_FOUND.
SCODE HrGetOnePval(LPMAPIPROP object, LPFREEBUFFER freeBuffer, ULONG tag, LPSPropValue *out)
{
    LPSPropValue value = nullptr;
    HRESULT hr = GetOne(object, tag, &value);
    if (hr == MAPI_W_ERRORS_RETURNED)
        hr = value && PROP_TYPE(value->ulPropTag) == PT_ERROR ? value->Value.err : MAPI_E_CALL_FAILED;
    if (hr != S_OK) {
        if (value)
            freeBuffer(value);
        *out = nullptr;
        return hr;
    }
    *out = value;
    return S_OK;
}

// Copies a scalar into the caller's variable, which must match the property's size: 2 bytes for
// PT_BOOLEAN, 4 for PT_LONG. For types where ScalarSize gives 0, out is left untouched.
SCODE HrGetSingleProp(LPMAPIPROP object, LPFREEBUFFER freeBuffer, ULONG tag, void *out)
{
    LPSPropValue value = nullptr;
    HRESULT hr = GetOne(object, tag, &value);
    if ((hr == S_OK || hr == MAPI_W_ERRORS_RETURNED) && value) {
        ULONG type = PROP_TYPE(value->ulPropTag);
        if (type == PT_ERROR)
            hr = value->Value.err;
        else if (size_t size = ScalarSize(type))
            memcpy(out, &value->Value, size);
    }
    if (value)
        freeBuffer(value);
    return hr;
}

SCODE HrSetSingleProp(LPMAPIPROP object, LPFREEBUFFER freeBuffer, ULONG tag, const void *value)
{
    SPropValue prop;
    memset(&prop, 0, sizeof prop);
    prop.ulPropTag = tag;
    size_t size;
    switch (PROP_TYPE(tag)) {
    case PT_STRING8:
    case PT_UNICODE:
    case PT_CLSID:
        // For these types value points to the caller's pointer, and that pointer is copied, not
        // the text behind it.
        size = sizeof(void *);
        break;
    case PT_OBJECT:
    case PT_BINARY:
        size = 8;
        break;
    default:
        size = ScalarSize(PROP_TYPE(tag));
        break;
    }
    if (size == 0)
        return MAPI_E_NO_SUPPORT;
    memcpy(&prop.Value, value, size);
    LPSPropProblemArray problems = nullptr;
    HRESULT hr = object->SetProps(1, &prop, &problems);
    // SetProps can return S_OK and still refuse the property, so the problem array has to be
    // checked as well.
    if (hr == S_OK && problems && problems->cProblem > 0)
        hr = problems->aProblem[0].scode;
    if (problems)
        freeBuffer(problems);
    return hr;
}

// A message that cannot be opened counts as locked, whereas one whose submit flags cannot be read
// counts as unlocked. Only a message opened here is released.
BOOL FIsLockedMessage(LPMESSAGE message, ULONG eidSize, LPENTRYID eid, LPMDB store)
{
    MapiTrace("FIsLockedMessage");
    bool opened = false;
    if (!message) {
        ULONG type = 0;
        if (!store || store->OpenEntry(eidSize, eid, nullptr, 0, &type, (LPUNKNOWN *)&message) != S_OK || !message)
            return TRUE;
        opened = true;
    }
    LONG flags = 0;
    BOOL locked = HrGetSingleProp(message, MAPIFreeBuffer, PR_SUBMIT_FLAGS, &flags) == S_OK &&
                  (flags & SUBMITFLAG_LOCKED);
    if (opened)
        message->Release();
    return locked;
}

SCODE ScLockStore(void *, void *, void *store)
{
    MapiTrace("ScLockStore");
    return store ? S_OK : MAPI_E_INVALID_OBJECT;
}

HRESULT HrWrap_GetProps(HRESULT result, const StoreIdentity &store, LPMAPICONTAINER container, LPMAPIPROP object,
                        ULONG *count, LPSPropValue *values, BOOL storeFlag)
{
    MapiTrace("HrWrap_getProps");
    if ((result != S_OK && result != MAPI_W_ERRORS_RETURNED) || !*values)
        return result;
    LPSPropValue props = *values;
    auto copyIn = [&](SPropValue &v, const BYTE *data, ULONG size) {
        BYTE *copy = nullptr;
        // Allocated as part of the props block, so the caller's single free of the array releases
        // the copy too.
        if (MAPIAllocateMore(size, props, (void **)&copy) != S_OK) {
            v.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(v.ulPropTag));
            v.Value.err = MAPI_E_NOT_ENOUGH_MEMORY;
            return;
        }
        memcpy(copy, data, size);
        v.ulPropTag = PROP_TAG(PT_BINARY, PROP_ID(v.ulPropTag));
        v.Value.bin.cb = size;
        v.Value.bin.lpb = copy;
    };
    for (ULONG i = *count; i-- > 0;) {
        SPropValue &v = props[i];
        // Compared by ID without the type, so a property that came back as PT_ERROR can still be
        // replaced with a real value.
        ULONG id = PROP_ID(v.ulPropTag);
        if ((id == PROP_ID(PR_CONTENT_COUNT) || id == PROP_ID(PR_CONTENT_UNREAD)) && container) {
            LPMAPITABLE table = nullptr;
            if (container->GetContentsTable(0, &table) == S_OK && table)
                table->Release();
            LONG value = 0;
            if (HrGetSingleProp(object, MAPIFreeBuffer, PROP_TAG(PT_LONG, id), &value) == S_OK) {
                v.ulPropTag = PROP_TAG(PT_LONG, id);
                v.Value.l = value;
            }
        } else if (id == PROP_ID(PR_STORE_RECORD_KEY)) {
            copyIn(v, store.resourceUid, 16);
        } else if (id == PROP_ID(PR_STORE_ENTRYID) || (id == PROP_ID(PR_ENTRYID) && storeFlag)) {
            copyIn(v, store.entryId, store.entryIdSize);
        } else if (v.ulPropTag == PR_ENTRYID && v.Value.bin.cb >= sizeof(EID) &&
                   FIsUnsavedEID((const EID *)v.Value.bin.lpb)) {
            // An unsaved object has no lasting identifier to give out. The full tag and the size
            // are tested first, so an error value or a short one is not read as an EID.
            v.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(PR_ENTRYID));
            v.Value.err = MAPI_E_NOT_FOUND;
        }
    }
    // The result is worked out again, since errors may have been replaced or added above: a
    // warning whose only error was filled in becomes S_OK, and S_OK with a failed copy becomes a
    // warning.
    for (ULONG i = 0; i < *count; ++i)
        if (PROP_TYPE(props[i].ulPropTag) == PT_ERROR)
            return result == S_OK ? MAPI_W_ERRORS_RETURNED : result;
    return S_OK;
}
