// The rich-text item object: appends through a pending compound text.
#include "rtitem.h"

#include "database.h"
#include "document.h"
#include "embedded.h"
#include "errors.h"
#include "olestorage.h"
#include "services.h"
#include "session.h"
#include "values.h"
#include "view.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace objext {

namespace {

// Carries out the script-visible methods of a rich-text item by collecting additions in a compound
// text and storing them later. AODispatchMethod unpacks the arguments; the append methods call
// AORTInitCD, which opens the compound text on first need, and later appends go on in the same
// one. AORTUpdate closes it into the note and reports a failure, while AORTCloseCD can drop it, as
// the destructor does. GetFormattedText reads the items stored in the note, not the pending text.
// Embedded objects hang in a list of the document and point back to their item, so lookups filter
// that list.
enum : uint32_t {
    RT_EMBEDDEDOBJECTS = 1352,
    RT_NEW = 1353,
    RT_ADDNEWLINE = 1354,
    RT_ADDTAB = 1355,
    RT_APPENDRTITEM = 1356,
    RT_APPENDRTFILE = 1357,
    RT_GETFORMATTEDTEXT = 1358,
    RT_APPENDTEXT = 1359,
    RT_APPENDDOCLINK = 1360,
    RT_EMBEDOBJECT = 1361,
    RT_GETEMBEDDEDOBJECT = 1362
};

enum : uint16_t {
    MSG_OUT_OF_MEMORY_RT = 4001,
    MSG_RICH_TEXT_CONVERSION = 4054,
    MSG_CONTEXT_FAILED = 4073,
    MSG_APPEND_FAILED = 4074,
    MSG_NOT_RICH_TEXT = 4075,
    MSG_ITEM_CREATE_FAILED = 4078,
    MSG_ADD_TEXT_FAILED = 4177,
    MSG_INVALID_EMBEDDING = 4223,
    MSG_EMBED_FAILED = 4256,
    MSG_RENDER_FAILED = 4230,
    MSG_DOCLINK_TARGET = 4239,
    MSG_NO_EMBEDDED_ARRAY = 4226
};

const uint32_t kFontPlain = 0x0A000001;
const uint32_t kCurrentStyle = 0xFFFFFFFFu;

// Caps the count so that the cast cannot wrap: a text of 70000 characters gives 65534, where a
// plain cast would give 4464.
uint16_t Length(const char* text)
{
    return (uint16_t)strnlen(text, 0xFFFE);
}

}  // namespace

// A zero id or a note that cannot be opened gives an all-zero id rather than an error;
// DefaultViewUnid answers the same way when it finds no view.
UNIVERSALNOTEID DesignNoteUnid(DatabaseHandle db, NoteId id)
{
    UNIVERSALNOTEID unid{};
    NoteHandle note = 0;
    if (id && QSFNoteOpen(db, id, 1, &note) == 0) {
        QSFNoteGetInfo(note, NOTE_INFO_OID, &unid);
        QSFNoteClose(note);
    }
    return unid;
}

UNIVERSALNOTEID DefaultViewUnid(DatabaseHandle db)
{
    NoteId id = 0;
    if (!db || QSFDbGetSpecialNoteID(db, SPECIAL_ID_DEFAULT_VIEW, &id))
        return UNIVERSALNOTEID{};
    return DesignNoteUnid(db, id);
}

AORTItem::AORTItem(AONote* owner, const char* itemName, BLOCKID block) : AOItem(owner, itemName, block, CLASS_RTITEM)
{
}

// Text not stored by AORTUpdate beforehand is dropped. Embedded objects can outlive the item in
// the document's list, so their back pointers are cleared; otherwise they would point to freed
// memory.
AORTItem::~AORTItem()
{
    AORTCloseCD(true);
    for (ListNode* node = document->embedded; node; node = node->next)
        if (static_cast<AOEmbedded*>(node)->richText == this)
            static_cast<AOEmbedded*>(node)->richText = nullptr;
}

bool AORTItem::AORTCreate()
{
    if (document->AONOpenNote(true))
        return true;  // the object stays without item
    const char* itemName = name ? name : "";
    if (CoreStatus status = QSFItemAppend(document->note, 0, itemName, Length(itemName), OMBRA_TYPE_COMPOSITE, nullptr, 0)) {
        AORaiseCore(status, MSG_ITEM_CREATE_FAILED, itemName, itemName);
        return false;
    }
    // A note can hold several items of one name. The append gives back no position, so the chain
    // is walked to its end: with two older items, `last` moves from the first to the second to the
    // new third.
    BLOCKID last{}, next;
    if (QSFItemInfo(document->note, itemName, Length(itemName), &last, nullptr, nullptr, nullptr) == 0)
        while (QSFItemInfoNext(document->note, last, itemName, Length(itemName), &next, nullptr, nullptr, nullptr) == 0)
            last = next;
    item = last;
    Changed();
    return true;
}

// Opens the compound text once and keeps it, so a run of appends shares one. On failure `compound`
// is 0 again and the next call tries afresh.
bool AORTItem::AORTInitCD()
{
    if (compound)
        return true;
    if (document->AONOpenNote(true))
        return false;
    if (CoreStatus status = CompoundTextCreate(document->note, name ? name : "", &compound)) {
        compound = 0;
        AORaiseCore(status, MSG_CONTEXT_FAILED, name, name);
        return false;
    }
    return true;
}

// Raises nothing, even when closing fails; AORTUpdate is the one to use where the caller must
// learn that text was lost.
void AORTItem::AORTCloseCD(bool discard)
{
    if (!compound)
        return;
    if (discard)
        CompoundTextDiscard(compound);
    else if (CompoundTextClose(compound))
        CompoundTextDiscard(compound);  // a failed close keeps nothing
    compound = 0;
}

bool AORTItem::AORTUpdate()
{
    if (!compound)
        return true;
    CoreStatus status = CompoundTextClose(compound);
    if (status)
        CompoundTextDiscard(compound);
    compound = 0;
    if (status) {
        // The pending text is lost: the save must not pretend it was stored.
        AORaiseCore(status, MSG_APPEND_FAILED, name, name);
        return false;
    }
    return true;
}

bool AORTItem::AORTRenderNote(AONote* source)
{
    if (!AORTInitCD() || source->AONOpenNote(true))
        return false;
    if (CoreStatus status = CompoundTextAddRenderedNote(compound, source->note, nullptr)) {
        AORaiseCore(status, MSG_RENDER_FAILED);
        return false;
    }
    Changed();
    return true;
}

// A count of zero or less does nothing and opens no compound text. Otherwise the text is added
// `count` times, so 3 with a tab makes three one-character additions. The first failure ends the
// loop and is raised once.
void AORTItem::AddSpecial(int16_t count, const char* text, uint16_t length)
{
    if (count <= 0 || !AORTInitCD())
        return;
    COMPOUNDSTYLE style;
    CompoundTextInitStyle(&style);
    uint32_t styleId = 0;
    CoreStatus status = CompoundTextDefineStyle(compound, "Normal", &style, &styleId);
    for (int16_t i = 0; i < count && !status; i++)
        status = CompoundTextAddText(compound, styleId, kFontPlain, text, length, "\r\n", COMP_PARA_LINE, nullptr);
    if (status)
        AORaiseCore(status, MSG_ADD_TEXT_FAILED, name, name);
}

void AORTItem::AppendText(const RVsValue* argument)
{
    ArgumentText text(instance, argument);
    if (text.empty() || !AORTInitCD())
        return;
    if (CoreStatus status = CompoundTextAddText(compound, kCurrentStyle, kFontPlain, text.get(),
                                                (uint32_t)strlen(text.get()), "\r\n", COMP_PARA_LINE, nullptr))
        AORaiseCore(status, MSG_ADD_TEXT_FAILED, name, name);
}

void AORTItem::AppendRTItem(const RVsValue* argument)
{
    AOmbra* object = ObjectArgument(argument);
    // A plain item is let through here only so that its name can go into the MSG_NOT_RICH_TEXT
    // message; any other wrong argument gives an empty name.
    AOItem* source = object && (object->classNo == CLASS_ITEM || object->classNo == CLASS_RTITEM)
                         ? static_cast<AOItem*>(object)
                         : nullptr;
    if (!source || source->classNo != CLASS_RTITEM) {
        AORaiseError(MSG_NOT_RICH_TEXT, source && source->name ? source->name : "");
        return;
    }
    AORTItem* from = static_cast<AORTItem*>(source);
    // The source's pending text is stored first, as CompoundTextAssimilateItem reads from the
    // note. The order also matters when an item is appended to itself: AORTUpdate closes its
    // compound text and AORTInitCD then opens a new one; reversed, `compound` would be 0 at the
    // call below.
    if (!from->AORTUpdate() || !AORTInitCD() || from->document->AONOpenNote(true))
        return;
    if (CoreStatus status =
            CompoundTextAssimilateItem(compound, from->document->note, from->name ? from->name : "", nullptr))
        AORaiseCore(status, MSG_APPEND_FAILED, name, name);
}

void AORTItem::AppendRTFile(const RVsValue* argument)
{
    ArgumentText path(instance, argument);
    if (path.empty())
        return;
    // A restricted agent on a server may not read the server's files into a document.
    if (document->database->session->AOSCheckRestricted(AGENT_PERMIT_DISK))
        return;
    if (!AORTInitCD())
        return;
    if (CoreStatus status = CompoundTextAssimilateFile(compound, path.get(), nullptr))
        AORaiseCore(status, MSG_APPEND_FAILED, name, name);
}

// The target decides how much of the link is filled: a database sets only the replica id, a view
// adds its own id, and a document adds a view and the note. Parts that do not apply stay zero.
void AORTItem::AppendDocLink(const RVsValue* targetArgument, const RVsValue* commentArgument)
{
    AOmbra* target = ObjectArgument(targetArgument);
    const RVsValue* value = Deref(targetArgument);
    if (!target || !value || (value->type & RVTYPE_BASE_MASK) != RVTYPE_OBJECT ||
        (target->classNo != CLASS_DATABASE && target->classNo != CLASS_VIEW && target->classNo != CLASS_DOCUMENT)) {
        AORaiseError(MSG_DOCLINK_TARGET);
        return;
    }
    NOTELINK link{};
    AODatabase* database = target->classNo == CLASS_DATABASE ? static_cast<AODatabase*>(target)
                           : target->classNo == CLASS_VIEW   ? static_cast<AOView*>(target)->database
                                                             : static_cast<AONote*>(target)->database;
    DBREPLICAINFO replica{};
    if (database->handle)
        QSFDbReplicaInfoGet(database->handle, &replica);
    link.replicaId = replica.ID;
    if (target->classNo == CLASS_VIEW) {
        link.view = DesignNoteUnid(database->handle, static_cast<AOView*>(target)->viewId);
    } else if (target->classNo == CLASS_DOCUMENT) {
        AONote* linked = static_cast<AONote*>(target);
        // A document reached through a view links to that view; otherwise the database's default
        // view stands in.
        link.view = linked->parentView ? DesignNoteUnid(database->handle, linked->parentView->viewId)
                                       : DefaultViewUnid(database->handle);
        if (linked->AONOpenNote(true) == 0)
            QSFNoteGetInfo(linked->note, NOTE_INFO_OID, &link.note);
    }
    ArgumentText comment(instance, commentArgument);
    if (!AORTInitCD())
        return;
    if (CoreStatus status = CompoundTextAddHotDocLink(compound, &link.replicaId, &link.view, &link.note,
                                                      comment.get() ? comment.get() : "", 0, 0, kCurrentStyle,
                                                      kFontPlain, "", 0, "\r\n", 0, nullptr))
        AORaiseCore(status, MSG_ADD_TEXT_FAILED, name, name);
}

void AORTItem::GetFormattedText(RVsValue* result, bool stripTabs, int16_t lineLength)
{
    // Set first, so that each early return, a failed conversion included, leaves an empty string
    // in the result.
    SetString(instance, result, "");
    if (!HasItem() || document->AONOpenNote(true))
        return;
    // Zero or negative lengths become 80, while 60 stays 60.
    uint16_t width = lineLength > 0 ? (uint16_t)lineLength : 80;
    const char* itemName = name ? name : "";
    std::string joined;
    BLOCKID at = item;
    // Each pass handles one item of the name. `continue` jumps to the loop condition, so an item
    // of another type or one that cannot be queried is skipped and the walk still advances.
    do {
        BLOCKID value;
        uint32_t length = 0;
        uint16_t type = 0;
        if (QSFItemQuery(at, nullptr, 0, nullptr, nullptr, &type, &value, &length) || type != OMBRA_TYPE_COMPOSITE)
            continue;
        MemHandle text = 0;
        uint32_t textLength = 0;
        if (CoreStatus status = ConvertItemToText(value, length, "\r\n", width, &text, &textLength, stripTabs)) {
            AORaiseCore(status, MSG_RICH_TEXT_CONVERSION);
            return;
        }
        const char* bytes = (const char*)OSLockObject(text);
        if (bytes)
            joined.append(bytes, textLength);
        OSUnlockObject(text);
        OSMemFree(text);
    } while (QSFItemInfoNext(document->note, at, itemName, Length(itemName), &at, nullptr, nullptr, nullptr) == 0);
    SetString(instance, result, joined.c_str());
}

void AORTItem::EmbedObject(RVsValue* result, int16_t type, const RVsValue* classArgument,
                           const RVsValue* sourceArgument, const RVsValue* nameArgument)
{
    // The result is a null object until the last line, so every failure path leaves the script
    // without an object.
    SetObject(result, nullptr, CLASS_EMBEDDED);
    if (type != EMBED_OBJECTLINK && type != EMBED_OBJECT && type != EMBED_ATTACHMENT) {
        AORaiseError(MSG_INVALID_EMBEDDING);
        return;
    }
    ArgumentText className(instance, classArgument), source(instance, sourceArgument), objectName(instance, nameArgument);
    // A restricted agent on a server may not read the server's files into a document.
    if (!source.empty() && document->database->session->AOSCheckRestricted(AGENT_PERMIT_DISK))
        return;
    if (!AORTInitCD())
        return;
    // This method owns the object until it goes into the result; each later failure deletes it
    // before returning.
    AOEmbedded* object = new (instance) AOEmbedded(this, (uint16_t)type, className.get(), source.get(), objectName.get());
    if (!object)
        return;
    // The text put into error messages: the object name, else the source, else nothing.
    const char* insert = !objectName.empty() ? objectName.get() : source.get() ? source.get() : "";
    if (type == EMBED_ATTACHMENT) {
        if (uint16_t message = object->AOEOAttachFile()) {
            delete object;
            AORaiseError(message, insert);
            return;
        }
    } else if (CoreStatus status = object->AOEOEmbed(compound, type == EMBED_OBJECTLINK)) {
        delete object;
        // This status doubles as a message number, so it is raised directly; other core statuses
        // are reported under MSG_EMBED_FAILED.
        if (status == OLE_ERR_CLASS_NOT_FOUND)
            AORaiseError(OLE_ERR_CLASS_NOT_FOUND, insert);
        else
            AORaiseCore(status, MSG_EMBED_FAILED, insert, insert);
        return;
    }
    if (!object->Made()) {
        delete object;  // its missing source is raised already
        return;
    }
    SetObject(result, object, CLASS_EMBEDDED);
}

// The document keeps one list for its embedded objects; the back pointer picks out those of this
// item, in list order. The pointers are borrowed, and the caller must not delete through them.
std::vector<AOEmbedded*> AORTItem::OwnEmbeddedObjects()
{
    std::vector<AOEmbedded*> own;
    for (ListNode* node = document->embedded; node; node = node->next)
        if (static_cast<AOEmbedded*>(node)->richText == this)
            own.push_back(static_cast<AOEmbedded*>(node));
    return own;
}

void AORTItem::EmbeddedObjects(RVsValue* target)
{
    std::vector<AOEmbedded*> own = OwnEmbeddedObjects();
    if (own.empty())
        return;  // EMPTY
    std::vector<AOmbra*> objects(own.begin(), own.end());
    if (!AOObjectArray(CLASS_EMBEDDED, objects.data(), objects.size(), target))
        AORaiseError(MSG_NO_EMBEDDED_ARRAY);
}

void AORTItem::GetEmbeddedObject(RVsValue* result, const RVsValue* nameArgument)
{
    SetObject(result, nullptr, CLASS_EMBEDDED);
    ArgumentText wanted(instance, nameArgument);
    if (wanted.empty())
        return;
    // The comparison ignores case and the first match wins, so "chart" finds an object named
    // "CHART". With no match the result stays a null object and nothing is raised.
    for (AOEmbedded* object : OwnEmbeddedObjects())
        if (object->name && lstrcmpiA(object->name, wanted.get()) == 0) {
            SetObject(result, object, CLASS_EMBEDDED);
            return;
        }
}

void AORTItem::AOIGetVariantValue(RVsValue* target)
{
    SetString(instance, target, AOIText().c_str());
}

void AORTItem::AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop)
{
    if (prop->memberId == RT_EMBEDDEDOBJECTS) {
        EmbeddedObjects(prop->value);
        return;
    }
    AOItem::AOGetProp(desc, prop);
}

void AORTItem::AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop)
{
    if (prop->memberId == RT_EMBEDDEDOBJECTS)
        return;  // a set is ignored
    AOItem::AOSetProp(desc, prop);
}

// For methods that give a result, values[0] is the result and the arguments start at values[1];
// for the others the arguments start at values[0]. Cases ending in `break` reach Changed, while
// the reading ones return at once. Errors are raised and not returned, so the cases handled here
// answer 0.
uint16_t AORTItem::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case RT_NEW:
        return 0;
    case RT_GETEMBEDDEDOBJECT:
        GetEmbeddedObject(&values[0], &values[1]);
        return 0;
    case RT_EMBEDOBJECT:
        EmbedObject(&values[0], IntegerArgument(&values[1]), &values[2], &values[3], &values[4]);
        break;
    case RT_ADDNEWLINE:
        AddSpecial(IntegerArgument(&values[0]), "\r\n", 2);
        break;
    case RT_ADDTAB:
        AddSpecial(IntegerArgument(&values[0]), "\t", 1);
        break;
    case RT_APPENDRTITEM:
        AppendRTItem(&values[0]);
        break;
    case RT_APPENDRTFILE:
        AppendRTFile(&values[0]);
        break;
    case RT_APPENDTEXT:
        AppendText(&values[0]);
        break;
    case RT_APPENDDOCLINK:
        AppendDocLink(&values[0], &values[1]);
        break;
    case RT_GETFORMATTEDTEXT:
        GetFormattedText(&values[0], IntegerArgument(&values[1]) != 0, IntegerArgument(&values[2]));
        return 0;
    default:
        return AOItem::AODispatchMethod(method);
    }
    Changed();
    return 0;
}

}  // namespace objext
