// OmbraItem: one item of a document's open note.
#pragma once

#include "aombra.h"

#include <string>

namespace objext {

class AONote;

class AOItem : public AOmbra {
public:
    // Over an item of the document's open note; joins the document's item list.
    AOItem(AONote* document, const char* name, BLOCKID item);
    ~AOItem() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // The item's value as a script value: numbers, times and texts as
    // one-element arrays, ranges and text lists as arrays; other types leave
    // `target` untouched.
    void AOIGetVariantValue(RVsValue* target);

    AONote* document;
    BLOCKID item{};  // zero when the object has no item
};

// A script value as an item value: `type` and the bytes behind the type word
// in a new std::string-like buffer. Strings become TEXT, Integer, Long and
// Double NUMBER, Date TIME; any other value an empty TEXT. 0, or a core status.
struct ItemValue {
    uint16_t type = OMBRA_TYPE_TEXT;
    std::string bytes;
};
CoreStatus AOIFormatFromVariant(AOmbra* owner, const RVsValue* value, ItemValue* out);

}  // namespace objext
