// The access-list objects over the core's list block.
#include "acl.h"

#include "database.h"
#include "errors.h"
#include "pool.h"
#include "values.h"

#include <cstring>
#include <vector>

namespace objext {

namespace {

// Members are dispatched by these numbers, which arrive in memberId from the caller, so they
// cannot be renumbered here alone. Values up to 1408 belong to AOAcl and those from 1410 to
// AOAclEntry.
enum : uint32_t {
    ACL_ROLES = 1400,
    ACL_PARENT = 1401,
    ACL_GETFIRSTENTRY = 1402,
    ACL_GETNEXTENTRY = 1403,
    ACL_GETENTRY = 1404,
    ACL_SAVE = 1405,
    ACL_RENAMEROLE = 1406,
    ACL_ADDROLE = 1407,
    ACL_DELETEROLE = 1408,
    ENTRY_ROLES = 1410,
    ENTRY_NAME = 1411,
    ENTRY_LEVEL = 1412,
    ENTRY_NOCRPRIVATEAGENT = 1413,
    ENTRY_NOCRPRIVATEFOLDER = 1414,
    ENTRY_ISAUTHORNOCREATE = 1415,
    ENTRY_ISNODELETE = 1416,
    ENTRY_PARENT = 1417,
    ENTRY_ENABLEROLE = 1419,
    ENTRY_DISABLEROLE = 1420,
    ENTRY_ISROLEENABLED = 1421,
    ENTRY_REMOVE = 1422
};

enum : uint16_t {
    MSG_READ_ACL_FAILED = 4093,
    MSG_INVALID_LEVEL = 4095,
    MSG_NEED_ADT = 4207,
    MSG_SAVE_ACL_FAILED = 4208,
    MSG_NEED_TWO_ROLES = 4209,
    MSG_ROLE_NOT_FOUND = 4210,
    MSG_RENAME_ROLE_FAILED = 4211,
    MSG_ROLE_NAMES_FAILED = 4212,
    MSG_DELETE_ROLE_FAILED = 4213,
    MSG_DELETE_ENTRY_FAILED = 4214,
    MSG_INVALID_ENTRY_NAME = 4216,
    MSG_RENAME_ENTRY_FAILED = 4217,
    MSG_ROLE_EXISTS = 4228,
    MSG_ROLE_TOO_LONG = 4253
};

// One byte of the name buffer is kept for the terminating null.
const uint16_t kRoleMax = ACL_ROLE_NAME_SIZE - 1;

// Reads a little-endian word byte by byte, so `at` may have any alignment: the bytes 34 12 give
// 0x1234.
uint16_t U16(const uint8_t* at)
{
    return (uint16_t)(at[0] | at[1] << 8);
}

// A role as written by scripts, "(Name)" or "[Name]", reduced to its name.
std::string BareRole(const char* role)
{
    // Null counts as empty. One matching pair is removed, so "(Editors)" and "[Editors]" both give
    // "Editors", while the mismatched "(Editors]" stays as it is and "()" becomes empty.
    std::string bare = role ? role : "";
    if (bare.size() >= 2 && ((bare.front() == '(' && bare.back() == ')') || (bare.front() == '[' && bare.back() == ']')))
        bare = bare.substr(1, bare.size() - 2);
    return bare;
}

// Entry names are compared without regard to case, unlike role names, which RoleSlot matches
// exactly. Once the lengths are known to be equal, the size of `a` serves for both sides; `b` must
// not be null.
bool SameName(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), (int)a.size(), b, (int)a.size()) == CSTR_EQUAL;
}

// Every entry record of a list in bucket order, each within the block; the
// core checked the layout when it made or read the list.
template <typename Visit>
void EachEntry(MemHandle list, Visit visit)
{
    uint32_t size = 0;
    OSMemGetSize(list, &size);
    const uint8_t* block = static_cast<const uint8_t*>(OSLockObject(list));
    if (!block)
        return;
    // Set by the visitor's return value: true ends the walk, in this bucket and over the remaining
    // ones.
    bool stop = false;
    // Byte 16 holds the number of buckets and the word at 18 the offset of their table, which has
    // one word per bucket: the offset of its first record, or 0 for an empty bucket.
    for (uint8_t bucket = 0; bucket < block[16] && !stop; bucket++) {
        uint32_t at = U16(block + U16(block + 18) + 2 * bucket);
        // A record has a 20-byte fixed part and the mark 0x4145 at offset 2; the chain is left as
        // soon as either does not hold. The step count bounds the walk, so a chain that links back
        // to itself cannot hang it.
        for (uint32_t steps = 0; at && at + 20 <= size && U16(block + at + 2) == 0x4145 && steps < size && !stop;
             steps++) {
            // The name follows the fixed part without a terminator, so its length comes from the
            // word at 18.
            std::string name((const char*)block + at + 20, U16(block + at + 18));
            // The block is locked during this call and the record pointer is good only that long.
            // Visitors therefore copy what they need and leave changes to the list until the walk
            // is over.
            stop = visit(name, block + at);
            at = U16(block + at);
        }
    }
    OSUnlockObject(list);
}

// Level, roles and flags of the entry `name`; false when the list has none.
bool ReadEntry(MemHandle list, const char* name, uint16_t* level, ACL_PRIVILEGES* roles, uint16_t* flags)
{
    // When no entry matches, the three outputs are left untouched, so callers either preset them
    // or check the result first. A null name matches nothing.
    bool found = false;
    if (name)
        EachEntry(list, [&](const std::string& entryName, const uint8_t* record) {
            if (!SameName(entryName, name))
                return false;
            *level = U16(record + 4);
            std::memcpy(roles->bits, record + 6, ACL_PRIVILEGES_SIZE);
            *flags = U16(record + 16);
            found = true;
            return true;
        });
    return found;
}

}  // namespace

// The new object has no list yet; AOAOpen has to succeed before its roles and entries can be used.
AOAcl::AOAcl(AODatabase* owner) : AOmbra(nullptr, owner->instance, CLASS_ACL), database(owner) {}

// The entry objects go first, because each one's destructor unlinks it from this object's
// `entries` and needs it still alive.
AOAcl::~AOAcl()
{
    AODeleteList(entries);
    entries = nullptr;
    if (list)
        OSMemFree(list);
}

bool AOAcl::AOAOpen()
{
    if (database->AODCheckForOpenDb())
        return false;
    if (CoreStatus status = QSFDbReadACL(database->handle, &list)) {
        // Cleared so that the destructor does not free a handle from a failed read. The general
        // message is raised only when AORaiseOmbraErr returns nonzero.
        list = 0;
        if (AORaiseOmbraErr(status, database->name))
            AORaiseError(MSG_READ_ACL_FAILED, database->name);
        return false;
    }
    return true;
}

// Gives the slot of a role, or -1. An empty name is turned away first because unused slots have
// empty names, and it would otherwise match the first of those. The slot number is also the number
// of the role's bit in every entry.
int AOAcl::RoleSlot(const char* role)
{
    std::string bare = BareRole(role);
    if (bare.empty())
        return -1;
    for (uint16_t slot = 0; slot < ACL_ROLE_SLOTS; slot++) {
        char name[ACL_ROLE_NAME_SIZE];
        if (!ACLGetPrivName(list, slot, name) && bare == name)
            return slot;
    }
    return -1;
}

// Collects the named slots that `take` accepts, in slot order. The list object passes a filter
// that accepts everything, an entry one that tests its own role bits.
template <typename Take>
void AOAcl::RolesToArray(RVsValue* target, Take take)
{
    // A text list of the names (count, lengths, bytes) for the array maker.
    std::vector<std::string> names;
    for (uint16_t slot = 0; slot < ACL_ROLE_SLOTS; slot++) {
        char name[ACL_ROLE_NAME_SIZE];
        if (!ACLGetPrivName(list, slot, name) && name[0] && take(slot))
            names.push_back(name);
    }
    // Counts and lengths are words, but their high bytes stay at the zero the vector starts with.
    // Roles "A" and "Bob" give 02 00, 01 00, 03 00, then A B o b. Appending the bytes does not
    // disturb the length words, as these are addressed by index from the front.
    std::vector<uint8_t> textList(2 + 2 * names.size());
    textList[0] = (uint8_t)names.size();
    for (size_t i = 0; i < names.size(); i++) {
        textList[2 + 2 * i] = (uint8_t)names[i].size();
        textList.insert(textList.end(), names[i].begin(), names[i].end());
    }
    AOTextListToArray(names.empty() ? nullptr : textList.data(), target);
}

// Keeps one object per entry: asking again for the same name, in any case, returns the object made
// earlier. A new one links itself into `entries` in its constructor and is thereby owned by this
// list.
AOAclEntry* AOAcl::FindOrCreateEntry(const char* entryName)
{
    for (ListNode* node = entries; node; node = node->next) {
        AOAclEntry* entry = static_cast<AOAclEntry*>(node);
        if (entry->name && SameName(entry->name, entryName))
            return entry;
    }
    return new (instance) AOAclEntry(this, entryName);
}

// Returns the name following `after` in bucket order, or the first when `after` is null. With A,
// B, C and `after` B, the visit to B sets `passed` and the visit to C delivers the name. The
// result is empty after the last entry, and also when `after` is no longer in the list.
std::string AOAcl::NextName(const char* after)
{
    std::string found;
    bool passed = !after;
    EachEntry(list, [&](const std::string& entryName, const uint8_t*) {
        if (passed) {
            found = entryName;
            return true;
        }
        passed = SameName(entryName, after);
        return false;
    });
    return found;
}

void AOAcl::AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop)
{
    switch (prop->memberId) {
    case ACL_ROLES:
        RolesToArray(prop->value, [](uint16_t) { return true; });
        break;
    case ACL_PARENT:
        SetObject(prop->value, database, CLASS_DATABASE);
        break;
    default:
        AOmbra::AOGetProp(desc, prop);
        break;
    }
}

void AOAcl::AddRole(const char* role)
{
    std::string bare = BareRole(role);
    // The limit applies to the name without its brackets.
    if (bare.size() > kRoleMax) {
        AORaiseError(MSG_ROLE_TOO_LONG, role);
        return;
    }
    if (RoleSlot(role) >= 0) {
        AORaiseError(MSG_ROLE_EXISTS, role);
        return;
    }
    for (uint16_t slot = 0; slot < ACL_ROLE_SLOTS; slot++) {
        char name[ACL_ROLE_NAME_SIZE];
        if (ACLGetPrivName(list, slot, name)) {
            AORaiseError(MSG_ROLE_NAMES_FAILED);
            return;
        }
        // The first unnamed slot is taken, which may be one that DeleteRole emptied. That is why
        // DeleteRole has to clear the bit in the entries: the new role would otherwise be enabled
        // wherever the old one was.
        if (!name[0]) {
            if (ACLSetPrivName(list, slot, bare.c_str()))
                AORaiseError(MSG_ROLE_NAMES_FAILED);
            return;
        }
    }
    AORaiseError(MSG_ROLE_NAMES_FAILED);  // every slot is named
}

void AOAcl::DeleteRole(const char* role)
{
    int slot = RoleSlot(role);
    if (slot < 0) {
        AORaiseError(MSG_ROLE_NOT_FOUND, role);
        return;
    }
    if (ACLSetPrivName(list, (uint16_t)slot, "")) {
        AORaiseError(MSG_DELETE_ROLE_FAILED, role);
        return;
    }
    // The bit of the emptied slot goes from every entry.
    std::vector<std::string> names;
    // Names are gathered first and the entries updated afterwards, since the updates change the
    // same list that the walk holds locked.
    EachEntry(list, [&](const std::string& entryName, const uint8_t*) {
        names.push_back(entryName);
        return false;
    });
    for (const std::string& entryName : names) {
        uint16_t level, flags;
        ACL_PRIVILEGES roles;
        if (ReadEntry(list, entryName.c_str(), &level, &roles, &flags)) {
            // Slot 10 is bit 2 of byte 1, so that byte is masked with 0xFB. The set was read just
            // before because the update writes all role bits, not a single one.
            roles.bits[slot / 8] &= (uint8_t)~(1u << (slot % 8));
            ACLUpdateEntry(list, entryName.c_str(), ACL_UPDATE_ROLES, nullptr, 0, &roles, 0);
        }
    }
}

// Only the name in the slot changes. Entries refer to roles by slot number, so those that had the
// role keep it under the new name.
void AOAcl::RenameRole(const char* from, const char* to)
{
    if (!from || !*from || !to || !*to) {
        AORaiseError(MSG_NEED_TWO_ROLES);
        return;
    }
    int slot = RoleSlot(from);
    if (slot < 0) {
        AORaiseError(MSG_ROLE_NOT_FOUND, from);
        return;
    }
    if (ACLSetPrivName(list, (uint16_t)slot, BareRole(to).c_str()))
        AORaiseError(MSG_RENAME_ROLE_FAILED, from, to);
}

// Methods with a result put it in values[0] and find their arguments from values[1]; those without
// one start their arguments at values[0]. A failure inside a known method is reported by raising
// an error, and the return is still 0; the nonzero status is for unknown members.
uint16_t AOAcl::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case ACL_GETFIRSTENTRY:
    case ACL_GETNEXTENTRY:
    case ACL_GETENTRY: {
        std::string found;
        if (method->memberId == ACL_GETFIRSTENTRY) {
            found = NextName(nullptr);
        } else if (method->memberId == ACL_GETNEXTENTRY) {
            AOmbra* after = ObjectArgument(&values[1]);
            // The walk resumes from the name of the given object, so it must be an entry object
            // and have one.
            if (!after || after->classNo != CLASS_ACLENTRY || !after->name) {
                AORaiseError(MSG_NEED_ADT);
                return 0;
            }
            found = NextName(after->name);
        } else {
            ArgumentText wanted(instance, &values[1]);
            if (!wanted.empty())
                EachEntry(list, [&](const std::string& entryName, const uint8_t*) {
                    // `found` takes the spelling stored in the list, not the one the caller typed.
                    if (SameName(entryName, wanted.get()))
                        found = entryName;
                    return !found.empty();
                });
        }
        // A null object tells the caller that there is no such entry or that the walk has ended.
        SetObject(&values[0], found.empty() ? nullptr : FindOrCreateEntry(found.c_str()), CLASS_ACLENTRY);
        return 0;
    }
    case ACL_SAVE:
        // Additions, renames and flag changes go to the list in memory; this is the step that
        // writes it to the database.
        if (CoreStatus status = QSFDbStoreACL(database->handle, list, 0, 0))
            if (AORaiseOmbraErr(status, database->name))
                AORaiseError(MSG_SAVE_ACL_FAILED, database->name);
        return 0;
    case ACL_RENAMEROLE: {
        ArgumentText from(instance, &values[0]), to(instance, &values[1]);
        RenameRole(from.get(), to.get());
        return 0;
    }
    case ACL_ADDROLE: {
        ArgumentText role(instance, &values[0]);
        AddRole(role.get());
        return 0;
    }
    case ACL_DELETEROLE: {
        ArgumentText role(instance, &values[0]);
        DeleteRole(role.get());
        return 0;
    }
    default:
        return RVSTATUS_NO_MEMBER;
    }
}

AOAclEntry::AOAclEntry(AOAcl* owner, const char* entryName)
    : AOmbra(entryName, owner->instance, CLASS_ACLENTRY), acl(owner)
{
    AOLinkAtHead(acl->entries, this);
}

AOAclEntry::~AOAclEntry()
{
    AOUnlink(acl->entries, this);
}

// Looks the entry up by name on each call and keeps no copy, so changes made to the list through
// other objects are seen at once.
bool AOAclEntry::Read(uint16_t* level, ACL_PRIVILEGES* roles, uint16_t* flags)
{
    return ReadEntry(acl->list, name, level, roles, flags);
}

void AOAclEntry::AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop)
{
    // These presets stand when the entry is not found: such an object answers level 0 and no
    // roles, and no error is raised.
    uint16_t level = 0, flags = 0;
    ACL_PRIVILEGES roles = {};
    Read(&level, &roles, &flags);
    RVsValue* value = prop->value;
    switch (prop->memberId) {
    case ENTRY_ROLES:
        // Tests the slot's bit: slot 10 is read as bits[1] shifted right by 2.
        acl->RolesToArray(value, [&](uint16_t slot) { return (roles.bits[slot / 8] >> (slot % 8)) & 1; });
        break;
    case ENTRY_NAME:
        SetString(instance, value, name ? name : "");
        break;
    case ENTRY_LEVEL:
        SetInteger(value, (int16_t)level);
        break;
    case ENTRY_NOCRPRIVATEAGENT:
        // The flag forbids and the property permits, so the answer is inverted: 1 when the flag is
        // clear. AOSetProp inverts it the same way, by setting the flag when 0 is assigned.
        SetInteger(value, (flags & ACL_FLAG_NOCREATE_AGENT) ? 0 : 1);
        break;
    case ENTRY_NOCRPRIVATEFOLDER:
        SetInteger(value, (flags & ACL_FLAG_NOCREATE_FOLDER) ? 0 : 1);
        break;
    case ENTRY_ISAUTHORNOCREATE:
        SetBoolean(value, (flags & ACL_FLAG_AUTHOR_NOCREATE) != 0);
        break;
    case ENTRY_ISNODELETE:
        SetBoolean(value, (flags & ACL_FLAG_NODELETE) != 0);
        break;
    case ENTRY_PARENT:
        SetObject(value, acl, CLASS_ACL);
        break;
    default:
        AOmbra::AOGetProp(desc, prop);
        break;
    }
}

// The update replaces the whole flag word, so the current one is read first and just the wanted
// bit changed. If the entry is not in the list, nothing happens.
void AOAclEntry::SetFlag(uint16_t flag, bool set)
{
    uint16_t level, flags;
    ACL_PRIVILEGES roles;
    if (!Read(&level, &roles, &flags))
        return;
    flags = set ? (uint16_t)(flags | flag) : (uint16_t)(flags & ~flag);
    ACLUpdateEntry(acl->list, name, ACL_UPDATE_FLAGS, nullptr, 0, nullptr, flags);
}

void AOAclEntry::AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop)
{
    switch (prop->memberId) {
    case ENTRY_NAME: {
        ArgumentText text(instance, prop->value);
        if (text.empty() || std::strlen(text.get()) > ACL_NAME_MAX) {
            AORaiseError(MSG_INVALID_ENTRY_NAME, text.get());
            return;
        }
        // The list is renamed first, under the old name as key. The object's own name follows only
        // on success, so the two still agree after a refusal.
        if (ACLUpdateEntry(acl->list, name ? name : "", ACL_UPDATE_NAME, text.get(), 0, nullptr, 0)) {
            AORaiseError(MSG_RENAME_ENTRY_FAILED, name);
            return;
        }
        RVBEFree(name);
        name = RVBEStrDup(instance, text.get());
        return;
    }
    case ENTRY_LEVEL: {
        int16_t level = IntegerArgument(prop->value);
        // A level outside the range stops the condition before the update is tried, so the list is
        // not touched; a refused update raises the same error.
        if (level < ACL_LEVEL_NOACCESS || level > ACL_LEVEL_MANAGER ||
            ACLUpdateEntry(acl->list, name ? name : "", ACL_UPDATE_LEVEL, nullptr, (uint16_t)level, nullptr, 0))
            AORaiseError(MSG_INVALID_LEVEL);
        return;
    }
    case ENTRY_NOCRPRIVATEAGENT:
        SetFlag(ACL_FLAG_NOCREATE_AGENT, IntegerArgument(prop->value) == 0);
        return;
    case ENTRY_NOCRPRIVATEFOLDER:
        SetFlag(ACL_FLAG_NOCREATE_FOLDER, IntegerArgument(prop->value) == 0);
        return;
    case ENTRY_ISAUTHORNOCREATE:
        SetFlag(ACL_FLAG_AUTHOR_NOCREATE, IntegerArgument(prop->value) != 0);
        return;
    case ENTRY_ISNODELETE:
        SetFlag(ACL_FLAG_NODELETE, IntegerArgument(prop->value) != 0);
        return;
    default:
        AOmbra::AOSetProp(desc, prop);
        return;
    }
}

// Serves as both query and change: with `answer` given it reports the role's state and returns
// before any update, and `enable` has no effect. An unknown role and an entry missing from the
// list raise the same error.
void AOAclEntry::SetRole(const char* role, bool enable, RVsValue* answer)
{
    int slot = acl->RoleSlot(role);
    uint16_t level, flags;
    ACL_PRIVILEGES roles;
    if (slot < 0 || !Read(&level, &roles, &flags)) {
        AORaiseError(MSG_ROLE_NOT_FOUND, role);
        return;
    }
    // For slot 13 this is 0x20 in byte 1.
    uint8_t bit = (uint8_t)(1u << (slot % 8));
    if (answer) {
        SetBoolean(answer, (roles.bits[slot / 8] & bit) != 0);
        return;
    }
    roles.bits[slot / 8] = enable ? (uint8_t)(roles.bits[slot / 8] | bit) : (uint8_t)(roles.bits[slot / 8] & ~bit);
    ACLUpdateEntry(acl->list, name, ACL_UPDATE_ROLES, nullptr, 0, &roles, 0);
}

uint16_t AOAclEntry::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case ENTRY_ENABLEROLE:
    case ENTRY_DISABLEROLE: {
        ArgumentText role(instance, &values[0]);
        SetRole(role.get(), method->memberId == ENTRY_ENABLEROLE, nullptr);
        return 0;
    }
    case ENTRY_ISROLEENABLED: {
        ArgumentText role(instance, &values[1]);
        SetRole(role.get(), false, &values[0]);
        return 0;
    }
    case ENTRY_REMOVE:
        // The entry leaves the list first; if that fails, the object stays usable.
        if (ACLDeleteEntry(acl->list, name ? name : "")) {
            AORaiseError(MSG_DELETE_ENTRY_FAILED, name);
            return 0;
        }
        // The destructor takes the object out of the owner's `entries`. No member may be touched
        // after this, so the method returns directly.
        delete this;
        return 0;
    default:
        return RVSTATUS_NO_MEMBER;
    }
}

}  // namespace objext
