// A property object for tests, standing where MAPI hands the store an IMAPIProp
// (profile sections, messages of other providers). Keeps whole property values
// by tag; a missing property reads back as PT_ERROR MAPI_E_NOT_FOUND with
// MAPI_W_ERRORS_RETURNED, as MAPI's own objects answer. Tags marked read-only
// are refused per property (a problem entry), the way MAPI reports them.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <mapiutil.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class FakeProps final : public IMAPIProp {
public:
    // Values: scalars as given; strings and binaries copied.
    void Put(const SPropValue &value)
    {
        // Filed by property id without the type, so writing the same id with another type replaces
        // the earlier value.
        Stored &s = m_values[PROP_ID(value.ulPropTag)];
        s.value = value;
        if (PROP_TYPE(value.ulPropTag) == PT_STRING8) {
            // The terminator is copied too, and the stored value is then pointed at this copy. The
            // pointer stays good while the entry lives, because map nodes do not move when others
            // are added.
            s.bytes.assign(value.Value.lpszA, value.Value.lpszA + strlen(value.Value.lpszA) + 1);
            s.value.Value.lpszA = (char *)s.bytes.data();
        } else if (PROP_TYPE(value.ulPropTag) == PT_BINARY) {
            s.bytes.assign(value.Value.bin.lpb, value.Value.bin.lpb + value.Value.bin.cb);
            s.value.Value.bin.lpb = s.bytes.data();
        }
    }
    // The type in the tag is ignored here; GetProps compares it itself. The result points into the
    // store and lasts until that property is written again or deleted.
    const SPropValue *Find(ULONG tag) const
    {
        auto it = m_values.find(PROP_ID(tag));
        return it == m_values.end() ? nullptr : &it->second.value;
    }
    // Checked in SetProps alone, so a test can still change the value with Put.
    void MakeReadOnly(ULONG tag) { m_readOnly.insert(PROP_ID(tag)); }
    ULONG saves = 0;

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMAPIProp)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Only counts and does not delete at zero, because the object is a member of the fixture or
    // support object that owns it.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP GetLastError(HRESULT, ULONG, LPMAPIERROR *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SaveChanges(ULONG) override
    {
        ++saves;
        return S_OK;
    }
    STDMETHODIMP GetProps(LPSPropTagArray tags, ULONG, ULONG *count, LPSPropValue *values) override
    {
        // A null tag list asks MAPI for every property, which this fake does not offer.
        if (!tags)
            return MAPI_E_NO_SUPPORT;
        LPSPropValue out = nullptr;
        // One block holds the array, and texts and binaries are chained to it with
        // MAPIAllocateMore, so a single MAPIFreeBuffer by the caller releases everything.
        MAPIAllocateBuffer(tags->cValues * sizeof(SPropValue), (void **)&out);
        HRESULT hr = S_OK;
        for (ULONG i = 0; i < tags->cValues; ++i) {
            const SPropValue *v = Find(tags->aulPropTag[i]);
            // The type has to match as well: a value stored as PT_BOOLEAN and asked for as PT_LONG
            // is reported as not found.
            if (v && PROP_TYPE(v->ulPropTag) == PROP_TYPE(tags->aulPropTag[i])) {
                // Copies scalars completely; for texts and binaries the pointer still leads into
                // the store until it is replaced below.
                out[i] = *v;
                if (PROP_TYPE(v->ulPropTag) == PT_STRING8) {
                    size_t n = strlen(v->Value.lpszA) + 1;
                    MAPIAllocateMore(n, out, (void **)&out[i].Value.lpszA);
                    memcpy(out[i].Value.lpszA, v->Value.lpszA, n);
                } else if (PROP_TYPE(v->ulPropTag) == PT_BINARY) {
                    MAPIAllocateMore(v->Value.bin.cb, out, (void **)&out[i].Value.bin.lpb);
                    memcpy(out[i].Value.bin.lpb, v->Value.bin.lpb, v->Value.bin.cb);
                }
            } else {
                // The error takes the slot of the tag asked for, so results keep the order and
                // number of the request.
                out[i].ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tags->aulPropTag[i]));
                out[i].Value.err = MAPI_E_NOT_FOUND;
                hr = MAPI_W_ERRORS_RETURNED;
            }
        }
        *count = tags->cValues;
        *values = out;
        return hr;
    }
    STDMETHODIMP GetPropList(ULONG, LPSPropTagArray *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN *) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray *problems) override
    {
        // A refused property does not stop the call: the others are still written and the answer
        // is S_OK. The caller learns of the refusal from the problem array, whose entries carry
        // the index in its own values.
        std::vector<SPropProblem> refused;
        for (ULONG i = 0; i < count; ++i) {
            if (m_readOnly.count(PROP_ID(values[i].ulPropTag)))
                refused.push_back({i, values[i].ulPropTag, MAPI_E_NO_ACCESS});
            else
                Put(values[i]);
        }
        if (problems) {
            *problems = nullptr;
            // With nothing refused the array stays null, so a caller can test the pointer alone.
            if (!refused.empty()) {
                MAPIAllocateBuffer(CbNewSPropProblemArray(refused.size()), (void **)problems);
                (*problems)->cProblem = refused.size();
                for (size_t i = 0; i < refused.size(); ++i)
                    (*problems)->aProblem[i] = refused[i];
            }
        }
        return S_OK;
    }
    STDMETHODIMP DeleteProps(LPSPropTagArray tags, LPSPropProblemArray *problems) override
    {
        // Erasing a property that is not there is no problem, and read-only marks are not
        // consulted.
        for (ULONG i = 0; i < tags->cValues; ++i)
            m_values.erase(PROP_ID(tags->aulPropTag[i]));
        if (problems)
            *problems = nullptr;
        return S_OK;
    }
    STDMETHODIMP CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                        LPSPropProblemArray *) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP CopyProps(LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                           LPSPropProblemArray *) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP GetNamesFromIDs(LPSPropTagArray *, LPGUID, ULONG, ULONG *, LPMAPINAMEID **) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP GetIDsFromNames(ULONG, LPMAPINAMEID *, ULONG, LPSPropTagArray *) override
    {
        return MAPI_E_NO_SUPPORT;
    }

private:
    // `bytes` owns what the pointer in `value` leads to, for texts and binaries; for scalars it
    // plays no part.
    struct Stored {
        SPropValue value;
        std::vector<BYTE> bytes;
    };
    std::map<ULONG, Stored> m_values;
    std::set<ULONG> m_readOnly;
    // Starts with the owner's reference, so balanced AddRef and Release calls bring it back to 1.
    ULONG m_refs = 1;
};
