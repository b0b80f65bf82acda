/* The script engine's stand-in (rvengine.dll), as hosts and tests drive it.
 *
 * An engine instance loads class libraries by file name, runs their library
 * messages, keeps what they register (deep copies of classes, members and
 * constants) and offers them the services table of the script-extension
 * protocol (rvprotocol.h). A host then works the way a script would: it
 * creates objects of a class by name, gets and sets properties and calls
 * methods by name with typed values, and reads back values and raised errors,
 * or runs a small script over those calls (RVERunScript).
 *
 * Values: numbers live in the RVsValue itself (helpers below); Strings hold
 * engine string handles made with RVEStringValue, freed with the engine.
 * Every call that reaches a library first clears the instance's last error.
 * An instance is used from one thread at a time; instances are independent. */
#ifndef OUTSIDE_RVENGINE_H
#define OUTSIDE_RVENGINE_H

#include "rvprotocol.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RVE_API __stdcall

typedef struct RVEngine RVEngine;

/* Engine statuses of the host calls (library statuses pass through unchanged). */
enum {
    RVE_ERR_LOAD = 0x101,      /* the library file cannot be loaded */
    RVE_ERR_ENTRY = 0x102,     /* no MainEntryPoint, or a wrong interface version */
    RVE_ERR_NOCLASS = 0x103,   /* no class of that name */
    RVE_ERR_NOMEMBER = 0x104,  /* the class has no member of that name and kind */
    RVE_ERR_NOTOBJECT = 0x105, /* the value is no live extension object */
    RVE_ERR_ARGS = 0x106,      /* too many arguments, or a required one missing */
    RVE_ERR_READONLY = 0x107,  /* set of a read-only property */
    RVE_ERR_BADREG = 0x108,    /* a registration record the engine refuses */
    RVE_ERR_NOPROC = 0x109,    /* the registered control procedure is not exported */
    RVE_ERR_DUPLICATE = 0x10A, /* a class of that name is registered already */
    RVE_ERR_NOMEMORY = 0x10B,
    RVE_ERR_NOTARRAY = 0x10C
};

/* ---- Instances and libraries ---- */

RVEngine *RVE_API RVECreateEngine(void);
/* Terminates the instance in every library it loaded (RVXMSG_TERMINATE, last
 * loaded first), unloads them and frees everything of the instance. */
void RVE_API RVEDestroyEngine(RVEngine *engine);
RVsApiInstance *RVE_API RVEInstanceOf(RVEngine *engine);

/* Loads a class library by file name (a library loads once per instance):
 * MainEntryPoint, version check, then RVXMSG_INITIALIZE with this instance
 * and the library's module. Answers the library's answer to the initialise
 * message, or an RVE_ERR_ status. */
int32_t RVE_API RVELoadLibrary(RVEngine *engine, const char *file);
/* Sends a library message to a loaded library's message procedure. */
int32_t RVE_API RVELibraryMessage(RVEngine *engine, const char *file, uint32_t message, uintptr_t arg1,
                                  uintptr_t arg2, BOOL *sent);
/* Answer of the library's MainEntryPoint record (version and message procedure). */
BOOL RVE_API RVELibraryEntry(RVEngine *engine, const char *file, RVsLibEntry *entry);

/* ---- What the libraries registered, in registration order ---- */

typedef struct RVEClassInfo {
    char name[64];
    char library[64];
    char procName[64];
    uint32_t version;  /* of the registration record */
    uint32_t nameType; /* RVREGNAMETYPE */
    uint16_t number, parent, flags, ordinal;
    uint32_t hundred;  /* the record's field at +12 */
    GUID classId;
    uint32_t propCount, methodCount, eventCount;
} RVEClassInfo;

enum { RVE_PROPERTY = 1, RVE_METHOD = 2, RVE_EVENT = 3 };
typedef struct RVEMemberInfo {
    char name[64];
    uint32_t id;
    uint32_t type;         /* properties: declared type */
    uint32_t flags;        /* properties: RVPROP_READONLY */
    uint32_t kindAndCount; /* methods */
    uint32_t signatureCount;
    uint32_t signature[24]; /* methods: result, RVDECL_SELF, parameters */
} RVEMemberInfo;

uint32_t RVE_API RVEClassCount(RVEngine *engine);
BOOL RVE_API RVEGetClass(RVEngine *engine, uint32_t index, RVEClassInfo *info);
/* Members of one kind, in the order the class registered them. */
BOOL RVE_API RVEGetMember(RVEngine *engine, uint32_t classIndex, uint32_t kind, uint32_t index,
                          RVEMemberInfo *info);
uint32_t RVE_API RVEConstantCount(RVEngine *engine);
BOOL RVE_API RVEGetConstant(RVEngine *engine, uint32_t index, char *name, uint32_t nameSize, int32_t *value);
/* The value of a constant by name; FALSE when none is registered. */
BOOL RVE_API RVEFindConstant(RVEngine *engine, const char *name, int32_t *value);

/* ---- Working as a script ---- */

/* New <className>(args): RVICMSG_CREATE with the constructor's arguments; on
 * success *object is the new object (type RVTYPE_OBJECT) and the engine holds
 * one reference to it (RVICMSG_ADDREF). A class that makes nothing leaves
 * *object empty. Answers the class control's status or an RVE_ERR_ status. */
uint16_t RVE_API RVENew(RVEngine *engine, const char *className, const RVsValue *args, uint32_t argCount,
                        RVsValue *object);
/* Properties by name. A name the class does not declare is bound by the object
 * (RVICMSG_BINDMEMBER) when its class binds members (flag 2). */
uint16_t RVE_API RVEGetProperty(RVEngine *engine, const RVsValue *object, const char *name, RVsValue *value);
uint16_t RVE_API RVESetProperty(RVEngine *engine, const RVsValue *object, const char *name, const RVsValue *value);
/* Calls a method by name. Arguments are converted to the declared parameter
 * types; left-out optional ones are sent as omitted. The result (empty for a
 * method without result) goes to *result, which may be null. */
uint16_t RVE_API RVECallMethod(RVEngine *engine, const RVsValue *object, const char *name, const RVsValue *args,
                               uint32_t argCount, RVsValue *result);
/* Reference messages for an object value. */
uint16_t RVE_API RVEAddRef(RVEngine *engine, const RVsValue *object);
uint16_t RVE_API RVERelease(RVEngine *engine, const RVsValue *object);
uint16_t RVE_API RVEDelete(RVEngine *engine, const RVsValue *object);
/* Any other class-control message, sent to the object's class control. */
uint16_t RVE_API RVEClassMessage(RVEngine *engine, const RVsValue *object, uint32_t message, tag_AdtMsgParam param);

/* TRUE while the library has not reported the object deleted (ObjectDeleted). */
BOOL RVE_API RVEIsAlive(RVEngine *engine, const RVsValue *object);
/* How many objects the libraries reported deleted in this instance. */
uint32_t RVE_API RVEDeletedCount(RVEngine *engine);

/* Variant arguments go by reference (base type 12 pointing at the caller's
 * value) unless this is switched off; then they go as values of their own type. */
void RVE_API RVESetVariantByReference(RVEngine *engine, BOOL byReference);

/* ---- Scripts over the loaded classes ---- */

/* Compiles a script and runs its procedure `procedure` (a Sub) against this
 * instance's classes, one statement a line, keywords without case:
 *   Sub <name>[()] ... End Sub
 *   Dim <var> [As <type>] [, ...]       Integer, Long, Single, Double, Date,
 *                                      String, Boolean, Variant or a class;
 *                                      As New <Class>[(args)] makes the object
 *   Set <var> = New <Class>[(args)]    an object (RVENew)
 *   Set <var> = <value>, [Let] <var> = <value>   a value
 *   <var>.<Member>... = <value>        sets a property
 *   <var>.<Member>... [args]           calls a method, its result dropped
 *   Do While <value> ... Loop
 *   If <value> Then ... [ElseIf <value> Then ...]... [Else ...] End If
 *   If <value> Then <statement> [Else <statement>]   on one line
 *   ForAll <var> In <value> ... End ForAll   each element of an array
 *   Error <number>[, <message>]        raises that error and ends the run
 *   Error <text>                       ends the run
 *   ' comment, blank lines; a comment may end a line
 * Values: "text" ("" inside is a quote), numbers (whole ones are Longs),
 * True, False, a variable, or a variable followed by members,
 * var.A.B(args).C, each read in turn: a method's result, else without
 * arguments a property; and operators over values, from the tightest: ^,
 * unary -, * /, \ (whole division), Mod, + -, & (joins texts), comparisons
 * = <> < > <= >=, Not, And, Or; parentheses group. Arithmetic takes Empty
 * as 0; whole operands give a Long, others a Double ("/" and "^" always);
 * "+" also joins two Strings. Comparisons give Booleans: numbers by value,
 * Strings by their bytes, objects by identity with = and <> only. Not, And
 * and Or work bit by bit on numbers and logically on Booleans and objects.
 * A variable never set reads as empty; one declared with a type starts at
 * its type's value (0, "", False, Nothing) and converts what it is given
 * (halves round to even). A value holds as a condition when it is a live
 * object or a non-zero number. A loop runs at most 100000 times.
 *
 * Answers 0; RVIERR_SYNTAX with its 1-based line in end->line for a script
 * that does not compile (nothing has run); RVIERR_NOT_DEFINED when there is
 * no such procedure; RVIERR_ABORT when the run stopped at end->line: at an
 * Error statement or an endless loop, at a host call that failed (its
 * status, an RVE_ERR_ one or the library's own, in end->call), or at an
 * error raised in it: by the library, by Error <number>, or by the
 * language (6 "Overflow", 11 "Division by zero", 13 "Type mismatch"), its
 * number in end->raised, readable with RVELastError like a library's (the
 * text of Error's message, else "User-defined error"). `end` may be null. */
typedef struct RVEScriptEnd {
    uint16_t line;
    uint16_t call;
    uint16_t raised;
} RVEScriptEnd;
uint16_t RVE_API RVERunScript(RVEngine *engine, const char *text, const char *procedure, RVEScriptEnd *end);

/* ---- Errors raised into the instance ---- */

/* The last error a library raised since the last call that reached it (or a
 * script run raised, RVERunScript): TRUE and its number and text (cut to
 * size - 1) when there is one. */
BOOL RVE_API RVELastError(RVEngine *engine, uint16_t *number, char *text, uint32_t size);
/* How many errors were raised into the instance since it was created. */
uint32_t RVE_API RVEErrorCount(RVEngine *engine);

/* ---- Events raised into the instance ---- */

/* The ids of the events libraries raised (RaiseEvent) since the last call, in
 * order (at most `size` copied into `ids`); answers their count and forgets them. */
uint32_t RVE_API RVERaisedEvents(RVEngine *engine, uint32_t *ids, uint32_t size);

/* ---- Values ---- */

/* A String value holding a copy of the text (freed with the engine). */
void RVE_API RVEStringValue(RVEngine *engine, const char *text, RVsValue *value);
/* Text of a String value (a string handle) into the buffer; answers its
 * length, or -1 when the value is no String. A null handle reads as "". */
int32_t RVE_API RVEValueText(RVEngine *engine, const RVsValue *value, char *buffer, uint32_t size);
/* Arrays: element count (0 and FALSE for no array), lower bound and the
 * element as a value (Strings as string handles, objects as object values). */
/* A 0-based array of `count` elements of a declared type (RVDECL_INTEGER,
 * RVDECL_LONG, RVDECL_DOUBLE from numbers or Dates, RVDECL_STRING from String
 * values, RVDECL_VARIANT from any values, copied as they are), to be passed as
 * an argument; freed with the engine. RVE_ERR_ARGS for an element that does
 * not fit the type. */
uint16_t RVE_API RVEArrayValue(RVEngine *engine, uint32_t elementType, const RVsValue *elements, uint32_t count,
                               RVsValue *value);
BOOL RVE_API RVEArrayBounds(RVEngine *engine, const RVsValue *value, int32_t *lower, int32_t *upper);
BOOL RVE_API RVEArrayElement(RVEngine *engine, const RVsValue *value, int32_t index, RVsValue *element);
/* Reads a Date value as "YYYY-MM-DD HH:MM:SS" the way the engine writes dates. */
BOOL RVE_API RVEDateText(RVEngine *engine, double date, char *buffer, uint32_t size);

static inline RVsValue RVEEmpty(void)
{
    RVsValue v = {{0}, RVTYPE_EMPTY, {0}};
    return v;
}
static inline RVsValue RVEInteger(int16_t i)
{
    RVsValue v = RVEEmpty();
    v.v.i = i;
    v.type = RVTYPE_INTEGER;
    return v;
}
static inline RVsValue RVELong(int32_t l)
{
    RVsValue v = RVEEmpty();
    v.v.l = l;
    v.type = RVTYPE_LONG;
    return v;
}
static inline RVsValue RVEDouble(double d)
{
    RVsValue v = RVEEmpty();
    v.v.d = d;
    v.type = RVTYPE_DOUBLE;
    return v;
}
static inline RVsValue RVEDate(double d)
{
    RVsValue v = RVEDouble(d);
    v.type = RVTYPE_DATE;
    return v;
}
static inline RVsValue RVEBoolean(int b)
{
    RVsValue v = RVEEmpty();
    v.v.i = (int16_t)(b ? -1 : 0);
    v.type = RVTYPE_BOOLEAN;
    return v;
}
static inline uint16_t RVEBaseType(const RVsValue *v)
{
    return (uint16_t)(v->type & RVTYPE_BASE_MASK);
}

#ifdef __cplusplus
}
#endif

#endif
