// The base of every script object of the library, and the intrusive list its
// objects are kept in by their parents.
#pragma once

#include <stddef.h>

#include "corelib.h"
#include "rvprotocol.h"

namespace objext {

// An intrusive doubly linked node; both links are null while unlinked. A
// node is in at most one list at a time (its parent's).
class ListNode {
public:
    ListNode() = default;
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;
    virtual ~ListNode();

    void AddBefore(ListNode* node);                    // links `node` in front of this one
    void AddAfter(ListNode* node);                     // links `node` behind this one
    void AddListAfter(ListNode* first, ListNode* last);  // links a whole chain behind this one
    void RemoveNode();                                 // unlinks this node, joining its neighbours
    void DestroyNode();                                // unlinks and deletes it
    uint32_t LLCountNodes() const;                     // this node and those after it

    ListNode* next = nullptr;
    ListNode* prev = nullptr;
};

// Deletes every node of a chain, following the next links.
void AODeleteList(ListNode* first);

class AOmbra;
// Links `node` at the head of the list `head` / unlinks it from that list.
void AOLinkAtHead(AOmbra*& head, AOmbra* node);
void AOUnlink(AOmbra*& head, AOmbra* node);

// Class numbers (= string ids of the class names).
enum : uint16_t {
    CLASS_SESSION = 1,
    CLASS_DATABASE = 2,
    CLASS_VIEW = 3,
    CLASS_DOCUMENT = 4,
    CLASS_ITEM = 5,
    CLASS_RTITEM = 6,
    CLASS_NEWSLETTER = 7,
    CLASS_DATETIME = 8,
    CLASS_AGENT = 9,
    CLASS_DBDIRECTORY = 10,
    CLASS_DOCCOLLECTION = 11,
    CLASS_LOG = 12,
    CLASS_ACL = 13,
    CLASS_ACLENTRY = 14,
    CLASS_VIEWCOLUMN = 15,
    CLASS_EMBEDDED = 16,
    CLASS_COUNT = 16
};

// Class ids by class number {291314NN-2EED-1069-BF5D-00DD011186B7}; entry 0 is the null GUID.
extern const GUID* const kClassIds[CLASS_COUNT + 1];

// Every script object. Objects come from the pool: `new (instance) T(...)`
// answers null (4001 raised into that instance) when the pool has no room.
class AOmbra : public ListNode {
public:
    // `name` is copied when not null and not empty.
    AOmbra(const char* name, RVsApiInstance* instance, uint16_t classNo);
    // Tells the engine the object is gone, frees the name and unlinks.
    ~AOmbra() override;

    virtual void AORemoveObj();
    virtual uint16_t AOClassControl(uint32_t message, tag_AdtInstDesc* desc, tag_AdtMsgParam param);
    virtual void AOGetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop);
    virtual void AOSetProp(tag_AdtInstDesc* desc, tag_AdtMsgProp* prop);
    // Runs a method; 0, or RVSTATUS_NO_MEMBER for an id the class lacks.
    virtual uint16_t AODispatchMethod(tag_AdtMsgMethod* method) = 0;
    virtual uint16_t AOQueryBindMember(tag_AdtMsgBindMember* bind);

    static void* operator new(size_t size, RVsApiInstance* instance) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, RVsApiInstance* instance) noexcept;

    // Raises a message of the library's table into the object's instance.
    void AORaiseError(uint16_t id, const char* insert1 = nullptr, const char* insert2 = nullptr,
                      const char* insert3 = nullptr, const char* insert4 = nullptr);
    // Raises the core's text for a status (see RaiseCoreStatus); 1 when it has none.
    uint16_t AORaiseOmbraErr(CoreStatus status, const char* name = nullptr);
    // A core failure: the core's text for it (with `name`), else message `fallback` with `insert`.
    void AORaiseCore(CoreStatus status, uint16_t fallback, const char* name = nullptr, const char* insert = nullptr);

    // A core date-time as a script Date: the value's local fields, or GMT fields.
    void AOConvertOmbraDate(const TIMEDATE* value, uint16_t local, double* date);
    // A script Date (local time of this machine) as a core date-time.
    void AOConvertRVIDate(const double* date, TIMEDATE* value);

    // A 0-based String array of a locked text list (no prefix), each entry's
    // NUL bytes turned into line feeds; a null or empty list gives one empty
    // string. The array is assigned to `target`.
    void AOTextListToArray(const void* list, RVsValue* target);
    // A 0-based Double array of the single entries of a number or time range
    // (after its type word); times become local script Dates.
    void AONumDateListToArray(uint16_t type, const void* range, RVsValue* target);
    // A one-element array of an item value (`value` at its type word, `length`
    // counting it): a number, a time as a local Date, a text, or a user id's
    // text; other types leave `target` untouched.
    void AOValueToArray(uint16_t type, const void* value, uint32_t length, RVsValue* target);
    // An item value (`value` at its type word, `length` counting it) as a
    // script value: numbers, times and texts as one-element arrays, ranges
    // and text lists as arrays; other types leave `target` untouched.
    void AOValueToVariant(uint16_t type, const void* value, uint32_t length, RVsValue* target);
    // A 0-based array of objects of class `classNo` (null elements are
    // Nothing) assigned to `target`; false when the engine refuses it.
    bool AOObjectArray(uint16_t classNo, AOmbra* const* objects, size_t count, RVsValue* target);

    uint16_t refCount = 0;
    RVsApiInstance* instance;
    char* name = nullptr;  // owned copy, null when none
    uint16_t classNo;
};

}  // namespace objext
