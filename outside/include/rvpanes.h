// The script language's IDE engine (rvpanes.dll), as the script IDE drives it.
//
// RVEOpen reads the IDE library file: a text file whose optional lines
// "open=<result>" and "resume=<r1>,<r2>,..." set the answer of RVEOpen and of
// the RVEResume calls that follow (default 0); a missing file fails with 27.
// Objects are loaded per document: the engine reads the object's source
// through the host callback (codes 11 to 15), compiles it with the run-time
// engine's compiler and, to compile, writes the object code back (kind 0).
// Raising an event runs the object's handler in the run-time instance given
// to RVEOpen; in debug mode a run pauses before its first statement (2) or at
// a Stop statement (1) until a debugger call resumes it.
#pragma once

#include <windows.h>

#include <stdint.h>

extern "C" {

struct RVEsInstance;
struct RVEsIntMgrSess;
struct RVsApiInstance;

#define RVE_CALL __stdcall
#ifdef RVPANES_BUILD
#define RVE_IMPORT __declspec(dllexport)
#else
#define RVE_IMPORT __declspec(dllimport)
#endif

// Host callback: (instance, unused, command, data, result) -> result code.
typedef uint32_t(RVE_CALL *RVECallback)(RVEsInstance *instance, uint32_t unused, uint16_t command, void *data,
                                        void *result);

enum { RVE_NOTHING_TO_DO = 18, RVE_NO_HANDLER = 1013, RVE_PAUSED = 1, RVE_PAUSED_AT_ENTRY = 2 };
enum { RVE_LOAD_RUN = 0, RVE_LOAD_COMPILE = 1, RVE_LOAD_DEBUG = 2 };

#pragma pack(push, 1)
// Callback 11 data.
struct RVEStreamOpen {
    uint32_t kind; // 1 source text, 0 object code
    uint32_t write;
    void *object;
};
// Callback 13 and 14 result records.
struct RVEStreamIO {
    uint32_t wanted;
    uint32_t got; // read: bytes read; write: the length to write
    void *buffer;
};
#pragma pack(pop)

RVE_IMPORT uint32_t RVE_CALL RVEOpen(const char *path, uint32_t zero, RVEsIntMgrSess *session,
                                                RVsApiInstance *runtime, RVECallback callback, uint32_t zero2,
                                                uint32_t zero3, const char *product, RVEsInstance **instance);
RVE_IMPORT uint32_t RVE_CALL RVEResume(RVEsInstance *instance);
RVE_IMPORT void RVE_CALL RVEClose(RVEsInstance *instance);
RVE_IMPORT void RVE_CALL RVERefConSet(RVEsInstance *instance, void *refcon);
RVE_IMPORT void *RVE_CALL RVERefConGet(RVEsInstance *instance);
RVE_IMPORT uint32_t RVE_CALL RVEObjectLoad(RVEsInstance *instance, uint32_t document, void *object,
                                                      uint32_t mode);
RVE_IMPORT uint32_t RVE_CALL RVEObjectRaiseEvent(RVEsInstance *instance, uint32_t document,
                                                            void *object, void *source, uint32_t eventId,
                                                            uint32_t zero1, uint32_t zero2, uint32_t mode);
RVE_IMPORT uint32_t RVE_CALL RVEObjectUnloadAll(RVEsInstance *instance, uint32_t document);
RVE_IMPORT uint32_t RVE_CALL RVEObjectDeleteAll(RVEsInstance *instance, uint32_t document);
RVE_IMPORT uint32_t RVE_CALL RVEDebugContinue(RVEsInstance *instance, uint32_t document);
RVE_IMPORT uint32_t RVE_CALL RVEDebugStepOver(RVEsInstance *instance, uint32_t document);
RVE_IMPORT uint32_t RVE_CALL RVEDebugStepInto(RVEsInstance *instance, uint32_t document);
RVE_IMPORT uint32_t RVE_CALL RVEDebugStepExit(RVEsInstance *instance, uint32_t document);
RVE_IMPORT uint32_t RVE_CALL RVEDebugStop(RVEsInstance *instance, uint32_t document);
// For tests: the product name given to RVEOpen, the engine session, the number of loaded objects of a document.
RVE_IMPORT const char *RVE_CALL RVEProductName(RVEsInstance *instance);
RVE_IMPORT RVEsIntMgrSess *RVE_CALL RVESessionOf(RVEsInstance *instance);
RVE_IMPORT uint32_t RVE_CALL RVELoadedCount(RVEsInstance *instance, uint32_t document);
// For tests: how often the document's objects were unloaded (RVEObjectUnloadAll).
RVE_IMPORT uint32_t RVE_CALL RVEUnloadCount(RVEsInstance *instance, uint32_t document);
}
