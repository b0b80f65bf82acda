// The message object: creation and opening, the header fields, saving and
// its end.
#include "msp/message.h"

#include <string.h>

#include "common/headers.h"
#include "common/messages.h"
#include "common/recipients.h"
#include "common/text.h"
#include "common/utilities.h"
#include "common/views.h"
#include "msp/attach.h"

namespace {

// The address books' uid, the head of every address identifier.
const BYTE kOmbraABUid[16] = {0x82, 0x2B, 0x1F, 0x40, 0xBE, 0xA3, 0x10, 0x19,
                              0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x03};
const ULONG kAddressIdSize = 812;
// A recipient of another mail system, as the spooler reads it: name, address type and address, tab-separated.
const char kForeignItem[] = "$MapiForeignRecipients";

// An 812-byte address identifier: flags, the books' uid, the words 1 and 1,
// the display name (256 bytes and a zero), the address kind, the address.
std::vector<BYTE> AddressId(const char *name, const char *address)
{
    // The vector starts as zeros, and that supplies the terminators strncpy may leave out. A name
    // of 256 bytes or more fills 28 to 283 and byte 284 stays zero; a long address fills 289 to
    // 799 and byte 800 stays zero.
    std::vector<BYTE> id(kAddressIdSize, 0);
    memcpy(&id[4], kOmbraABUid, 16);
    id[20] = 1;
    id[24] = 1;
    strncpy((char *)&id[28], name, 256);
    id[285] = 0x3F;
    strncpy((char *)&id[289], address, 511);
    return id;
}

}  // namespace

// Walks all items of that name and appends a row for each well-formed one. The text starts after
// the two-byte type word, and the first two tabs split it, so a later tab stays part of the
// address. Recipient type is not stored in the item, so these rows keep the default MAPI_TO.
void ReadForeignRecipients(NoteHandle note, ULONG rowId, std::vector<MessageRecipient> *rows)
{
    BLOCKID item, value;
    uint16_t type = 0;
    uint32_t length = 0;
    for (CoreStatus core = QSFItemInfo(note, kForeignItem, (uint16_t)strlen(kForeignItem), &item, &type, &value,
                                       &length);
         !core;
         core = QSFItemInfoNext(note, item, kForeignItem, (uint16_t)strlen(kForeignItem), &item, &type, &value, &length)) {
        const char *bytes = (const char *)OSLockBlock(value, nullptr);
        std::string entry = bytes && type == OMBRA_TYPE_TEXT && length >= 2 ? std::string(bytes + 2, length - 2) : "";
        OSUnlockBlock(value);
        // Without a first tab, tab2 takes over npos from tab1, so the single test below covers
        // both missing tabs. A skipped entry uses up no row id.
        size_t tab1 = entry.find('\t'), tab2 = tab1 == std::string::npos ? tab1 : entry.find('\t', tab1 + 1);
        if (tab2 == std::string::npos)
            continue;
        MessageRecipient row;
        row.rowId = rowId++;
        row.foreign = TRUE;
        row.name = entry.substr(0, tab1);
        row.addressType = entry.substr(tab1 + 1, tab2 - tab1 - 1);
        row.address = entry.substr(tab2 + 1);
        rows->push_back(row);
    }
}

// On success the caller owns one reference, and the object has its handles but not its header
// fields; InitMSGProps must follow to fill those. A null iid is accepted like IID_IUnknown.
SCODE NewMSG(const MessageContext &context, const EID *eid, LPCIID iid, ULONG flags, MESSAGE **out)
{
    MapiTrace("NewMSG");
    if (!MapiCanWrite(out, sizeof *out) || !MapiCanRead(eid, 4) || !context.host || !context.session ||
        !context.container)
        return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (iid && !IsEqualGUID(*iid, IID_IUnknown) && !IsEqualGUID(*iid, IID_IMAPIProp) &&
        !IsEqualGUID(*iid, IID_IMessage))
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    BOOL create = (flags & MSG_OPEN_CREATE) != 0;
    MemHandle handle = 0;
    // A new message is made in the session, while an existing one is opened in the container by
    // the two halves of its own id. The resulting handles are of different kinds: later code locks
    // the first with qmcLockMCB and the second with qmcLockMACB, choosing by m_create.
    StatusWord status = create ? CreateMessage(context.session, "VIM_MAIL", &handle)
                               : OpenMessage(context.container, eid->own.a, eid->own.b, 0, &handle);
    if (status)
        return MAPI_E_EXTENDED_ERROR;
    MESSAGE *message = new MESSAGE(context, eid, create, handle);
    // The class's operator new gives null instead of throwing, and then no constructor has run. No
    // object has taken over the note handle or an owned host, so both are ended here.
    if (!message) {
        CloseMessage(handle);
        if (context.ownsHost)
            delete context.host;
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    SCODE sc = context.host->RegisterObject((IMessage *)message, FALSE);
    // End asks the host to deregister the message only when this is set, so a refused registration
    // is not undone a second time.
    message->m_registered = sc == S_OK;
    if (sc != S_OK) {
        // This drops the only reference, so End closes the note handle and Release deletes an
        // owned host. Neither may be touched here afterwards.
        message->Release();
        return sc;
    }
    *out = message;
    return S_OK;
}

// Takes over the note handle, which FreeFields closes, and a reference to the folder; the support
// object is kept as a plain pointer without a reference. The base gets a null lock, so its Enter
// and Leave do nothing and the methods serialise through the host's CSLockOut instead.
MESSAGE::MESSAGE(const MessageContext &c, const EID *eid, BOOL create, MemHandle message)
    : MapiObject<IMessage>("MESSAGE", c.mem, c.instance, nullptr), m_host(c.host), m_ownsHost(c.ownsHost),
      m_folder(c.folder),
      m_folderId(c.folderId), m_support(c.support), m_session(c.session), m_container(c.container),
      m_message(message), m_eid(*eid), m_hasEid(true), m_create(create)
{
    Trace("MESSAGE");
    if (m_folder)
        m_folder->AddRef();
    memset(&m_parentId, 0, sizeof m_parentId);
}

MESSAGE::~MESSAGE()
{
    Trace("~MESSAGE");
}

STDMETHODIMP MESSAGE::QueryInterface(REFIID iid, void **out)
{
    static const IID *const kIds[] = {&IID_IMAPIProp, &IID_IMessage};
    if (!Live())
        return Gone();
    m_host->CSLockOut();
    HRESULT hr = QueryInterfaceOf(iid, out, kIds, 2);
    m_host->CSUnLock();
    return hr;
}

STDMETHODIMP_(ULONG) MESSAGE::AddRef()
{
    m_host->CSLockOut();
    ULONG refs = AddRefOf();
    m_host->CSUnLock();
    return refs;
}

// An invalidated message no longer reaches its store, which may be gone.
STDMETHODIMP_(ULONG) MESSAGE::Release()
{
    Trace("Release");
    // Both pointers are copied to locals because End may delete this object, after which no member
    // can be read. The host's lock must still be left, and an owned host may be deleted only after
    // that.
    MessageHost *host = m_invalid ? nullptr : m_host;
    MessageHost *owned = m_ownsHost ? m_host : nullptr;
    if (host)
        host->CSLockOut();
    ULONG refs = --m_refs;
    // The count can reach zero without the object being freed: End answers false when the host
    // refuses to deregister it. The object then stays in place with no references until
    // InvalidateMSG frees it.
    bool freed = refs == 0 && End();
    if (host)
        host->CSUnLock();
    if (freed && owned)
        delete owned;
    return refs;
}

STDMETHODIMP MESSAGE::GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error)
{
    return GetLastErrorOf(hr, flags, error);
}

SCODE MESSAGE::InitMSGProps()
{
    Trace("InitMSGProps");
    if (!Live())
        return Gone();
    m_host->CSLockOut();
    // The parent identifier is the folder's, copied before either branch runs, so it is set even
    // when filling the header fails.
    m_hasParentId = true;
    m_parentId = m_folderId;
    SCODE sc = m_create ? InitNew() : InitExisting();
    m_host->CSUnLock();
    return sc;
}

// The header comes from the note itself, so a message always shows its own
// fields whatever its row in a contents table is by now.
SCODE MESSAGE::InitExisting()
{
    char subject[512], sender[257], messageClass[162], unid[33];
    qmcRecipient from;
    FILETIME delivered, submitted;
    uint16_t sensitivity = 0, priority = 1, report = 0, receipt = 0;
    uint32_t flags = 0, status = 0, access = 0;
    qmcAttrDesc requests[] = {
        {91, sizeof subject, subject},         {35, sizeof sender, sender},
        {34, sizeof from, &from},              {280, sizeof messageClass, messageClass},
        {111, sizeof delivered, &delivered},   {82, 2, &sensitivity},
        {71, 2, &priority},                    {21, 2, &report},
        {79, 2, &receipt},                     {277, 4, &flags},
        {278, 4, &status},                     {279, 4, &access},
        {100, sizeof unid, unid},
    };
    // One call fills all the locals above through the request list, whose entries hold a selector,
    // the buffer size and the buffer. Members are assigned only after it succeeds, so a failed
    // read leaves the earlier header fields as they were.
    StatusWord word = GetMessageHeader(m_message, (uint16_t)(sizeof requests / sizeof requests[0]), requests);
    if (word)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, word);
    m_subject = subject;
    m_senderName = sender;
    m_class = messageClass;
    m_delivered = delivered;
    m_sensitivity = sensitivity;
    m_importance = m_priority = priority;
    m_deliveryReport = report;
    m_readReceipt = receipt;
    m_msgStatus = status;
    // A stored access of zero is replaced by 1, the same default the field has in a new message.
    m_access = access ? access : 1;
    memcpy(m_conversationKey, unid, 16);
    // A sender without an address is identified by name, so the address part of the identifier is
    // then the name again.
    m_senderId = AddressId(from.name, from.address[0] ? from.address : from.name);

    MACB *macb = nullptr;
    if ((word = qmcLockMACB(m_message, &macb)) != 0)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, word);
    NoteHandle note = macb->note;
    // All three keys of an existing message are the 16 bytes of the note's unid. A new message
    // differs: see InitNew.
    m_recordKey.assign((const BYTE *)&macb->unid, (const BYTE *)&macb->unid + 16);
    m_instanceKey = m_recordKey;
    m_searchKey = m_recordKey;
    TIMEDATE time = {};
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    submitted = {};
    // The item is used only when it exists and holds a time; its value follows the two-byte type
    // word. Otherwise the submit time stays zero, as for a note never posted.
    if (!QSFItemInfo(note, "PostedDate", 10, nullptr, &type, &value, &length) && type == OMBRA_TYPE_TIME) {
        const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, nullptr);
        if (bytes) {
            memcpy(&time, bytes + 2, sizeof time);
            qmcConvertFILETIME(&time, &submitted);
        }
        OSUnlockBlock(value);
    }
    m_submitted = submitted;
    QSFNoteGetInfo(note, NOTE_INFO_MODIFIED, &time);
    qmcConvertFILETIME(&time, &m_modified);
    // The stored submit lock, so every object of the message sees it.
    char lock[16] = "";
    QSFItemGetText(note, "$MapiSubmitFlags", lock, sizeof lock);
    m_submitFlags = (ULONG)Cstrnum(lock);
    // The note id is copied out before the unlock because the unread query below still needs it.
    // The lock is given back before MeasureSize, which takes it again for itself.
    NoteId noteId = macb->noteId;
    qmcUnlockMACB(macb);
    if (SCODE sc = MeasureSize(&m_size))
        return sc;

    // The read bit follows the user's unread marks.
    m_messageFlags = flags & ~(ULONG)MSGFLAG_READ;
    MCCB *container = nullptr;
    // The stored read bit was masked off above and comes back only when the container can be
    // locked and the query succeeds with "not unread". A failure is not reported; the message just
    // shows as unread.
    if (qmcLockMCCB(m_container, &container) == 0) {
        BOOL unread = FALSE;
        if (qmcIsMessageUnread(container, noteId, &unread) == 0 && !unread)
            m_messageFlags |= MSGFLAG_READ;
        qmcUnlockMCCB(container);
    }
    // The spooler sees just the submit bit of the stored flags, plus MSGFLAG_UNMODIFIED, and the
    // read bit worked out above is dropped. For example 0x15 (read, submit, attachments) becomes
    // 0x06.
    if (m_host->IsForSpooler())
        m_messageFlags = MSGFLAG_UNMODIFIED | (m_messageFlags & MSGFLAG_SUBMIT);
    return DisplayTexts();
}

// The result counts body data only, not attachments or header fields. A message being composed
// reports what it has built so far; a saved one adds up its body items, so items of 4000 (body),
// 900 (file) and 1200 (body) give 5200.
SCODE MESSAGE::MeasureSize(ULONG *size)
{
    *size = 0;
    if (m_create) {
        uint32_t built = 0;
        StatusWord status = qmcComposedBodySize(m_message, &built);
        if (status)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        *size = built;
        return S_OK;
    }
    MACB *macb = nullptr;
    StatusWord status = qmcLockMACB(m_message, &macb);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    for (uint32_t i = 0; i < macb->items.total; ++i) {
        qmcItemEntry entry;
        if (qmcListReturn(&macb->items, i, &entry) && entry.desc.kind == QMC_ITEM_BODY)
            *size += entry.desc.size;
    }
    qmcUnlockMACB(macb);
    return S_OK;
}

// Marks the size as out of date instead of measuring it on every write. `owner` must be the
// MESSAGE itself, since it is cast straight back. The invalid test comes before the lock because
// an invalidated message must not reach its host.
void MESSAGE::BodyWritten(IUnknown *owner)
{
    MESSAGE *message = (MESSAGE *)(IMessage *)owner;
    if (message->m_invalid)
        return;
    message->m_host->CSLockOut();
    message->m_sizeStale = true;
    message->m_host->CSUnLock();
}

// Display To, Cc and Bcc: the recipients' names of each class joined by "; ".
SCODE MESSAGE::DisplayTexts()
{
    std::vector<MessageRecipient> rows;
    SCODE sc = RecipientRows(&rows);
    if (sc != S_OK)
        return sc;
    m_displayTo.clear();
    m_displayCc.clear();
    m_displayBcc.clear();
    m_hasTo = m_hasCc = m_hasBcc = false;
    for (const MessageRecipient &row : rows) {
        // Any type other than MAPI_CC or MAPI_BCC counts as To, which includes foreign rows read
        // from a note.
        std::string *text = row.recipientType == MAPI_CC ? &m_displayCc
                            : row.recipientType == MAPI_BCC ? &m_displayBcc
                                                            : &m_displayTo;
        bool *has = row.recipientType == MAPI_CC ? &m_hasCc : row.recipientType == MAPI_BCC ? &m_hasBcc : &m_hasTo;
        // The flag, not the text length, decides on the separator, so a first recipient with an
        // empty name is still followed by "; ". It also tells a class without recipients from one
        // whose names are empty.
        if (*has)
            *text += "; ";
        *text += row.name;
        *has = true;
    }
    return S_OK;
}

SCODE MESSAGE::InitNew()
{
    m_class = "IPM.Note";
    m_subject.clear();
    m_sensitivity = 0;
    m_importance = m_priority = 1;
    m_size = 0;
    std::string user;
    if (SCODE sc = LoggedOnUser(&user))
        return sc;
    m_senderName = user;
    m_senderId = AddressId(user.c_str(), user.c_str());
    // A message composed for the spooler is not marked unsent; for other hosts it starts as an
    // unsent draft.
    m_messageFlags = m_host->IsForSpooler() ? MSGFLAG_UNMODIFIED : MSGFLAG_UNMODIFIED | MSGFLAG_UNSENT;
    // The record key comes from the store uid in the identifier here, whereas InitExisting takes
    // it from the note's unid.
    m_recordKey.assign(m_eid.storeUid, m_eid.storeUid + 16);
    m_instanceKey = m_recordKey;
    MAPIUID uid = {};
    // The search key has 16 bytes on either path, whether or not a support object is there to
    // supply a new uid.
    if (m_support && m_support->NewUID(&uid) == S_OK)
        m_searchKey.assign(uid.ab, uid.ab + 16);
    else
        m_searchKey.assign(16, 0);
    return S_OK;
}

SCODE MESSAGE::LoggedOnUser(std::string *name)
{
    SCB *session = nullptr;
    StatusWord status = qmcLockSCB(m_session, (void **)&session);
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    char user[257];
    // The name belongs to the locked session block, so it is converted into a local buffer, with
    // its terminator, before the unlock.
    qmcStringCopy(session->charSetTable, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, session->userName, QMC_WHOLE_TEXT,
                  user, sizeof user);
    qmcUnlockSCB(session);
    *name = user;
    return S_OK;
}

// FALSE can also mean that the message could not be locked; that failure is recorded and can be
// read through LastScode. An existing message answers FALSE at once.
BOOL MESSAGE::FIsUnsavedMsg()
{
    if (!m_create || !m_message)
        return FALSE;
    MCB *mcb = nullptr;
    StatusWord status = qmcLockMCB(m_message, &mcb);
    if (status) {
        SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        return FALSE;
    }
    BOOL unsaved = mcb->saveOnClose == 1 || mcb->keepCopy == 1;
    qmcUnlockMCB(mcb);
    return unsaved;
}

// Changes the flags in memory first and then, unless told not to, in the note. Operation 5 with
// MSGFLAG_UNMODIFIED, as SaveNote uses it, clears the bit because 2 is absent and stops before the
// note because 4 is present. If writing the note fails, the field keeps its new value.
SCODE MESSAGE::SetMessageFlags(ULONG operation, ULONG tag, ULONG mask)
{
    Trace("SetMessageFlags");
    bool submit = tag == PR_SUBMIT_FLAGS;
    ULONG &field = submit ? m_submitFlags : m_messageFlags;
    if (operation & 2)
        field |= mask;
    else
        field &= ~mask;
    if (operation & 4)
        return S_OK;
    StatusWord status;
    if (submit) {
        status = QMC_OK;
        char digits[16];
        wsprintfA(digits, "%lu", field);
        NoteHandle note = 0;
        MACB *macb = nullptr;
        MCB *mcb = nullptr;
        // Exactly one of the two blocks gets locked, so the non-null pointer tells below which
        // note handle to use and which unlock call fits.
        if (m_create)
            status = qmcLockMCB(m_message, &mcb);
        else
            status = qmcLockMACB(m_message, &macb);
        if (!status) {
            note = mcb ? mcb->note : macb->note;
            // The flags are kept as decimal text, so 5 is stored as "5"; InitExisting turns it
            // back with Cstrnum.
            CoreStatus core = QSFItemSetText(note, "$MapiSubmitFlags", digits, (uint16_t)strlen(digits));
            status = core ? QMC_STATUS(QMC_ERR_GENERAL, core) : (StatusWord)QMC_OK;
            if (mcb)
                qmcUnlockMCB(mcb);
            else
                qmcUnlockMACB(macb);
        }
    } else {
        // The whole flag word is written, not just the bits in the mask, under the selector that
        // InitExisting reads it from.
        status = SetMessageHeader(m_message, 277, (uint16_t)m_create, 4, &field);
        // The read bit of a saved message is the user's unread mark.
        if (!status && (mask & MSGFLAG_READ) && !m_create && m_hasEid)
            status = (operation & 2) ? qmcMarkMessageAsRead(m_container, m_eid.own.a, m_eid.own.b, m_folderId.ownNoteId)
                                     : qmcMarkMessageAsUnread(m_container, m_eid.own.a, m_eid.own.b,
                                                              m_folderId.ownNoteId);
    }
    if (status)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    return S_OK;
}

STDMETHODIMP MESSAGE::SaveChanges(ULONG flags)
{
    Trace("SaveChanges");
    if (!Live())
        return Gone();
    // Unknown bits are refused, and so are both keep-open flags together: 3 fails while 5
    // (read-only with force) passes. The keep-open flags are checked but have no effect on how
    // SaveNote writes; only FORCE_SAVE does.
    if ((flags & ~(ULONG)(KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE | FORCE_SAVE)) ||
        (flags & (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE)) == (KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    m_host->CSLockOut();
    SCODE sc = SaveNote(flags);
    m_host->CSUnLock();
    return sc;
}

// Writes the note; a new message joins its folder at its first update and
// takes the note id it got into its own identifier.
SCODE MESSAGE::SaveNote(ULONG flags)
{
    // After FreeFields there is no identifier and no note, and a save then succeeds without doing
    // anything.
    if (!m_hasEid || !m_message)
        return S_OK;
    // Attachment names go into the note before it is updated, so that the same update writes them.
    if (SCODE sc = WriteAttachmentNames())
        return sc;
    NoteHandle note = 0;
    NoteId id = 0;
    StatusWord status;
    CoreStatus core = 0;
    if (!m_create) {
        MACB *macb = nullptr;
        if ((status = qmcLockMACB(m_message, &macb)) != 0)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
        // The id is copied and the block unlocked before the update's result is examined, so the
        // failure path leaves no lock behind.
        core = QSFNoteUpdate(macb->note, UPDATE_FORCE);
        id = macb->noteId;
        qmcUnlockMACB(macb);
        if (core)
            return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(53, core));
        // The saved message no longer counts as unmodified. This changes memory only and comes
        // before MessageSaved, which is handed the flags without that bit.
        if (!m_host->IsForSpooler())
            SetMessageFlags(5, PR_MESSAGE_FLAGS, MSGFLAG_UNMODIFIED);
        return m_host->MessageSaved(m_folderId, id, FALSE, m_messageFlags);
    }
    MCB *mcb = nullptr;
    if ((status = qmcLockMCB(m_message, &mcb)) != 0)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    // Forcing the save also marks the message as one to keep at close, so FIsUnsavedMsg answers
    // TRUE and End saves it once more.
    if (flags & FORCE_SAVE)
        mcb->saveOnClose = 1;
    note = mcb->note;
    // Another reader (the spooler among them) sees the note as saved here:
    // with its body and recipients, not only its header.
    if ((status = qmcWriteComposedMessage(mcb)) != 0) {
        qmcUnlockMCB(mcb);
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
    }
    core = QSFNoteUpdate(note, UPDATE_FORCE);
    // The id is asked for after the update because a new note gets it there; a failed update
    // leaves it unread.
    if (!core)
        QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
    qmcUnlockMCB(mcb);
    if (core)
        return SetErrorStatus(MAPI_E_EXTENDED_ERROR, QMC_STATUS(53, core));
    // The host is told about a first save once: three successful updates report TRUE, FALSE,
    // FALSE. A failed update returns earlier and leaves m_saved alone, so the next attempt still
    // counts as the first.
    BOOL first = !m_saved;
    m_saved = true;
    m_eid.own.a = id;
    return m_host->MessageSaved(m_folderId, id, first, m_messageFlags);
}

// Gives back what the message holds and clears each pointer or handle, because after InvalidateMSG
// the object lives on and may still be called. The host and support pointers stay, as the message
// holds no reference to them.
void MESSAGE::FreeFields()
{
    if (m_sharedRecipients) {
        m_sharedRecipients->Release();
        m_sharedRecipients = nullptr;
    }
    m_recipientViews = m_attachViews = 0;
    if (m_attachTable) {
        m_attachTable->Release();
        m_attachTable = nullptr;
    }
    if (m_message) {
        CloseMessage(m_message);
        m_message = 0;
    }
    if (m_folder) {
        m_folder->Release();
        m_folder = nullptr;
    }
    m_hasEid = false;
    m_messageFlags = m_submitFlags = m_msgStatus = m_access = 0;
    m_recordKey.clear();
    m_searchKey.clear();
    m_instanceKey.clear();
    m_senderId.clear();
    m_hasParentId = false;
}

void MESSAGE::FinalRelease()
{
    // The owned host is read before End, which may delete this object, and it is deleted last
    // because End still calls it to deregister.
    MessageHost *owned = m_ownsHost ? m_host : nullptr;
    if (End() && owned)
        delete owned;
}

bool MESSAGE::End()
{
    // InvalidateMSG has already freed the fields and left the host's list, so only the object
    // itself remains.
    if (m_invalid) {
        delete this;
        return true;
    }
    // A message whose close saves it as a draft joins its folder as a save would.
    MCB *mcb = nullptr;
    if (m_create && m_message && qmcLockMCB(m_message, &mcb) == QMC_OK) {
        bool draft = mcb->saveOnClose != 0;
        // The block is unlocked before the draft is saved because SaveNote locks it again for
        // itself.
        qmcUnlockMCB(mcb);
        if (draft)
            SaveNote(0);
    }
    // Deregistration comes before anything is freed, so a refusal leaves the object whole and
    // still listed with the host.
    if (m_registered && m_host->DeregisterObject((IMessage *)this, FALSE) != S_OK) {
        SetErrorStatus(MAPI_E_EXTENDED_ERROR, 109);
        return false;
    }
    FreeFields();
    delete this;
    return true;
}

void MESSAGE::InvalidateMSG()
{
    Trace("InvalidateMSG");
    if (m_invalid)
        return;
    if (m_registered)
        m_host->DeregisterObject((IMessage *)this, FALSE);
    m_registered = false;
    FreeFields();
    // No references are left when an earlier End was refused by the host. Nobody else will release
    // the object, so it is deleted here, and an owned host after it.
    if (m_refs == 0) {
        MessageHost *owned = m_ownsHost ? m_host : nullptr;
        delete this;
        delete owned;
        return;
    }
    // Holders keep their references: MAPI answers their calls from now on,
    // or the object does itself where the support object cannot.
    m_invalid = true;
    if (m_support)
        m_support->MakeInvalid(0, this, m_refs, 23);
}

// Rows of a composed message are a copy of those it was given; rows of an existing one are read
// from the note. A message without a note gives an empty list and S_OK. If the enumeration fails,
// `rows` holds those read up to then.
SCODE MESSAGE::RecipientRows(std::vector<MessageRecipient> *rows)
{
    rows->clear();
    if (m_create) {
        *rows = m_recipients;
        return S_OK;
    }
    if (!m_message)
        return S_OK;
    static const struct {
        uint32_t recipientClass;
        ULONG type;
    } kClasses[] = {{QMC_CLASS_TO, MAPI_TO}, {QMC_CLASS_COPY, MAPI_CC}, {QMC_CLASS_BLIND, MAPI_BCC}};
    ULONG rowId = 0;
    for (const auto &k : kClasses) {
        // The position starts anew for each class while the row ids run on, so ids stay unique in
        // the list. Two To and one Cc recipient get 0, 1 and 2, and foreign rows continue from 3.
        qmcRecipientPosition position = {0, 0};
        for (;;) {
            qmcRecipient recipient;
            qmcAttrDesc request = {75, sizeof recipient, &recipient};
            uint16_t got = 1, more = 0;
            // Asks for one recipient per call; the position carries the progress. The loop ends
            // when nothing was returned, as for an empty class, or when no more are announced
            // after the last one.
            StatusWord status =
                EnumerateMessageRecipients(m_message, k.recipientClass, &position, 1, 1, &request, &got, &more);
            if (status)
                return SetErrorStatus(MAPI_E_EXTENDED_ERROR, status);
            if (!got)
                break;
            MessageRecipient row;
            row.rowId = rowId++;
            row.recipientType = k.type;
            row.name = recipient.name;
            row.addressType = "Ombra";
            // A recipient stored without an address is addressed by name.
            row.address = recipient.address[0] ? recipient.address : recipient.name;
            row.responsibility = 1;
            row.objectType = recipient.tag == 38 ? MAPI_DISTLIST : MAPI_MAILUSER;
            rows->push_back(row);
            if (!more)
                break;
        }
    }
    // The spooler's recipients, kept in the note at submission.
    MACB *macb = nullptr;
    // If the note cannot be locked, the foreign recipients are left out and the call still
    // succeeds with the rows found above.
    if (qmcLockMACB(m_message, &macb) == QMC_OK) {
        ReadForeignRecipients(macb->note, rowId, rows);
        qmcUnlockMACB(macb);
    }
    return S_OK;
}
