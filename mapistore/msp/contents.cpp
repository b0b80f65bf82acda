/*
 * Supplies the rows of a folder's contents table, either the messages of an ordinary folder or the
 * submitted messages of the Outbox. NewContentsTable joins a ContentsSource to a table, which then
 * asks it for counts and batches of rows. Ordinary rows are built from the collection's summaries
 * and, for a detailed table, completed from the opened note; queued rows are copied from records
 * that FollowOutbox keeps in step with the database. FillRows holds the store's lock throughout
 * and adds the keys last. The source holds its folder until ContentsGone deletes it.
 */
#include "msp/contents.h"

#include <string.h>

#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "containers.h"
#include "existing.h"
#include "headers.h"
#include "messages.h"
#include "msp/folder.h"
#include "msp/message.h"
#include "msp/profile.h"
#include "msp/store.h"
#include "msp/textstream.h"
#include "recipients.h"
#include "text.h"
#include "utilities.h"
#include "views.h"

namespace {

// BuildAddressId writes these bytes at offset 4 of an address entry id, and their number fixes
// where the next field starts.
const BYTE kOmbraABUid[16] = {0x82, 0x2B, 0x1F, 0x40, 0xBE, 0xA3, 0x10, 0x19,
                              0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x03};

// Summary columns of a mail view.
enum { COLUMN_STATUS = 0, COLUMN_SENDER = 1, COLUMN_DATE = 2, COLUMN_FILES = 3, COLUMN_SUBJECT = 4 };
const int32_t kAttachmentIcon = 5;

// The three keys of a row: the same message in the same folder always gets
// the same keys, whichever fill read it.
enum { KEY_SEARCH = 1, KEY_RECORD = 2, KEY_INSTANCE = 3 };

// Maps an icon of the status column to the message flags and the priority a row shows for it.
struct IconFlags {
    int32_t icon;
    ULONG flags, priority;
};
// A matching entry replaces the defaults of CopySummary whole: icon 124 leaves flags 0x02 and
// priority 2, where an unlisted icon keeps MSGFLAG_UNMODIFIED, MSGFLAG_UNSENT and priority 1.
const IconFlags kIcons[] = {{58, 0x2A, 1}, {89, 0x0A, 2}, {122, 0x02, 1}, {124, 0x02, 2}};

class ContentsSource final : public MSRowSource {
public:
    ContentsSource(FLDR *folder, bool queue) : m_folder(folder), m_store(folder->GetStorePtr()), m_queue(queue)
    {
        m_folder->AddRef();
    }
    ~ContentsSource()
    {
        // The kept records are freed through m_store, to which this object holds no reference of
        // its own, so this comes before the folder is let go.
        ForgetOutbox();
        m_folder->Release();
    }

    StatusWord CountRows(ULONG *count) override
    {
        *count = 0;
        const EID *eid = m_folder->Getlpeid();
        if ((eid->own.a == 0 && eid->own.b <= 1) || m_folder->IsInvalid())
            return 0;  // the root and the IPM subtree list no messages
        if (m_queue)
            return CountQueued(count);
        // The count comes from the database when the table is made, and
        // again whenever the folder's rows change.
        SCODE sc = m_folder->CountContents(count);
        // The folder's own last status is preferred because it says more; QMC_ERR_GENERAL stands
        // in when the folder recorded none, so a failure never comes back as 0.
        return FAILED(sc) ? m_folder->LastStatus() ? m_folder->LastStatus() : (StatusWord)QMC_ERR_GENERAL : 0;
    }

    StatusWord FillRows(ULONG readPos[2], ULONG position, ULONG wanted, _MSCREC *records, ULONG *filled,
                        BOOL *more) override;

    FLDR *Folder() const { return m_folder; }
    BOOL FollowsItsRows() override { return m_queue; }

private:
    // Reads up to `wanted` entries of the folder's collection from `readPos`
    // (the first being row `position`), calling `visit` for each document.
    using EntryVisitor = std::function<void(NoteId id, bool unread, const BYTE *summary, ULONG row)>;
    StatusWord ReadEntries(ULONG readPos[2], ULONG position, ULONG wanted, ULONG *read, BOOL *more,
                           const EntryVisitor &visit);
    // A row's record from its collection entry.
    MemHandle CharTable();
    void SummaryRecord(MemHandle charTable, NoteId id, bool unread, const BYTE *summary, ULONG row, _MSCREC *rec);
    StatusWord Enumerate(ULONG readPos[2], ULONG position, ULONG wanted, _MSCREC *records, ULONG *filled,
                         BOOL *more);
    StatusWord Detail(_MSCREC *rec);
    // The outgoing queue: the messages of the Outbox marked as submitted
    // (drafts wait in the Outbox too). It follows the Outbox: a message is
    // read whole again only when its note changed, and nothing is read while
    // the database has not changed, so a large Outbox costs a listing of its
    // members at each change, not the reading of every message.
    StatusWord FollowOutbox();
    void ForgetOutbox();
    static CoreStatus CORE_API CollectChanged(void *param, NoteId id, uint16_t noteClass);
    StatusWord CountQueued(ULONG *count);
    StatusWord FillQueued(ULONG readPos[2], ULONG position, ULONG wanted, _MSCREC *records, ULONG *filled,
                          BOOL *more);
    SCODE Key(MSBinary *key, NoteId noteId, ULONG kind);
    void CopySummary(MemHandle table, const BYTE *summary, _MSCREC *rec);

    FLDR *m_folder;
    IMS *m_store;
    bool m_queue;
    // Set by ReadEntries from the refreshed collection; it bounds the reading and decides whether
    // more rows follow.
    ULONG m_rowCount = 0;

    // What the queue knows of each Outbox member: whether it is queued, its
    // flags without the read mark, and for a queued one its whole record.
    struct OutboxNote {
        bool queued;
        ULONG flags;
        // Holds allocated memory only while queued is true; for the other notes it is empty apart
        // from its flags.
        _MSCREC rec;
    };
    std::map<NoteId, OutboxNote> m_outbox;
    std::vector<NoteId> m_queued;  // in the Outbox's order
    // False until the first complete pass, while the two times below mean nothing yet.
    bool m_followed = false;
    TIMEDATE m_outboxData = {}, m_outboxOther = {};  // the database's times when last followed
};

// The 16 bytes are the note id, 8 bytes of the store's UID and a 4-byte tail. For folder note
// 0x12A the instance tail is 0x12A << 2 | 3 = 0x4AB, while the search and record tails are 1 and 2
// in whatever folder. The two low bits tell the kinds apart, so the three keys of a message never
// coincide.
SCODE ContentsSource::Key(MSBinary *key, NoteId noteId, ULONG kind)
{
    if (SCODE sc = m_store->Mem().allocate(16, (void **)&key->lpb))
        return sc;
    key->cb = 16;
    NoteId folderNote = m_folder->GetFolderNoteId();
    memcpy(key->lpb, &noteId, 4);
    memcpy(key->lpb + 4, m_store->ResourceUID(), 8);
    // The instance key names the row of this folder; the others the message.
    ULONG tail = kind == KEY_INSTANCE ? (folderNote << 2 | kind) : kind;
    memcpy(key->lpb + 12, &tail, 4);
    return S_OK;
}

void ContentsSource::CopySummary(MemHandle table, const BYTE *summary, _MSCREC *rec)
{
    const void *value = nullptr;
    uint16_t length = 0, type = 0;
    int32_t icon = 0;
    if (qmcExtractSummaryValue(summary, COLUMN_STATUS, &value, &length, &type))
        icon = GetColumnIconNumber(value, type, length, FALSE);
    // These defaults stand when the status column is missing or its icon is not in kIcons.
    rec->messageFlags = MSGFLAG_UNMODIFIED | MSGFLAG_UNSENT;
    rec->priority = rec->importance = 1;
    for (const IconFlags &f : kIcons)
        if (f.icon == icon) {
            rec->messageFlags = f.flags;
            rec->priority = rec->importance = f.priority;
        }
    if (qmcExtractSummaryValue(summary, COLUMN_SENDER, &value, &length, &type) && type == OMBRA_TYPE_TEXT)
        qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE | QMC_COPY_NAME, (const char *)value, length,
                      rec->senderName, sizeof rec->senderName);
    else if (type == OMBRA_TYPE_TEXT_LIST && length >= 2) {
        // A sender column that holds a list shows its first entry only.
        const char *entry = nullptr;
        uint16_t entryLength = 0;
        if (ListGetText(value, FALSE, 0, &entry, &entryLength) == 0)
            qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE | QMC_COPY_NAME, entry, entryLength,
                          rec->senderName, sizeof rec->senderName);
    }
    if (qmcExtractSummaryValue(summary, COLUMN_DATE, &value, &length, &type) && type == OMBRA_TYPE_TIME &&
        length >= sizeof(TIMEDATE)) {
        TIMEDATE time;
        // Copied rather than cast, because a value inside a summary need not be aligned.
        memcpy(&time, value, sizeof time);
        qmcConvertFILETIME(&time, &rec->submitted);
    }
    // This must follow the icon loop, which assigns messageFlags whole and would wipe the bit out.
    if (qmcExtractSummaryValue(summary, COLUMN_FILES, &value, &length, &type) &&
        GetColumnIconNumber(value, type, length, FALSE) == kAttachmentIcon)
        rec->messageFlags |= MSGFLAG_HASATTACH;
    if (qmcExtractSummaryValue(summary, COLUMN_SUBJECT, &value, &length, &type) && type == OMBRA_TYPE_TEXT)
        qmcStringCopy(table, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, (const char *)value, length, rec->subject,
                      sizeof rec->subject);
}

// Positions the collection, reads it in as many buffers as it takes and hands over one document at
// a time. The summary passed to visit lies in a buffer freed after the batch, so a visitor must
// take what it needs before it returns.
StatusWord ContentsSource::ReadEntries(ULONG readPos[2], ULONG position, ULONG wanted, ULONG *read, BOOL *more,
                                       const EntryVisitor &visit)
{
    *read = 0;
    *more = FALSE;
    MCCB *mccb = nullptr;
    // This is the only failure that may return at once. From here on errors are carried in status
    // and core, so that the unlock after the loop is always reached.
    StatusWord status = qmcLockMCCB(m_store->GetRootFolder(), &mccb);
    if (status)
        return status;
    // A read position of two zeros means the beginning of the collection.
    const bool fromStart = readPos[0] == 0 && readPos[1] == 0;
    status = qmcAccessCollection(mccb, QMC_DEFAULT_VIEW, TRUE, m_folder->GetFolderNoteId());
    CoreStatus core = 0;
    // The rows are the folder's as it is now.
    if (!status)
        core = RefreshCollection(mccb->collection);
    if (!status && !core) {
        uint32_t count = 0;
        QIFFolderCount(mccb->collection, &count);
        m_rowCount = count;
    }
    COLLECTIONPOSITION at = {};
    uint16_t skipNavigator = NAVIGATE_FIRST_PEER, readNavigator = NAVIGATE_NEXT_PEER;
    uint32_t skip = 1;
    // The saved position is that of the last entry read, so a continued read first steps to its
    // next peer; starting there would repeat a row.
    if (!fromStart) {
        at.tumbler[0] = readPos[0];
        skipNavigator = NAVIGATE_NEXT_PEER;
    }
    while (!status && !core && *read < wanted && position + *read < m_rowCount) {
        MemHandle buffer = 0;
        uint32_t returned = 0;
        // The request is cut to the rows left: with 100 rows, position 80 and 50 wanted, the limit
        // is 20.
        uint32_t limit = wanted - *read;
        if (limit > m_rowCount - position - *read)
            limit = m_rowCount - position - *read;
        core = QIFReadEntries(mccb->collection, &at, skipNavigator, skip, readNavigator, limit,
                              READ_MASK_NOTEID | READ_MASK_UNREAD | READ_MASK_SUMMARY, &buffer, nullptr, nullptr,
                              &returned, nullptr);
        if (core || !buffer)
            break;
        // An entry is a 4-byte note id, a 2-byte unread mark and the summary, in the order the
        // read mask gives; a changed mask changes this layout.
        const BYTE *p = (const BYTE *)OSLockObject(buffer);
        for (uint32_t i = 0; i < returned; i++) {
            NoteId id;
            uint16_t unread, summaryLength;
            memcpy(&id, p, 4);
            memcpy(&unread, p + 4, 2);
            memcpy(&summaryLength, p + 6, 2);
            const BYTE *summary = p + 6;
            // The summary's length word counts itself, so a length of 40 makes an entry of 46
            // bytes. It is also the reason summary points at the length word and not past it.
            p += 6 + summaryLength;
            // Skipped before the counter moves, so the row numbers given to visit have no gaps.
            if (id & 0x80000000u)
                continue;  // a category row: no message
            visit(id, unread != 0, summary, position + *read);
            ++*read;
        }
        OSUnlockObject(buffer);
        OSMemFree(buffer);
        // Without this an empty answer would leave the counter where it is and the loop would
        // never end.
        if (returned == 0)
            break;
        // Later buffers continue one entry after the last, also when the first one began with
        // NAVIGATE_FIRST_PEER.
        skipNavigator = NAVIGATE_NEXT_PEER;
        skip = 1;
    }
    qmcUnlockMCCB(mccb);
    if (core == CORE_ERR_NOT_IN_VIEW)
        core = 0;  // an empty collection
    if (status)
        return status;
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    // Reached only on success: after a failure the caller still has its old position.
    readPos[0] = at.tumbler[0];
    *more = position + *read < m_rowCount;
    return 0;
}

MemHandle ContentsSource::CharTable()
{
    // Stays 0 when the session cannot be locked. The handle is read out while the lock is held.
    MemHandle table = 0;
    SCB *scb = nullptr;
    if (qmcLockSCB(m_store->GetSessionHandle(), (void **)&scb) == 0) {
        table = scb->charSetTable;
        qmcUnlockSCB(scb);
    }
    return table;
}

void ContentsSource::SummaryRecord(MemHandle charTable, NoteId id, bool unread, const BYTE *summary, ULONG row,
                                   _MSCREC *rec)
{
    rec->noteId = id;
    rec->rowNumber = rec->rowId = row;
    rec->access = 7;
    strcpy(rec->messageClass, "IPM.Note");
    CopySummary(charTable, summary, rec);
    // Added after CopySummary, which assigns the flags anew.
    if (!unread)
        rec->messageFlags |= MSGFLAG_READ;
}

StatusWord ContentsSource::Enumerate(ULONG readPos[2], ULONG position, ULONG wanted, _MSCREC *records,
                                     ULONG *filled, BOOL *more)
{
    MemHandle charTable = CharTable();
    return ReadEntries(readPos, position, wanted, filled, more,
                       [&](NoteId id, bool unread, const BYTE *summary, ULONG row) {
                           // Row numbers count from the start of the folder, the array from the
                           // start of this batch: with position 100, row 103 goes to records[3].
                           SummaryRecord(charTable, id, unread, summary, row, &records[row - position]);
                       });
}

// Completes a summary record from the opened note. A failure can leave allocated parts in the
// record, so the caller remains responsible for clearing it.
StatusWord ContentsSource::Detail(_MSCREC *rec)
{
    MemHandle message = 0;
    StatusWord status = OpenMessage(m_store->GetRootFolder(), rec->noteId, 0, 0, &message);
    if (status)
        return status;
    TEXTSTREAM::Source source;
    source.session = m_store->GetSessionHandle();
    source.container = m_store->GetRootFolder();
    source.message = message;
    TEXTSTREAM *stream = nullptr;
    // The stream serves only to measure the message. When it cannot be made, the size stays as it
    // was and the row is still filled.
    if (SUCCEEDED(TEXTSTREAM::Create(m_store, nullptr, TEXTSTREAM_TEXT, 0, source, m_store->Mem(),
                                     m_store->GetInstHandle(), &stream))) {
        rec->messageSize = stream->GetMessageSize();
        stream->Release();
    }
    char senderName[256] = "", unid[33] = "", subject[512] = "";
    qmcRecipient sender = {};
    FILETIME submitted = {}, delivered = {};
    uint16_t sensitivity = 0, report = 0, receipt = 0, priority = 1;
    uint32_t flags = 0, mapiStatus = 0, access = 0;
    char messageClass[81] = "";
    qmcAttrDesc header[] = {
        {35, sizeof senderName, senderName}, {34, sizeof sender, &sender},  {110, 8, &submitted},
        {111, 8, &delivered},                {100, sizeof unid, unid},     {82, 2, &sensitivity},
        {21, 2, &report},                    {79, 2, &receipt},            {277, 4, &flags},
        {278, 4, &mapiStatus},               {279, 4, &access},            {280, sizeof messageClass, messageClass},
        {91, sizeof subject, subject},       {71, 2, &priority}};
    status = GetMessageHeader(message, sizeof header / sizeof header[0], header);
    if (!status) {
        // A folder without mail columns (the Outbox) gives its rows no
        // subject nor priority: the note has them.
        if (!rec->subject[0]) {
            CopyCut(rec->subject, sizeof rec->subject, subject);
            rec->priority = rec->importance = priority;
        }
        CopyCut(rec->senderName, sizeof rec->senderName, senderName);
        rec->submitted = submitted;
        rec->modified = rec->delivered = delivered;
        memcpy(rec->uidHead, unid, sizeof rec->uidHead);
        rec->sensitivity = sensitivity;
        rec->deliveryReport = report;
        rec->readReceipt = receipt;
        // Merged, not assigned, to keep the read and attachment bits from the summary.
        // MSGFLAG_SUBMIT comes in here, as no summary flag contains it, and FollowOutbox depends
        // on it to recognise a queued message.
        rec->messageFlags |= flags;
        rec->msgStatus |= mapiStatus;
        rec->access |= access;
        if (messageClass[0])
            CopyCut(rec->messageClass, sizeof rec->messageClass, messageClass);
        // The new id is allocated before the old one is freed, so a lack of memory leaves the
        // record with a valid sender id.
        BYTE *id = nullptr;
        if (FAILED(m_store->Mem().allocate(ADDRESS_ID_SIZE, (void **)&id))) {
            status = QMC_ERR_NO_MEMORY;
        } else {
            if (rec->senderId.lpb)
                m_store->Mem().free(rec->senderId.lpb);
            BuildAddressId(id, 1, sender.name, sender.addressKind, sender.address);
            rec->senderId = {ADDRESS_ID_SIZE, id};
        }
    }
    // The names of each class of recipients, joined with ";".
    static const uint32_t kClasses[] = {97, 10, 9};
    // Recipients are read 50 at a time; the position kept in at carries the listing from one call
    // to the next.
    std::vector<qmcRecipient> batch(50);
    char **texts[] = {&rec->toText, &rec->ccText, &rec->bccText};
    for (int c = 0; c < 3 && !status; c++) {
        qmcRecipientPosition at = {};
        std::string joined;
        for (uint16_t more = 1; more && !status;) {
            qmcAttrDesc request = {75, sizeof(qmcRecipient), batch.data()};
            uint16_t rows = (uint16_t)batch.size();
            status = EnumerateMessageRecipients(message, kClasses[c], &at, 1, 1, &request, &rows, &more);
            for (uint16_t r = 0; r < rows && !status; r++)
                joined += (joined.empty() ? "" : ";") + std::string(batch[r].name);
            // Ends the loop even if more is still set, since a call without rows makes no
            // progress.
            if (!rows)
                break;
        }
        // The recipients of other mail systems, kept in the note for the spooler, are To recipients.
        MACB *macb = nullptr;
        // Only the first class, which fills toText, takes these in. If the note cannot be locked,
        // the list goes without them.
        if (c == 0 && !status && qmcLockMACB(message, &macb) == 0) {
            std::vector<MessageRecipient> foreign;
            ReadForeignRecipients(macb->note, 0, &foreign);
            qmcUnlockMACB(macb);
            for (const MessageRecipient &row : foreign)
                joined += (joined.empty() ? "" : ";") + row.name;
        }
        // A class without names leaves its text pointer alone. Otherwise the size includes the
        // terminator: "A;B" takes 4 bytes.
        if (!status && !joined.empty()) {
            if (FAILED(m_store->Mem().allocate((ULONG)joined.size() + 1, (void **)texts[c])))
                status = QMC_ERR_NO_MEMORY;
            else
                memcpy(*texts[c], joined.c_str(), joined.size() + 1);
        }
    }
    // Nothing returns between the opening and this point, so the message is closed after errors
    // too.
    CloseMessage(message);
    return status;
}

CoreStatus CORE_API ContentsSource::CollectChanged(void *param, NoteId id, uint16_t)
{
    ((std::set<NoteId> *)param)->insert(id);
    return 0;
}

// Compares the database's times, lists the Outbox, reads the new and changed notes, and only then
// replaces the old state. A failure before the replacement leaves the previous queue and times in
// force, so the next call tries again.
StatusWord ContentsSource::FollowOutbox()
{
    MCCB *mccb = nullptr;
    StatusWord status = qmcLockMCCB(m_store->GetRootFolder(), &mccb);
    if (status)
        return status;
    // Documents, folder members and read marks all change one of the two
    // times: while neither moved, the queue is as it was.
    TIMEDATE data = {}, other = {};
    // The times are taken before the listing. A change that slips in between is later than the
    // stored times, so the next call sees it.
    CoreStatus core = QSFDbModifiedTime(mccb->database, &data, &other);
    std::set<NoteId> changed;
    bool same = !core && m_followed && memcmp(&data, &m_outboxData, sizeof data) == 0 &&
                memcmp(&other, &m_outboxOther, sizeof other) == 0;
    // The first pass needs no scan, since with an empty m_outbox all members are new.
    if (!core && !same && m_followed)
        core = QSFDbScanNotes(mccb->database, NOTE_CLASS_DOCUMENT, &m_outboxData, CollectChanged, &changed);
    // Released before ReadEntries, which locks the same container itself.
    qmcUnlockMCCB(mccb);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    if (same)
        return 0;

    // The Outbox's members in its order, each with its read mark; the
    // messages new to it or changed are read whole, the others kept.
    struct Member {
        NoteId id;
        bool unread;
        bool fresh;
        _MSCREC rec;
    };
    std::vector<Member> members;
    MemHandle charTable = CharTable();
    ULONG readPos[2] = {0, 0}, read = 0;
    BOOL more = FALSE;
    // The count asks for the whole Outbox; ReadEntries cuts it to the number of rows.
    status = ReadEntries(readPos, 0, 0xFFFFFFFF, &read, &more,
                         [&](NoteId id, bool unread, const BYTE *summary, ULONG row) {
                             Member m = {id, unread, false, {}};
                             auto known = m_outbox.find(id);
                             if (known == m_outbox.end() || changed.count(id)) {
                                 m.fresh = true;
                                 // Passed as unread whatever its state, so that the read mark does
                                 // not get into the flags kept for the note. The summary must be
                                 // used here, while its buffer lives; the notes are opened after
                                 // the listing.
                                 SummaryRecord(charTable, id, true, summary, row, &m.rec);
                             }
                             members.push_back(m);
                         });
    for (Member &m : members)
        if (m.fresh && !status)
            status = Detail(&m.rec);
    if (status) {
        // Fresh members own what has been read so far; the others have empty records.
        for (Member &m : members)
            ClearMSCRec(&m.rec, m_store->Mem().free);
        return status;
    }
    std::map<NoteId, OutboxNote> outbox;
    m_queued.clear();
    for (Member &m : members) {
        OutboxNote note = {};
        auto known = m_outbox.find(m.id);
        // An unchanged note's record moves to the new map. Erasing the old entry hands over its
        // memory, so that ForgetOutbox does not free it below.
        if (!m.fresh && known != m_outbox.end()) {
            note = known->second;
            m_outbox.erase(known);
        } else {
            // Drafts are remembered as not queued, without their record, so they are not read
            // again until they change.
            note.queued = (m.rec.messageFlags & MSGFLAG_SUBMIT) != 0;
            note.flags = m.rec.messageFlags;
            if (note.queued)
                note.rec = m.rec;
            else
                ClearMSCRec(&m.rec, m_store->Mem().free);
        }
        // The read mark is the collection's, the rest the note's.
        note.rec.messageFlags = note.flags | (m.unread ? 0 : MSGFLAG_READ);
        if (note.queued)
            m_queued.push_back(m.id);
        auto placed = outbox.insert({m.id, note});
        if (!placed.second && note.queued)  // listed twice: the first one stands
            ClearMSCRec(&note.rec, m_store->Mem().free);
    }
    // What is left in the old map are notes that went away or were read again. Done before the
    // loop, this would free the records about to be carried over.
    ForgetOutbox();
    m_outbox.swap(outbox);
    // Stored last, so only a complete pass counts as having followed the database.
    m_outboxData = data;
    m_outboxOther = other;
    m_followed = true;
    return 0;
}

// Frees the queued records and empties the map, but leaves m_queued as it is: FollowOutbox has
// filled that list anew by the time it calls this.
void ContentsSource::ForgetOutbox()
{
    for (auto &known : m_outbox)
        if (known.second.queued)
            ClearMSCRec(&known.second.rec, m_store->Mem().free);
    m_outbox.clear();
}

StatusWord ContentsSource::CountQueued(ULONG *count)
{
    // CountRows takes no lock itself, so it is taken here; FillQueued relies on the one FillRows
    // holds.
    m_store->CSLockOut();
    StatusWord status = FollowOutbox();
    *count = status ? 0 : (ULONG)m_queued.size();
    m_store->CSUnLock();
    return status;
}

StatusWord ContentsSource::FillQueued(ULONG readPos[2], ULONG position, ULONG wanted, _MSCREC *records,
                                      ULONG *filled, BOOL *more)
{
    *filled = 0;
    *more = FALSE;
    // Brings the queue up to date first, so position is an index into the queue as it now stands.
    // One past its end gives no rows and no error.
    if (StatusWord status = FollowOutbox())
        return status;
    for (ULONG i = position; i < m_queued.size() && *filled < wanted; i++) {
        _MSCREC *rec = &records[*filled];
        // The caller gets a copy with memory of its own, since the kept record serves later calls
        // too.
        if (FAILED(CopyMSCRec(rec, m_outbox[m_queued[i]].rec, m_store->Mem().allocate, m_store->Mem().free))) {
            // Earlier copies are cleared and the count goes back to 0, so a failed call hands out
            // nothing to free.
            for (ULONG k = 0; k < *filled; k++)
                ClearMSCRec(&records[k], m_store->Mem().free);
            *filled = 0;
            return QMC_ERR_NO_MEMORY;
        }
        rec->rowNumber = rec->rowId = i;
        ++*filled;
    }
    // Written for the caller but not read here, where position alone finds the rows: with 120
    // queued, position 100 and 50 wanted, 20 rows are returned, this becomes 120 and more is
    // false.
    readPos[0] = position + *filled;
    readPos[1] = 0;
    *more = position + *filled < m_queued.size();
    return 0;
}

StatusWord ContentsSource::FillRows(ULONG readPos[2], ULONG position, ULONG wanted, _MSCREC *records,
                                    ULONG *filled, BOOL *more)
{
    // The store's lock serialises the access layer: the container's current
    // collection and the thread's database handle are shared by its users.
    m_store->CSLockOut();
    StatusWord status = m_queue ? FillQueued(readPos, position, wanted, records, filled, more)
                                : Enumerate(readPos, position, wanted, records, filled, more);
    for (ULONG i = 0; i < *filled && !status; i++) {
        _MSCREC *rec = &records[i];
        // Keys are made for the returned records only; those kept for the Outbox carry none.
        if (FAILED(Key(&rec->searchKey, rec->noteId, KEY_SEARCH)) ||
            FAILED(Key(&rec->recordKey, rec->noteId, KEY_RECORD)) ||
            FAILED(Key(&rec->instanceKey, rec->noteId, KEY_INSTANCE)))
            status = QMC_ERR_NO_MEMORY;
        else if (detailed && !m_queue)
            status = Detail(rec);
    }
    m_store->CSUnLock();
    return status;
}

void ContentsGone(void *source, MSTABLE *table)
{
    ContentsSource *s = (ContentsSource *)source;
    // The folder is told first, because deleting the source gives up its reference to the folder.
    s->Folder()->ContentsTableGone(table);
    delete s;
}

}  // namespace

void BuildAddressId(BYTE id[ADDRESS_ID_SIZE], ULONG entryKind, const char *name, ULONG addressKind,
                    const char *address)
{
    // Supplies the terminators of the two texts and leaves bytes 28 and 29 at zero.
    memset(id, 0, ADDRESS_ID_SIZE);
    memcpy(id + 4, kOmbraABUid, sizeof kOmbraABUid);
    ULONG one = 1;
    memcpy(id + 20, &one, 4);
    memcpy(id + 24, &entryKind, 4);
    // Texts cut to their fields, each keeping its terminator.
    size_t n = strlen(name);
    // The name field runs from 30 to 286: at most 256 characters are copied and the last byte
    // stays zero.
    memcpy(id + 30, name, n < 256 ? n : 256);
    memcpy(id + 287, &addressKind, 4);
    n = strlen(address);
    // At most 511 characters go to bytes 291 to 801, and byte 802 ends them, so ADDRESS_ID_SIZE
    // must be at least 803.
    memcpy(id + 291, address, n < 511 ? n : 511);
}

SCODE NewContentsTable(FLDR *folder, ULONG kind, MSTABLE **out)
{
    *out = nullptr;
    IMS *store = folder->GetStorePtr();
    // MSTABLE_OUTGOING selects the queue; other kinds list the folder itself.
    ContentsSource *source = new (std::nothrow) ContentsSource(folder, kind == MSTABLE_OUTGOING);
    if (!source)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    const EID *eid = folder->Getlpeid();
    MSTableContext c = {};
    c.kind = kind;
    c.source = source;
    c.support = store->GetMAPISup();
    c.malloc = store->GetlpMalloc();
    c.mem = store->Mem();
    c.instance = store->GetInstHandle();
    store->GetResourceUID(c.storeUid);
    c.folderOwn = eid->own;
    c.folderParent = eid->parent;
    c.folderNoteId = folder->GetFolderNoteId();
    c.folderParentNoteId = eid->parentNoteId;
    c.parentId = eid;
    // The table becomes the owner's keeper: when it goes, ContentsGone receives this pointer and
    // deletes the source.
    c.owner = source;
    c.ownerGone = ContentsGone;
    c.lock = store->StoreLock();
    SCODE sc = NewMSTable(c, out);
    // A table that was made and failed has told its owner (and freed the
    // source); one that was never made has not.
    if (sc == MAPI_E_NOT_ENOUGH_MEMORY || sc == MAPI_E_INVALID_PARAMETER)
        delete source;
    return sc;
}
