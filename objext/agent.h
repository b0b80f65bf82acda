// OmbraAgent: one agent of a database, read through the core's agent object.
#pragma once

#include "aombra.h"

class CAssistant;

namespace objext {

class AODatabase;

class AOMacro : public AOmbra {
public:
    // Joins the database's agent list; loads nothing yet.
    AOMacro(AODatabase* database, NoteId id);
    ~AOMacro() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // Loads the core's agent object and takes its name: 0, or the status
    // (532 without a note id); callers keep the object only after 0.
    CoreStatus AOMInit();
    // The agent's update of its unprocessed list: this library keeps none.
    void AOMUpdateLTDTable(MemHandle unprocessed, MemHandle processed);

    NoteId noteId;
    CAssistant* assistant = nullptr;
    AODatabase* database;

private:
    void DeleteAssistant();
    void Run();
    // An error the script's libraries raised that ended the run (number 0: none).
    struct ScriptError {
        uint16_t number = 0;
        char text[256] = "";
    };
    CoreStatus RunScript(const char* script, ScriptError* raised);
    void Remove();
};

}  // namespace objext
