/* What other components of the product hand to the back-end class library
 * (objext.dll) besides the script-extension protocol: its private library
 * messages and their records. */
#ifndef OMBRA_OBJEXT_H
#define OMBRA_OBJEXT_H

#include "corelib.h"
#include "rvprotocol.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Private library messages; the first argument points to the record below,
 * object results go into the 32-bit place the second argument points to. */
enum {
    RVXMSG_EVALUATE = 256,          /* ObjextEvaluateMsg */
    RVXMSG_SETSESSIONCONTEXT = 257, /* ObjextSessionContextMsg */
    RVXMSG_CREATEDBOBJECT = 258,    /* ObjextDbObjectMsg */
    RVXMSG_CREATEDBUNOPENED = 259,  /* ObjextDbUnopenedMsg */
    RVXMSG_CREATEDOCOBJECT = 260,   /* ObjextDocObjectMsg */
    RVXMSG_DESTROYUIDOCUMENT = 261  /* the first argument is the document object */
};

#pragma pack(push, 1)
typedef struct ObjextEvaluateMsg {
    RVsApiInstance *instance;
    const char *formula;
    void *evalRecord; /* AOEvalRecord */
    uint32_t kind;    /* low 16 bits */
} ObjextEvaluateMsg;

typedef struct ObjextSessionContextMsg {
    void *agentContext;
    DatabaseHandle database;
    RVsApiInstance *instance;
} ObjextSessionContextMsg;

typedef struct ObjextDbObjectMsg {
    RVsApiInstance *instance;
    DatabaseHandle database;
} ObjextDbObjectMsg;

typedef struct ObjextDbUnopenedMsg {
    RVsApiInstance *instance;
    const char *server;
    const char *file;
} ObjextDbUnopenedMsg;

/* The user interface's record of a document it hands out (_tag_RVBECallback):
 * the document copies it and, after every change, calls `changed` with the
 * copy's address. */
typedef struct ObjextUICallback {
    void(__stdcall *changed)(struct ObjextUICallback *record);
    uint32_t context;
} ObjextUICallback;

typedef struct ObjextDocObjectMsg {
    uint32_t unused;
    void *database;
    NoteHandle note;
    const void *callback;        /* 8-byte ObjextUICallback, may be null */
    const GUID **documentClassId; /* receives the document class GUID (may be null) */
} ObjextDocObjectMsg;
/* What an evaluation works on (message 256): the caller's compiled formula,
 * the document it is evaluated against and where the result goes. */
typedef struct AOEvalRecord {
    const void *formula;   /* @0: compiled formula (the caller's memory) */
    uint16_t length;       /* @4 */
    uint16_t state;        /* @6: 0xA00 once compiled */
    uint8_t reserved1[16];
    void *document;        /* @24: an OmbraDocument object, or null */
    RVsValue *result;      /* @28 */
    void *allocator;       /* @32: AOEvalAllocator */
    uint16_t compiled;     /* @36: 1 once compiled */
} AOEvalRecord;
#pragma pack(pop)
RV_STATIC_ASSERT(sizeof(ObjextUICallback) == 8, "ObjextUICallback");

/* Kinds of message 256. */
enum { AOEVAL_EVALUATE = 17, AOEVAL_COMPILE = 33, AOEVAL_COMPILE_EVALUATE = 34 };

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
class CAssistant;

/* The caller's allocator of an evaluation: its ninth operation gives a block
 * of `size` bytes that the caller owns. */
class AOEvalAllocator {
public:
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void *Allocate(uint32_t zero, uint32_t size, uint32_t zero2) = 0;
};

/* The running agent's context that the agent runner hands over with message
 * 257. Its ninth operation with `what` AOAGENT_SAVED_DATA answers 0 and the
 * universal id (16 bytes) of the agent's saved-data note in a new memory
 * handle, which the receiver frees. */
enum { AOAGENT_SAVED_DATA = 4, AOAGENT_RESTRICTED = 0x10 };
#pragma pack(push, 1)
class AOAgentContext {
public:
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual CoreStatus GetData(uint16_t what, uint32_t zero, MemHandle *data, uint32_t *length) = 0;

    uint8_t flags;           /* @4: AOAGENT_RESTRICTED (every restricted operation refused on a server) */
    uint8_t reserved1[7];
    DatabaseHandle database; /* @12: the agent's database */
    uint8_t reserved2[18];
    CAssistant *assistant;   /* @34: the running agent */
};
#pragma pack(pop)
#endif

#endif
