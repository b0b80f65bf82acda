// OmbraDatabase: one database of the product, open or not, and the parent of
// the document, view, agent and collection objects made from it.
#pragma once

#include "aombra.h"

#include <vector>

namespace objext {

class AOAcl;
class ArgumentText;

class AOSession;

class AODatabase : public AOmbra {
public:
    // Joins the session's database list; `file` becomes the object's name.
    // In a server process a database of another server is refused: the
    // object is marked invalid and 4184 is raised.
    AODatabase(AOSession* session, const char* server, const char* file, bool addressBook);
    // A database found by a directory search: a copy of its entry (match
    // record and summary) names it and answers its title, size, time and
    // replica id without opening it. Joins the session's database list.
    AODatabase(AOSession* session, const char* server, const void* entry, size_t entrySize, uint16_t kind);
    // A database its caller has opened and keeps (the handle is not closed
    // with the object); name and path from the core. Joins the session's list.
    AODatabase(AOSession* session, DatabaseHandle open);
    ~AODatabase() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    AOSession* session;
    char* server = nullptr;  // null for a local database
    char* path = nullptr;    // full network path
    DatabaseHandle handle = 0;
    uint16_t owned = 1;
    uint16_t addressBook = 0;
    uint16_t invalid = 0;

    // Opens the object's path into its handle (closing an open one first).
    // On a server a database of another machine raises 4164; a refused user
    // raises 4060; other failures leave the handle null. With `since`, a
    // database not modified after it stays closed. True when open.
    bool OpenPath(const TIMEDATE* since = nullptr);
    // Opens the user's mail database into this object: on a server the
    // "MailFile" of the user's address-book entry, elsewhere the location's
    // mail file. 0, or the status (not raised).
    CoreStatus AODOpenMail();
    // The names list of a user and the user's groups (the caller frees it); 0 on failure.
    MemHandle AODCreateUserGroupList(const char* user);
    // Closes the handle when the object owns it.
    void CloseHandle();
    // 0 for an open database; otherwise raises 4063 and answers 4063.
    uint16_t AODCheckForOpenDb();
    void AODAddNote(AOmbra* document);
    void AODRemoveNote(AOmbra* document);
    // The document object of the list with that note id, null when none.
    AOmbra* AODSearchNoteByID(NoteId id);
    // Deletes the document objects (and later the other children).
    void CloseChildren();

    void AODAddView(AOmbra* view);
    // Also clears the parent-view link of every document that points to it.
    void AODRemoveView(AOmbra* view);
    // The view object of the list with that note id (or, for a listed view
    // without note id, that name), else a new one.
    AOmbra* AODFindOrCreateView(const char* name, NoteId id);

    void AODAddMacro(AOmbra* agent);
    void AODRemoveMacro(AOmbra* agent);
    // The agent object of the list for that note, else a new one (not loaded).
    AOmbra* AODFindOrCreateMacro(NoteId id);

    void AODAddDocColl(AOmbra* collection);
    void AODRemoveDocColl(AOmbra* collection);

    AOmbra* documents = nullptr;  // AONote objects, newest first
    AOmbra* views = nullptr;      // AOView objects, newest first
    AOmbra* collections = nullptr;  // AODocColl objects, newest first
    AOmbra* agents = nullptr;     // AOMacro objects, newest first
    AOAcl* acl = nullptr;         // the access list once read, deleted with the children
    uint8_t* dirEntry = nullptr;  // the directory entry it was made from, null otherwise
    uint16_t kind = 4;            // the directory search kind that made it, else 4
    CoreStatus openStatus = 0;    // of the last OpenPath

    // True when the object has no server or its server is this machine's ID.
    bool AODIsLocalMachine();
    // True when the open database has a full-text index.
    bool AODIsIndexed();

private:
    // A summary item of the directory entry as text; false without one.
    bool EntryValue(const char* item, char* buffer, uint16_t size);
    // Raises 4185 and answers true for an object marked invalid.
    bool RefuseInvalid();
    // Replaces server, file (the object's name) and path; an empty server is none.
    void SetLocation(const char* server, const char* file);
    void Search(RVsValue* result, const RVsValue* formula, const RVsValue* since, const RVsValue* maximum,
                bool unprocessed);
    void FTSearch(RVsValue* result, const RVsValue* query, const RVsValue* maximum, bool unprocessed);
    void UpdateFTIndex(const RVsValue* create);
    // The ids of the design notes of a class, in id order.
    CoreStatus DesignNotes(uint16_t noteClass, std::vector<NoteId>& ids);
    void Views(RVsValue* value);
    void Agents(RVsValue* value);
    // The stored access list (the caller frees it); 0 when refused (raised).
    MemHandle ReadAcl();
    // Stores an edited list unless `status` failed, frees it, and refreshes a kept access-list object.
    void StoreAcl(MemHandle list, CoreStatus status, const char* entry);
    void GrantAccess(const RVsValue* name, const RVsValue* level);
    void RevokeAccess(const RVsValue* name);
    void QueryAccess(RVsValue* result, const RVsValue* name);
    void Managers(RVsValue* value);
    void GetInfoField(RVsValue* value, uint16_t field);
    void SetInfoField(const RVsValue* value, uint16_t field);
    void Open(RVsValue* result, const RVsValue* server, const RVsValue* file);
    void Create(const RVsValue* server, const RVsValue* file, const RVsValue* open);
    void OpenIfModified(RVsValue* result, const RVsValue* server, const RVsValue* file, const RVsValue* since);
    void OpenMail();
    enum CreateKind { CREATE_COPY, CREATE_FROM_TEMPLATE, CREATE_REPLICA };
    // Creates the database of a new object (refused on a server); false when raised.
    bool TargetPath(const ArgumentText& server, const ArgumentText& file, char* target);
    // CreateCopy, CreateFromTemplate and CreateReplica: a new, open database
    // object with this database's design (and, for a replica, its documents
    // and replica id).
    void CreateFrom(RVsValue* result, const RVsValue* server, const RVsValue* file, CreateKind how,
                    const RVsValue* inherit);
    void Replicate(RVsValue* result, const RVsValue* server);
    void Compact(RVsValue* result);
    void Remove();
    void GetDocumentByID(RVsValue* result, const RVsValue* idArg);
    void GetDocumentByUNID(RVsValue* result, const RVsValue* unidArg);
    void GetView(RVsValue* result, const RVsValue* nameArg);
    void AllDocuments(RVsValue* result);
};

}  // namespace objext
