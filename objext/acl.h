// OmbraACL and OmbraACLEntry: a database's access-control list, read once
// and changed in memory until Save writes it back.
#pragma once

#include "aombra.h"

#include <string>

namespace objext {

class AODatabase;
class AOAclEntry;

class AOAcl : public AOmbra {
public:
    // Joins nothing yet: AOAOpen reads the database's list.
    explicit AOAcl(AODatabase* database);
    // Deletes the entry objects and frees the list.
    ~AOAcl() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // Reads the list of the open database; raises 4093 and answers false on failure.
    bool AOAOpen();
    // The slot of a role (brackets and parentheses removed); -1 when none.
    int RoleSlot(const char* role);
    // The object of the entry `name`, made when the list has none yet.
    AOAclEntry* FindOrCreateEntry(const char* name);
    // A String array of the role names whose slots pass `take`.
    template <typename Take>
    void RolesToArray(RVsValue* target, Take take);

    AODatabase* database;
    MemHandle list = 0;
    AOmbra* entries = nullptr;  // AOAclEntry objects, newest first

private:
    // The entry name following `after` in bucket order (null: the first); "" at the end.
    std::string NextName(const char* after);
    void AddRole(const char* role);
    void DeleteRole(const char* role);
    void RenameRole(const char* from, const char* to);
};

class AOAclEntry : public AOmbra {
public:
    AOAclEntry(AOAcl* acl, const char* name);
    ~AOAclEntry() override;

    void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop) override;
    uint16_t AODispatchMethod(tag_AdtMsgMethod* method) override;

    // Level, roles and flags of the entry in the list; false when it is gone.
    bool Read(uint16_t* level, ACL_PRIVILEGES* roles, uint16_t* flags);

    AOAcl* acl;

private:
    void SetRole(const char* role, bool enable, RVsValue* answer);
    void SetFlag(uint16_t flag, bool set);
};

}  // namespace objext
