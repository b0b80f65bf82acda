// The attachment object over its message's record of the attachment.
#include "msp/attach.h"

#include <string.h>

#include "msp/textstream.h"

namespace {

// The layout is that of an SPropTagArray, a count followed by its tags, which is what lets the
// casts and the memcpy below work. A new tag needs the array bound and the count raised together,
// and a case in GetOneProp to answer it.
const MapiTagSet<7> kDefaultTags = {7, {PR_ATTACH_NUM, PR_RENDERING_POSITION, PR_OBJECT_TYPE, PR_ATTACH_METHOD,
                                    PR_ATTACH_DATA_BIN, PR_ATTACH_PATHNAME_A, PR_ATTACH_FILENAME_A}};
// OpenProperty takes this tag as a second name for PR_ATTACH_DATA_BIN; both lead to the same
// stream mode.
const ULONG kAttachDataObject = 0x69010102;

}  // namespace

const SPropTagArray *AttachmentColumns()
{
    return (const SPropTagArray *)&kDefaultTags;
}

// The output pointer is cleared only after it has proved writable, so MAPI_E_INVALID_PARAMETER
// leaves it untouched, while the later failures leave it null. A null iid is accepted and means
// IAttachment.
SCODE NewATCH(MESSAGE *message, ULONG number, LPCIID iid, BOOL create, ATTACH **out)
{
    MapiTrace("NewATCH");
    if (!MapiCanWrite(out, sizeof *out) || !MapiCanRead(message, 4) || !message->Session() ||
        !message->Container())
        return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (number >= MESSAGE_MAX_ATTACHMENTS)
        return MAPI_E_TABLE_TOO_BIG;
    if (iid && !IsEqualGUID(*iid, IID_IAttachment))
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    ATTACH *attach = new ATTACH(message, number, create);
    if (!attach)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    // The store lists the object under its IAttach pointer. Both deregistrations use the same
    // cast, so that they name the same entry.
    SCODE sc = message->Host()->RegisterObject((IAttach *)attach, TRUE);
    attach->m_registered = sc == S_OK;
    if (sc != S_OK) {
        // With m_registered false, the final release skips the deregistration and still gives back
        // the message reference taken by the constructor.
        attach->Release();
        return sc;
    }
    *out = attach;
    return S_OK;
}

// The attachment holds its message: a client may release the message first.
ATTACH::ATTACH(MESSAGE *message, ULONG number, BOOL create)
    : MapiObject<IAttach>("ATTACH", message->Mem(), message->Instance(), nullptr), m_message(message),
      m_host(message->Host()), m_number(number), m_create(create)
{
    Trace("ATTACH");
    m_message->AddRef();
    // Position and method are copied into the object, while names and paths are used straight from
    // the record. A record whose method is 0 has none set yet and counts as ATTACH_BY_VALUE.
    const qmcItemDesc *record = Record();
    m_renderingPosition = record->position;
    m_method = record->method ? record->method : ATTACH_BY_VALUE;
}

ATTACH::~ATTACH()
{
    Trace("~ATTACH");
}

STDMETHODIMP ATTACH::QueryInterface(REFIID iid, void **out)
{
    static const IID *const kIds[] = {&IID_IMAPIProp, &IID_IAttachment};
    // This test comes before the lock because the host may no longer exist once the object is
    // invalid.
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    m_host->CSLockOut();
    HRESULT hr = QueryInterfaceOf(iid, out, kIds, 2);
    m_host->CSUnLock();
    return hr;
}

STDMETHODIMP_(ULONG) ATTACH::AddRef()
{
    m_host->CSLockOut();
    ULONG refs = AddRefOf();
    m_host->CSUnLock();
    return refs;
}

STDMETHODIMP_(ULONG) ATTACH::Release()
{
    Trace("Release");
    // The message (and its store) may be gone once the attachment was invalidated.
    MessageHost *host = m_invalid ? nullptr : m_host;
    if (host)
        host->CSLockOut();
    ULONG refs = --m_refs;
    // FinalRelease may delete this object, so the steps after it use only the locals host and
    // refs.
    if (refs == 0)
        FinalRelease();
    if (host)
        host->CSUnLock();
    return refs;
}

STDMETHODIMP ATTACH::GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error)
{
    return GetLastErrorOf(hr, flags, error);
}

// After InvalidateATTACH the deregistration and the message's release are already done, and only
// the memory is left to give back. Otherwise the store's list must drop the object before it is
// deleted, or the list would hold a dangling pointer.
void ATTACH::FinalRelease()
{
    if (!m_invalid) {
        if (m_registered && m_host->DeregisterObject((IAttach *)this, TRUE) != S_OK) {
            // The store still lists the object, so it must stay in memory. It remains with no
            // references until InvalidateATTACH finds m_refs at 0 and deletes it.
            SetErrorStatus(MAPI_E_EXTENDED_ERROR, 114);
            return;
        }
        m_message->Release();
    }
    delete this;
}

// A second call does nothing, so the message reference is given back once. The object itself
// outlives the call while clients hold references; their last Release then deletes it without
// touching host or message.
void ATTACH::InvalidateATTACH()
{
    Trace("InvalidateATTACH");
    if (m_invalid)
        return;
    if (m_registered)
        m_host->DeregisterObject((IAttach *)this, TRUE);
    m_registered = false;
    m_invalid = true;
    m_message->Release();
    // No client is left to call Release, as happens when an earlier deregistration failed, so the
    // object is deleted here.
    if (m_refs == 0) {
        delete this;
        return;
    }
    if (m_message->Support())
        m_message->Support()->MakeInvalid(0, this, m_refs, 20);
}

STDMETHODIMP ATTACH::SaveChanges(ULONG flags)
{
    Trace("SaveChanges");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    // Only the three low flag bits are known, and the two keep-open bits exclude each other: 8 is
    // refused as unknown and 3 as contradictory, while 6 passes.
    if ((flags & ~(ULONG)7) ||
        (flags & (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE)) == (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    m_host->CSLockOut();
    // The attachment is part of its message: saving it saves the message.
    SCODE sc = m_message->SaveChanges(flags);
    m_host->CSUnLock();
    return sc;
}

// One value of the attachment; false for a tag it does not know.
bool ATTACH::GetOneProp(ULONG tag, LPSPropValue base, SPropValue *value)
{
    const qmcItemDesc *record = Record();
    const char *text = nullptr;
    // The tag is looked up in its 8-bit string form, so the ANSI and Unicode variants share a
    // case: 0x3001001F is looked up as 0x3001001E. The type in the original tag then decides which
    // text is produced. Display name, file name and long file name all give the record's one name.
    switch (PROP_TAG(PT_STRING8, PROP_ID(tag))) {
    case PR_DISPLAY_NAME_A:
    case PR_ATTACH_FILENAME_A:
    case PR_ATTACH_LONG_FILENAME_A:
        text = record->name;
        break;
    case PR_ATTACH_PATHNAME_A:
        text = record->path;
        break;
    }
    SCODE sc = S_OK;
    if (text && PROP_TYPE(tag) == PT_STRING8) {
        sc = m_mem.allocateMore((ULONG)strlen(text) + 1, base, (void **)&value->Value.lpszA);
        if (sc == S_OK)
            strcpy(value->Value.lpszA, text);
    } else if (text && PROP_TYPE(tag) == PT_UNICODE) {
        // The length -1 makes the count include the terminator: "a.txt" gives 6 characters, so 12
        // bytes are allocated.
        int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        sc = m_mem.allocateMore((ULONG)(n * sizeof(WCHAR)), base, (void **)&value->Value.lpszW);
        if (sc == S_OK)
            MultiByteToWideChar(CP_ACP, 0, text, -1, value->Value.lpszW, n);
    } else {
        // A name or path tag of a type other than the two string types also lands here, matches no
        // case and counts as unknown.
        switch (tag) {
        case PR_ATTACH_NUM:
            value->Value.l = m_number;
            break;
        case PR_OBJECT_TYPE:
            value->Value.l = MAPI_ATTACH;
            break;
        case PR_ATTACH_METHOD:
            value->Value.l = m_method;
            break;
        case PR_RENDERING_POSITION:
            value->Value.l = m_renderingPosition;
            break;
        case PR_ATTACH_DATA_BIN:
            // MAPI's way of saying "open it as a stream".
            value->ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
            value->Value.err = MAPI_E_NOT_ENOUGH_MEMORY;
            return true;
        default:
            return false;
        }
    }
    // A failed allocation becomes the error value of this one property. The result is still true
    // because the tag itself is known.
    if (sc != S_OK) {
        SetErrorStatus(MAPI_W_ERRORS_RETURNED, 61);
        value->ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
        value->Value.err = sc;
    }
    return true;
}

STDMETHODIMP ATTACH::GetProps(LPSPropTagArray tags, ULONG flags, ULONG *count, LPSPropValue *values)
{
    Trace("GetProps");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    // The default tags stand in when the caller names none. The callback's status argument goes
    // unused because GetOneProp writes errors into the value itself.
    return GetPropsOf(m_host, tags, flags, false, (const SPropTagArray *)&kDefaultTags, count, values,
                      [this](ULONG tag, LPSPropValue base, SPropValue *value, SCODE *) {
                          return GetOneProp(tag, base, value);
                      });
}

STDMETHODIMP ATTACH::GetPropList(ULONG, LPSPropTagArray *tags)
{
    Trace("GetPropList");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    if (!MapiCanWrite(tags, sizeof *tags))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    // The size covers the count as well as the seven tags. The caller receives a block of its own,
    // never the shared constant.
    SCODE sc = m_mem.allocate(sizeof kDefaultTags, (void **)tags);
    if (sc != S_OK)
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    memcpy(*tags, &kDefaultTags, sizeof kDefaultTags);
    return S_OK;
}

STDMETHODIMP ATTACH::OpenProperty(ULONG tag, LPCIID iid, ULONG options, ULONG flags, LPUNKNOWN *out)
{
    Trace("OpenProperty");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    if (!MapiCanRead(iid, sizeof(IID)) || !MapiCanWrite(out, sizeof *out))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)(MAPI_MODIFY | MAPI_CREATE | MAPI_DEFERRED_ERRORS))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    (void)options;
    *out = nullptr;
    // The tag alone picks the mode: 0 for the body, 1 for compressed RTF, 2 for the attachment's
    // data. The interface is tested afterwards, and only IStream is served.
    ULONG mode;
    if (tag == PR_BODY_A || tag == PR_BODY_W)
        mode = 0;
    else if (tag == PR_RTF_COMPRESSED)
        mode = 1;
    else if (tag == PR_ATTACH_DATA_BIN || tag == kAttachDataObject)
        mode = 2;
    else
        return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
    if (!IsEqualGUID(*iid, IID_IStream))
        return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
    m_host->CSLockOut();
    TEXTSTREAM::Source source;
    source.session = m_message->Session();
    source.container = m_message->Container();
    source.message = m_message->MessageHandle();
    source.newMessage = m_message->GetfCreate();
    source.itemKind = QMC_ITEM_ATTACHMENT;
    // This is a copy of the record, so the kind and number set on it next do not change the
    // message's own record.
    source.attachment = *Record();
    source.attachment.kind = QMC_ITEM_ATTACHMENT;
    // NewATCH admits only numbers below MESSAGE_MAX_ATTACHMENTS, so the number fits in 16 bits.
    source.attachment.attachNumber = (uint16_t)m_number;
    // The result is not tested: an attachment without a file item can still be opened, which is
    // how its data gets written the first time.
    m_message->FindFileItem(m_number, &source.attachmentItem);
    // The stream holds the message and gives it the data it attaches.
    source.owner = (IMessage *)m_message;
    source.attached = MESSAGE::AttachmentWritten;
    TEXTSTREAM *stream = nullptr;
    SCODE sc = TEXTSTREAM::Create(m_host, m_message, mode, flags, source, m_mem, m_instance, &stream);
    m_host->CSUnLock();
    if (sc != S_OK)
        return SetErrorStatus(sc, 53);
    *out = (LPUNKNOWN)(IStream *)stream;
    return S_OK;
}

STDMETHODIMP ATTACH::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray *problems)
{
    Trace("SetProps");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    // The limit on count keeps the byte size from wrapping in a 32-bit build: 0x07FFFFFF values of
    // 16 bytes make 0x7FFFFFF0. A count of 0 with null values is valid.
    if ((!values && count) || count > 0x07FFFFFF || (count && !MapiCanRead(values, count * sizeof(SPropValue))) ||
        (problems && !MapiCanWrite(problems, sizeof *problems)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (problems)
        *problems = nullptr;
    m_host->CSLockOut();
    // A refused property only turns the result into a warning; the loop goes on and the remaining
    // values are still applied.
    HRESULT result = S_OK;
    qmcItemDesc *record = Record();
    for (ULONG i = 0; i < count; ++i) {
        const SPropValue &value = values[i];
        // Names and paths longer than the record's 255 bytes are refused, not cut.
        auto copy = [&](char *field) {
            const char *text = value.Value.lpszA;
            // strnlen stops at 256, so a text of 255 characters passes and fills a 256-byte field
            // with its terminator, while a longer one is refused before strcpy can overrun the
            // field.
            if (!MapiCanRead(text, 1) || strnlen(text, 256) > 255) {
                result = MAPI_W_ERRORS_RETURNED;
                return;
            }
            strcpy(field, text);
        };
        switch (value.ulPropTag) {
        case PR_ATTACH_NUM:
            // The number names the record this object works on; it is the message's to give.
            result = MAPI_W_ERRORS_RETURNED;
            break;
        // The three name tags write the same field, so the last one in the array wins. Their
        // Unicode forms are not matched here and end in the default case.
        case PR_DISPLAY_NAME_A:
        case PR_ATTACH_FILENAME_A:
        case PR_ATTACH_LONG_FILENAME_A:
            copy(record->name);
            break;
        case PR_ATTACH_PATHNAME_A:
            copy(record->path);
            break;
        case PR_ATTACH_METHOD:
            m_method = value.Value.l;
            break;
        case PR_RENDERING_POSITION:
            m_renderingPosition = value.Value.l;
            break;
        // These are accepted without effect and raise no warning.
        case PR_CREATION_TIME:
        case PR_LAST_MODIFICATION_TIME:
        case PR_ATTACH_RENDERING:
            break;
        default:
            result = MAPI_W_ERRORS_RETURNED;
        }
    }
    // The attachment table shows the change at once, as the record does.
    SCODE sc = m_message->PutAttachmentRow(m_number, m_method, m_renderingPosition);
    m_host->CSUnLock();
    // A failure to update the table row outranks the warning gathered in the loop.
    return sc != S_OK ? SetErrorStatus(sc, 62) : result;
}

STDMETHODIMP ATTACH::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray *problems)
{
    Trace("DeleteProps");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    if (!MapiCanReadTags(tags) ||
        (problems && !MapiCanWrite(problems, sizeof *problems)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (problems)
        *problems = nullptr;
    return S_OK;
}

STDMETHODIMP ATTACH::CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID destination,
                            ULONG flags, LPSPropProblemArray *problems)
{
    Trace("CopyTo");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    if (!destination)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)(MAPI_MOVE | MAPI_NOREPLACE | MAPI_DIALOG))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // Asking with null tags yields the default list, in which the data property is an error value.
    // MAPI_W_ERRORS_RETURNED is therefore an expected answer and the copy goes on.
    HRESULT hr = GetProps(nullptr, 0, &count, &values);
    if (hr != S_OK && hr != MAPI_W_ERRORS_RETURNED)
        return hr;
    // Another ATTACH as destination refuses PR_ATTACH_NUM with a warning. Warnings are not
    // failures to FAILED, so the copy still reaches the data.
    hr = ((LPMAPIPROP)destination)->SetProps(count, values, problems);
    // Freed before the result is tested, so success and failure both give the array back.
    m_mem.free(values);
    if (FAILED(hr))
        return SetErrorStatus(hr, QMC_ERR_PROFILE_WRITE);
    return CopyDataTo((LPMAPIPROP)destination);
}

// The file goes with the properties, to a destination that takes a data
// stream; one that has none (a plain property object) takes the properties alone.
SCODE ATTACH::CopyDataTo(LPMAPIPROP destination)
{
    BLOCKID item = {0, 0};
    // The lock covers only the lookup; the destination's methods are called without it.
    m_host->CSLockOut();
    bool hasData = m_message->FindFileItem(m_number, &item) == S_OK;
    m_host->CSUnLock();
    if (!hasData)
        return S_OK;
    LPUNKNOWN target = nullptr;
    if (FAILED(destination->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, &target)))
        return S_OK;
    LPUNKNOWN source = nullptr;
    HRESULT hr = OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &source);
    if (SUCCEEDED(hr)) {
        ULARGE_INTEGER all;
        // The largest possible size asks CopyTo to run to the end of the source.
        all.QuadPart = ~0ULL;
        hr = ((IStream *)source)->CopyTo((IStream *)target, all, nullptr, nullptr);
        source->Release();
    }
    // Data that was copied only in part is not committed. The target is released in both cases.
    if (SUCCEEDED(hr))
        hr = ((IStream *)target)->Commit(0);
    target->Release();
    return FAILED(hr) ? SetErrorStatus(hr, QMC_ERR_PROFILE_WRITE) : S_OK;
}

STDMETHODIMP ATTACH::CopyProps(LPSPropTagArray, ULONG, LPMAPIPROGRESS, LPCIID, LPVOID destination, ULONG flags,
                               LPSPropProblemArray *)
{
    Trace("CopyProps");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    if (!destination)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)(MAPI_MOVE | MAPI_NOREPLACE | MAPI_DIALOG))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // Null destinations and unknown flags are reported with their own errors first; a well-formed
    // call gets MAPI_E_NO_SUPPORT.
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP ATTACH::GetNamesFromIDs(LPSPropTagArray *, LPGUID, ULONG, ULONG *count, LPMAPINAMEID **)
{
    Trace("GetNamesFromIDs");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    if (!MapiCanWrite(count, sizeof *count))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP ATTACH::GetIDsFromNames(ULONG, LPMAPINAMEID *, ULONG, LPSPropTagArray *tags)
{
    Trace("GetIDsFromNames");
    if (m_invalid)
        return MAPI_E_INVALID_OBJECT;
    if (!MapiCanWrite(tags, sizeof *tags))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}
