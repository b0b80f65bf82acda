// OmbraEmbeddedObject: one attached file or OLE object of a document, made
// by a rich-text item's EmbedObject or read from the note's object items.
#pragma once

#include "aombra.h"

class CNoGuiOLEContainer;

namespace objext {

class AONote;
class AORTItem;

enum : uint16_t { EMBED_OBJECTLINK = 1452, EMBED_OBJECT = 1453, EMBED_ATTACHMENT = 1454 };

class AOEmbedded : public AOmbra {
public:
    // For EmbedObject: the item's document holds the object.
    AOEmbedded(AORTItem* richText, uint16_t type, const char* className, const char* source, const char* name);
    // An object item of the document's open note.
    AOEmbedded(AONote* document, BLOCKID item);
    // Leaves the document's list; closes and destroys the container.
    ~AOEmbedded() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // Attaches the source file to the note; 0 or a message id for the caller
    // to raise (a missing or directory source is raised here, answering 0
    // with no item).
    uint16_t AOEOAttachFile();
    // Creates the OLE object (a link when `link`) and writes it into the
    // pending rich text; 0 or a status.
    CoreStatus AOEOEmbed(HCOMPOUND compound, BOOL link);
    bool Made() const { return item.pool || item.block || container; }
    // Whether the object stands for this object item of the note.
    bool HasItemAt(BLOCKID at)
    {
        HasItem();
        return item.pool == at.pool && item.block == at.block;
    }
    // Finds the object's item (an OLE object's storage item moves with each save).
    bool HasItem();

    char* source = nullptr;
    char* className = nullptr;
    AORTItem* richText = nullptr;
    BLOCKID item{};
    AONote* document;
    MemHandle verbs = 0;
    uint16_t type = 0;
    CNoGuiOLEContainer* container = nullptr;

private:
    void Verbs(RVsValue* target);
    void Activate(RVsValue* result, int16_t show);
    void ExtractFile(const RVsValue* path);
    void Remove();
    void DoVerb(const RVsValue* verb);
    int32_t FileSize();
};

// Saves every loaded OLE object of the document into its storage; false (raised) when one fails.
bool AONSaveEmbeddedObjects(AONote* document);

// The document's object items (attachments and OLE objects) as an array of
// embedded objects into `target`; EMPTY when there are none.
void EmbeddedObjectArray(AONote* document, RVsValue* target);

}  // namespace objext
