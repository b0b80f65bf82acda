// OmbraItem: one item of a document's open note.
#pragma once

#include "aombra.h"

#include <string>

namespace objext {

class AONote;

class AOItem : public AOmbra {
public:
    // Over an item of the document's open note; joins the document's item list.
    AOItem(AONote* document, const char* name, BLOCKID item, uint16_t classNo = CLASS_ITEM);
    ~AOItem() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // The item's value as a script value: numbers, times and texts as
    // one-element arrays, ranges and text lists as arrays; other types leave
    // `target` untouched. Rich text gives its text.
    virtual void AOIGetVariantValue(RVsValue* target);

    // New OmbraItem (document, name, value, optional special type): appends
    // the item; false (raised) when it could not be made.
    bool AOICreateFromVariant(const RVsValue* value, const RVsValue* specialType);
    // The item's type as scripts see it (list types folded, names kinds told apart).
    uint16_t AOIMapItemType();
    // The value as text: list entries joined by ";", rich text converted.
    std::string AOIText();

    AONote* document;
    BLOCKID item{};  // zero when the object has no item

protected:
    bool HasItem() const { return item.pool || item.block; }
    void Changed();

private:
    void SetFlag(uint16_t flag, const RVsValue* value);
    void SetValues(const RVsValue* value);
    void GetTimeValue(RVsValue* target);
    void SetTimeValue(const RVsValue* value);
    void CopyToDocument(RVsValue* result, const RVsValue* target, const RVsValue* newName);
    bool Contains(const RVsValue* value);
    void Abstract(RVsValue* result, int32_t maximum, bool dropVowels, bool useDictionary);
    void AppendToTextList(const RVsValue* value);
};

// A script value as an item value: `type` and the bytes behind the type word.
// Strings become TEXT, numbers NUMBER, Dates TIME, arrays of one kind
// TEXT_LIST, NUMBER_RANGE or TIME_RANGE; nothing (omitted, empty) an empty
// TEXT. Other values raise 4240, mixed arrays 4238 (false).
struct ItemValue {
    uint16_t type = OMBRA_TYPE_TEXT;
    std::string bytes;
};
bool AOIFormatFromVariant(AOmbra* owner, const RVsValue* value, ItemValue* out);

// Adds the entries of a TEXT or TEXT_LIST value (bytes behind the type word)
// to the end of a text list without prefix; empty entries are dropped unless
// `keepEmpty`. 0 or the core's status.
CoreStatus AOIAppendListItems(MemHandle list, uint16_t* listSize, uint16_t type, const void* value, uint32_t length,
                              bool keepEmpty);

// An item result: the object as its own class (rich text or plain), Nothing of class 5 when none.
void SetItem(RVsValue* target, AOItem* item);

class AOSession;
// New OmbraItem, OmbraRichTextItem and OmbraNewsletter from their create
// message; null (raised) when nothing could be made.
AOmbra* CreateDocumentPart(RVsApiInstance* instance, AOSession* session, uint16_t classNo,
                           const tag_AdtMsgCreate* create);

}  // namespace objext
