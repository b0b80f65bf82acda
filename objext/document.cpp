// The document object: its note, its items and the late-bound item names.
#include "document.h"

#include "database.h"
#include "session.h"
#include "embedded.h"
#include "errors.h"
#include "item.h"
#include "pool.h"
#include "rtitem.h"
#include "values.h"
#include "view.h"

#include <cstdio>
#include <cstring>

namespace objext {

namespace {

// Implements the scriptable document object: it opens a note on demand, wraps the note's items in
// objects and saves or deletes the note. Property and method calls arrive by member id in
// AOGetProp, AOSetProp and AODispatchMethod, which pass item work to helpers such as AONFindItem
// and ReplaceItem. Those helpers call AONOpenNote before they use the note handle. Item names that
// scripts use like properties are bound to ids in the session first, and later gets and sets turn
// the id back into the name. Saving writes pending rich text and embedded objects into the note
// before the note itself is updated.
enum : uint32_t {
    DOC_ISSIGNED = 1140,
    DOC_LASTMODIFIED = 1141,
    DOC_CREATED = 1143,
    DOC_ISRESPONSE = 1144,
    DOC_ISNEWNOTE = 1146,
    DOC_NOTEID = 1148,
    DOC_UNIVERSALID = 1149,
    DOC_PARENTDATABASE = 1152,
    DOC_PARENTVIEW = 1153,
    DOC_SENTBYAGENT = 1162,
    DOC_SIZE = 1163,
    DOC_NEW = 1165,
    DOC_GETFIRSTITEM = 1166,
    DOC_GETNEXTITEM = 1167,
    DOC_REMOVEITEM = 1169,
    DOC_HASITEM = 1170,
    DOC_REMOVE = 1171,
    DOC_SAVE = 1172,
    DOC_GETITEMVALUE = 1173,
    DOC_APPENDITEMVALUE = 1174,
    DOC_REPLACEITEMVALUE = 1175,
};

enum : uint16_t {
    MSG_NOTE_DELETE_FAILED = 4048,
    MSG_ITEM_RETRIEVAL_FAILED = 4049,
    MSG_ITEM_NOT_FOUND = 4050,
    MSG_ITEM_CREATE_FAILED = 4078,
    MSG_NOTE_DECRYPT_FAILED = 4079,
    MSG_NOTE_OPEN_FAILED = 4082,
    MSG_NEED_ITEM_NAME = 4153,
    MSG_NOTE_CREATE_FAILED = 4161,
    MSG_NEED_ADT = 4207,
    MSG_UI_REMOVE = 4241,
    MSG_SAVE_FAILED = 4254
};

const uint16_t kBindKindProperty = 1;

// Cuts the count at 65534 so that it fits the 16-bit length passed to the item calls; a
// 70000-character name gives 65534 instead of wrapping round to 4464.
uint16_t Length(const char* text)
{
    return (uint16_t)strnlen(text, 0xFFFE);
}

}  // namespace

// A document reached through a view starts with only its id and position. The note handle stays 0
// until AONOpenNote is first called.
AONote::AONote(AOView* view, NoteId id, const COLLECTIONPOSITION& at)
    : AOmbra(nullptr, view->instance, CLASS_DOCUMENT), parentView(view), position(at), database(view->database),
      noteId(id)
{
    database->AODAddNote(this);
}

// With a non-zero id the note is left unopened until it is needed. With id 0 a new note is created
// in memory at once, provided the database is open.
AONote::AONote(AODatabase* parent, NoteId id)
    : AOmbra(nullptr, parent->instance, CLASS_DOCUMENT), database(parent), noteId(id)
{
    // There is no view behind this document, so the last tumbler slot marks its position as
    // unknown.
    position.tumbler[31] = kUnknownPosition;
    database->AODAddNote(this);
    if (id)
        return;
    // AONUpdateNote refuses an unmodified document, so a new one has to count as changed even
    // before it gets an item.
    modified = 1;
    if (database->AODCheckForOpenDb())
        return;
    if (CoreStatus status = QSFNoteCreate(database->handle, &note))
        if (AORaiseOmbraErr(status))
            AORaiseError(MSG_NOTE_CREATE_FAILED);
}

// Wraps a note that is already open. Without a callback this object owns the handle and closes it
// in the destructor; with one the note is only borrowed and is left open.
AONote::AONote(AODatabase* parent, NoteHandle open, const ObjextUICallback* callback)
    : AOmbra(nullptr, parent->instance, CLASS_DOCUMENT), database(parent), modified(1), noteId(0), note(open)
{
    position.tumbler[31] = kUnknownPosition;
    database->AODAddNote(this);
    if (!callback)
        return;
    borrowedNote = true;
    // A private copy is kept, so the caller's record need not outlive this call. It is released in
    // AONForgetUIDocument or in the destructor.
    uiCallback = static_cast<ObjextUICallback*>(RVBEAlloc(instance, sizeof *callback));
    if (uiCallback)
        *uiCallback = *callback;
}

void AONote::AONMarkModified()
{
    modified = 1;
    if (uiCallback && uiCallback->changed)
        uiCallback->changed(uiCallback);
}

// Drops the borrowed handle without closing it, because its owner does that, and frees the
// callback copy so that no later change is reported through it.
void AONote::AONForgetUIDocument()
{
    RVBEFree(uiCallback);
    uiCallback = nullptr;
    note = 0;
    borrowedNote = false;
}

// The order matters: embedded objects go first, then items, and only then is the note closed,
// since the child objects refer to it. The database entry is removed while the database pointer is
// still in use.
AONote::~AONote()
{
    AODeleteList(embedded);  // their containers hold the note
    embedded = nullptr;
    AODeleteList(items);
    items = nullptr;
    if (note && !borrowedNote)
        QSFNoteClose(note);
    RVBEFree(uiCallback);
    database->AODRemoveNote(this);
    if (columnValues)
        OSMemFree(columnValues);
}

// Replaces the stored column values with a copy of the summary buffer, whose first two bytes give
// its total length. A null summary, or a total below 4, just clears the old values.
void AONote::AONSetColumnValues(const uint8_t* summary)
{
    if (columnValues)
        OSMemFree(columnValues);
    columnValues = 0;
    uint16_t total = 0;
    if (summary)
        std::memcpy(&total, summary, 2);
    if (total < 4 || OSMemAlloc(0, total, &columnValues))
        return;
    std::memcpy(OSLockObject(columnValues), summary, total);
    OSUnlockObject(columnValues);
}

// The class number decides which of the two lists an object joins. AONRemoveFromList has to apply
// the same test, or it would unlink from the wrong list head.
void AONote::AONAddToList(AOmbra* object)
{
    AOLinkAtHead(object->classNo == CLASS_EMBEDDED ? embedded : items, object);
}

void AONote::AONRemoveFromList(AOmbra* object)
{
    AOUnlink(object->classNo == CLASS_EMBEDDED ? embedded : items, object);
}

// Returns 0 when the note is ready, so callers treat a non-zero result as failure. An open handle
// is reused. With raise false, errors are only returned and not reported to the script.
CoreStatus AONote::AONOpenNote(bool raise, bool decrypt)
{
    if (!note) {
        if (!database->handle)
            return raise ? database->AODCheckForOpenDb() : (CoreStatus)CORE_ERR_BAD_DBHANDLE;
        CoreStatus status = QSFNoteOpen(database->handle, noteId, 6, &note);
        if (status) {
            // The handle is reset after a failed open so that the next call tries again and the
            // destructor has nothing to close.
            note = 0;
            if (raise && AORaiseOmbraErr(status))
                AORaiseError(MSG_NOTE_OPEN_FAILED);
            return status;
        }
    }
    BOOL sealed = FALSE;
    if (!decrypt || QSFNoteIsSignedOrSealed(note, nullptr, &sealed) || !sealed)
        return 0;
    CoreStatus status = QSFNoteDecrypt(note, 0, nullptr);
    if (status && raise)
        AORaiseCore(status, MSG_NOTE_DECRYPT_FAILED);
    return status;
}

// Gives back the object already made for this item if there is one, matching on pool and block
// together. Scripts that fetch the same item twice therefore share one object instead of holding
// two views of it.
AOItem* AONote::AONFindOrCreateItem(const char* itemName, BLOCKID found)
{
    for (ListNode* node = items; node; node = node->next) {
        AOItem* item = static_cast<AOItem*>(node);
        if (item->item.pool == found.pool && item->item.block == found.block)
            return item;
    }
    char stored[256];
    // The name stored in the note is preferred to the caller's spelling, which serves only when
    // the query fails. The fallback is cut to 255 characters plus the terminator.
    if (QSFItemQuery(found, stored, sizeof stored, nullptr, nullptr, nullptr, nullptr, nullptr))
        std::snprintf(stored, sizeof stored, "%s", itemName ? itemName : "");
    // If this query fails the type stays 0 and a plain item object is made.
    uint16_t type = 0;
    QSFItemQuery(found, nullptr, 0, nullptr, nullptr, &type, nullptr, nullptr);
    if (type == OMBRA_TYPE_COMPOSITE)
        return new (instance) AORTItem(this, stored, found);
    return new (instance) AOItem(this, stored, found);
}

// Stops at the first rich-text item that cannot be written. Embedded objects are saved only after
// the rich text has gone in, and their result decides the return value.
bool AONote::AONFlushRichText()
{
    for (ListNode* node = items; node; node = node->next)
        if (static_cast<AOmbra*>(node)->classNo == CLASS_RTITEM && !static_cast<AORTItem*>(node)->AORTUpdate())
            return false;
    return AONSaveEmbeddedObjects(this);
}

// Without previous it finds the first item of that name, otherwise the next one after it. A
// missing item gives null without raising an error, so that the caller can choose what absence
// means; other failures are raised here.
AOItem* AONote::AONFindItem(const char* itemName, AOItem* previous)
{
    if (AONOpenNote(true))
        return nullptr;
    BLOCKID found{};
    CoreStatus status = previous ? QSFItemInfoNext(note, previous->item, itemName, Length(itemName), &found, nullptr,
                                                   nullptr, nullptr)
                                 : QSFItemInfo(note, itemName, Length(itemName), &found, nullptr, nullptr, nullptr);
    if (CORE_ERR(status) == CORE_ERR_NO_ITEM)
        return nullptr;
    if (status) {
        if (AORaiseOmbraErr(status, itemName))
            AORaiseError(MSG_ITEM_RETRIEVAL_FAILED);
        return nullptr;
    }
    return AONFindOrCreateItem(itemName, found);
}

// Adds another item even if the name is already in use. The value is converted before the note is
// touched, so a value that cannot be converted leaves the note as it was.
AOItem* AONote::AppendItem(const char* itemName, const RVsValue* value)
{
    if (AONOpenNote(true))
        return nullptr;
    ItemValue converted;
    if (!AOIFormatFromVariant(this, value, &converted))
        return nullptr;
    // Composite values are stored without the summary flag; other types get it.
    CoreStatus status = QSFItemAppend(note, converted.type == OMBRA_TYPE_COMPOSITE ? 0 : ITEM_SUMMARY, itemName,
                               Length(itemName), converted.type, converted.bytes.data(),
                               (uint32_t)converted.bytes.size());
    if (status) {
        if (AORaiseOmbraErr(status, itemName))
            AORaiseError(MSG_ITEM_CREATE_FAILED, itemName);
        return nullptr;
    }
    AONMarkModified();
    // The new item is the last of its name.
    BLOCKID last{}, next;
    if (QSFItemInfo(note, itemName, Length(itemName), &last, nullptr, nullptr, nullptr))
        return nullptr;
    // With three items of this name already there, the append makes a fourth: last starts at the
    // first, moves on three times and stops when no further item is found.
    while (QSFItemInfoNext(note, last, itemName, Length(itemName), &next, nullptr, nullptr, nullptr) == 0)
        last = next;
    return AONFindOrCreateItem(itemName, last);
}

// Leaves one item of the name: the first keeps its place and its object, later duplicates are
// deleted, and the new value is then set on the first. If the name does not exist yet, the value
// is appended instead.
AOItem* AONote::ReplaceItem(const char* itemName, const RVsValue* value)
{
    AOItem* first = AONFindItem(itemName, nullptr);
    if (!first)
        return AppendItem(itemName, value);
    // Each search starts again from the first item, which stays in the note, because the duplicate
    // just deleted can no longer serve as a starting point.
    while (AOItem* further = AONFindItem(itemName, first)) {
        QSFItemDelete(further->item);
        further->item = BLOCKID{};
        delete further;
    }
    tag_AdtMsgProp set = {};
    set.memberId = 1053;  // Values
    set.value = const_cast<RVsValue*>(value);
    first->AOSetProp(nullptr, &set);
    return first;
}

// Searches from the start on each pass, since the item found last time is gone, and ends when the
// name is no longer found.
void AONote::RemoveItems(const char* itemName)
{
    if (AONOpenNote(true))
        return;
    BLOCKID found;
    while (QSFItemInfo(note, itemName, Length(itemName), &found, nullptr, nullptr, nullptr) == 0) {
        // Objects are detached before the item is deleted. One that kept the old pool and block
        // could later be matched by AONFindOrCreateItem to a different item stored there.
        for (ListNode* node = items; node; node = node->next) {
            AOItem* item = static_cast<AOItem*>(node);
            if (item->item.pool == found.pool && item->item.block == found.block)
                item->item = BLOCKID{};  // the object stays, without item
        }
        QSFItemDelete(found);
        AONMarkModified();
    }
}

// The two callers differ on a missing item: a bound item name read as a property passes true and
// gets an empty value, while the GetItemValue method passes false and gets an error.
void AONote::GetItemValue(const char* itemName, RVsValue* target, bool emptyWhenMissing)
{
    AOItem* item = AONFindItem(itemName, nullptr);
    if (item) {
        item->AOIGetVariantValue(target);
        return;
    }
    if (emptyWhenMissing) {
        // A missing item reads as one empty string.
        const uint8_t emptyList[] = {1, 0, 0, 0};
        AOTextListToArray(emptyList, target);
    } else {
        AORaiseError(MSG_ITEM_NOT_FOUND, itemName);
    }
}

// Returns true only if the note was written. An unmodified document, a note that will not open and
// rich text that cannot be flushed all end it before the update.
bool AONote::AONUpdateNote(bool force, bool createResponse)
{
    if (!modified || AONOpenNote(true) || !AONFlushRichText())
        return false;
    // A document from a view with an open collection is updated through that collection; otherwise
    // the note is updated directly.
    CoreStatus status = parentView && parentView->collection
                            ? QIFUpdateNote(parentView->collection, note, force ? UPDATE_FORCE : 0)
                            : QSFNoteUpdate(note, force ? UPDATE_FORCE : 0);
    if (CORE_ERR(status) == CORE_ERR_CONFLICT) {
        // Without createResponse a conflict is reported only by the false result, with no error
        // raised. With it, AONMakeResponse runs first and the update is repeated with force, so
        // that the same conflict does not stop it again.
        if (!createResponse)
            return false;
        status = AONMakeResponse(this);
        if (!status)
            status = QSFNoteUpdate(note, UPDATE_FORCE);
    }
    if (status) {
        AORaiseCore(status, MSG_SAVE_FAILED);
        return false;
    }
    // A new note gets its id from its first save. From then on the document no longer reads as
    // new, because DOC_ISNEWNOTE tests for id 0.
    if (!noteId)
        QSFNoteGetInfo(note, NOTE_INFO_ID, &noteId);
    return true;
}

// On success this object deletes itself, so the caller must not touch the document after a true
// result. Documents with a UI callback are refused.
bool AONote::Remove(bool force)
{
    if (uiCallback) {
        AORaiseError(MSG_UI_REMOVE);
        return false;
    }
    // The handle is closed before the note is deleted. Setting it to 0 keeps the destructor from
    // closing it twice and lets AONOpenNote open the note again by id if the deletion fails.
    if (note && !borrowedNote) {
        QSFNoteClose(note);
        note = 0;
    }
    CoreStatus status = !database->handle ? (CoreStatus)CORE_ERR_BAD_DBHANDLE
                        : parentView && parentView->collection ? QIFDeleteNote(parentView->collection, noteId, 0)
                                                               : QSFNoteDelete(database->handle, noteId, force ? 1 : 0);
    if (status) {
        if (AORaiseOmbraErr(status))
            AORaiseError(MSG_NOTE_DELETE_FAILED);
        return false;
    }
    delete this;
    return true;
}

// If the note cannot be opened the error has been raised already, and the target still receives an
// all-zero id.
void AONote::UniversalIdValue(RVsValue* target)
{
    UNIVERSALNOTEID unid{};
    if (AONOpenNote(true, true) == 0)
        QSFNoteGetInfo(note, NOTE_INFO_OID, &unid);
    SetUniversalId(instance, target, unid);
}

// Fixed members are handled by the switch. Other ids are tried first as bound item names, then by
// AONGetMore, and only then reported as not available.
void AONote::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    case DOC_NOTEID: {
        char text[12];
        Chtoa(noteId, text);
        SetString(instance, target, text);
        break;
    }
    case DOC_UNIVERSALID:
        UniversalIdValue(target);
        break;
    case DOC_ISNEWNOTE:
        // New means that a note is open but has no id yet; a document whose creation failed has
        // neither and reads false.
        SetBoolean(target, noteId == 0 && note != 0);
        break;
    case DOC_PARENTDATABASE:
        SetObject(target, database, CLASS_DATABASE);
        break;
    case DOC_PARENTVIEW:
        SetObject(target, parentView, CLASS_VIEW);
        break;
    case DOC_ISSIGNED:
    case DOC_ISRESPONSE:
    case DOC_SENTBYAGENT: {
        // Each of these three flags is simply the presence of a marker item, so its contents are
        // not read.
        const char* marker = prop->memberId == DOC_ISSIGNED     ? "$Signature"
                             : prop->memberId == DOC_ISRESPONSE ? "$REF"
                                                                : "$AssistMail";
        SetBoolean(target, AONOpenNote(true) == 0 &&
                               QSFItemInfo(note, marker, Length(marker), nullptr, nullptr, nullptr, nullptr) == 0);
        break;
    }
    case DOC_LASTMODIFIED:
    case DOC_CREATED: {
        if (AONOpenNote(true))
            break;
        TIMEDATE time;
        QSFNoteGetInfo(note, prop->memberId == DOC_CREATED ? NOTE_INFO_CREATED : NOTE_INFO_MODIFIED, &time);
        double date;
        AOConvertOmbraDate(&time, 1, &date);
        SetDate(target, date);
        break;
    }
    // Adds up the value lengths of the items; the null name matches items of any name. Lengths of
    // 100, 20 and 5 give 125. A note that cannot be opened, or has no items, gives 0.
    case DOC_SIZE: {
        int32_t size = 0;
        BLOCKID item;
        uint32_t length;
        if (AONOpenNote(true) == 0 && QSFItemInfo(note, nullptr, 0, &item, nullptr, nullptr, &length) == 0) {
            do
                size += (int32_t)length;
            while (QSFItemInfoNext(note, item, nullptr, 0, &item, nullptr, nullptr, &length) == 0);
        }
        SetLong(target, size);
        break;
    }
    default:
        if (const char* bound = database->session->AOSBoundName(prop->memberId)) {
            GetItemValue(bound, target, true);
            break;
        }
        if (!AONGetMore(prop))
            RaiseNotAvailable(instance, classNo, prop->memberId);
        break;
    }
}

// Bound names come first here as in AOGetProp. Assigning to one goes through ReplaceItem, so it
// creates a missing item and removes duplicates.
void AONote::AOSetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    if (const char* bound = database->session->AOSBoundName(prop->memberId))
        ReplaceItem(bound, prop->value);
    else if (!AONSetMore(prop))
        RaiseNotAvailable(instance, classNo, prop->memberId);
}

// Each item name gets an id of its own: an engine that binds several names
// before using them still reaches the item each id was bound for.
uint16_t AONote::AOQueryBindMember(tag_AdtMsgBindMember* bind)
{
    // The name is registered with the session, not the document, so AOGetProp and AOSetProp can
    // look it up by id alone. No check is made that the item exists. An empty name gives id 0 and
    // is reported as no such member.
    uint32_t id = bind->name && *bind->name ? database->session->AOSBindName(bind->name) : 0;
    if (!id)
        return RVSTATUS_NO_MEMBER;
    bind->kind = kBindKindProperty;
    bind->memberId = id;
    return 0;
}

// Results go into values[0] and arguments follow from values[1]; DOC_REMOVEITEM has no result, so
// its name is in values[0]. The return value says only whether the member is known: a call that
// raised an error still returns 0.
uint16_t AONote::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case DOC_NEW:
        return 0;
    case DOC_GETFIRSTITEM:
    case DOC_HASITEM:
    case DOC_GETITEMVALUE:
    case DOC_APPENDITEMVALUE:
    case DOC_REPLACEITEMVALUE: {
        ArgumentText itemName(instance, &values[1]);
        // An empty name is an error except for DOC_HASITEM, which answers false.
        if (itemName.empty()) {
            if (method->memberId == DOC_HASITEM)
                SetBoolean(&values[0], false);
            else
                AORaiseError(MSG_NEED_ITEM_NAME);
            return 0;
        }
        switch (method->memberId) {
        case DOC_GETFIRSTITEM:
            SetItem(&values[0], AONFindItem(itemName.get(), nullptr));
            break;
        case DOC_HASITEM:
            SetBoolean(&values[0], AONOpenNote(true) == 0 && QSFItemInfo(note, itemName.get(), Length(itemName.get()),
                                                                        nullptr, nullptr, nullptr, nullptr) == 0);
            break;
        case DOC_GETITEMVALUE:
            GetItemValue(itemName.get(), &values[0], false);
            break;
        case DOC_APPENDITEMVALUE:
            SetItem(&values[0], AppendItem(itemName.get(), &values[2]));
            break;
        default:
            SetItem(&values[0], ReplaceItem(itemName.get(), &values[2]));
            break;
        }
        return 0;
    }
    case DOC_GETNEXTITEM: {
        AOmbra* previous = ObjectArgument(&values[1]);
        if (!previous || (previous->classNo != CLASS_ITEM && previous->classNo != CLASS_RTITEM)) {
            AORaiseError(MSG_NEED_ADT);
            return 0;
        }
        AOItem* item = static_cast<AOItem*>(previous);
        // The search uses the name held by the given item, so it steps through items of the same
        // name and not through the whole note.
        SetItem(&values[0], AONFindItem(item->name, item));
        return 0;
    }
    case DOC_REMOVEITEM: {
        ArgumentText itemName(instance, &values[0]);
        if (itemName.empty())
            AORaiseError(MSG_NEED_ITEM_NAME);
        else
            RemoveItems(itemName.get());
        return 0;
    }
    case DOC_SAVE:
        SetBoolean(&values[0], AONUpdateNote(IntegerArgument(&values[1]) != 0, IntegerArgument(&values[2]) != 0));
        return 0;
    case DOC_REMOVE: {
        const RVsValue* force = Deref(&values[1]);
        // False is written before the call and true only after it succeeds. Once Remove returns
        // true this object no longer exists, so the code after it uses only locals and the values
        // array.
        SetBoolean(&values[0], false);
        bool removed = Remove(force && !Omitted(force) && force->v.i);
        if (removed)
            SetBoolean(&values[0], true);
        return 0;
    }
    default:
        return AONDispatchMore(method) ? 0 : RVSTATUS_NO_MEMBER;
    }
}

// The class id is filled in even when no document is made. A record without a note, or whose
// parent is not a database object, gives null.
AONote* AOCreateDocObject(const ObjextDocObjectMsg* record)
{
    if (!record)
        return nullptr;
    if (record->documentClassId)
        *record->documentClassId = kClassIds[CLASS_DOCUMENT];
    AOmbra* parent = static_cast<AOmbra*>(record->database);
    if (!parent || parent->classNo != CLASS_DATABASE || !record->note)
        return nullptr;
    return new (parent->instance) AONote(static_cast<AODatabase*>(parent), record->note,
                                         static_cast<const ObjextUICallback*>(record->callback));
}

// Only cuts the tie to the UI note. The document object itself stays alive, since scripts may
// still hold it.
void AODestroyUIDocument(AOmbra* document)
{
    if (document && document->classNo == CLASS_DOCUMENT)
        static_cast<AONote*>(document)->AONForgetUIDocument();
}

}  // namespace objext
