// The message object's properties: read from its fields, the note or the
// session, written into its fields and, where the note keeps them, the note.
#include <string.h>

#include "common/headers.h"
#include "common/itemwrite.h"
#include "common/messages.h"
#include "msp/message.h"
#include "msp/textstream.h"

namespace {

// Answers and changes the message's MAPI properties one tag at a time. GetProps gives GetPropsOf a
// callback to GetOneProp, which fills a value from a field, the note, the session or the host;
// SetProps runs SetOneProp over the caller's array under the host's lock, and that sets the field
// and, for some tags, also writes to the note through Header or WriteBody. Both directions pass
// the tag through Narrow first, so a wide text tag meets its 8-bit case. Text and binary results
// are allocated against base, the block the client receives. The list below serves as GetProps'
// default tags and as GetPropList's answer.
const MapiTagSet<26> kDefaultTags = {26, {PR_OBJECT_TYPE, PR_MESSAGE_FLAGS, PR_MESSAGE_CLASS_A, PR_BODY_A,
    PR_MESSAGE_SIZE, PR_ENTRYID, PR_RECORD_KEY, PR_PARENT_ENTRYID, PR_SEARCH_KEY, PR_MESSAGE_DELIVERY_TIME,
    PR_PRIORITY, PR_IMPORTANCE, PR_SENSITIVITY, PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, PR_READ_RECEIPT_REQUESTED,
    PR_SUBJECT_A, PR_CLIENT_SUBMIT_TIME, PR_SENDER_NAME_A, PR_SENDER_ENTRYID, PR_DISPLAY_TO_A, PR_DISPLAY_CC_A,
    PR_DISPLAY_BCC_A, PR_DELETE_AFTER_SUBMIT, PR_SENDER_ADDRTYPE_A, PR_SENDER_EMAIL_ADDRESS_A,
    PR_CONVERSATION_KEY}};

// These tags share the one field m_senderId: setting any of them changes what the others return.
bool IsSenderIdTag(ULONG tag)
{
    switch (tag) {
    case PR_SENDER_ENTRYID:
    case PR_SENDER_SEARCH_KEY:
    case PR_SENT_REPRESENTING_ENTRYID:
    case PR_SENT_REPRESENTING_SEARCH_KEY:
    case PR_RCVD_REPRESENTING_ENTRYID:
    case PR_RCVD_REPRESENTING_SEARCH_KEY:
    case PR_RECEIVED_BY_SEARCH_KEY:
    case PR_ORIGINAL_AUTHOR_ENTRYID:
    case PR_ORIGINAL_AUTHOR_SEARCH_KEY:
        return true;
    }
    return false;
}

// A wide tag of a text property is answered as its 8-bit tag.
ULONG Narrow(ULONG tag)
{
    // Only the type half of the tag changes and the identifier stays, so PR_SUBJECT_W becomes
    // PR_SUBJECT_A.
    return PROP_TYPE(tag) == PT_UNICODE ? PROP_TAG(PT_STRING8, PROP_ID(tag)) : tag;
}

// The store's scale (0 low, 1 normal, 2 high) and MAPI's priorities.
LONG PriorityOf(ULONG stored)
{
    return stored == 0 ? PRIO_NONURGENT : stored == 2 ? PRIO_URGENT : PRIO_NORMAL;
}
ULONG StoredPriority(LONG priority)
{
    // MAPI's priorities are -1, 0 and 1, so each is kept one higher and the stored value can be
    // unsigned: PRIO_URGENT (1) is stored as 2, and PriorityOf turns 2 back into PRIO_URGENT.
    // Values outside the scale count as normal in both directions.
    return priority == PRIO_NONURGENT ? 0 : priority == PRIO_URGENT ? 2 : 1;
}

// A text cut to the field the message keeps it in.
std::string Bounded(const char *text, size_t room)
{
    // The search for the end stops at room, so a longer text is not read beyond it: with room 3,
    // "abcde" gives "abc". A null text gives an empty string.
    size_t n = text ? strnlen(text, room) : 0;
    return std::string(text ? text : "", n);
}

}  // namespace

SCODE MESSAGE::CopyBinary(LPSPropValue base, const void *data, ULONG size, SBinary *out)
{
    out->cb = size;
    out->lpb = nullptr;
    // An empty value needs no memory: it is a count of 0 with a null pointer, and a success.
    if (!size)
        return S_OK;
    SCODE sc = m_mem.allocateMore(size, base, (void **)&out->lpb);
    if (sc == S_OK)
        memcpy(out->lpb, data, size);
    return sc;
}

SCODE MESSAGE::CopyText(LPSPropValue base, const char *text, char **out)
{
    *out = nullptr;
    // The terminator is counted too, so even an empty text gets one byte and a pointer that is not
    // null. That keeps it apart from the null pointer GetOneProp gives for an absent text.
    size_t n = strlen(text) + 1;
    SCODE sc = m_mem.allocateMore((ULONG)n, base, (void **)out);
    if (sc == S_OK)
        memcpy(*out, text, n);
    return sc;
}

// The plain-text body of a saved message, sized from the text itself and terminated.
SCODE MESSAGE::ReadBody(LPSPropValue base, SPropValue *value)
{
    value->Value.lpszA = nullptr;
    // A message still being created has no saved body, so the value stays null and the call
    // succeeds.
    if (m_create || !m_message)
        return S_OK;
    MACB *macb = nullptr;
    StatusWord status = qmcLockMACB(m_message, &macb);
    // The comma expression records the warning MAPI_W_ERRORS_RETURNED on the message but returns
    // MAPI_E_EXTENDED_ERROR, which GetOneProp puts into this one property's value.
    if (status)
        return SetErrorStatus(MAPI_W_ERRORS_RETURNED, status), MAPI_E_EXTENDED_ERROR;
    std::string text;
    CoreStatus core = qmcMessageBodyText(macb->note, &text);
    // The text is already a copy of its own, so the note can be unlocked before the result is
    // tested and neither way out leaves it locked.
    qmcUnlockMACB(macb);
    if (core)
        return SetErrorStatus(MAPI_W_ERRORS_RETURNED, QMC_STATUS(QMC_ERR_GENERAL, core)), MAPI_E_EXTENDED_ERROR;
    return CopyText(base, text.c_str(), &value->Value.lpszA);
}

// There are three outcomes. False means the message does not offer the property; true with an
// error in *fatal reports a failure that is not turned into a value; true otherwise means the
// value is filled, with type PT_ERROR if only this property failed. The value carries the narrowed
// tag even when a wide one was asked for.
bool MESSAGE::GetOneProp(ULONG asked, LPSPropValue base, SPropValue *value, SCODE *fatal)
{
    ULONG tag = Narrow(asked);
    value->ulPropTag = tag;
    value->dwAlignPad = 0;
    SCODE sc = S_OK;
    auto text = [&](const std::string &s) { sc = CopyText(base, s.c_str(), &value->Value.lpszA); };
    // A recipient list the message does not have is answered with a null pointer, not with an
    // empty text.
    auto optionalText = [&](bool has, const std::string &s) {
        if (has)
            text(s);
        else
            value->Value.lpszA = nullptr;
    };
    auto bytes = [&](const std::vector<BYTE> &b) { sc = CopyBinary(base, b.data(), (ULONG)b.size(), &value->Value.bin); };
    switch (tag) {
    case PR_OBJECT_TYPE:
        value->Value.l = MAPI_MESSAGE;
        break;
    case PR_ENTRYID:
        if (m_hasEid)
            sc = CopyBinary(base, &m_eid, sizeof m_eid, &value->Value.bin);
        else
            value->Value.bin = {0, nullptr};
        break;
    case PR_MESSAGE_FLAGS:
        value->Value.l = m_messageFlags;
        break;
    case PR_MESSAGE_CLASS_A:
        text(m_class);
        break;
    case PR_SUBJECT_A:
    case PR_CONVERSATION_TOPIC_A:
    case PR_NORMALIZED_SUBJECT_A:
        text(m_subject);
        break;
    case PR_SENDER_NAME_A:
    case PR_RCVD_REPRESENTING_NAME_A:
    case PR_ORIGINAL_AUTHOR_NAME_A:
    case PR_ORIGINAL_SENDER_NAME_A:
    case PR_SENDER_EMAIL_ADDRESS_A:
    case PR_SENT_REPRESENTING_EMAIL_ADDRESS_A:
        text(m_senderName);
        break;
    case PR_SENDER_ADDRTYPE_A:
    case PR_SENT_REPRESENTING_ADDRTYPE_A:
        text("Ombra");
        break;
    case PR_SENT_REPRESENTING_NAME_A: {
        std::string user;
        if ((*fatal = LoggedOnUser(&user)) != S_OK)
            return true;
        text(user);
        break;
    }
    case PR_DISPLAY_TO_A:
        optionalText(m_hasTo, m_displayTo);
        break;
    case PR_DISPLAY_CC_A:
        optionalText(m_hasCc, m_displayCc);
        break;
    case PR_DISPLAY_BCC_A:
        optionalText(m_hasBcc, m_displayBcc);
        break;
    case PR_REPLY_RECIPIENT_NAMES_A: {
        // Bcc names stay out of this list. When To and Cc are both absent or empty, the answer is
        // a null pointer.
        std::string both = (m_hasTo ? m_displayTo : "") + (m_hasCc ? m_displayCc : "");
        optionalText(!both.empty(), both);
        break;
    }
    case PR_IMPORTANCE:
        value->Value.l = m_importance;
        break;
    case PR_PRIORITY:
        value->Value.l = PriorityOf(m_priority);
        break;
    case PR_SENSITIVITY:
        value->Value.l = m_sensitivity;
        break;
    case PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED:
        value->Value.b = m_deliveryReport;
        break;
    case PR_READ_RECEIPT_REQUESTED:
        value->Value.b = m_readReceipt;
        break;
    case PR_DELETE_AFTER_SUBMIT:
        value->Value.b = FALSE;
        // The setting lives in the MCB of a message being composed, so a saved message answers
        // FALSE without locking anything.
        if (m_create && m_message) {
            MCB *mcb = nullptr;
            StatusWord status = qmcLockMCB(m_message, &mcb);
            if (status) {
                *fatal = SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
                return true;
            }
            value->Value.b = mcb->keepCopy;
            qmcUnlockMCB(mcb);
        }
        break;
    case PR_CLIENT_SUBMIT_TIME:
    case PR_ORIGINAL_SUBMIT_TIME:
        value->Value.ft = m_submitted;
        break;
    case PR_MESSAGE_DELIVERY_TIME:
        value->Value.ft = m_delivered;
        break;
    case PR_LAST_MODIFICATION_TIME:
        value->Value.ft = m_modified;
        break;
    case PR_MESSAGE_SIZE:
        // The size is measured only when it is asked for after a change, such as the one WriteBody
        // marks. If measuring fails the mark stays, so the next request measures again.
        if (m_sizeStale) {
            if ((*fatal = MeasureSize(&m_size)) != S_OK)
                return true;
            m_sizeStale = false;
        }
        value->Value.l = m_size;
        break;
    case PR_SUBMIT_FLAGS:
        value->Value.l = m_submitFlags;
        break;
    case PR_MSG_STATUS:
        value->Value.l = m_msgStatus;
        break;
    case PR_ACCESS:
    case PR_ACCESS_LEVEL:
        value->Value.l = m_access;
        break;
    case PR_CONVERSATION_KEY:
    case PR_PARENT_KEY:
    case PR_CONVERSATION_INDEX:
        // The three tags answer with the same key, always 16 bytes long.
        sc = CopyBinary(base, m_conversationKey, 16, &value->Value.bin);
        break;
    case PR_RECORD_KEY:
        bytes(m_recordKey);
        break;
    case PR_SEARCH_KEY:
        bytes(m_searchKey);
        break;
    case PR_PARENT_ENTRYID:
        if (m_hasParentId)
            sc = CopyBinary(base, &m_parentId, sizeof m_parentId, &value->Value.bin);
        else
            value->Value.bin = {0, nullptr};
        break;
    case PR_SENTMAIL_ENTRYID: {
        EID sent;
        if (m_hasParentId && m_host->SentFolderId(&sent))
            sc = CopyBinary(base, &sent, sizeof sent, &value->Value.bin);
        else
            value->Value.bin = {0, nullptr};
        break;
    }
    case PR_BODY_A:
        sc = ReadBody(base, value);
        break;
    case PR_STORE_ENTRYID: {
        std::vector<BYTE> id;
        // A host without an entry identifier makes the property unavailable, unlike
        // PR_SENTMAIL_ENTRYID above, which answers an empty binary when there is no Sent folder.
        if (!m_host->StoreEntryId(&id))
            return false;
        bytes(id);
        break;
    }
    case PR_STORE_RECORD_KEY:
        sc = CopyBinary(base, m_host->ResourceUid(), 16, &value->Value.bin);
        break;
    default:
        if (IsSenderIdTag(tag)) {
            bytes(m_senderId);
            break;
        }
        return false;
    }
    if (sc != S_OK) {
        // A failed copy or body read costs only its own property: the identifier is kept, the type
        // becomes PT_ERROR and err holds the SCODE.
        value->ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
        value->Value.err = sc;
        SetErrorStatus(MAPI_W_ERRORS_RETURNED, 61);
    }
    return true;
}

STDMETHODIMP MESSAGE::GetProps(LPSPropTagArray tags, ULONG flags, ULONG *count, LPSPropValue *values)
{
    Trace("GetProps");
    if (!Live())
        return Gone();
    return GetPropsOf(m_host, tags, flags, true, (const SPropTagArray *)&kDefaultTags, count, values,
                      [this](ULONG tag, LPSPropValue base, SPropValue *value, SCODE *fatal) {
                          return GetOneProp(tag, base, value, fatal);
                      });
}

STDMETHODIMP MESSAGE::GetPropList(ULONG, LPSPropTagArray *tags)
{
    Trace("GetPropList");
    if (!Live())
        return Gone();
    if (!MapiCanWrite(tags, sizeof *tags))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    m_host->CSLockOut();
    SCODE sc = m_mem.allocate(sizeof kDefaultTags + 4, (void **)tags);
    // The list is copied into memory of the client's own, so the shared constant is never handed
    // out for changing or freeing.
    if (sc == S_OK)
        memcpy(*tags, &kDefaultTags, sizeof kDefaultTags);
    else
        SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    m_host->CSUnLock();
    return sc;
}

// The size has only 16 bits, so callers limit their lengths first: texts are cut by Bounded, and a
// conversation key above 0xFFFF bytes is refused. The selector says which header is written, and
// m_create goes along to tell a message being created from a saved one.
SCODE MESSAGE::Header(uint32_t selector, uint16_t size, const void *value)
{
    StatusWord status = SetMessageHeader(m_message, selector, (uint16_t)m_create, size, value);
    return status ? SetErrorStatus(MAPI_E_EXTENDED_ERROR, status) : S_OK;
}

SCODE MESSAGE::ReplaceBytes(std::vector<BYTE> *field, const SBinary &value)
{
    // A count of 0 is accepted with any pointer and empties the field. If the bytes cannot be
    // read, the field keeps its old content.
    if (value.cb && !MapiCanRead(value.lpb, value.cb))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    field->assign(value.lpb, value.lpb + value.cb);
    return S_OK;
}

// The body as plain text, whatever its length: the length is the text's own.
SCODE MESSAGE::WriteBody(const char *text)
{
    // A null text is not an empty body: it leaves the body and the measured size as they are,
    // while "" goes on to the write below.
    if (!text)
        return S_OK;
    size_t length = strlen(text);
    qmcBuffFileDesc data = {(uint32_t)length, (char *)text, 0, nullptr};
    // A message being composed adds the text to its body; a saved note's
    // body is replaced (the note keeps it from its save).
    StatusWord status = m_create ? SetMessageItem(m_message, QMC_ITEM_BODY, "VIM_TEXT", 0, nullptr, &data, TRUE)
                                 : qmcReplaceMessageBody(m_message, "VIM_TEXT", &data);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    m_sizeStale = true;
    return S_OK;
}

// Only ever sets *unknown and never clears it, so SetProps can pass one flag for its whole array.
// A property the message does not keep sets the flag and returns S_OK; an error return is for a
// bad value or a failed write.
SCODE MESSAGE::SetOneProp(const SPropValue &value, bool *unknown)
{
    ULONG tag = Narrow(value.ulPropTag);
    bool text = PROP_TYPE(tag) == PT_STRING8;
    const char *s = text ? value.Value.lpszA : nullptr;
    // The narrowed tag no longer shows the width, so the caller's own tag is tested. Read as 8-bit
    // text, a wide "Hi" would end at the zero byte after the H.
    if (text && PROP_TYPE(value.ulPropTag) == PT_UNICODE) {
        *unknown = true;  // the message keeps 8-bit texts only
        return S_OK;
    }
    // A null text is let through: Bounded makes it empty and WriteBody ignores it. For other
    // pointers only the first byte is tested, not the whole text.
    if (text && s && !MapiCanRead(s, 1))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    uint16_t flag = 0;
    switch (tag) {
    case PR_IMPORTANCE:
        // The header takes two bytes, so the value is cut to 16 bits for it while the field keeps
        // all 32.
        flag = (uint16_t)value.Value.l;
        m_importance = value.Value.l;
        return Header(71, 2, &flag);
    case PR_PRIORITY:
        m_priority = StoredPriority(value.Value.l);
        flag = (uint16_t)m_priority;
        return Header(71, 2, &flag);
    case PR_CONVERSATION_KEY:
    case PR_PARENT_KEY:
    case PR_CONVERSATION_INDEX:
        if (!value.Value.bin.cb)
            return S_OK;
        // Header's size has 16 bits: without the upper limit, a key of 65536 bytes would be passed
        // on with length 0.
        if (!MapiCanRead(value.Value.bin.lpb, value.Value.bin.cb) || value.Value.bin.cb > 0xFFFF)
            return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
        return Header(15, (uint16_t)value.Value.bin.cb, value.Value.bin.lpb);
    case PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED:
        m_deliveryReport = flag = value.Value.b ? 1 : 0;
        return Header(21, 2, &flag);
    case PR_READ_RECEIPT_REQUESTED:
        m_readReceipt = flag = value.Value.b ? 1 : 0;
        return Header(79, 2, &flag);
    case PR_SENSITIVITY:
        m_sensitivity = value.Value.l;
        flag = (uint16_t)value.Value.l;
        return Header(82, 2, &flag);
    case PR_MESSAGE_CLASS_A:
        m_class = Bounded(s, 161);
        return Header(280, (uint16_t)m_class.size(), m_class.c_str());
    case PR_SUBJECT_A:
    case PR_CONVERSATION_TOPIC_A:
    case PR_NORMALIZED_SUBJECT_A:
        m_subject = Bounded(s, 511);
        // The header is written only while the message is being created; on a saved one the new
        // subject goes no further than the field here.
        return m_create ? Header(91, (uint16_t)m_subject.size(), m_subject.c_str()) : S_OK;
    case PR_CLIENT_SUBMIT_TIME:
    case PR_ORIGINAL_SUBMIT_TIME:
        m_submitted = value.Value.ft;
        return S_OK;
    case PR_MESSAGE_DELIVERY_TIME:
        m_delivered = value.Value.ft;
        return S_OK;
    case PR_SENDER_NAME_A:
    case PR_SENT_REPRESENTING_NAME_A:
    case PR_RCVD_REPRESENTING_NAME_A:
    case PR_ORIGINAL_AUTHOR_NAME_A:
        m_senderName = Bounded(s, 256);
        return S_OK;
    case PR_DELETE_AFTER_SUBMIT:
        if (m_create) {
            MCB *mcb = nullptr;
            StatusWord status = qmcLockMCB(m_message, &mcb);
            if (status)
                return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
            mcb->keepCopy = mcb->saveOnClose = value.Value.b ? 1 : 0;
            qmcUnlockMCB(mcb);
        }
        return S_OK;
    case PR_MESSAGE_FLAGS: {
        // Flags can be added but not taken away: with 0x1 held, setting 0x8 keeps and writes 0x9,
        // and setting 0 changes nothing.
        uint32_t flags = m_messageFlags | value.Value.l;
        m_messageFlags = flags;
        return Header(277, 4, &flags);
    }
    case PR_MESSAGE_SIZE:
        // The client's figure counts as measured, so GetOneProp returns it until something marks
        // the size stale again.
        m_size = value.Value.l;
        m_sizeStale = false;
        return S_OK;
    case PR_PARENT_ENTRYID:
        // The length must be exactly that of an EID, because the bytes are copied over the whole
        // structure.
        if (value.Value.bin.cb != sizeof(EID) || !MapiCanRead(value.Value.bin.lpb, sizeof(EID)))
            return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
        memcpy(&m_parentId, value.Value.bin.lpb, sizeof m_parentId);
        m_hasParentId = true;
        return S_OK;
    case PR_SUBMIT_FLAGS:
        m_submitFlags = value.Value.l;
        return S_OK;
    case PR_MSG_STATUS: {
        uint32_t status = value.Value.l;
        m_msgStatus = status;
        return Header(278, 4, &status);
    }
    case PR_ACCESS:
    case PR_ACCESS_LEVEL: {
        uint32_t access = value.Value.l;
        m_access = access;
        return Header(279, 4, &access);
    }
    case PR_RECORD_KEY:
        return ReplaceBytes(&m_recordKey, value.Value.bin);
    case PR_SEARCH_KEY:
        return ReplaceBytes(&m_searchKey, value.Value.bin);
    case PR_ENTRYID:
        // The identifier names the note and its folder: it is the store's to give.
        return SetErrorStatus(MAPI_E_COMPUTED, QMC_ERR_INVALID_PARAMETER);
    case PR_BODY_A:
        return WriteBody(s);
    // Accepted without effect and without setting *unknown, so a client that copies a full set of
    // properties onto the message gets no warning for these.
    case PR_DISPLAY_TO_A:
    case PR_DISPLAY_CC_A:
    case PR_DISPLAY_BCC_A:
    case PR_SENTMAIL_ENTRYID:
    case PR_OBJECT_TYPE:
        return S_OK;
    }
    if (IsSenderIdTag(tag))
        return ReplaceBytes(&m_senderId, value.Value.bin);
    *unknown = true;
    return S_OK;
}

STDMETHODIMP MESSAGE::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray *problems)
{
    Trace("SetProps");
    if (!Live())
        return Gone();
    // The limit keeps the product of count and value size within 32 bits: with values of 16 bytes,
    // 0x07FFFFFF of them make 0x7FFFFFF0. A null array is accepted only with a count of 0.
    if ((!values && count) || count > 0x07FFFFFF || (count && !MapiCanRead(values, count * sizeof(SPropValue))) ||
        (problems && !MapiCanWrite(problems, sizeof *problems)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (problems)
        *problems = nullptr;
    m_host->CSLockOut();
    bool unknown = false;
    SCODE sc = S_OK;
    // The first error ends the loop, and the properties set before it stay set. An unknown
    // property does not stop it; as *problems stays null, the client learns of it only through
    // MAPI_W_ERRORS_RETURNED.
    for (ULONG i = 0; i < count && sc == S_OK; ++i)
        sc = SetOneProp(values[i], &unknown);
    m_host->CSUnLock();
    if (sc != S_OK)
        return sc;
    return unknown ? MAPI_W_ERRORS_RETURNED : S_OK;
}

STDMETHODIMP MESSAGE::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray *problems)
{
    Trace("DeleteProps");
    if (!Live())
        return Gone();
    if (!MapiCanReadTags(tags) ||
        (problems && !MapiCanWrite(problems, sizeof *problems)))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (problems)
        *problems = nullptr;
    return S_OK;
}

STDMETHODIMP MESSAGE::OpenProperty(ULONG tag, LPCIID iid, ULONG options, ULONG flags, LPUNKNOWN *out)
{
    Trace("OpenProperty");
    if (!Live())
        return Gone();
    // The interface identifier is required here, unlike in OpenAttach and CreateAttach, because it
    // is compared with IID_IStream below.
    if (!MapiCanRead(iid, sizeof(IID)) || !MapiCanWrite(out, sizeof *out))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)(MAPI_MODIFY | MAPI_CREATE | MAPI_DEFERRED_ERRORS))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    (void)options;
    *out = nullptr;
    ULONG mode;
    // The tag alone decides the stream's mode. Both body tags lead to the same text mode, and a
    // tag other than these three is refused before anything is created.
    if (tag == PR_RTF_COMPRESSED)
        mode = TEXTSTREAM_RTF;
    else if (tag == PR_BODY_A || tag == PR_BODY_W)
        mode = TEXTSTREAM_TEXT;
    else
        return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
    if (!IsEqualGUID(*iid, IID_IStream))
        return SetErrorStatus(MAPI_E_INTERFACE_NOT_SUPPORTED, QMC_ERR_NO_INTERFACE);
    m_host->CSLockOut();
    TEXTSTREAM::Source source;
    source.session = m_session;
    source.container = m_container;
    source.message = m_message;
    source.newMessage = m_create;
    source.itemKind = QMC_ITEM_BODY;
    source.owner = (IMessage *)this;  // a stream may outlive the client's reference
    source.bodyWritten = BodyWritten;
    TEXTSTREAM *stream = nullptr;
    SCODE sc = TEXTSTREAM::Create(m_host, this, mode, flags, source, m_mem, m_instance, &stream);
    m_host->CSUnLock();
    if (sc != S_OK)
        return SetErrorStatus(sc, 53);
    *out = (LPUNKNOWN)(IStream *)stream;
    return S_OK;
}

STDMETHODIMP MESSAGE::GetNamesFromIDs(LPSPropTagArray *, LPGUID, ULONG, ULONG *count, LPMAPINAMEID **)
{
    Trace("GetNamesFromIDs");
    // Named properties are not supported: after the check of count the answer is MAPI_E_NO_SUPPORT
    // and no output is written. There is no Live test, so an invalidated message answers the same.
    if (!MapiCanWrite(count, sizeof *count))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}

STDMETHODIMP MESSAGE::GetIDsFromNames(ULONG, LPMAPINAMEID *, ULONG, LPSPropTagArray *tags)
{
    Trace("GetIDsFromNames");
    // As in GetNamesFromIDs, a bad output pointer is reported ahead of the missing support, and
    // *tags is left as it was.
    if (!MapiCanWrite(tags, sizeof *tags))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
}
