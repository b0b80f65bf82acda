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
#pragma pack(pop)
RV_STATIC_ASSERT(sizeof(ObjextUICallback) == 8, "ObjextUICallback");

#ifdef __cplusplus
}
#endif

#endif
