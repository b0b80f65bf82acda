// The item object: one item of a document's open note.
#include "item.h"

#include "database.h"
#include "datetime.h"
#include "document.h"
#include "errors.h"
#include "values.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace objext {

namespace {

// Gives scripts one named item of a document's note: its value, type and flags, plus copying,
// searching, abstracting, appending and removal. AOGetProp, AOSetProp and AODispatchMethod receive
// member ids and hand the longer work to helpers, which look the item up through its BLOCKID at
// the time of the call. Script values come in through AOIFormatFromVariant and go out through
// AOValueToVariant. Stored values begin with a two-byte type word, so their payload starts at
// offset 2, while an ItemValue keeps type and bytes apart. Paths that alter the note mark the
// owning document modified.
enum : uint32_t {
    ITEM_NAME = 1050,
    ITEM_TYPE = 1051,
    ITEM_VALUELENGTH = 1052,
    ITEM_VALUES = 1053,
    ITEM_ISENCRYPTED = 1054,
    ITEM_ISSIGNED = 1055,
    ITEM_ISSUMMARY = 1056,
    ITEM_ISPROTECTED = 1057,
    ITEM_PARENT = 1058,
    ITEM_TEXT = 1059,
    ITEM_ISNAMES = 1060,
    ITEM_ISREADERS = 1061,
    ITEM_ISAUTHORS = 1062,
    ITEM_DATETIMEVALUE = 1063,
    ITEM_NEWITEM = 1064,
    ITEM_COPYITEMTODOCUMENT = 1065,
    ITEM_REMOVE = 1066,
    ITEM_CONTAINS = 1067,
    ITEM_ABSTRACT = 1068,
    ITEM_APPENDTOTEXTLIST = 1368
};

// Item types scripts see beyond the core's type words.
enum : uint16_t {
    TYPE_ATTACHMENT = 1084,
    TYPE_OTHEROBJECT = 1085,
    TYPE_NAMES = 1074,
    TYPE_READERS = 1075,
    TYPE_AUTHORS = 1076
};

enum : uint16_t {
    MSG_DICTIONARY_MISSING = 4004,
    MSG_NO_MEMORY_ABSTRACT = 4010,
    MSG_RICH_TEXT_CONVERSION = 4054,
    MSG_ITEM_CREATE_FAILED = 4078,
    MSG_LIST_ARGUMENT = 4190,
    MSG_CONTAINS_FAILED = 4191,
    MSG_NOT_TEXT = 4199,
    MSG_UNKNOWN_SPECIAL_TYPE = 4200,
    MSG_NEED_ADT = 4207,
    MSG_ABSTRACT_SIZE = 4235,
    MSG_ABSTRACT_FAILED = 4236,
    MSG_BAD_VARIANT = 4240,
    MSG_CANNOT_COPY_OBJECT = 4249
};

const uint32_t kMaxText = 32000;
// Numbers and times need more room than twice their 10-byte value.
const uint32_t kMinTextBuffer = 256;
const uint32_t kMaxAbstractText = 65405;
const char kDictionary[] = "noteabbr.txt";

// The cap keeps the count inside 16 bits: a text of 70000 characters gives 65534 rather than the
// 4464 a plain cast would leave.
uint16_t Length(const char* text)
{
    return (uint16_t)strnlen(text, 0xFFFE);
}

// Reads a script value as a flag by its base type. Long, Double and Date use their full width;
// other types are judged by the low 16 bits, where a Boolean holds 0 or -1. An omitted value
// counts as false.
bool Nonzero(const RVsValue* value)
{
    value = Deref(value);
    if (Omitted(value))
        return false;
    switch (value->type & RVTYPE_BASE_MASK) {
    case RVTYPE_LONG:
        return value->v.l != 0;
    case RVTYPE_DOUBLE:
    case RVTYPE_DATE:
        return value->v.d != 0;
    default:
        return value->v.i != 0;
    }
}

bool IsTextType(uint16_t type)
{
    return type == OMBRA_TYPE_TEXT || type == OMBRA_TYPE_TEXT_LIST;
}

// The entries of a TEXT or TEXT_LIST value (bytes behind the type word).
std::vector<std::string> TextEntries(uint16_t type, const uint8_t* bytes, uint32_t length)
{
    std::vector<std::string> entries;
    if (type == OMBRA_TYPE_TEXT) {
        entries.emplace_back((const char*)bytes, length);
    } else if (type == OMBRA_TYPE_TEXT_LIST && length >= 2) {
        uint16_t count = ListGetNumEntries(bytes, FALSE);
        for (uint16_t i = 0; i < count; i++) {
            const char* text;
            uint16_t textLength;
            if (ListGetText(bytes, FALSE, i, &text, &textLength) == 0)
                entries.emplace_back(text, textLength);
        }
    }
    return entries;
}

// The single entries of a NUMBER/TIME value or range (bytes behind the type word), 8 bytes each.
std::vector<const uint8_t*> RangeEntries(uint16_t type, const uint8_t* bytes, uint32_t length)
{
    // The result points into `bytes` and copies nothing, so it is usable just while the caller
    // keeps the value locked.
    std::vector<const uint8_t*> entries;
    if (type == OMBRA_TYPE_NUMBER || type == OMBRA_TYPE_TIME) {
        if (length >= 8)
            entries.push_back(bytes);
        return entries;
    }
    if (length < sizeof(RANGE))
        return entries;
    RANGE range;
    std::memcpy(&range, bytes, sizeof range);
    // Single entries follow the RANGE header, and the length test stops the walk if the header
    // counts more than the bytes hold: a count of 3 over 16 bytes of entries gives 2.
    for (uint32_t i = 0, at = sizeof range; i < range.listEntries && at + 8 <= length; i++, at += 8)
        entries.push_back(bytes + at);
    return entries;
}

// The abbreviated form of a distinguished name ("CN=A/O=B" -> "A/B"); other names as they are.
std::string Abbreviated(const std::string& name)
{
    char out[256];
    uint16_t length = 0;
    // Names without "=" skip the call, and a failed abbreviation falls back to the given name, so
    // a comparison still has something to work with.
    if (name.find('=') == std::string::npos || DNAbbreviate(0, nullptr, name.c_str(), out, sizeof out, &length))
        return name;
    return std::string(out, length);
}

}  // namespace

void SetItem(RVsValue* target, AOItem* item)
{
    // The item's own class number is passed because the constructor allows classes other than
    // CLASS_ITEM; a null item gives a null object of class CLASS_ITEM.
    SetObject(target, item, item ? item->classNo : (uint16_t)CLASS_ITEM);
}

// The object joins its document's list here and leaves it in the destructor. `block` names an item
// in the document's note; AOICreateFromVariant replaces it once it has appended a new item.
AOItem::AOItem(AONote* owner, const char* itemName, BLOCKID block, uint16_t itemClass)
    : AOmbra(itemName, owner->instance, itemClass), document(owner), item(block)
{
    document->AONAddToList(this);
}

AOItem::~AOItem()
{
    document->AONRemoveFromList(this);
}

void AOItem::Changed()
{
    document->AONMarkModified();
}

// Appends a new item to the note and binds this object to it. False means no item was added; once
// it exists the answer is true, even when the special type is then refused with an error.
bool AOItem::AOICreateFromVariant(const RVsValue* value, const RVsValue* specialType)
{
    if (document->AONOpenNote(true))
        return false;
    ItemValue converted;
    if (!AOIFormatFromVariant(this, value, &converted))
        return false;
    const char* itemName = name ? name : "";
    if (CoreStatus status = QSFItemAppend(document->note, 0, itemName, Length(itemName), converted.type,
                                          converted.bytes.data(), (uint32_t)converted.bytes.size())) {
        AORaiseCore(status, MSG_ITEM_CREATE_FAILED, itemName, itemName);
        return false;
    }
    Changed();
    // The append returns no block, so the new item is found by walking its name to the last match.
    // `next` is separate so that `last` keeps the final match when the walk ends.
    BLOCKID last{}, next;
    if (QSFItemInfo(document->note, itemName, Length(itemName), &last, nullptr, nullptr, nullptr) == 0)
        while (QSFItemInfoNext(document->note, last, itemName, Length(itemName), &next, nullptr, nullptr, nullptr) == 0)
            last = next;
    item = last;
    const RVsValue* special = Deref(specialType);
    if (Omitted(special))
        return true;
    if (!IsTextType(converted.type)) {
        AORaiseError(MSG_NOT_TEXT, itemName);
        return true;
    }
    uint16_t flag = 0;
    switch (IntegerArgument(special)) {
    case TYPE_NAMES:
        flag = ITEM_NAMES;
        break;
    case TYPE_READERS:
        flag = ITEM_READERS;
        break;
    case TYPE_AUTHORS:
        flag = ITEM_READWRITERS;
        break;
    default:
        AORaiseError(MSG_UNKNOWN_SPECIAL_TYPE, itemName);
        return true;
    }
    if (ITEMDESC* desc = (ITEMDESC*)OSLockBlock(item, nullptr)) {
        // The three flags exclude one another here: the old ones are cleared before the chosen one
        // is set, and the item's other flags stay.
        desc->flags = (uint16_t)((desc->flags & ~(ITEM_NAMES | ITEM_READERS | ITEM_READWRITERS)) | flag);
        OSUnlockBlock(item);
    }
    return true;
}

// Reports the type scripts see: lists and ranges are folded into their single-value type, objects
// are split into two kinds, and flagged text gets its own number. No item or a failed query gives
// 0.
uint16_t AOItem::AOIMapItemType()
{
    uint16_t flags = 0, type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (!HasItem() || QSFItemQuery(item, nullptr, 0, nullptr, &flags, &type, &value, &length))
        return 0;
    switch (type) {
    case OMBRA_TYPE_OBJECT: {
        // Starting at 1 makes an object too short to hold its type, or one that cannot be locked,
        // come out as TYPE_OTHEROBJECT.
        uint16_t objectType = 1;
        if (const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr)) {
            if (length >= 4)
                std::memcpy(&objectType, bytes + 2, 2);
            OSUnlockBlock(value);
        }
        // The top two bits are masked off before the test, so 0x8000 counts as 0 and is an
        // attachment, while 0x8001 is another object.
        return (objectType & 0x3FFF) == 0 ? TYPE_ATTACHMENT : TYPE_OTHEROBJECT;
    }
    case OMBRA_TYPE_TEXT_LIST:
        type = OMBRA_TYPE_TEXT;
        break;
    case OMBRA_TYPE_NUMBER_RANGE:
        return OMBRA_TYPE_NUMBER;
    case OMBRA_TYPE_TIME_RANGE:
        return OMBRA_TYPE_TIME;
    default:
        break;
    }
    if (type == OMBRA_TYPE_TEXT) {
        if (flags & ITEM_NAMES)
            return TYPE_NAMES;
        if (flags & ITEM_READERS)
            return TYPE_READERS;
        if (flags & ITEM_READWRITERS)
            return TYPE_AUTHORS;
    }
    return type;
}

std::string AOItem::AOIText()
{
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (!HasItem() || QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length))
        return std::string();
    if (type == OMBRA_TYPE_COMPOSITE) {
        // Every rich-text item of the name, joined.
        std::string text;
        BLOCKID at = item;
        const char* itemName = name ? name : "";
        do {
            BLOCKID partValue;
            uint32_t partLength = 0;
            if (QSFItemQuery(at, nullptr, 0, nullptr, nullptr, nullptr, &partValue, &partLength))
                break;
            MemHandle converted = 0;
            uint32_t convertedLength = 0;
            if (CoreStatus status =
                    ConvertItemToText(partValue, partLength, "\r\n", 80, &converted, &convertedLength, FALSE)) {
                // A part that fails to convert ends the walk after raising the error, but the text
                // joined so far is still returned.
                AORaiseCore(status, MSG_RICH_TEXT_CONVERSION);
                break;
            }
            if (converted) {
                const char* bytes = (const char*)OSLockObject(converted);
                if (bytes)
                    text.append(bytes, convertedLength);
                OSUnlockObject(converted);
                OSMemFree(converted);
            }
        } while (text.size() < kMaxText &&
                 QSFItemInfoNext(document->note, at, itemName, Length(itemName), &at, nullptr, nullptr, nullptr) == 0);
        // The loop tests the size after adding a whole item, so the text can overshoot: two parts
        // of 20000 characters give 40000, cut to 32000 here.
        if (text.size() > kMaxText)
            text.resize(kMaxText);
        return text;
    }
    // `length` counts the type word: a 10-character text has length 12, asks for 25 and gets the
    // minimum of 256; length 20000 asks for 40001 and is held to 32000, which also keeps the cast
    // to 16 bits lossless.
    uint32_t size = length * 2 + 1;
    if (size < kMinTextBuffer)
        size = kMinTextBuffer;
    if (size > kMaxText)
        size = kMaxText;
    std::string text(size, '\0');
    uint16_t written = QSFItemConvertValueToText(type, value, length, &text[0], (uint16_t)size, ';');
    text.resize(written);
    return text;
}

void AOItem::AOIGetVariantValue(RVsValue* target)
{
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (!HasItem() || QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length))
        return;
    const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
    if (!bytes)
        return;
    AOValueToVariant(type, bytes, length, target);
    OSUnlockBlock(value);
}

// Gives the item's time as a new date-time object. An item without a single time yields a null
// object of that class, not an error.
void AOItem::GetTimeValue(RVsValue* target)
{
    AOTime* time = nullptr;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    // AOIMapItemType folds time ranges into OMBRA_TYPE_TIME, which lets both forms through; the
    // type from the query then tells which layout the bytes have.
    if (AOIMapItemType() == OMBRA_TYPE_TIME && QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length) == 0) {
        const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
        TIMEDATE stored{};
        bool found = false;
        if (bytes && type == OMBRA_TYPE_TIME && length >= 10) {
            std::memcpy(&stored, bytes + 2, 8);
            found = true;
        } else if (bytes && type == OMBRA_TYPE_TIME_RANGE && length >= 2 + sizeof(RANGE)) {
            // The first single time; a list without one holds no time to give.
            RANGE range;
            std::memcpy(&range, bytes + 2, sizeof range);
            if (range.listEntries && length >= 2 + sizeof(RANGE) + 8) {
                std::memcpy(&stored, bytes + 2 + sizeof(RANGE), 8);
                found = true;
            }
        }
        if (bytes)
            OSUnlockBlock(value);
        if (found)
            time = new (instance) AOTime(document->database->session, stored);
    }
    SetObject(target, time, CLASS_DATETIME);
}

// Stores the date-time object's value as a single time, replacing whatever type the item had. An
// argument that is no date-time object is ignored.
void AOItem::SetTimeValue(const RVsValue* argument)
{
    AOmbra* object = ObjectArgument(argument);
    if (!object || object->classNo != CLASS_DATETIME || !HasItem())
        return;
    const TIMEDATE& time = static_cast<AOTime*>(object)->value;
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length))
        return;
    // A single time takes 10 bytes, 2 for the type and 8 for the TIMEDATE. A block already in that
    // form is overwritten in place; otherwise it is resized, and `value` then names the block to
    // write.
    if (type != OMBRA_TYPE_TIME || length != 10) {
        if (QSFItemRealloc(item, &value, 10))
            return;
        type = OMBRA_TYPE_TIME;
    }
    uint8_t* bytes = (uint8_t*)OSLockBlock(value, nullptr);
    if (!bytes)
        return;
    std::memcpy(bytes, &type, 2);
    std::memcpy(bytes + 2, &time, 8);
    OSUnlockBlock(value);
    Changed();
}

// The item is queried once up front. Value properties answer inside the switch and return; the
// flag properties just choose a mask and share the test below it. With no item, a flag property
// gives Integer 0 instead of a Boolean.
void AOItem::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    uint16_t flags = 0;
    uint32_t length = 0;
    bool present = HasItem() && QSFItemQuery(item, nullptr, 0, nullptr, &flags, nullptr, nullptr, &length) == 0;
    uint16_t flag = 0;
    switch (prop->memberId) {
    case ITEM_NAME:
        SetString(instance, target, name ? name : "");
        return;
    case ITEM_TYPE:
        SetLong(target, present ? AOIMapItemType() : 0);
        return;
    case ITEM_VALUELENGTH:
        SetLong(target, present ? (int32_t)length : 0);
        return;
    case ITEM_VALUES:
        if (present)
            AOIGetVariantValue(target);
        return;
    case ITEM_PARENT:
        SetObject(target, document, CLASS_DOCUMENT);
        return;
    case ITEM_TEXT:
        SetString(instance, target, present ? AOIText().c_str() : "");
        return;
    case ITEM_DATETIMEVALUE:
        GetTimeValue(target);
        return;
    case ITEM_ISENCRYPTED: flag = ITEM_SEAL; break;
    case ITEM_ISSIGNED: flag = ITEM_SIGN; break;
    case ITEM_ISSUMMARY: flag = ITEM_SUMMARY; break;
    case ITEM_ISPROTECTED: flag = ITEM_PROTECTED; break;
    case ITEM_ISNAMES: flag = ITEM_NAMES; break;
    case ITEM_ISREADERS: flag = ITEM_READERS; break;
    case ITEM_ISAUTHORS: flag = ITEM_READWRITERS; break;
    default:
        return;
    }
    if (present)
        SetBoolean(target, (flags & flag) != 0);
    else
        SetInteger(target, 0);
}

// Sets or clears `flag` in the locked item descriptor, leaving its other bits. The document is
// marked modified even if the bit already had the wanted state.
void AOItem::SetFlag(uint16_t flag, const RVsValue* value)
{
    ITEMDESC* desc = HasItem() ? (ITEMDESC*)OSLockBlock(item, nullptr) : nullptr;
    if (!desc)
        return;
    desc->flags = Nonzero(value) ? (uint16_t)(desc->flags | flag) : (uint16_t)(desc->flags & ~flag);
    OSUnlockBlock(item);
    Changed();
}

void AOItem::SetValues(const RVsValue* value)
{
    ItemValue converted;
    if (!HasItem() || !AOIFormatFromVariant(this, value, &converted))
        return;
    BLOCKID block;
    // converted.bytes lacks the type word, hence 2 more: a text of 5 characters needs 7 bytes.
    // Conversion came first, so a value that cannot be converted leaves the stored one intact.
    if (CoreStatus status = QSFItemRealloc(item, &block, 2 + (uint32_t)converted.bytes.size())) {
        AORaiseOmbraErr(status, name);
        return;
    }
    uint8_t* bytes = (uint8_t*)OSLockBlock(block, nullptr);
    std::memcpy(bytes, &converted.type, 2);
    std::memcpy(bytes + 2, converted.bytes.data(), converted.bytes.size());
    OSUnlockBlock(block);
    Changed();
}

// The names, readers and authors flags have no case here, so setting them does nothing; they are
// given when the item is created.
void AOItem::AOSetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    switch (prop->memberId) {
    case ITEM_VALUES:
        SetValues(prop->value);
        break;
    case ITEM_ISENCRYPTED:
        SetFlag(ITEM_SEAL, prop->value);
        break;
    case ITEM_ISSIGNED:
        SetFlag(ITEM_SIGN, prop->value);
        break;
    case ITEM_ISSUMMARY:
        SetFlag(ITEM_SUMMARY, prop->value);
        break;
    case ITEM_ISPROTECTED:
        SetFlag(ITEM_PROTECTED, prop->value);
        break;
    case ITEM_DATETIMEVALUE:
        SetTimeValue(prop->value);
        break;
    default:
        break;
    }
}

void AOItem::CopyToDocument(RVsValue* result, const RVsValue* targetArgument, const RVsValue* newName)
{
    // The result starts as a null object, so the early returns hand back no item.
    SetObject(result, nullptr, CLASS_ITEM);
    AOmbra* target = ObjectArgument(targetArgument);
    if (!target || target->classNo != CLASS_DOCUMENT) {
        AORaiseError(MSG_NEED_ADT);
        return;
    }
    uint16_t type = AOIMapItemType();
    if (type == TYPE_ATTACHMENT || type == TYPE_OTHEROBJECT) {
        AORaiseError(MSG_CANNOT_COPY_OBJECT);
        return;
    }
    AONote* to = static_cast<AONote*>(target);
    if (!HasItem() || to->AONOpenNote(true))
        return;
    ArgumentText given(instance, newName);
    const char* ownName = name ? name : "";
    const char* copyName = given.empty() ? ownName : given.get();
    AOItem* first = nullptr;
    BLOCKID at = item;
    // An item name can occur several times in a note; the copy starts at this item and goes on
    // through later ones of the name, passing their flags along. The result is the object for the
    // first copy, even if a later one fails.
    do {
        uint16_t flags = 0;
        if (QSFItemQuery(at, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr))
            break;
        if (CoreStatus status = QSFItemAppendByBLOCKID(to->note, flags, at, copyName, Length(copyName))) {
            AORaiseCore(status, MSG_ITEM_CREATE_FAILED, copyName, copyName);
            break;
        }
        to->AONMarkModified();
        // The copy is the last item of its name in the target.
        BLOCKID last{}, next;
        if (QSFItemInfo(to->note, copyName, Length(copyName), &last, nullptr, nullptr, nullptr) == 0)
            while (QSFItemInfoNext(to->note, last, copyName, Length(copyName), &next, nullptr, nullptr, nullptr) == 0)
                last = next;
        AOItem* copy = to->AONFindOrCreateItem(copyName, last);
        if (!first)
            first = copy;
    } while (QSFItemInfoNext(document->note, at, ownName, Length(ownName), &at, nullptr, nullptr, nullptr) == 0);
    SetItem(result, first);
}

// Looks for one value in the item. Rich text is searched for a substring, while text, numbers and
// times must equal a whole entry: "ab" is found in rich text "cab" but not in a text entry "cab".
bool AOItem::Contains(const RVsValue* argument)
{
    ItemValue wanted;
    if (!AOIFormatFromVariant(this, argument, &wanted))
        return false;
    if (wanted.type == OMBRA_TYPE_TEXT_LIST || wanted.type == OMBRA_TYPE_NUMBER_RANGE ||
        wanted.type == OMBRA_TYPE_TIME_RANGE) {
        AORaiseError(MSG_LIST_ARGUMENT);
        return false;
    }
    uint16_t flags = 0, type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (!HasItem())
        return false;
    if (CoreStatus status = QSFItemQuery(item, nullptr, 0, nullptr, &flags, &type, &value, &length)) {
        AORaiseCore(status, MSG_CONTAINS_FAILED);
        return false;
    }
    if (type == OMBRA_TYPE_COMPOSITE && wanted.type == OMBRA_TYPE_TEXT)
        return AOIText().find(wanted.bytes) != std::string::npos;
    const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
    if (!bytes)
        return false;
    const uint8_t* data = bytes + 2;
    uint32_t dataLength = length >= 2 ? length - 2 : 0;
    bool found = false;
    switch (wanted.type) {
    case OMBRA_TYPE_TEXT:
        if (type == OMBRA_TYPE_USERID) {
            // The text of a user id value starts 8 bytes into the payload and is compared as a
            // whole.
            found = dataLength >= 8 && std::string((const char*)data + 8, dataLength - 8) == wanted.bytes;
        } else if (IsTextType(type)) {
            // On a names item both sides are abbreviated, so "CN=A/O=B" finds a stored "A/B" and
            // the reverse; without the flag the spelling must match.
            bool names = (flags & ITEM_NAMES) != 0;
            std::string wantedName = names ? Abbreviated(wanted.bytes) : std::string();
            for (const std::string& entry : TextEntries(type, data, dataLength)) {
                found = entry == wanted.bytes || (names && Abbreviated(entry) == wantedName);
                if (found)
                    break;
            }
        }
        break;
    case OMBRA_TYPE_NUMBER:
        // The byte test also matches identical NaNs, which compare unequal as doubles; the double
        // test matches 0 and -0, whose bytes differ.
        if (type == OMBRA_TYPE_NUMBER || type == OMBRA_TYPE_NUMBER_RANGE)
            for (const uint8_t* entry : RangeEntries(type, data, dataLength))
                found = found || std::memcmp(entry, wanted.bytes.data(), 8) == 0 ||
                        *(const double*)(const void*)entry == *(const double*)(const void*)wanted.bytes.data();
        break;
    case OMBRA_TYPE_TIME:
        if (type == OMBRA_TYPE_TIME || type == OMBRA_TYPE_TIME_RANGE)
            for (const uint8_t* entry : RangeEntries(type, data, dataLength)) {
                TIMEDATE a, b;
                std::memcpy(&a, entry, 8);
                std::memcpy(&b, wanted.bytes.data(), 8);
                found = found || TimeDateCollate(&a, &b) == 0;
            }
        break;
    default:
        break;
    }
    OSUnlockBlock(value);
    return found;
}

void AOItem::Abstract(RVsValue* result, int32_t maximum, bool dropVowels, bool useDictionary)
{
    // An empty result is set first, so the error returns give an empty text.
    SetString(instance, result, "");
    if (maximum <= 0 || maximum > 65406) {
        AORaiseError(MSG_ABSTRACT_SIZE);
        return;
    }
    std::string keywords = "TEXTONLY ab-trimwhite ab-trimpunct";
    if (dropVowels)
        keywords += " ab-dropvowels";
    if (useDictionary) {
        char path[MAX_PATH];
        // The file is opened and closed again just to find out before the call that the dictionary
        // can be read; ::Abstract gets the keyword, not the path.
        HANDLE file = SearchPathA(nullptr, kDictionary, nullptr, sizeof path, path, nullptr)
                          ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
        if (file == INVALID_HANDLE_VALUE) {
            AORaiseError(MSG_DICTIONARY_MISSING, kDictionary);
            return;
        }
        CloseHandle(file);
        keywords += " ab-usedict";
    }
    // ABBREV is added last; with both switches on the string is "TEXTONLY ab-trimwhite
    // ab-trimpunct ab-dropvowels ab-usedict ABBREV".
    keywords += " ABBREV";
    std::string text = AOIText();
    if (text.size() > kMaxAbstractText)
        text.resize(kMaxAbstractText);
    std::vector<char> out((size_t)maximum + 1, '\0');
    uint16_t written = 0;
    CoreStatus status = ::Abstract(keywords.c_str(), text.data(), (uint32_t)text.size(), out.data(),
                                   (uint16_t)maximum, &written);
    if (CORE_ERR(status) == CORE_ERR_NOMEMORY) {
        AORaiseError(MSG_NO_MEMORY_ABSTRACT);
        return;
    }
    if (status) {
        AORaiseError(MSG_ABSTRACT_FAILED);
        return;
    }
    SetString(instance, result, std::string(out.data(), written).c_str());
}

// Adds the entries of a text or text-list value behind those already in `list`; a value of another
// type adds nothing. On an error the entries added so far stay, so the caller must discard the
// list, as AppendToTextList does.
CoreStatus AOIAppendListItems(MemHandle list, uint16_t* listSize, uint16_t type, const void* value, uint32_t length,
                              bool keepEmpty)
{
    const void* locked = OSLockObject(list);
    uint16_t position = locked ? ListGetNumEntries(locked, FALSE) : 0;
    OSUnlockObject(list);
    for (const std::string& entry : TextEntries(type, (const uint8_t*)value, length)) {
        if (entry.empty() && !keepEmpty)
            continue;
        if (entry.size() > 0xFFFF)
            return CORE_ERR_TOOBIG;
        if (CoreStatus status = ListAddEntry(list, FALSE, listSize, position, entry.data(), (uint16_t)entry.size()))
            return status;
        position++;
    }
    return 0;
}

// Turns the item into a text list of its own entries followed by the new ones, leaving out empty
// ones: an empty TEXT item given "a" becomes a list of just "a".
void AOItem::AppendToTextList(const RVsValue* argument)
{
    const char* itemName = name ? name : "";
    uint16_t type = 0;
    BLOCKID value;
    uint32_t length = 0;
    if (!HasItem() || QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length) ||
        !IsTextType(type)) {
        AORaiseError(MSG_NOT_TEXT, itemName);
        return;
    }
    ItemValue converted;
    if (!AOIFormatFromVariant(this, argument, &converted))
        return;
    if (!IsTextType(converted.type)) {
        AORaiseError(MSG_NOT_TEXT, itemName);
        return;
    }
    MemHandle list = 0;
    uint16_t listSize = 0;
    if (CoreStatus status = ListAllocate(0, 0, FALSE, &list, nullptr, &listSize)) {
        AORaiseOmbraErr(status);
        return;
    }
    const uint8_t* own = (const uint8_t*)OSLockBlock(value, nullptr);
    std::string ownBytes = own && length >= 2 ? std::string((const char*)own + 2, length - 2) : std::string();
    if (own)
        OSUnlockBlock(value);
    CoreStatus status = AOIAppendListItems(list, &listSize, type, ownBytes.data(), (uint32_t)ownBytes.size(), false);
    if (!status)
        status = AOIAppendListItems(list, &listSize, converted.type, converted.bytes.data(),
                                    (uint32_t)converted.bytes.size(), false);
    BLOCKID newValue{};
    if (!status)
        status = QSFNoteMemAlloc(document->note, 0x821F, (uint32_t)listSize + 2, &newValue);
    // The item has not been touched up to here, so a failure leaves its old value in place.
    if (status) {
        AORaiseOmbraErr(status);
        OSMemFree(list);
        return;
    }
    uint8_t* bytes = (uint8_t*)OSLockBlock(newValue, nullptr);
    const void* entries = OSLockObject(list);
    uint16_t listType = OMBRA_TYPE_TEXT_LIST;
    std::memcpy(bytes, &listType, 2);
    std::memcpy(bytes + 2, entries, listSize);
    OSUnlockObject(list);
    OSUnlockBlock(newValue);
    OSMemFree(list);
    ITEMDESC* desc = (ITEMDESC*)OSLockBlock(item, nullptr);
    // The new block is complete before the swap. The old one must be freed while desc->value still
    // names it; the descriptor then takes the new block.
    QSFNoteMemFree(desc->value);
    desc->value = newValue;
    OSUnlockBlock(item);
    Changed();
}

// values[0] takes the result when a method has one, and its arguments start at values[1];
// ITEM_APPENDTOTEXTLIST has no result, so its argument is values[0]. Unknown ids answer
// RVSTATUS_NO_MEMBER.
uint16_t AOItem::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case ITEM_NEWITEM:
        return 0;
    case ITEM_REMOVE:
        if (HasItem()) {
            QSFItemDelete(item);
            Changed();
        }
        // This comes last because deleting the item and marking the change need the object's
        // fields; nothing may touch the object afterwards.
        delete this;
        return 0;
    case ITEM_COPYITEMTODOCUMENT:
        CopyToDocument(&values[0], &values[1], &values[2]);
        return 0;
    case ITEM_CONTAINS:
        SetBoolean(&values[0], Contains(&values[1]));
        return 0;
    case ITEM_ABSTRACT:
        Abstract(&values[0], LongArgument(&values[1]), IntegerArgument(&values[2]) != 0,
                 IntegerArgument(&values[3]) != 0);
        return 0;
    case ITEM_APPENDTOTEXTLIST:
        AppendToTextList(&values[0]);
        return 0;
    default:
        return RVSTATUS_NO_MEMBER;
    }
}

}  // namespace objext
