#include "msp/helpers.h"

#include <string.h>

#include "msp/mapibase.h"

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
    struct {
        ULONG cValues;
        ULONG aulPropTag[1];
    } tags = {1, {tag}};
    ULONG count = 0;
    *value = nullptr;
    return object->GetProps((LPSPropTagArray)&tags, 0, &count, value);
}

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
    if (hr == S_OK && problems && problems->cProblem > 0)
        hr = problems->aProblem[0].scode;
    if (problems)
        freeBuffer(problems);
    return hr;
}
