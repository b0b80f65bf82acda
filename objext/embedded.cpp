// The embedded-object class: attached files and OLE objects of a document.
#include "embedded.h"

#include "database.h"
#include "pool.h"
#include "document.h"
#include "errors.h"
#include "olecontainer.h"
#include "olestorage.h"
#include "rtitem.h"
#include "services.h"
#include "session.h"
#include "values.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace objext {

namespace {

// Gives scripts the attachments and OLE objects of a document, made through a rich-text item or
// read from the note's object items. Each object enters its document's embedded list when
// constructed and leaves it when destroyed; EmbeddedObjectArray searches that list before making
// new objects. Property reads and method calls arrive as member ids and are switched to private
// methods that raise their own script errors. OLE work goes through the container, file work
// through the note item, and HasItem must run before the item is used because saving a container
// can move it.
enum : uint32_t {
    EO_NAME = 1440,
    EO_CLASS = 1441,
    EO_SOURCE = 1442,
    EO_TYPE = 1443,
    EO_FILESIZE = 1444,
    EO_PARENT = 1445,
    EO_VERBS = 1446,
    EO_OBJECT = 1447,
    EO_ACTIVATE = 1448,
    EO_EXTRACTFILE = 1449,
    EO_DOVERB = 1450,
    EO_REMOVE = 1451
};

// Raised directly, or handed to AORaiseCore together with a core status; AOEOAttachFile instead
// returns two of them for its caller to raise.
enum : uint16_t {
    MSG_ATTACH_FAILED = 4067,
    MSG_NO_FILE_PATH = 4224,
    MSG_FILE_NOT_FOUND = 4225,
    MSG_NO_EMBEDDED_ARRAY = 4226,
    MSG_ACTIVATE_FAILED = 4244,
    MSG_SHOW_FAILED = 4245,
    MSG_NO_OLE_OBJECT = 4246,
    MSG_EXTRACT_FAILED = 4257,
    MSG_REMOVE_EMBEDDED_FAILED = 4258,
    MSG_UNKNOWN_VERB = 4259,
    MSG_SAVE_EMBEDDED_FAILED = 4260
};

const char kFileItem[] = "$FILE";

// The copy comes from the instance's allocator and is released with RVBEFree. Null and empty text
// both give null, so a single null test covers both: an object made with an empty source is
// refused by AOEOAttachFile just like one without a source.
char* CopyText(RVsApiInstance* instance, const char* text)
{
    if (!text || !*text)
        return nullptr;
    size_t length = strlen(text);
    char* copy = static_cast<char*>(RVBEAlloc(instance, length + 1));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

// The attached-file record of an object item and its stored name; false for
// a value that is no whole file object.
bool ReadFileObject(BLOCKID item, FILEOBJECT* record, std::string* storedName)
{
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    // The record starts two bytes into the value, so a value too short for both is refused before
    // anything is locked or copied.
    if (QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length) || type != OMBRA_TYPE_OBJECT ||
        length < 2 + sizeof(FILEOBJECT))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(OSLockBlock(value, nullptr));
    if (!bytes)
        return false;
    // Copied out because offset 2 need not suit the record's alignment, and because the caller
    // uses it after the block is unlocked.
    memcpy(record, bytes + 2, sizeof *record);
    // The name follows the record with its length given, not a terminator. If 10 bytes remain
    // after the record, a nameLength of 10 passes and 11 fails. The subtraction cannot wrap, since
    // the length was tested above.
    bool whole = record->nameLength <= length - 2 - sizeof *record;
    if (whole && storedName)
        storedName->assign(reinterpret_cast<const char*>(bytes) + 2 + sizeof *record, record->nameLength);
    OSUnlockBlock(value);
    return whole;
}

// Only the masked host type decides between attachment and OLE object. Records that are not files,
// and hosts not listed, give 0, the same value an object keeps when its record cannot be read.
uint16_t TypeOfHost(const FILEOBJECT& record)
{
    if ((record.objectType & OBJECT_TYPE_MASK) != OBJECT_FILE)
        return 0;
    switch (record.hostType & HOST_MASK) {
    case HOST_MSDOS:
    case HOST_MAC:
    case HOST_UNKNOWN:
    case 0x0400:
    case 0x0F00:
        return EMBED_ATTACHMENT;
    case HOST_OLE:
    case HOST_OLELIB:
        return EMBED_OBJECT;
    default:
        return 0;
    }
}

// A verb's name as a menu shows it: without its accelerator mark.
std::string PlainVerb(const char* text, size_t length)
{
    std::string plain;
    // Drops each ampersand wherever it stands, so "&Edit" and "Edit" both become "Edit".
    for (size_t i = 0; i < length; i++)
        if (text[i] != '&')
            plain += text[i];
    return plain;
}

// Ignores case by the user's locale rules, so a script may ask for "edit" when the verb is "Edit".
bool SameText(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// Nothing is stored in the note yet: Made answers false until AOEOAttachFile has found its item or
// AOEOEmbed has left a container.
AOEmbedded::AOEmbedded(AORTItem* item, uint16_t embedType, const char* classText, const char* sourceText,
                       const char* objectName)
    : AOmbra(objectName, item->instance, CLASS_EMBEDDED),
      source(CopyText(item->instance, sourceText)),
      className(CopyText(item->instance, classText)),
      richText(item),
      document(item->document),
      type(embedType)
{
    document->AONAddToList(this);
}

// The note must be open, since the item is read at once. Such an object has no container: Verbs
// and DoVerb raise MSG_NO_OLE_OBJECT and Activate answers a null object, while FileSize and
// ExtractFile work from the item alone.
AOEmbedded::AOEmbedded(AONote* owner, BLOCKID objectItem)
    : AOmbra(nullptr, owner->instance, CLASS_EMBEDDED), item(objectItem), document(owner)
{
    FILEOBJECT record;
    std::string stored;
    if (ReadFileObject(item, &record, &stored)) {
        type = TypeOfHost(record);
        name = CopyText(instance, stored.c_str());
    }
    document->AONAddToList(this);
}

AOEmbedded::~AOEmbedded()
{
    // Reaches into the document, so an embedded object must be destroyed while its document still
    // exists.
    document->AONRemoveFromList(this);
    RVBEFree(source);
    RVBEFree(className);
    if (container) {
        container->Close();
        container->Destroy();
    }
    if (verbs)
        OSMemFree(verbs);
}

uint16_t AOEmbedded::AOEOAttachFile()
{
    if (!source)
        return MSG_NO_FILE_PATH;
    if (document->AONOpenNote(true))
        return MSG_ATTACH_FAILED;
    char stored[256];
    // A path that yields no file name is stored under the source text itself, cut to 255
    // characters; strncpy writes no terminator when it fills its limit, hence the explicit zero.
    if (OSPathFileName(source, nullptr, stored) || !*stored)
        strncpy(stored, source, sizeof stored - 1), stored[sizeof stored - 1] = 0;
    BOOL directory = FALSE;
    // Raised here because the message carries the path, which a returned id could not. The 0 keeps
    // the caller from raising a second error; it has to ask Made whether anything was attached.
    if (OSFileExistCheck(source, &directory) || directory) {
        AORaiseError(MSG_FILE_NOT_FOUND, source);
        return 0;
    }
    if (QSFNoteAttachFile(document->note, kFileItem, (uint16_t)strlen(kFileItem), source, stored, 3841))
        return MSG_ATTACH_FAILED;
    // The new attachment is the last "$FILE" item.
    BLOCKID at, next;
    if (QSFItemInfo(document->note, kFileItem, (uint16_t)strlen(kFileItem), &at, nullptr, nullptr, nullptr) == 0) {
        // The position moves only on success, so it rests on the last match when the walk ends:
        // with three items the call succeeds twice, then fails with the third still held.
        while (QSFItemInfoNext(document->note, at, kFileItem, (uint16_t)strlen(kFileItem), &next, nullptr, nullptr,
                               nullptr) == 0)
            at = next;
        item = at;
    }
    if (!name)
        name = CopyText(instance, stored);
    return 0;
}

CoreStatus AOEmbedded::AOEOEmbed(HCOMPOUND compound, BOOL link)
{
    if (CoreStatus status = document->AONOpenNote(true))
        return status;
    CoreStatus status = CreateNewOLEObject(&container, document->note, link, className, name,
                                           richText && richText->name ? richText->name : "", source);
    if (status)
        return status;
    status = SaveOLEObject(container, compound);
    // Clearing the pointer makes Made answer false again and keeps the destructor from destroying
    // the container a second time.
    if (status) {
        container->Close();
        container->Destroy();
        container = nullptr;
    }
    return status;
}

// An OLE object's item is looked up again by its file object name on each call; if the lookup
// fails, the item known before is kept. An attachment has no container, so its stored item decides
// alone.
bool AOEmbedded::HasItem()
{
    if (container && document->note && container->fileObjectName()) {
        const char* objectName = container->fileObjectName();
        BLOCKID found;
        if (QSFItemInfo(document->note, objectName, (uint16_t)strlen(objectName), &found, nullptr, nullptr, nullptr) ==
            0)
            item = found;  // the storage's item changes with each save
    }
    return item.pool || item.block;
}

int32_t AOEmbedded::FileSize()
{
    FILEOBJECT record;
    return HasItem() && ReadFileObject(item, &record, nullptr) ? (int32_t)record.fileSize : 0;
}

// The verb list is fetched once and kept for later reads and for DoVerb, until Remove or the
// destructor frees it.
void AOEmbedded::Verbs(RVsValue* target)
{
    if (!verbs) {
        if (!container) {
            AORaiseError(MSG_NO_OLE_OBJECT);
            return;
        }
        if (GetOLEObjectVerbs(container->className(), &verbs, TRUE))
            return;  // the value stays unset
    }
    const void* list = verbs ? OSLockObject(verbs) : nullptr;
    AOTextListToArray(list, target);
    if (list)
        OSUnlockObject(verbs);
}

void AOEmbedded::Activate(RVsValue* result, int16_t show)
{
    // Set before anything can fail, so each early return leaves a valid null object as the result.
    result->type = RVTYPE_OLE;
    result->v.p = nullptr;
    if (!container)
        return;
    if (CoreStatus status = container->Run()) {
        AORaiseCore(status, MSG_ACTIVATE_FAILED, name, name);
        return;
    }
    // A failure to show leaves the object running, but the result stays null. OLEIVERB_SHOW is a
    // predefined negative verb number, apart from the list positions DoVerb passes.
    if (show) {
        if (CoreStatus status = container->DoVerb(OLEIVERB_SHOW)) {
            AORaiseCore(status, MSG_SHOW_FAILED, name, name);
            return;
        }
    }
    result->v.p = container->ObjectUnknown();
}

void AOEmbedded::ExtractFile(const RVsValue* pathArgument)
{
    ArgumentText path(instance, pathArgument);
    if (path.empty()) {
        AORaiseError(MSG_NO_FILE_PATH);
        return;
    }
    // A restricted agent on a server may not write the server's files.
    if (document->database->session->AOSCheckRestricted(AGENT_PERMIT_DISK))
        return;
    // A running object can hold changes its storage lacks, so it is saved before extraction. This
    // must precede HasItem, because the save can move the item.
    if (container && container->IsRunning() && container->Save()) {
        AORaiseError(MSG_EXTRACT_FAILED, path.get());
        return;
    }
    if (!HasItem()) {
        AORaiseError(MSG_NO_OLE_OBJECT);
        return;
    }
    if (CoreStatus status = QSFNoteExtractFile(document->note, item, path.get(), 0))
        AORaiseCore(status, MSG_EXTRACT_FAILED, path.get(), path.get());
}

// The script object outlives what it stood for: it stays in the document's list with item,
// container and verbs cleared, so a second Remove raises MSG_NO_OLE_OBJECT.
void AOEmbedded::Remove()
{
    if (!HasItem() && !container) {
        AORaiseError(MSG_NO_OLE_OBJECT);
        return;
    }
    // Copied before the container is destroyed, since the name is obtained from it and is still
    // needed below.
    std::string fileObject = container && container->fileObjectName() ? container->fileObjectName() : "";
    if (container) {
        container->Close();
        container->Destroy();
        container = nullptr;
    }
    if (verbs) {
        OSMemFree(verbs);
        verbs = 0;
    }
    if (fileObject.empty() && type == EMBED_OBJECT && name)
        fileObject = name;  // an OLE object read from the note is named after its file object
    CoreStatus status = item.pool || item.block ? QSFItemDelete(item) : 0;
    item = BLOCKID{};
    // Reached only when the item's deletion did not fail. Attachments skip it, as they have
    // neither a container nor the type that supplies a file object name.
    if (!status && !fileObject.empty() && document->note)
        WriteOLEInfoItem(fileObject.c_str(), nullptr, nullptr, nullptr, 0, 0, document->note, TRUE);
    document->AONMarkModified();
    if (status)
        AORaiseCore(status, MSG_REMOVE_EMBEDDED_FAILED, name, name);
}

// Matches the wanted text against the verb list and passes the zero-based position on as the verb
// number: with "&Edit" and "&Open" listed, "open" runs verb 1. Of equal names the first wins.
void AOEmbedded::DoVerb(const RVsValue* verbArgument)
{
    ArgumentText verb(instance, verbArgument);
    if (!container) {
        AORaiseError(MSG_NO_OLE_OBJECT);
        return;
    }
    if (!verbs && GetOLEObjectVerbs(container->className(), &verbs, TRUE)) {
        AORaiseError(MSG_UNKNOWN_VERB, verb.get() ? verb.get() : "", name);
        return;
    }
    const void* list = OSLockObject(verbs);
    uint16_t count = list ? ListGetNumEntries(list, FALSE) : 0;
    std::string wanted = PlainVerb(verb.get() ? verb.get() : "", verb.get() ? strlen(verb.get()) : 0);
    int32_t index = -1;
    for (uint16_t i = 0; i < count && index < 0; i++) {
        const char* text = "";
        uint16_t length = 0;
        ListGetText(list, FALSE, i, &text, &length);
        if (SameText(PlainVerb(text, length), wanted))
            index = i;
    }
    // Unlocked before the verb runs, as only the position is needed from here on.
    if (list)
        OSUnlockObject(verbs);
    if (index < 0) {
        AORaiseError(MSG_UNKNOWN_VERB, verb.get() ? verb.get() : "", name);
        return;
    }
    if (CoreStatus status = container->DoVerb(index))
        AORaiseCore(status, MSG_SHOW_FAILED, name, name);
}

void AOEmbedded::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    // A missing name, class or source leaves the target as the caller prepared it.
    case EO_NAME:
        if (name)
            SetString(instance, target, name);
        break;
    case EO_CLASS:
        if (className)
            SetString(instance, target, className);
        else if (container && container->className())
            SetString(instance, target, container->className());
        break;
    case EO_SOURCE:
        if (source)
            SetString(instance, target, source);
        break;
    case EO_TYPE:
        SetInteger(target, (int16_t)type);
        break;
    case EO_FILESIZE:
        SetLong(target, FileSize());
        break;
    case EO_PARENT:
        SetObject(target, richText, CLASS_RTITEM);
        break;
    case EO_VERBS:
        Verbs(target);
        break;
    case EO_OBJECT:
        if (IUnknown* unknown = container ? container->ObjectUnknown() : nullptr) {
            target->type = RVTYPE_OLE;
            target->v.p = unknown;
        } else {
            SetEmpty(target);
        }
        break;
    default:
        break;
    }
}

uint16_t AOEmbedded::AODispatchMethod(tag_AdtMsgMethod* method)
{
    // Activate has a result, which takes the first place and moves its argument to the second. The
    // methods without a result find their argument in the first place.
    RVsValue* values = method->values;
    switch (method->memberId) {
    case EO_EXTRACTFILE:
        ExtractFile(&values[0]);
        break;
    case EO_REMOVE:
        Remove();
        break;
    case EO_ACTIVATE:
        Activate(&values[0], IntegerArgument(&values[1]));
        break;
    case EO_DOVERB:
        DoVerb(&values[0]);
        break;
    default:
        break;
    }
    return 0;  // every member id answers success
}

// Stops at the first failure: objects earlier in the list stay saved, later ones are not
// attempted. Attachments are passed over, having no container.
bool AONSaveEmbeddedObjects(AONote* document)
{
    for (ListNode* node = document->embedded; node; node = node->next) {
        AOEmbedded* object = static_cast<AOEmbedded*>(node);
        if (object->container && object->container->IsLoaded()) {
            if (CoreStatus status = object->container->Save()) {
                object->AORaiseCore(status, MSG_SAVE_EMBEDDED_FAILED, object->name, object->name);
                return false;
            }
        }
    }
    return true;
}

void EmbeddedObjectArray(AONote* document, RVsValue* target)
{
    if (document->AONOpenNote(true))
        return;
    std::vector<BLOCKID> found;
    BLOCKID at;
    uint16_t type = 0;
    // A null name walks items of every name, so the value type alone selects them. The positions
    // are collected before any object is made.
    for (CoreStatus more = QSFItemInfo(document->note, nullptr, 0, &at, &type, nullptr, nullptr); !more;
         more = QSFItemInfoNext(document->note, at, nullptr, 0, &at, &type, nullptr, nullptr))
        if (type == OMBRA_TYPE_OBJECT)
            found.push_back(at);
    if (found.empty())
        return;  // EMPTY
    std::vector<AOmbra*> objects;
    for (const BLOCKID& block : found) {
        AOEmbedded* object = nullptr;
        // HasItemAt refreshes each object's item first, so an OLE object whose storage moved in a
        // save is still recognised instead of getting a second script object.
        for (ListNode* node = document->embedded; node && !object; node = node->next)
            if (static_cast<AOEmbedded*>(node)->HasItemAt(block))
                object = static_cast<AOEmbedded*>(node);
        // The constructor adds a new object to the document's list, so the next request returns
        // the same one.
        objects.push_back(object ? object : new (document->instance) AOEmbedded(document, block));
    }
    if (!document->AOObjectArray(CLASS_EMBEDDED, objects.data(), objects.size(), target))
        document->AORaiseError(MSG_NO_EMBEDDED_ARRAY);
}

}  // namespace objext
