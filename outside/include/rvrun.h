/* The script engine's run-time calls (rvengine.dll, ordinals 100 and up), as
 * corelib's script sessions and the IDE engine (rvpanes) call them.
 *
 * The stand-in runs a deliberately small script language, enough for the
 * system's tests and demo; one statement a line, keywords without case:
 *   Sub <name> ... End Sub   a procedure (an event handler when named after an event)
 *   Print <text>             status text: callback RVICB_STATUS
 *   MsgBox <text>            message box: callback RVICB_MSGBOX
 *   Beep                     callback RVICB_BEEP
 *   Error <text>             raises a script error (callback RVICB_ERROR) and ends the run
 *   Stop                     a pause point for the IDE engine's debugger; the run-time engine ignores it
 *   Call <name>              runs procedure <name> of the same module, then goes on
 *   Dim <name> = <text>      makes (or sets) a variable of the run; "Print <name>" prints its value
 *   ' comment, blank lines
 * Compiling makes object code (RVIObjectCode below) that loads back unchanged.
 * Every module also holds two procedures the compiler adds: "BINDEVENTS__"
 * (nothing to do) and "BindEvents"(source), which binds the module's handlers
 * to events raised for the source named by its String argument.
 *
 * Results: 0 success; otherwise an engine error number (RVIERR_*). */
#ifndef OUTSIDE_RVRUN_H
#define OUTSIDE_RVRUN_H

#include "rvprotocol.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RVI_API __stdcall

/* Engine error numbers (the IDE maps 10-57 to its message texts). */
enum {
    RVIERR_ABORT = 12,
    RVIERR_MEMORY = 14,
    RVIERR_EXISTS = 17,
    RVIERR_SYNTAX = 19,
    RVIERR_INVALID_FILE = 24,
    RVIERR_FILE_REVISION = 25,
    RVIERR_OPEN = 27,
    RVIERR_BAD_API_ARG = 32,
    RVIERR_NOT_DEFINED = 35, /* Call of a procedure the module lacks */
    RVIERR_BAD_ARG_COUNT = 38
};

/* Callback codes the engine sends its host. */
enum {
    RVICB_BEEP = 2,
    RVICB_MSGBOX = 21,  /* data: RVIMsgBoxRec */
    RVICB_STATUS = 26,  /* data: the text */
    RVICB_ERROR = 1000  /* data: RVIErrorRec; the host raises or shows it */
};

#pragma pack(push, 1)
typedef struct RVIMsgBoxRec {
    const char *text;
    const char *caption;
    uint16_t style;
    uint16_t answer; /* written by the host */
} RVIMsgBoxRec;
RV_STATIC_ASSERT(sizeof(RVIMsgBoxRec) == 12, "RVIMsgBoxRec");

typedef struct RVIErrorRec {
    uint32_t module;
    uint16_t line; /* 1-based script line, 0 when unknown */
    const char *text;
} RVIErrorRec;
#pragma pack(pop)

typedef uint32_t(RVI_API *RVICallbackFn)(void *refcon, uint16_t code, void *data);

/* An engine instance: its first part is the protocol's RVsApiInstance. */
RVsApiInstance *RVI_API RVIOpen(RVICallbackFn callback, void *refcon);
void RVI_API RVIClose(RVsApiInstance *instance);
void *RVI_API RVIRefConGet(RVsApiInstance *instance);
void RVI_API RVIRefConSet(RVsApiInstance *instance, void *refcon);

/* Class libraries known by name (e.g. "*RVXBE") and classes registered by a
 * host. A class copy keeps its name, number, library, resolve ordinal and events. */
uint16_t RVI_API RVIClassLibraryRegister(RVsApiInstance *instance, const char *name, uint16_t id);
BOOL RVI_API RVIClassLibraryFind(RVsApiInstance *instance, const char *name, uint16_t *id);
uint16_t RVI_API RVIClassRegister(RVsApiInstance *instance, uint16_t nameType, const char *library,
                                  const char *control, uint16_t ordinal, const tag_RVIClassRegDesc *desc,
                                  const GUID *const *classIds);
uint32_t RVI_API RVIClassCount(RVsApiInstance *instance);
/* Class `index` (registration order): its name, library, control name and ordinal; FALSE past the end. */
BOOL RVI_API RVIClassInfo(RVsApiInstance *instance, uint32_t index, char *name, char *library, char *control,
                          uint16_t *ordinal, uint16_t *eventCount);
/* Name of the event with this id in any registered class; FALSE when none has it. */
BOOL RVI_API RVIEventName(RVsApiInstance *instance, uint32_t eventId, char *name, uint32_t size);

/* Object code: "RVOC", u8 revision 1, u16 procedure count, then per procedure
 * u8 name length, the name, u16 statement count, per statement u8 op, u16
 * line, u16 argument length, the argument. Little-endian, no padding. */
/* Compiles `length` bytes of source. With out null only the needed size goes
 * to *codeLength. A syntax error gives RVIERR_SYNTAX and its line in *errorLine. */
uint16_t RVI_API RVICompile(const char *text, uint32_t length, uint8_t *out, uint32_t outSize,
                            uint32_t *codeLength, uint16_t *errorLine);

/* Modules: created empty, then filled from source or object code. */
uint16_t RVI_API RVIModuleCreate(RVsApiInstance *instance, const char *name, uint32_t *module);
void RVI_API RVIModuleDestroy(RVsApiInstance *instance, uint32_t module);
uint16_t RVI_API RVIModuleCompile(RVsApiInstance *instance, uint32_t module, const char *text, uint32_t length);
uint16_t RVI_API RVIModuleLoadCode(RVsApiInstance *instance, uint32_t module, const uint8_t *code, uint32_t length);
uint32_t RVI_API RVIModuleCount(RVsApiInstance *instance);
/* Name of procedure `procedure` (1-based; the compiler's two come last); FALSE past the end. */
BOOL RVI_API RVIModuleProcName(RVsApiInstance *instance, uint32_t module, uint16_t procedure, char *name,
                               uint32_t size);
/* Procedure by name (kind 2: a Sub); *procedure is 1-based. */
uint16_t RVI_API RVIModuleProcFind(RVsApiInstance *instance, uint32_t module, const char *name, uint16_t *procedure,
                                   uint16_t kind);

/* Runs procedure `procedure` of `module` (0: the module's own code, which does
 * nothing) to its end. */
uint16_t RVI_API RVIRun(RVsApiInstance *instance, uint32_t module, uint16_t procedure, uint16_t argCount,
                        const RVsValue *args, uint16_t flag);
/* Resumes a started run; the stand-in's runs never stay suspended, so 0. */
uint16_t RVI_API RVIResume(RVsApiInstance *instance);
/* Raises an error into the running script; non-zero when nothing is running. */
uint16_t RVI_API RVIRaiseError(RVsApiInstance *instance, uint32_t zero1, uint32_t zero2, const char *text,
                               uint16_t kind);
/* Runs the handler bound to `source` for the event, when there is one. */
uint16_t RVI_API RVIRaiseEvent(RVsApiInstance *instance, const char *source, uint32_t eventId);
/* Which module handles the source's events (0 when none). */
uint32_t RVI_API RVIBoundModule(RVsApiInstance *instance, const char *source);

/* Step-wise runs, for the IDE engine's debugger. */
typedef struct RVIRunState RVIRunState;
/* How far a run goes before it pauses again: to its end; to a Stop or a
 * breakpoint; one statement of the current procedure, running calls whole
 * (step over); one statement, into calls (step into); until the current
 * procedure has returned (step exit). All but the first stop at a Stop line
 * or a breakpoint. */
enum { RVIRUN_TO_END = 0, RVIRUN_TO_STOP = 1, RVIRUN_ONE = 2, RVIRUN_INTO = 3, RVIRUN_EXIT = 4 };
/* Starts a run of the handler of `eventId` in `module` (eventId 0: of the
 * procedure named `procedure`); *run stays null when there is none. */
uint16_t RVI_API RVIRunBegin(RVsApiInstance *instance, uint32_t module, uint32_t eventId, const char *procedure,
                             RVIRunState **run);
/* Goes on: 0 when the run ended, 1 when it paused (at a Stop, or after one
 * statement), else an error (the run has ended). *line: the next line when paused. */
uint16_t RVI_API RVIRunContinue(RVIRunState *run, uint16_t how, uint16_t *line);
void RVI_API RVIRunEnd(RVIRunState *run);
/* The script lines (1-based) a step-wise run stops before; replaces the earlier set. */
uint16_t RVI_API RVIRunSetBreakpoints(RVIRunState *run, const uint16_t *lines, uint16_t count);
/* A paused run's call stack: how deep, and frame `depth` (0 = the innermost):
 * its procedure and its line (the next statement, or the call it is in). */
uint16_t RVI_API RVIRunDepth(RVIRunState *run);
BOOL RVI_API RVIRunFrame(RVIRunState *run, uint16_t depth, char *procedure, uint32_t size, uint16_t *line);
/* The run's variables, in the order they were made; setting needs an existing one. */
BOOL RVI_API RVIRunVariable(RVIRunState *run, uint16_t index, char *name, uint32_t nameSize, char *value,
                            uint32_t valueSize);
uint16_t RVI_API RVIRunSetVariable(RVIRunState *run, const char *name, const char *value);

/* Engine strings (kind 2: text of the product's character set). */
uint32_t RVI_API RVIStringCreate(RVsApiInstance *instance, const char *text, uint16_t length, uint16_t kind);
const char *RVI_API RVIStringText(RVsApiInstance *instance, uint32_t string);
void RVI_API RVIStringDeref(RVsApiInstance *instance, uint32_t string);
uint32_t RVI_API RVIStringCount(RVsApiInstance *instance);

#ifdef __cplusplus
}
#endif

#endif
