// OmbraDbDirectory: the databases of a server, or of this machine's data
// directory, listed one at a time from the core's directory search.
#pragma once

#include "aombra.h"

namespace objext {

class AOSession;

class AOServer : public AOmbra {
public:
    // New (server): an empty name is this machine. Joins the session's object list.
    AOServer(AOSession* session, const char* server);
    ~AOServer() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    AOSession* session;

private:
    // Opens the directory and starts a search of `kind`; false when refused (raised).
    bool AOSVInitSearch(uint16_t kind);
    // Stops the search and frees its queue, block and directory.
    void AOSVClose();
    void FreeBlock();
    // Takes the next block from the queue; false when the queue refused (raised).
    bool NextBlock();
    // A database object for the current entry.
    void DatabaseForEntry(RVsValue* result);
    void GetFirstDatabase(RVsValue* result, const RVsValue* kindArg);
    void GetNextDatabase(RVsValue* result);

    DatabaseHandle directory = 0;
    SearchHandle search = 0;
    QueueHandle queue = 0;
    MemHandle block = 0;
    uint8_t* blockAddress = nullptr;
    uint8_t* entry = nullptr;
    uint16_t counter = 0;
    uint16_t kind = 0;  // 0 while no search runs
};

}  // namespace objext
