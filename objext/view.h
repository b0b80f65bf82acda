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

private:
    // The document reached from `position` by the navigator; null at the end.
    AONote* AOVNavigate(NoteId relocate, COLLECTIONPOSITION* position, uint16_t navigator, uint32_t skip);
    AONote* AOVFindOrCreateNote(NoteId id, const COLLECTIONPOSITION& position);
    // The handler of the walking methods.
    void AOVGetOneDocument(uint32_t memberId, const RVsValue* argument, RVsValue* result);
};

}  // namespace objext
