// The item object and the conversion of script values into item values.
#include "item.h"

#include "document.h"
#include "errors.h"
#include "values.h"

#include <cstring>

namespace objext {

namespace {

enum : uint32_t {
    ITEM_NAME = 1050,
    ITEM_TYPE = 1051,
    ITEM_VALUELENGTH = 1052,
    ITEM_VALUES = 1053,
    ITEM_ISSUMMARY = 1056,
    ITEM_PARENT = 1058,
    ITEM_TEXT = 1059,
    ITEM_REMOVE = 1066
};

const uint16_t kMaxText = 32000;

}  // namespace

CoreStatus AOIFormatFromVariant(AOmbra* owner, const RVsValue* argument, ItemValue* out)
{
    const RVsValue* value = Deref(argument);
    out->type = OMBRA_TYPE_TEXT;
    out->bytes.clear();
    if (!value || Omitted(value))
        return 0;
    double number;
    switch (value->type & RVTYPE_BASE_MASK) {
    case RVTYPE_INTEGER:
    case RVTYPE_BOOLEAN:
        number = value->v.i;
        break;
    case RVTYPE_LONG:
        number = value->v.l;
        break;
    case RVTYPE_DOUBLE:
        number = value->v.d;
        break;
    case RVTYPE_DATE: {
        TIMEDATE time;
        owner->AOConvertRVIDate(&value->v.d, &time);
        out->type = OMBRA_TYPE_TIME;
        out->bytes.assign((const char*)&time, sizeof time);
        return 0;
    }
    case RVTYPE_STRING: {
        ArgumentText text(owner->instance, argument);
        if (text.get())
            out->bytes = text.get();
        return 0;
    }
    default:
        return 0;
    }
    out->type = OMBRA_TYPE_NUMBER;
    out->bytes.assign((const char*)&number, sizeof number);
    return 0;
}

AOItem::AOItem(AONote* owner, const char* itemName, BLOCKID block)
    : AOmbra(itemName, owner->instance, CLASS_ITEM), document(owner), item(block)
{
    document->AONAddToList(this);
}

AOItem::~AOItem()
{
    document->AONRemoveFromList(this);
}

void AOItem::AOIGetVariantValue(RVsValue* target)
{
    uint16_t type;
    BLOCKID value;
    uint32_t length;
    if (QSFItemQuery(item, nullptr, 0, nullptr, nullptr, &type, &value, &length))
        return;
    const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
    if (!bytes)
        return;
    switch (type) {
    case OMBRA_TYPE_NUMBER:
    case OMBRA_TYPE_TIME:
    case OMBRA_TYPE_TEXT:
    case OMBRA_TYPE_USERID:
        AOValueToArray(type, bytes, length, target);
        break;
    case OMBRA_TYPE_NUMBER_RANGE:
    case OMBRA_TYPE_TIME_RANGE:
        AONumDateListToArray(type, bytes + 2, target);
        break;
    case OMBRA_TYPE_TEXT_LIST:
        AOTextListToArray(bytes + 2, target);
        break;
    default:
        break;
    }
    OSUnlockBlock(value);
}

void AOItem::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    uint16_t flags = 0, type = 0;
    BLOCKID value{};
    uint32_t length = 0;
    bool present = (item.pool || item.block) &&
                   QSFItemQuery(item, nullptr, 0, nullptr, &flags, &type, &value, &length) == 0;
    switch (prop->memberId) {
    case ITEM_NAME:
        SetString(instance, target, name);
        break;
    case ITEM_TYPE:
        SetLong(target, present ? type : 0);
        break;
    case ITEM_VALUELENGTH:
        SetLong(target, present ? (int32_t)length : 0);
        break;
    case ITEM_VALUES:
        if (present)
            AOIGetVariantValue(target);
        break;
    case ITEM_ISSUMMARY:
        SetBoolean(target, present && (flags & ITEM_SUMMARY));
        break;
    case ITEM_PARENT:
        SetObject(target, document, CLASS_DOCUMENT);
        break;
    case ITEM_TEXT: {
        if (!present) {
            SetString(instance, target, "");
            break;
        }
        uint32_t size = length * 2 < kMaxText ? length * 2 + 1 : kMaxText;
        std::string text(size, '\0');
        uint16_t written = QSFItemConvertValueToText(type, value, length, &text[0], (uint16_t)size, ';');
        text.resize(written);
        SetString(instance, target, text.c_str());
        break;
    }
    default:
        RaiseNotAvailable(instance, classNo, prop->memberId);
        break;
    }
}

void AOItem::AOSetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    if (prop->memberId != ITEM_VALUES && prop->memberId != ITEM_ISSUMMARY) {
        RaiseNotAvailable(instance, classNo, prop->memberId);
        return;
    }
    if (prop->memberId == ITEM_ISSUMMARY) {
        uint8_t* descriptor = (uint8_t*)OSLockBlock(item, nullptr);
        const RVsValue* flag = Deref(prop->value);
        if (descriptor && flag) {
            ITEMDESC* desc = (ITEMDESC*)descriptor;
            desc->flags = flag->v.i ? desc->flags | ITEM_SUMMARY : desc->flags & ~ITEM_SUMMARY;
            document->AONMarkModified();
        }
        return;
    }
    ItemValue converted;
    if (CoreStatus status = AOIFormatFromVariant(this, prop->value, &converted)) {
        AORaiseOmbraErr(status, name);
        return;
    }
    BLOCKID value;
    if (CoreStatus status = QSFItemRealloc(item, &value, 2 + (uint32_t)converted.bytes.size())) {
        AORaiseOmbraErr(status, name);
        return;
    }
    uint8_t* bytes = (uint8_t*)OSLockBlock(value, nullptr);
    std::memcpy(bytes, &converted.type, 2);
    std::memcpy(bytes + 2, converted.bytes.data(), converted.bytes.size());
    OSUnlockBlock(value);
    document->AONMarkModified();
}

uint16_t AOItem::AODispatchMethod(tag_AdtMsgMethod* method)
{
    switch (method->memberId) {
    case ITEM_REMOVE:
        if (item.pool || item.block) {
            QSFItemDelete(item);
            document->AONMarkModified();
        }
        delete this;
        return 0;
    default:
        RaiseNotAvailable(instance, classNo, method->memberId);
        return 0;
    }
}

}  // namespace objext
