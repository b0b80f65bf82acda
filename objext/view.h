// OmbraView: one view of a database, walked through its collection.
#pragma once

#include "aombra.h"

namespace objext {

class AODatabase;
class AONote;

class AOView : public AOmbra {
public:
    // A view of the database by name and/or design note id; joins the
    // database's view list. Opens nothing yet.
    AOView(AODatabase* database, const char* name, NoteId viewId);
    ~AOView() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // Finds the design note and opens the collection; 0, or the raised status.
    CoreStatus AOVOpen();
    // Marks the positions of this view's documents unknown.
    void AOVClearTumblers();

    AODatabase* database;
    CollectionHandle collection = 0;
    NoteId viewId;
    uint16_t searching = 0;  // set by a successful FTSearch, cleared by Clear
    char* query = nullptr;
    uint16_t maximum = 0;
    AOmbra* columns = nullptr;  // AOViewCol objects made by Columns

private:
    // Name, or the view note's "$TITLE" (which then becomes the name).
    void GetName(RVsValue* target);
    // A header date of the view note: modified, or created.
    void GetNoteDate(RVsValue* target, bool created);
    void IsDefaultView(RVsValue* target);
    void IsDragDrop(RVsValue* target);
    void Columns(RVsValue* target);
    void GetDocumentByKey(RVsValue* result, const RVsValue* key);
    int32_t FTSearch(const char* text, uint16_t limit);
    void Clear();
    void Remove();
    // The document reached from `position` by the navigator; null at the end.
    AONote* AOVNavigate(NoteId relocate, COLLECTIONPOSITION* position, uint16_t navigator, uint32_t skip);
    // The document of an entry, given the entry's summary values (null when none).
    AONote* AOVFindOrCreateNote(NoteId id, const COLLECTIONPOSITION& position, uint8_t score,
                                const uint8_t* summary);
    // The handler of the walking methods.
    void AOVGetOneDocument(uint32_t memberId, const RVsValue* argument, RVsValue* result);
};

// OmbraViewColumn: one column of a view's format, made by the view's Columns.
class AOViewCol : public AOmbra {
public:
    AOViewCol(AOView* view, const char* title, const char* itemName, const char* formula, uint16_t position,
              uint16_t flags);
    ~AOViewCol() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    // The class has no methods: every id answers 1.
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    AOView* view;
    char* title;
    char* itemName;
    char* formula;
    uint16_t position;
    uint16_t flags;
};

}  // namespace objext
