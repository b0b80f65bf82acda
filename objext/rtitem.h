// OmbraRichTextItem: a rich-text item of a document, appended to through a
// pending compound text that is written when the document is saved.
#pragma once

#include "item.h"

#include <vector>

namespace objext {

class AOEmbedded;

class AORTItem : public AOItem {
public:
    // Over an existing rich-text item (nothing is written).
    AORTItem(AONote* document, const char* name, BLOCKID item);
    // Text appended after the last save is lost with the object.
    ~AORTItem() override;

    // New (document, name): appends an empty rich-text item of the name; false (raised) when it could not.
    bool AORTCreate();

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;
    void AOIGetVariantValue(RVsValue* target) override;

    // Writes the pending rich text into the note; false (raised) when that fails.
    bool AORTUpdate();
    // Appends a rendering of `source`; false (raised) when it fails.
    bool AORTRenderNote(AONote* source);

    HCOMPOUND compound = 0;

private:
    bool AORTInitCD();
    void AORTCloseCD(bool discard);
    void AddSpecial(int16_t count, const char* text, uint16_t length);
    void AppendText(const RVsValue* text);
    void AppendRTItem(const RVsValue* source);
    void AppendRTFile(const RVsValue* path);
    void AppendDocLink(const RVsValue* target, const RVsValue* comment);
    void GetFormattedText(RVsValue* result, bool stripTabs, int16_t lineLength);
    void EmbedObject(RVsValue* result, int16_t type, const RVsValue* className, const RVsValue* source,
                     const RVsValue* name);
    std::vector<AOEmbedded*> OwnEmbeddedObjects();
    void EmbeddedObjects(RVsValue* target);
    void GetEmbeddedObject(RVsValue* result, const RVsValue* name);
};

// The universal id of a design note (a view) of the database; zero when it cannot be read.
UNIVERSALNOTEID DesignNoteUnid(DatabaseHandle db, NoteId id);
// The universal id of the database's default view; zero when it has none.
UNIVERSALNOTEID DefaultViewUnid(DatabaseHandle db);

}  // namespace objext
