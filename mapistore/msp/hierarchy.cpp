// The store's folder table, built once from the mail database's design
// collection: the root, the IPM subtree and the special folders in fixed
// slots, every other folder and view after them.
#include <string.h>

#include <string>

#include "containers.h"
#include "msp/store.h"
#include "statustext.h"
#include "views.h"

namespace {

// A longer title is cut to 1023 bytes before it is split into leaf and parent.
const size_t kTitleSize = 1024;
const size_t kNameSize = 81;

// One name a title's leaf is compared with and the fixed slot the folder then takes. Several rows
// may lead to the same slot.
struct SpecialName {
    ULONG text;       // string-table id of the name compared with
    ULONG slot;
    // Bits put into m_validMask when the row matches; 0 adds none.
    ULONG mask;
    ULONG displayText;  // 0: the display name stays
    bool ipmParent;     // the parent becomes the IPM subtree
    bool create;        // the client's store creates the folder
};

// The first matching row wins. The outbox, finder, views and common views slots have two rows
// each: one matches the name already in display form (197 for the outbox) and takes the entry as
// it is, the other matches another name (188), shows it under the display text and lets the
// client's store create the folder.
const SpecialName kSpecials[] = {
    {187, SLOT_INBOX, 0x02, 196, true, false},   {197, SLOT_OUTBOX, 0x04, 0, true, false},
    {188, SLOT_OUTBOX, 0x04, 197, false, true},  {189, SLOT_TRASH, 0x08, 198, true, false},
    {190, SLOT_SENT, 0x10, 199, true, false},    {191, SLOT_DRAFTS, 0, 200, true, false},
    {192, SLOT_ALL, 0, 201, true, false},        {202, SLOT_FINDER, 0x80, 0, false, false},
    {193, SLOT_FINDER, 0x80, 202, false, true},  {203, SLOT_VIEWS, 0x20, 0, false, false},
    {194, SLOT_VIEWS, 0x20, 203, false, true},   {204, SLOT_COMMON_VIEWS, 0x40, 0, false, false},
    {195, SLOT_COMMON_VIEWS, 0x40, 204, false, true}, {205, SLOT_IPM_SUBTREE, 0, 0, false, false},
};

// Views of the mail template that are no folders of the user's.
const char *const kSkippedViews[] = {"All by Person", "All by Date", "Discussion Threads", "Tasks", "Boiler Plates",
                                     "Upgrade (by Cat)|All by Category"};

// The first text of a text or text-list value; false for another type or an empty list.
bool FirstText(const void *value, uint16_t length, uint16_t type, std::string *text)
{
    // A summary text carries its length and need not end in a zero, so it is copied by length.
    if (type == OMBRA_TYPE_TEXT) {
        text->assign((const char *)value, length);
        return true;
    }
    if (type != OMBRA_TYPE_TEXT_LIST || length < 2)
        return false;
    const char *entry = nullptr;
    uint16_t entryLength = 0;
    uint16_t count;
    memcpy(&count, value, 2);
    // A nonzero answer from ListGetText is an error; only entry 0 of the list is read.
    if (count == 0 || ListGetText(value, FALSE, 0, &entry, &entryLength))
        return false;
    text->assign(entry, entryLength);
    return true;
}

// True for names such as "($All)": the opening "($" and the closing bracket are both needed, so
// "($All" is not hidden.
bool HiddenName(const std::string &name)
{
    return name.size() >= 3 && name.compare(0, 2, "($") == 0 && name.back() == ')';
}

// An empty text succeeds and leaves *out null, so the names in a folder record may be null and
// readers must test them. Otherwise the copy includes the final zero and belongs to the caller.
SCODE CopyText(const MapiMemRoutines &mem, const std::string &text, char **out)
{
    *out = nullptr;
    if (text.empty())
        return S_OK;
    SCODE sc = mem.allocate((ULONG)text.size() + 1, (void **)out);
    if (FAILED(sc)) {
        *out = nullptr;
        return sc;
    }
    memcpy(*out, text.c_str(), text.size() + 1);
    return S_OK;
}

}  // namespace

// Gives two separate answers from the first $Flags text: the return value tells whether the entry
// belongs in the folder table at all, *isFolder whether it is a folder rather than a view. An
// entry without readable flags is neither.
BOOL IMS::IsOmbraFolderOrView(const void *summary, BOOL *isFolder)
{
    Trace("IsOmbraFolder");
    const void *value = nullptr;
    uint16_t length = 0, type = 0;
    *isFolder = FALSE;
    if (!QSFLocateSummaryValue(summary, "$Flags", &value, &length, &type))
        return FALSE;
    std::string flags;
    if (!FirstText(value, length, type, &flags))
        return FALSE;
    *isFolder = CmemflagTestMultiple(flags.data(), (uint16_t)flags.size(), "(+-4*F");
    return CmemflagTestMultiple(flags.data(), (uint16_t)flags.size(), "-G4");
}

// Frees what the record owns and zeroes the rest, child counts and references included; access
// goes back to 1. A new owned pointer in FolderRec must join this list, since the memset would
// otherwise lose its block.
void IMS::FreeFolderRec(FolderRec *rec)
{
    void *owned[] = {rec->recordKey, rec->instanceKey, rec->parentEntryId, rec->storeEntryId, rec->storeRecordKey,
                     rec->parentName, rec->displayName, rec->comment, rec->receiveClass[0], rec->receiveClass[1],
                     rec->receiveClass[2], rec->receiveClass[3], rec->receiveClass[4]};
    for (void *p : owned)
        if (p)
            m_mem.free(p);
    memset(rec, 0, sizeof *rec);
    rec->access = 1;
}

void IMS::ResetFolderRec(FolderRec *rec, bool root)
{
    FreeFolderRec(rec);
    if (root)
        rec->hasSubfolders = TRUE;
}

// Empties the table and presets the child counts of the fixed part, because LoadFolderInfo counts
// only ordinary folders. The 4 matches the IPM subtree, finder, views and common views slots of
// kSpecials, the 6 its inbox, outbox, trash, sent, drafts and all slots.
void IMS::ResetFolderTable()
{
    for (FolderRec &rec : m_folderRecs)
        FreeFolderRec(&rec);
    m_highestFolder = FOLDER_FIXED_HIGHEST;
    m_folderRecs[SLOT_ROOT].childCount = 4;
    m_folderRecs[SLOT_ROOT].hasSubfolders = TRUE;
    m_folderRecs[SLOT_IPM_SUBTREE].childCount = 6;
}

// A record matches when it has both names set, the same display name with case counting, and the
// same parent note id. *slot is written only when the answer is TRUE.
BOOL IMS::FolderExists(NoteId parentNoteId, const char *name, const char *, ULONG *slot)
{
    Trace("FolderExists");
    for (ULONG i = 0; i <= m_highestFolder; i++) {
        const FolderRec &rec = m_folderRecs[i];
        if (rec.parentName && rec.displayName && strcmp(rec.displayName, name) == 0 &&
            rec.parentNoteId == parentNoteId) {
            *slot = i;
            return TRUE;
        }
    }
    return FALSE;
}

// Turns one design entry, or just a name when `summary` is null, into a folder record. It works
// out leaf and parent names, looks for a special folder, chooses slot and references, and only
// then clears and fills the record. Entries that are left out on purpose also answer 0, so 0 does
// not prove that a record was added.
StatusWord IMS::LoadFolderInfo(const void *summary, NoteId noteId, const char *name, BOOL isFolder)
{
    Trace("LoadFolderInfo");
    std::string title;
    if (summary) {
        const void *value = nullptr;
        uint16_t length = 0, type = 0;
        if (!QSFLocateSummaryValue(summary, "$TITLE", &value, &length, &type) ||
            !FirstText(value, length, type, &title)) {
            SetErrorStatus(MAPI_E_NOT_FOUND, QMC_ERR_TITLE);
            return QMC_ERR_TITLE;
        }
    } else {
        title = name ? name : "";
    }
    if (title.size() >= kTitleSize)
        title.resize(kTitleSize - 1);
    // Split the path: the leaf after the last backslash, the parent the part before it.
    std::string leaf, parentName;
    // "Mail\Work\Bills" gives the leaf "Bills" and the parent "Work": only the nearest level above
    // is kept, since parents are looked up by display name and not by full path.
    size_t slash = title.rfind('\\');
    if (title.empty()) {
    } else if (slash != std::string::npos) {
        leaf = title.substr(slash + 1);
        std::string cut = title.substr(0, slash);
        size_t before = cut.rfind('\\');
        parentName = before == std::string::npos ? cut : cut.substr(before + 1);
    } else {
        leaf = title;
        // "X" is looked up like any other parent name; when no record shows it, the folder goes
        // below the IPM subtree.
        parentName = "X";
    }
    // "(Bills)" becomes "Bills", while a name starting with "($" keeps its brackets for the
    // special and hidden name tests below.
    if (leaf.size() > 2 && leaf[0] == '(' && leaf[1] != '$' && leaf.back() == ')')
        leaf = leaf.substr(1, leaf.size() - 2);
    // "($Sent)" becomes "Sent": 7 characters less the two in front and the one at the end. "($)"
    // becomes empty, which skips the parent search below.
    if (parentName.size() >= 3 && parentName.compare(0, 2, "($") == 0 && parentName.back() == ')')
        parentName = parentName.substr(2, parentName.size() - 3);

    std::string display = leaf;
    const SpecialName *special = nullptr;
    // The names come from the string table at each comparison and are compared without regard to
    // case. A text that is missing or empty ends the load with MAPI_E_LOGON_FAILED, because
    // special folders could no longer be told from ordinary ones.
    for (const SpecialName &s : kSpecials) {
        char text[kNameSize] = "";
        StatusWord status = GetStatusText(m_instance, m_session, s.text, sizeof text, text, 0, nullptr);
        if (status || !text[0]) {
            StatusWord failed = status ? status : (StatusWord)s.text;
            SetErrorStatus(MAPI_E_LOGON_FAILED, failed);
            return failed;
        }
        if (lstrcmpiA(leaf.c_str(), text) == 0) {
            special = &s;
            break;
        }
    }
    bool create = false;
    if (special) {
        m_validMask |= special->mask;
        char text[kNameSize] = "";
        if (special->displayText) {
            GetStatusText(m_instance, m_session, special->displayText, sizeof text, text, 0, nullptr);
            display = text;
        }
        if (special->ipmParent) {
            // Text 205 is also the name the last row of kSpecials compares with.
            GetStatusText(m_instance, m_session, 205, sizeof text, text, 0, nullptr);
            parentName = text;
        }
        create = special->create;
    } else {
        // Reached only when no special name matched, so a special name of the "($...)" form is not
        // dropped here.
        if (HiddenName(leaf) || leaf.compare(0, 2, "V3") == 0)
            return 0;
        for (const char *skipped : kSkippedViews)
            if (lstrcmpiA(leaf.c_str(), skipped) == 0)
                return 0;
    }
    ULONG existing = 0;
    if (FolderExists(noteId, display.c_str(), parentName.c_str(), &existing))
        return 0;

    ULONG slot;
    // A reference pairs a position among siblings (a) with a depth (b): the IPM subtree is {0, 1}
    // below the root's {0, 0}, and its children have depth 2.
    qmcRef own = {}, parentRef = {};
    NoteId parentNoteId = 0;
    FolderRec *parentRec = nullptr;
    if (special) {
        slot = special->slot;
        // Slots from SLOT_FINDER up hang below the root, lower ones below the IPM subtree. The
        // offsets 7 and 2 turn slot numbers into positions, so renumbering the SLOT_ constants
        // changes the references too.
        if (slot == SLOT_IPM_SUBTREE) {
            own = {0, 1};
            parentRef = {0, 0};
        } else if (slot >= SLOT_FINDER) {
            own = {slot - 7, 1};
            parentRef = {0, 0};
        } else {
            own = {slot - 2, 2};
            parentRef = {0, 1};
        }
        // A special folder the database lacks as a folder is made once, by the client's store.
        if (create && !m_spooler) {
            MCCB *mccb = nullptr;
            StatusWord status = qmcLockMCCB(m_container, &mccb);
            if (status)
                return status;
            // A folder made by an earlier logon is taken again, never made twice.
            NoteId created = 0;
            CoreStatus core = QIFFindDesignNote(mccb->database, display.c_str(), NOTE_CLASS_VIEW, &created);
            if (core == 0) {
                NoteHandle note = 0;
                char flags[32] = "";
                if (QSFNoteOpen(mccb->database, created, 0, &note) == 0) {
                    QSFItemGetText(note, "$Flags", flags, sizeof flags);
                    QSFNoteClose(note);
                }
                // A view of the same name that fails the folder test does not count; clearing its
                // id makes the next step create a real folder.
                if (!CmemflagTestMultiple(flags, (uint16_t)strlen(flags), "(+-4*F"))
                    created = 0;
            }
            // A folder made here takes the mail view's columns.
            core = created ? 0
                           : FolderCreate(mccb->database, 0, qmcDefaultViewNote(mccb->database), 0, display.c_str(),
                                          (uint16_t)display.size(), 0, 0, &created);
            // Unlocked before the result is looked at, so success and failure both give the
            // container back. No return may be put between the lock and this line.
            qmcUnlockMCCB(mccb);
            if (core) {
                StatusWord failed = QMC_STATUS(QMC_ERR_FOLDER_CREATE, core);
                SetErrorStatus(MAPI_E_EXTENDED_ERROR, failed);
                return failed;
            }
            // The record then stands for the folder found or created, not for the design entry
            // that led here.
            noteId = created;
            isFolder = TRUE;
        }
        parentNoteId = 0;
    } else {
        // The table is full: a reset record (all references 0) above the fixed ones is taken again.
        if (m_highestFolder + 1 < FOLDER_SLOTS) {
            slot = m_highestFolder + 1;
        } else {
            // 0 can mean "none found" because the search stays above FOLDER_FIXED_HIGHEST.
            slot = 0;
            for (ULONG i = FOLDER_SLOTS - 1; i > FOLDER_FIXED_HIGHEST && !slot; i--) {
                const FolderRec &r = m_folderRecs[i];
                if (!r.own.a && !r.own.b && !r.parent.a && !r.parent.b)
                    slot = i;
            }
            if (!slot) {
                SetErrorStatus(MAPI_E_TABLE_TOO_BIG, QMC_ERR_NO_MEMORY);
                return QMC_ERR_NO_MEMORY;  // the caller tells a full table by the SCODE
            }
        }
        // Only records loaded so far can be found, by display name alone with case counting, and
        // the lowest slot wins. A folder that comes before its parent in the collection therefore
        // lands below the IPM subtree.
        for (ULONG i = 0; i <= m_highestFolder && !parentRec && !parentName.empty(); i++)
            if (m_folderRecs[i].displayName && parentName == m_folderRecs[i].displayName)
                parentRec = &m_folderRecs[i];
        if (parentRec) {
            parentRef = parentRec->own;
            parentNoteId = parentRec->noteId;
        } else {
            parentRec = &m_folderRecs[SLOT_IPM_SUBTREE];
            parentRef = {0, 1};
            parentNoteId = 0;
        }
        // Looks for the loaded sibling in the highest slot. Reset records have an all-zero own
        // reference and are passed over, and stopping at 1 leaves out the root and keeps the
        // unsigned index from wrapping.
        const FolderRec *sibling = nullptr;
        for (ULONG i = m_highestFolder; i >= 1 && !sibling; i--) {
            const FolderRec &r = m_folderRecs[i];
            if (i != slot && SameRefs(r.parent, parentRef) && r.parentNoteId == parentNoteId && (r.own.a || r.own.b))
                sibling = &r;
        }
        parentRec->childCount++;
        parentRec->hasSubfolders = TRUE;
        // Next to a sibling {6, 2} the folder becomes {7, 2}. The first child of {6, 2} becomes
        // {0, 3}: the parent's count was just raised to 1, and the depth is one more.
        if (sibling)
            own = {sibling->own.a + 1, sibling->own.b};
        else
            own = {parentRec->childCount - 1, parentRec->own.b + 1};
        if (slot > m_highestFolder)
            m_highestFolder = slot;
    }

    FolderRec &rec = m_folderRecs[slot];
    // Saved first because FreeFolderRec zeroes them. Freeing before filling matters when a second
    // row of kSpecials leads to a slot already in use: the earlier record's blocks would be lost.
    ULONG keptChildren = rec.childCount;
    BOOL keptSubfolders = rec.hasSubfolders;
    FreeFolderRec(&rec);
    if (special) {
        // The fixed records keep the child counts the table was reset with.
        rec.childCount = keptChildren;
        rec.hasSubfolders = keptSubfolders;
    }
    rec.own = own;
    rec.parent = parentRef;
    rec.noteId = noteId;
    rec.parentNoteId = parentNoteId;
    rec.objectType = MAPI_FOLDER;
    rec.folderType = FOLDER_GENERIC;
    rec.access = 1;
    rec.isFolder = isFolder;
    SCODE sc = m_mem.allocate(16, (void **)&rec.recordKey);
    if (FAILED(sc)) {
        rec.recordKey = nullptr;
        SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
        return QMC_ERR_NO_MEMORY;
    }
    memset(rec.recordKey, 0, 16);
    // The first 4 bytes of the 16-byte key hold the note id, the others stay zero. Without a note
    // the references are added up: {3, 2} below {0, 1} gives 6.
    ULONG key = noteId ? noteId : own.a + own.b + parentRef.a + parentRef.b;
    memcpy(rec.recordKey, &key, 4);
    ULONG count = 0;
    LPSPropValue values = nullptr;
    if (FAILED(GetStoreEntryID(&count, &values))) {
        SetErrorStatus(MAPI_E_NOT_FOUND, QMC_ERR_STORE_KEYS);
        return QMC_ERR_STORE_KEYS;
    }
    // values[0] is the store's entry identifier, values[1] its 16-byte record key. Each record
    // gets copies of its own because FreeFolderRec frees them with the record, and `values` is
    // freed below whether or not the copies were made.
    bool ok = SUCCEEDED(m_mem.allocate(values[0].Value.bin.cb, (void **)&rec.storeEntryId)) &&
              SUCCEEDED(m_mem.allocate(16, (void **)&rec.storeRecordKey));
    if (ok) {
        rec.storeEntryIdSize = values[0].Value.bin.cb;
        memcpy(rec.storeEntryId, values[0].Value.bin.lpb, values[0].Value.bin.cb);
        memcpy(rec.storeRecordKey, values[1].Value.bin.lpb, 16);
    }
    m_mem.free(values);
    // The comment repeats the display name in a block of its own, since each pointer is freed
    // separately.
    ok = ok && SUCCEEDED(CopyText(m_mem, parentName, &rec.parentName)) &&
         SUCCEEDED(CopyText(m_mem, display, &rec.displayName)) && SUCCEEDED(CopyText(m_mem, display, &rec.comment));
    if (!ok) {
        SetErrorStatus(MAPI_E_NOT_ENOUGH_MEMORY, QMC_ERR_NO_MEMORY);
        return QMC_ERR_NO_MEMORY;
    }
    return 0;
}

// Reads the view design collection buffer by buffer and hands each folder or view entry to
// LoadFolderInfo. It does not clear the table itself: the child counts preset by ResetFolderTable
// must already be in place.
StatusWord IMS::InitializeFolderHierarchy()
{
    Trace("InitializeFolderHierarchy");
    MCCB *mccb = nullptr;
    StatusWord status = qmcLockMCCB(m_container, &mccb);
    if (status)
        return status;
    CollectionHandle design = 0;
    CoreStatus core = QIFOpenCollection(mccb->database, mccb->database, VIEW_DESIGN_COLLECTION, 0, 0, &design,
                                        nullptr, nullptr, nullptr, nullptr);
    // The folder records are loaded with the container unlocked: creating a
    // missing special folder locks it again.
    qmcUnlockMCCB(mccb);
    if (core)
        return QMC_STATUS(QMC_ERR_GENERAL, core);
    COLLECTIONPOSITION position = {};
    position.tumbler[0] = 1;
    bool first = true;
    // The loop goes on as long as the last read set bit 0x0020 in `signal`; the starting value
    // only lets the first pass in.
    for (uint16_t signal = 0x0020; status == 0 && (signal & 0x0020); first = false) {
        MemHandle buffer = 0;
        uint16_t length = 0;
        uint32_t returned = 0;
        signal = 0;
        // The first read starts at the position itself, later ones skip one entry, or the last
        // entry of each buffer would be loaded twice.
        core = QIFReadEntries(design, &position, first ? NAVIGATE_CURRENT : NAVIGATE_NEXT, first ? 0 : 1,
                              NAVIGATE_NEXT, 0xFFFFFFFF, READ_MASK_NOTEID | READ_MASK_NOTECLASS | READ_MASK_ITEM_TABLE,
                              &buffer, &length, nullptr, &returned, &signal);
        if (core) {
            status = QMC_STATUS(QMC_ERR_GENERAL, core);
            break;
        }
        if (!buffer)
            break;
        // The buffer is copied: loading a record may read the design collection's database.
        uint32_t size = 0;
        OSMemGetSize(buffer, &size);
        std::string bytes((const char *)OSLockObject(buffer), size);
        OSUnlockObject(buffer);
        OSMemFree(buffer);
        const char *p = bytes.data(), *end = p + bytes.size();
        // An entry is a 4-byte note id, a 2-byte class and an item table whose first 2 bytes are
        // its length, those two included. With a table of 40 bytes the next entry starts 46 bytes
        // on. The fields are copied out because entries need not be aligned.
        for (uint32_t i = 0; i < returned && p + 8 <= end; i++) {
            NoteId id;
            uint16_t noteClass, tableLength;
            memcpy(&id, p, 4);
            memcpy(&noteClass, p + 4, 2);
            memcpy(&tableLength, p + 6, 2);
            const char *table = p + 6;
            p += 6 + tableLength;
            BOOL isFolder = FALSE;
            if ((noteClass & NOTE_CLASS_VIEW) && IsOmbraFolderOrView(table, &isFolder)) {
                status = LoadFolderInfo(table, id, nullptr, isFolder);
                // Folders beyond the table's slots are not shown; the store still opens.
                if (status && LastScode() == MAPI_E_TABLE_TOO_BIG)
                    status = 0;
                if (status) {
                    // The break leaves only the entry loop; the nonzero status then ends the read
                    // loop, and the collection is still closed below.
                    status = QMC_ERR_GENERAL;
                    break;
                }
            }
        }
    }
    QIFCloseCollection(design);
    return status;
}
