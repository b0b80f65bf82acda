// OmbraDocument: one note of a database, opened lazily, with its items as
// item objects and as late-bound properties.
#pragma once

#include "aombra.h"
#include "include/objext.h"

namespace objext {

class AODatabase;
class AOItem;
class AOView;
struct ItemValue;

// The last tumbler word of a position that is not known.
const uint32_t kUnknownPosition = 0xFEFEFEFEu;

class AONote : public AOmbra {
public:
    // A document of the database: a stored note (`id` nonzero, not modified)
    // or, with id 0, a new note from QSFNoteCreate (modified). Joins the
    // database's document list.
    AONote(AODatabase* database, NoteId id);
    // A document reached through a view: not modified; the view's database.
    AONote(AOView* view, NoteId id, const COLLECTIONPOSITION& position);
    // A document over a note the caller has open (NoteId 0, modified). With
    // a user-interface record the note stays the caller's and each change
    // calls the record's routine.
    AONote(AODatabase* database, NoteHandle open, const ObjextUICallback* callback);
    ~AONote() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;
    uint16_t AOQueryBindMember(tag_AdtMsgBindMember* bind) override;

    // Opens the note when none is held; 0 or the core's status (raised with
    // fallback 4082 when `raise` is set). With `decrypt`, a sealed note is
    // opened with the user's keys (fallback 4079).
    CoreStatus AONOpenNote(bool raise, bool decrypt = false);
    // The item object of the first item of `name` (after `previous` when
    // given); null quietly when there is none, raised for other failures.
    AOItem* AONFindItem(const char* name, AOItem* previous);
    AOItem* AONFindOrCreateItem(const char* name, BLOCKID item);
    void AONAddToList(AOmbra* object);
    void AONRemoveFromList(AOmbra* object);
    // Keeps a copy of the view entry's summary values (u16 total length
    // first) for ColumnValues; null forgets them.
    void AONSetColumnValues(const uint8_t* summary);
    // Marks the document changed and tells the user interface.
    void AONMarkModified();
    // The user interface lets go of its document: the note is forgotten.
    void AONForgetUIDocument();
    // Writes a modified note; false (nothing written) when unmodified or
    // failed. A note written by someone else meanwhile (517) is stored as a
    // new response to the stored one when `createResponse` is set.
    bool AONUpdateNote(bool force, bool createResponse = false);
    // Writes the pending text of every rich-text item object; false (raised) when one fails.
    bool AONFlushRichText();
    // Makes this note a new response to `parent`'s note; 0 or the core's status.
    CoreStatus AONMakeResponse(AONote* parent);
    // The members beyond reading and writing items (docmembers.cpp).
    bool AONGetMore(tag_AdtMsgProp* prop);
    bool AONSetMore(tag_AdtMsgProp* prop);
    bool AONDispatchMore(tag_AdtMsgMethod* method);
    // Mails the document (to `recipients` when given, else its "SendTo"); raised when it cannot.
    void Send(bool attachForm, const RVsValue* recipients);

    AOView* parentView = nullptr;
    COLLECTIONPOSITION position{};  // last tumbler word kUnknownPosition until known
    AODatabase* database;
    uint16_t modified = 0;
    AOmbra* items = nullptr;     // AOItem objects, newest first
    AOmbra* embedded = nullptr;  // AOEmbedded objects, owned
    MemHandle columnValues = 0;  // the view entry's summary values, 0 when none
    ObjextUICallback* uiCallback = nullptr;  // owned copy, for a user-interface document
    bool borrowedNote = false;               // the note is the user interface's: never closed here
    NoteId noteId;
    NoteHandle note = 0;
    // Where a document collection last returned this document: its 0-based
    // position there and, for full-text results, its score.
    uint32_t collectionIndex = 0;
    uint8_t collectionScore = 0;
    uint16_t encryptOnSend = 0;
    uint16_t signOnSend = 0;
    uint16_t saveMessageOnSend = 0;

private:
    void ItemObjects(RVsValue* target);
    void ColumnValues(RVsValue* target);
    void CopyItem(RVsValue* result, const RVsValue* item, const RVsValue* newName);
    void CopyToDatabase(RVsValue* result, const RVsValue* database);
    void MakeResponse(const RVsValue* parent);
    void Validate(RVsValue* result, bool computeTypes, bool raise);
    // A new reply in the user's mail database: the answered document
    // rendered into "Body", "SendTo" its "From" (and, for all, its
    // "SendTo" and "CopyTo"). Null (raised) when it cannot be made.
    AONote* CreateReplyMessage(bool all);
    // Signs the note as the current user; raised when it cannot be signed.
    void Sign();
    // Seals the note's encryptable items (for the current user, or with the
    // secret keys "SecretEncryptionKeys" names); raised when it cannot.
    void Encrypt();
    // Puts the stored note into the folder (made when missing) or takes it out.
    void Folder(const RVsValue* name, bool remove);
    AOItem* AppendItem(const char* name, const RVsValue* value);
    AOItem* ReplaceItem(const char* name, const RVsValue* value);
    void RemoveItems(const char* name);
    void GetItemValue(const char* name, RVsValue* target, bool emptyWhenMissing);
    bool Remove(bool force);
    void UniversalIdValue(RVsValue* target);
};

// The user interface's document over its open note (message 260): null
// without a database object; the class id of documents goes to the record's
// last place when it has one.
AONote* AOCreateDocObject(const ObjextDocObjectMsg* record);
// The user interface is done with its document (message 261).
void AODestroyUIDocument(AOmbra* document);

}  // namespace objext
