// Document members beyond its items: header times and scores, item and
// object arrays, responses, copies into other databases, validation and the
// send options.
#include "document.h"

#include "database.h"
#include "embedded.h"
#include "errors.h"
#include "item.h"
#include "rtitem.h"
#include "services.h"
#include "session.h"
#include "values.h"

#include <cstring>
#include <string>
#include <vector>

namespace objext {

namespace {

// These ids arrive in memberId and pick the branch in AONGetMore, AONSetMore or AONDispatchMore.
// They are fixed numbers shared with the caller, so a new member needs its own value and the
// existing ones must not be renumbered.
enum : uint32_t {
    DOC_LASTACCESSED = 1142,
    DOC_FTSEARCHSCORE = 1145,
    DOC_AUTHORS = 1147,
    DOC_ITEMS = 1150,
    DOC_HASEMBEDDED = 1151,
    DOC_PARENTDOCUMENTUNID = 1154,
    DOC_SIGNER = 1158,
    DOC_VERIFIER = 1159,
    DOC_SIGN = 1177,
    DOC_EMBEDDEDOBJECTS = 1160,
    DOC_ENCRYPTONSEND = 1155,
    DOC_SIGNONSEND = 1156,
    DOC_SAVEMESSAGEONSEND = 1157,
    DOC_ENCRYPTIONKEYS = 1161,
    DOC_COLUMNVALUES = 1164,
    DOC_COPYITEM = 1168,
    DOC_COPYTODATABASE = 1176,
    DOC_RENDERTORTITEM = 1178,
    DOC_CREATEREPLYMESSAGE = 1179,
    DOC_SEND = 1180,
    DOC_ENCRYPT = 1182,
    DOC_MAKERESPONSE = 1183,
    DOC_PUTINFOLDER = 1184,
    DOC_REMOVEFROMFOLDER = 1185,
    DOC_VALIDATE = 1186
};

// Script error numbers. AORaiseError takes one alone; AORaiseCore takes one next to the core
// status that caused it.
enum : uint16_t {
    MSG_NOTE_COPY_FAILED = 4046,
    MSG_COPY_ITEM_FAILED = 4058,
    MSG_NEED_ITEM_NAME = 4153,
    MSG_SEND_FAILED = 4160,
    MSG_NO_RECIPIENTS = 4168,
    MSG_VIEW_MISSING = 4201,
    MSG_FOLDER_CREATE_FAILED = 4229,
    MSG_NEED_PARENT = 4187,
    MSG_OTHER_DATABASE = 4188,
    MSG_RESPONSE_FAILED = 4189,
    MSG_NO_ITEM_ARRAY = 4194,
    MSG_NEED_ADT = 4207,
    MSG_VALIDATE_FAILED = 4234,
    MSG_NO_FROM = 4231,
    MSG_SIGN_FAILED = 4255,
    MSG_ENCRYPT_FAILED = 4167,
    MSG_UI_ENCRYPT = 4242,
    MSG_RECIPIENT_LIST_FAILED = 4232
};

const char kResponseItem[] = "$REF";
const char kKeysItem[] = "SecretEncryptionKeys";

// The cap keeps the cast from wrapping: a text of 70000 characters gives 65534, where a bare cast
// would give 4464.
uint16_t Length(const char* text)
{
    return (uint16_t)strnlen(text, 0xFFFE);
}

// The note's "$REF" value: a count and originator ids, the first 16 bytes of
// each being the universal id of a parent.
#pragma pack(push, 1)
struct ResponseRef {
    // Packed, the count is at offset 0, the parent's id at 2 and the remaining 12 bytes at 14, 30
    // in all. The structure is appended to the note as raw bytes, so padding would change the
    // stored value.
    uint16_t count;
    UNIVERSALNOTEID parent;
    uint8_t sequence[12];
};
#pragma pack(pop)
static_assert(sizeof(ResponseRef) == 30, "ResponseRef");

// The items of a note in stored order.
std::vector<BLOCKID> NoteItems(NoteHandle note)
{
    // A null name with length 0 matches every item, and the walk ends at the first non-zero
    // status, so a note without items gives an empty vector. Encrypt depends on the order, as it
    // pairs the items of two notes by position.
    std::vector<BLOCKID> found;
    BLOCKID at;
    for (CoreStatus more = QSFItemInfo(note, nullptr, 0, &at, nullptr, nullptr, nullptr); !more;
         more = QSFItemInfoNext(note, at, nullptr, 0, &at, nullptr, nullptr, nullptr))
        found.push_back(at);
    return found;
}

}  // namespace

// Gives the note a fresh identity and a single "$REF" item naming the parent. Failures come back
// as a status and are not raised here; MakeResponse turns them into a script error. Nothing is
// stored: the note is only marked as modified.
CoreStatus AONote::AONMakeResponse(AONote* parent)
{
    if (CoreStatus status = parent->AONOpenNote(true))
        return status;
    if (CoreStatus status = AONOpenNote(true))
        return status;
    ResponseRef ref = {};
    ref.count = 1;
    // The parent's id is read before this note gets its new one, so a document made a response to
    // itself refers to the identity it had before.
    if (CoreStatus status = QSFNoteGetInfo(parent->note, NOTE_INFO_OID, &ref.parent))
        return status;
    UNIVERSALNOTEID fresh;
    if (CoreStatus status = QSFDbGenerateOID(database->handle, &fresh))
        return status;
    NoteId none = 0;
    QSFNoteSetInfo(note, NOTE_INFO_OID, &fresh);
    // The id is zeroed in the note and in the object alike, so both regard the document as never
    // saved. CopyToDatabase and Folder test noteId for exactly that.
    QSFNoteSetInfo(note, NOTE_INFO_ID, &none);
    noteId = 0;
    BLOCKID old;
    // A note can hold several items of one name. Looking the name up afresh after each deletion,
    // until it is not found, leaves the item appended next as the only one.
    while (QSFItemInfo(note, kResponseItem, Length(kResponseItem), &old, nullptr, nullptr, nullptr) == 0)
        QSFItemDelete(old);
    if (CoreStatus status =
            QSFItemAppend(note, 0, kResponseItem, Length(kResponseItem), OMBRA_TYPE_NOTEREF_LIST, &ref, sizeof ref))
        return status;
    AONMarkModified();
    return 0;
}

void AONote::MakeResponse(const RVsValue* parentArgument)
{
    // The class number is checked before the cast, so a missing argument or an object of another
    // kind ends in the same error.
    AOmbra* parent = ObjectArgument(parentArgument);
    if (!parent || parent->classNo != CLASS_DOCUMENT) {
        AORaiseError(MSG_NEED_PARENT);
        return;
    }
    // Compares the database objects by pointer: the parent must belong to the very same object as
    // this document.
    if (static_cast<AONote*>(parent)->database != database) {
        AORaiseError(MSG_OTHER_DATABASE);
        return;
    }
    if (CoreStatus status = AONMakeResponse(static_cast<AONote*>(parent)))
        AORaiseCore(status, MSG_RESPONSE_FAILED);
}

// Collects all block ids before the first item object is made, then asks for an object for each
// block. A note without items leaves the target as it was.
void AONote::ItemObjects(RVsValue* target)
{
    if (AONOpenNote(true, true))
        return;
    std::vector<BLOCKID> found = NoteItems(note);
    if (found.empty())
        return;
    std::vector<AOmbra*> objects;
    for (const BLOCKID& block : found)
        objects.push_back(AONFindOrCreateItem(nullptr, block));
    if (!AOObjectArray(CLASS_ITEM, objects.data(), objects.size(), target))
        AORaiseError(MSG_NO_ITEM_ARRAY);
}

// Turns the stored column table into an array of variants. The table starts with two words, its
// total length and the number of values; then come one length word for each value and the values
// themselves, each led by a type word. With two values of 10 and 7 bytes, the values start at 4 +
// 2 * 2 = 8 and at 18, and the total is 25.
void AONote::ColumnValues(RVsValue* target)
{
    if (!columnValues)
        return;  // EMPTY: the document came from no view entry
    // The bytes are copied out under a short lock, so the conversions below work on a private copy
    // and the early returns have nothing to unlock.
    std::vector<uint8_t> table;
    {
        const uint8_t* locked = static_cast<const uint8_t*>(OSLockObject(columnValues));
        uint16_t total = 0;
        std::memcpy(&total, locked, 2);
        table.assign(locked, locked + total);
        OSUnlockObject(columnValues);
    }
    uint16_t count = 0;
    std::memcpy(&count, &table[2], 2);
    // An empty table, or one too short for its own length words, leaves the target untouched. The
    // zero test also protects the upper bound count - 1, which would become 65535.
    if (!count || table.size() < 4u + 2u * count)
        return;
    RVsArrayDesc desc = {RVDECL_VARIANT, 1, 0, (uint16_t)(count - 1)};
    RVsArray array = nullptr;
    if (Call(instance, &RVsApiServicesOps::ArrayCreate, static_cast<const RVsArrayDesc*>(&desc),
             static_cast<const GUID* const*>(kClassIds), &array) ||
        !array)
        return;
    auto* elements = static_cast<RVsValue*>(array->elements);
    size_t at = 4u + 2u * count;
    for (uint16_t i = 0; i < count; i++) {
        uint16_t length = 0;
        std::memcpy(&length, &table[4 + 2 * i], 2);
        // A value that would run past the end of the table stops the conversion, and the elements
        // already filled are still handed over.
        if (at + length > table.size())
            break;
        const uint8_t* value = table.data() + at;
        // Moved on before the value is examined, so that skipped and unsupported values still
        // leave the position at the start of the next one.
        at += length;
        // Reset to EMPTY first, so a value that is too short or of an unhandled type keeps its
        // slot and later columns do not shift.
        RVsValue* element = &elements[i];
        *element = RVsValue{};
        if (length <= 2)
            continue;  // a type word only: EMPTY
        uint16_t type = 0;
        std::memcpy(&type, value, 2);
        const uint8_t* data = value + 2;
        uint32_t size = length - 2u;
        switch (type) {
        case OMBRA_TYPE_NUMBER:
            // Fewer than 8 bytes cannot hold the number, and the element stays EMPTY. The bytes
            // are copied because nothing guarantees their alignment within the table.
            if (size >= 8) {
                double number;
                std::memcpy(&number, data, 8);
                SetDouble(element, number);
            }
            break;
        case OMBRA_TYPE_TIME:
            if (size >= 8) {
                TIMEDATE time;
                std::memcpy(&time, data, 8);
                double date;
                AOConvertOmbraDate(&time, 1, &date);
                SetDate(element, date);
            }
            break;
        case OMBRA_TYPE_TEXT:
        case OMBRA_TYPE_USERID: {
            // A user id has 8 bytes ahead of its text. A size of 12 thus gives 4 characters, and 8
            // or less gives an empty string.
            uint32_t skip = type == OMBRA_TYPE_USERID ? 8 : 0;
            std::string text = size > skip ? std::string((const char*)data + skip, size - skip) : std::string();
            // Zero bytes inside the text become line feeds. Left in place, the first of them would
            // end the string that SetString receives through c_str().
            for (char& c : text)
                if (c == '\0')
                    c = '\n';
            SetString(instance, element, text.c_str());
            break;
        }
        case OMBRA_TYPE_TEXT_LIST:
            AOTextListToArray(data, element);
            break;
        case OMBRA_TYPE_NUMBER_RANGE:
        case OMBRA_TYPE_TIME_RANGE:
            // The list converter is called once the data is long enough for the RANGE header;
            // anything shorter stays EMPTY.
            if (size >= sizeof(RANGE))
                AONumDateListToArray(type, data, element);
            break;
        default:
            break;
        }
    }
    // The target is first written here, after the array is filled, so each earlier return leaves
    // it unchanged.
    Call(instance, &RVsApiServicesOps::ArrayAssign, &array, target, 0u);
}

// Appends a copy of another item under a new name and returns the object for the copy. The result
// is set to no object first, so each failing path returns that.
void AONote::CopyItem(RVsValue* result, const RVsValue* itemArgument, const RVsValue* newName)
{
    SetObject(result, nullptr, CLASS_ITEM);
    AOmbra* source = ObjectArgument(itemArgument);
    if (!source || (source->classNo != CLASS_ITEM && source->classNo != CLASS_RTITEM)) {
        AORaiseError(MSG_NEED_ADT);
        return;
    }
    ArgumentText name(instance, newName);
    if (name.empty()) {
        AORaiseError(MSG_NEED_ITEM_NAME);
        return;
    }
    if (AONOpenNote(true))
        return;
    // Plain and rich-text items both pass the check above, and both are handled through AOItem,
    // whose block id is all the copy needs.
    AOItem* from = static_cast<AOItem*>(source);
    if (CoreStatus status = QSFItemAppendByBLOCKID(note, ITEM_SUMMARY, from->item, name.get(), Length(name.get()))) {
        AORaiseCore(status, MSG_COPY_ITEM_FAILED, name.get(), name.get());
        return;
    }
    AONMarkModified();
    // The append reports no block id, and the note may already hold items of this name. The walk
    // therefore goes to the last one: with two there before, the third is the copy.
    BLOCKID last{}, next;
    if (QSFItemInfo(note, name.get(), Length(name.get()), &last, nullptr, nullptr, nullptr) == 0)
        while (QSFItemInfoNext(note, last, name.get(), Length(name.get()), &next, nullptr, nullptr, nullptr) == 0)
            last = next;
    SetItem(result, AONFindOrCreateItem(name.get(), last));
}

// Copies the stored note by its id, not the open note in memory, so changes must be saved first if
// they are to go along. Both databases have to be open. The result is a new document object that
// belongs to the target database.
void AONote::CopyToDatabase(RVsValue* result, const RVsValue* databaseArgument)
{
    SetObject(result, nullptr, CLASS_DOCUMENT);
    AOmbra* target = ObjectArgument(databaseArgument);
    if (!target || target->classNo != CLASS_DATABASE) {
        AORaiseError(MSG_NEED_ADT);
        return;
    }
    AODatabase* to = static_cast<AODatabase*>(target);
    if (to->AODCheckForOpenDb() || database->AODCheckForOpenDb())
        return;
    NoteId copied = 0;
    // A document that was never saved has no id to copy from; it gets the missing-note status and
    // takes the same error path as a failed copy.
    CoreStatus status = noteId ? QSFDbCopyNote(database->handle, noteId, to->handle, &copied, nullptr)
                               : (CoreStatus)CORE_ERR_NOTE_MISSING;
    if (status) {
        AORaiseCore(status, MSG_NOTE_COPY_FAILED, database->name, database->name);
        return;
    }
    SetObject(result, new (instance) AONote(to, copied), CLASS_DOCUMENT);
}

// Runs the form's computations over the note. The flag raise decides whether a failed computation
// becomes a script error or just a false result. On success the note is marked as modified, since
// computing can change items, but it is not saved.
void AONote::Validate(RVsValue* result, bool computeTypes, bool raise)
{
    SetBoolean(result, false);
    if (AONOpenNote(true))
        return;
    if (CoreStatus status = QSFNoteComputeWithForm(note, computeTypes ? 1 : 0, nullptr, nullptr)) {
        if (raise)
            AORaiseCore(status, MSG_VALIDATE_FAILED);
        return;
    }
    AONMarkModified();
    SetBoolean(result, true);
}

// The steps depend on their order: pending rich text goes into the items, recipients are settled,
// the form's design is added, the note is mailed, "Form" is restored, and only then may the note
// be saved.
void AONote::Send(bool attachForm, const RVsValue* recipients)
{
    if (AONOpenNote(true, true) || !AONFlushRichText())
        return;
    static const char kSendTo[] = "SendTo";
    // Recipients passed in replace the "SendTo" item, which is removed first so that the old names
    // do not stay beside the new. Without an argument the document must have the item already, or
    // nothing is sent.
    if (!Omitted(Deref(recipients))) {
        RemoveItems(kSendTo);
        if (!AppendItem(kSendTo, recipients))
            return;
    } else if (QSFItemInfo(note, kSendTo, Length(kSendTo), nullptr, nullptr, nullptr, nullptr)) {
        AORaiseError(MSG_NO_RECIPIENTS);
        return;
    }
    // The form's design travels with the mail; the document's own "Form" item comes back afterwards.
    char form[100] = "";
    CoreStatus status = 0;
    if (attachForm && QSFItemGetText(note, "Form", form, 99) > 0) {
        QSFItemDeleteByName(note, "Form");
        NoteId formId = 0;
        NoteHandle formNote = 0;
        // A form that cannot be found or opened leaves status at 0, so the mail still goes out,
        // without a design.
        if (QIFFindDesignNote(database->handle, form, NOTE_CLASS_FORM, &formId) == 0 &&
            QSFNoteOpen(database->handle, formId, 0, &formNote) == 0) {
            for (const char* design : {"$Body", "$TITLE", "$Info"}) {
                BLOCKID found{};
                CoreStatus lookup = QSFItemInfo(formNote, design, Length(design), &found, nullptr, nullptr, nullptr);
                if (lookup) {
                    // A form may lack "$Body" or "$TITLE", which are then passed over. A missing
                    // "$Info" sets status, and that keeps the mail from being sent.
                    if (std::strcmp(design, "$Info") == 0)
                        status = lookup;
                    continue;
                }
                uint16_t flags = 0;
                QSFItemQuery(found, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
                // Deleting the design item of the same name first keeps repeated sends from piling
                // up copies. The copy keeps the flags the item has on the form.
                QSFItemDeleteByName(note, design);
                QSFItemAppendByBLOCKID(note, flags, found, design, Length(design));
            }
            QSFNoteClose(formNote);
        }
    }
    if (!status) {
        uint16_t flags = (signOnSend ? MAIL_SIGN : 0) | (encryptOnSend ? MAIL_ENCRYPT : 0);
        // Set only when absent, so a value the document already carries is kept.
        if (QSFItemInfo(note, "$AssistMail", 11, nullptr, nullptr, nullptr, nullptr))
            QSFItemSetText(note, "$AssistMail", "1", 1);
        status = MailNote(note, flags);
    }
    // Comes before the status check, so the document gets its "Form" back after a failed send too.
    if (form[0])
        QSFItemSetText(note, "Form", form, (uint16_t)std::strlen(form));
    AONMarkModified();
    if (status) {
        AORaiseCore(status, MSG_SEND_FAILED);
        return;
    }
    // Saved after "Form" is back, so the stored note keeps it.
    if (saveMessageOnSend)
        AONUpdateNote(true);
}

// Adds or removes this document by applying a table with a single note id to the folder's
// collection. After the lookup each step runs only while status is 0, and the handles start at 0,
// so the cleanup can release just what was obtained, whichever step failed.
void AONote::Folder(const RVsValue* nameArgument, bool remove)
{
    ArgumentText folderName(instance, nameArgument);
    if (folderName.empty()) {
        AORaiseError(MSG_FOLDER_CREATE_FAILED, "");
        return;
    }
    if (database->AODCheckForOpenDb())
        return;
    const char* text = folderName.get();
    NoteId folder = 0;
    CoreStatus status = DesignLookupNameBE(database->handle, NOTE_CLASS_VIEW, 0, text, Length(text), 4, &folder, nullptr);
    // Only the "no such design" error leads to creating the folder; other lookup errors fall
    // through to the raise at the end.
    if (CORE_ERR(status) == CORE_ERR_NO_DESIGN_NOTE) {
        // Nothing to take out of a folder that is not there: it is not made for that.
        if (remove)
            return;
        status = FolderCreate(database->handle, database->handle, 0, 0, text, Length(text), 0, 0, &folder);
        if (status) {
            AORaiseCore(status, MSG_FOLDER_CREATE_FAILED, text, text);
            return;
        }
    }
    if (!status && !noteId)
        status = CORE_ERR_NOTE_MISSING;  // a document never saved has no place in a folder
    CollectionHandle collection = 0;
    MemHandle table = 0;
    if (!status)
        status = QIFOpenCollection(database->handle, database->handle, folder, 0, 0, &collection, nullptr, nullptr,
                                   nullptr, nullptr);
    if (!status)
        status = IDCreateTable(4, &table);
    // Both directions use the same table; the extra bit in the id marks an entry for removal.
    if (!status)
        status = IDInsert(table, remove ? (noteId | FOLDER_REMOVE_BIT) : noteId, nullptr);
    if (!status)
        status = QIFUpdateUNIDTable(collection, table);
    if (table)
        IDDestroyTable(table);
    if (collection)
        QIFCloseCollection(collection);
    if (status)
        AORaiseCore(status, MSG_VIEW_MISSING, text, text);
}

// The return value tells whether the id is handled here, not whether reading worked: a failed read
// still returns true, with the target left alone or the error raised. False leaves the id to the
// caller.
bool AONote::AONGetMore(tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    case DOC_LASTACCESSED: {
        TIMEDATE time;
        if (AONOpenNote(true) == 0 && QSFNoteGetInfo(note, NOTE_INFO_ACCESSED, &time) == 0) {
            double date;
            AOConvertOmbraDate(&time, 1, &date);
            SetDate(target, date);
        }
        return true;
    }
    case DOC_FTSEARCHSCORE:
        SetInteger(target, collectionScore);
        return true;
    case DOC_AUTHORS:
        GetItemValue("$UpdatedBy", target, true);
        return true;
    case DOC_ENCRYPTIONKEYS:
        GetItemValue(kKeysItem, target, true);
        return true;
    case DOC_ITEMS:
        ItemObjects(target);
        return true;
    case DOC_EMBEDDEDOBJECTS:
        if (AONOpenNote(true, true) == 0)
            EmbeddedObjectArray(this, target);
        return true;
    case DOC_SIGNER:
    case DOC_VERIFIER: {
        // Only a signature that holds for the items as they are now names
        // anyone; a sealed document signs its items as they were before
        // sealing, so it is opened with the user's keys when it can be.
        char signer[256] = "", verifier[256] = "";
        // The first call opens the note plainly, the second tries again with the user's keys. The
        // second result is not needed, because the note from the first still serves if the keys do
        // not fit.
        if (AONOpenNote(true) == 0)
            AONOpenNote(false, true);
        // A failed check clears both names, whatever was written into the buffers, so the script
        // gets an empty string.
        if (note && QSFNoteVerifySignature(note, signer, verifier) != 0)
            signer[0] = verifier[0] = 0;
        SetString(instance, target, prop->memberId == DOC_SIGNER ? signer : verifier);
        return true;
    }
    case DOC_HASEMBEDDED:
        SetBoolean(target, AONOpenNote(true) == 0 && QSFNoteHasObjects(note, nullptr));
        return true;
    case DOC_PARENTDOCUMENTUNID: {
        uint16_t type = 0;
        BLOCKID value;
        uint32_t length = 0;
        // A document that cannot be opened, has no "$REF", or has one of another type or too short
        // gives an empty string. The minimum is 20 bytes: type word, count and one 16-byte id.
        if (AONOpenNote(true) ||
            QSFItemInfo(note, kResponseItem, Length(kResponseItem), nullptr, &type, &value, &length) ||
            type != OMBRA_TYPE_NOTEREF_LIST || length < 2 + 2 + sizeof(UNIVERSALNOTEID)) {
            SetString(instance, target, "");
            return true;
        }
        UNIVERSALNOTEID parent;
        const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
        // Offset 4 skips the type word and the count. AONMakeResponse appends the data without the
        // type word, so there the same id sits at offset 2.
        std::memcpy(&parent, bytes + 4, sizeof parent);
        OSUnlockBlock(value);
        SetUniversalId(instance, target, parent);
        return true;
    }
    case DOC_ENCRYPTONSEND:
        SetBoolean(target, encryptOnSend != 0);
        return true;
    case DOC_SIGNONSEND:
        SetBoolean(target, signOnSend != 0);
        return true;
    case DOC_SAVEMESSAGEONSEND:
        SetBoolean(target, saveMessageOnSend != 0);
        return true;
    case DOC_COLUMNVALUES:
        ColumnValues(target);
        return true;
    default:
        return false;
    }
}

// The three send options live in this object alone and are read by Send; setting one does not
// touch the note. The encryption keys, by contrast, go into an item and so are stored with the
// document.
bool AONote::AONSetMore(tag_AdtMsgProp* prop)
{
    switch (prop->memberId) {
    case DOC_ENCRYPTONSEND:
        encryptOnSend = (uint16_t)IntegerArgument(prop->value);
        return true;
    case DOC_SIGNONSEND:
        signOnSend = (uint16_t)IntegerArgument(prop->value);
        return true;
    case DOC_SAVEMESSAGEONSEND:
        saveMessageOnSend = (uint16_t)IntegerArgument(prop->value);
        return true;
    case DOC_ENCRYPTIONKEYS: {
        // Removed before the new value is appended, so that setting the keys replaces them.
        // Encrypt checks for this item to choose the kind of key.
        RemoveItems(kKeysItem);
        if (AOItem* keys = AppendItem(kKeysItem, prop->value))
            (void)keys;
        return true;
    }
    default:
        return false;
    }
}

void AONote::Sign()
{
    // The permission is checked first, so a restricted agent is stopped before the note is even
    // opened.
    if (database->session->AOSCheckRestricted(AGENT_PERMIT_SIGN) || AONOpenNote(true))
        return;
    if (CoreStatus status = QSFNoteSign(note)) {
        AORaiseCore(status, MSG_SIGN_FAILED);  // never a silent failure
        return;
    }
    AONMarkModified();
}

// Replaces the open note with an encrypted copy and redirects the objects that point into the old
// one. Pending rich text is flushed beforehand, as the copy is made from the items.
void AONote::Encrypt()
{
    if (uiCallback) {
        AORaiseError(MSG_UI_ENCRYPT);
        return;
    }
    if (database->session->AOSCheckRestricted(AGENT_PERMIT_ENCRYPT) || AONOpenNote(true) || !AONFlushRichText())
        return;
    // A lookup that fails means no secret keys are named, and the user's public key is used; with
    // the item present the flags are 0.
    uint16_t flags = QSFItemInfo(note, kKeysItem, Length(kKeysItem), nullptr, nullptr, nullptr, nullptr)
                         ? ENCRYPT_WITH_USER_PUBLIC_KEY
                         : 0;
    NoteHandle sealed = 0;
    // On failure this document still holds its original note, unchanged.
    if (CoreStatus status = QSFNoteCopyAndEncrypt(note, flags, &sealed)) {
        AORaiseCore(status, MSG_ENCRYPT_FAILED);
        return;
    }
    // The copy holds the same items in the same order: item and object objects follow them there.
    std::vector<BLOCKID> before = NoteItems(note), after = NoteItems(sealed);
    // Finds a block's position in the old note and puts in the block at the same position of the
    // copy. With the old block third in the list, the object then refers to the third item of the
    // sealed note. A block not found stays as it is.
    auto follow = [&](BLOCKID& at) {
        for (size_t i = 0; i < before.size() && i < after.size(); i++)
            if (at.pool == before[i].pool && at.block == before[i].block) {
                at = after[i];
                return;
            }
    };
    for (ListNode* node = items; node; node = node->next)
        follow(static_cast<AOItem*>(node)->item);
    for (ListNode* node = embedded; node; node = node->next)
        follow(static_cast<AOEmbedded*>(node)->item);
    // Closed only after all objects have been redirected, because their old block ids refer to
    // memory of this note.
    QSFNoteClose(note);
    note = sealed;
    AONMarkModified();
}

// Builds an unsaved reply in the user's mail database with this document rendered into its body.
// Null is returned on failure, and a reply already begun is deleted first, so the caller receives
// either a complete document or none.
AONote* AONote::CreateReplyMessage(bool all)
{
    if (AONOpenNote(true))
        return nullptr;
    AODatabase* mail = database->session->AOSOpenMailDatabase();
    if (!mail)
        return nullptr;
    AONote* reply = new (instance) AONote(mail, 0);
    if (!reply)
        return nullptr;
    if (!reply->note) {
        delete reply;  // raised
        return nullptr;
    }
    AORTItem* body = new (instance) AORTItem(reply, "Body", BLOCKID{});
    if (body && body->AORTCreate())
        body->AORTRenderNote(this);
    char from[201] = "";
    // The sender is the first recipient of the reply, so a document without "From" cannot be
    // answered.
    if (!QSFItemGetText(note, "From", from, sizeof from)) {
        delete reply;
        AORaiseError(MSG_NO_FROM);
        return nullptr;
    }
    MemHandle list = 0;
    uint16_t size = 0;
    CoreStatus status = ListAllocate(0, 0, FALSE, &list, nullptr, &size);
    // The variable size follows the list's length in bytes through each addition; the final append
    // needs it to know how much to store.
    if (!status)
        status = ListAddEntry(list, FALSE, &size, 0, from, (uint16_t)strlen(from));
    // Without the all flag both names are skipped and the sender stays the only recipient. With
    // it, mail from A to B and C with a copy to D is answered to A, B, C and D. An earlier error
    // skips the rest and is carried to the check below.
    for (const char* copied : {"SendTo", "CopyTo"}) {
        BLOCKID value;
        uint32_t length = 0;
        uint16_t type = 0;
        if (status || !all || QSFItemInfo(note, copied, Length(copied), nullptr, &type, &value, &length) ||
            (type != OMBRA_TYPE_TEXT && type != OMBRA_TYPE_TEXT_LIST) || length < 2)
            continue;
        const uint8_t* bytes = static_cast<const uint8_t*>(OSLockBlock(value, nullptr));
        // The value begins with its type word, which is passed separately; hence the start at 2
        // and the length less 2.
        status = bytes ? AOIAppendListItems(list, &size, type, bytes + 2, length - 2, false) : (CoreStatus)CORE_ERR_BADHANDLE;
        OSUnlockBlock(value);
    }
    if (!status) {
        const void* entries = OSLockObject(list);
        status = QSFItemAppend(reply->note, ITEM_SUMMARY | ITEM_NAMES, "SendTo", 6, OMBRA_TYPE_TEXT_LIST, entries, size);
        OSUnlockObject(list);
    }
    // Freed before the status check, so that success and failure both release the list.
    if (list)
        OSMemFree(list);
    if (status) {
        delete reply;
        AORaiseError(MSG_RECIPIENT_LIST_FAILED);
        return nullptr;
    }
    return reply;
}

// Methods that return something have their result in values[0] and their arguments from values[1]
// on. MakeResponse, Send and the folder methods return nothing, so their arguments begin at
// values[0]. As in AONGetMore, true means that the id was recognised, even if the method raised an
// error.
bool AONote::AONDispatchMore(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case DOC_COPYITEM:
        CopyItem(&values[0], &values[1], &values[2]);
        return true;
    case DOC_COPYTODATABASE:
        CopyToDatabase(&values[0], &values[1]);
        return true;
    case DOC_MAKERESPONSE:
        MakeResponse(&values[0]);
        return true;
    case DOC_RENDERTORTITEM: {
        AOmbra* target = ObjectArgument(&values[1]);
        if (!target || target->classNo != CLASS_RTITEM) {
            AORaiseError(MSG_NEED_ADT);
            SetBoolean(&values[0], false);
        } else {
            // The argument is the destination: this document is drawn into the rich-text item
            // passed in, not the other way round.
            SetBoolean(&values[0], static_cast<AORTItem*>(target)->AORTRenderNote(this));
        }
        return true;
    }
    case DOC_SEND:
        Send(IntegerArgument(&values[0]) != 0, &values[1]);
        return true;
    case DOC_SIGN:
        Sign();
        return true;
    case DOC_ENCRYPT:
        Encrypt();
        return true;
    case DOC_PUTINFOLDER:
    case DOC_REMOVEFROMFOLDER:
        Folder(&values[0], method->memberId == DOC_REMOVEFROMFOLDER);
        return true;
    case DOC_CREATEREPLYMESSAGE:
        // A null reply is passed on as a document value without an object, so the script can test
        // for it.
        SetObject(&values[0], CreateReplyMessage(IntegerArgument(&values[1]) != 0), CLASS_DOCUMENT);
        return true;
    case DOC_VALIDATE:
        Validate(&values[0], IntegerArgument(&values[1]) != 0, IntegerArgument(&values[2]) != 0);
        return true;
    default:
        return false;
    }
}

}  // namespace objext
