/* Script-extension protocol: the contract between the script engine and the
 * class libraries that add classes to the script language. The engine (and its
 * stand-in) and every class library of the system compile against this header.
 *
 * Calling conventions, fixed once here for every library and the engine:
 *   - every entry, message procedure, class control and engine service is
 *     __stdcall (arguments removed by the callee);
 *   - the engine's services are a table of __stdcall function pointers reached
 *     through the service object's first word, each called with the service
 *     object first and the engine instance second ("object first"); they are
 *     not C++ virtual functions (i686 g++ would make those thiscall).
 *
 * All records are packed; integers are little-endian, pointers 32-bit. */
#ifndef OMBRA_RVPROTOCOL_H
#define OMBRA_RVPROTOCOL_H

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define RV_STATIC_ASSERT static_assert
#else
#define RV_STATIC_ASSERT _Static_assert
#endif

#define RV_INTERFACE_VERSION 0x10000u

typedef struct RVsApiServices RVsApiServices;
typedef void *RVsModule;   /* engine's handle of a library's registration, passed back unchanged */
typedef void *RVsString;   /* engine's script string handle */
typedef uint32_t RVsObjRef; /* script object reference made by ObjectReference */

#pragma pack(push, 1)

/* What MainEntryPoint fills: +0 untouched, +4 interface version, +8 message procedure. */
typedef int32_t(__stdcall *RvxMsgProcFn)(uint32_t message, uintptr_t arg1, uintptr_t arg2);
typedef struct RVsLibEntry {
    uint32_t reserved;
    uint32_t version;
    RvxMsgProcFn msgProc;
} RVsLibEntry;
RV_STATIC_ASSERT(sizeof(RVsLibEntry) == 12, "RVsLibEntry");

/* One engine instance; its pointer is the instance's identity. A library reads
 * only the service object at +30; the rest belongs to the engine. */
typedef struct RVsApiInstance {
    uint8_t engine[30];
    RVsApiServices *services;
} RVsApiInstance;
RV_STATIC_ASSERT(offsetof(RVsApiInstance, services) == 30, "RVsApiInstance services");

/* Type word of RVsValue: base type in the low seven bits, flags above. */
enum {
    RVTYPE_EMPTY = 0,
    RVTYPE_NULL = 1,
    RVTYPE_INTEGER = 2,   /* s16 */
    RVTYPE_LONG = 3,      /* s32 */
    RVTYPE_SINGLE = 4,
    RVTYPE_DOUBLE = 5,
    RVTYPE_CURRENCY = 6,  /* s64 count of ten-thousandths */
    RVTYPE_DATE = 7,      /* Double: days since 30 December 1899, time as the fraction */
    RVTYPE_STRING = 8,    /* +0 script string handle (or, as an argument, a text pointer) */
    RVTYPE_BOOLEAN = 11,  /* 0 or -1 in the low 16 bits */
    RVTYPE_VARIANT = 12,  /* array elements; as an argument: +0 points to the caller's value */
    RVTYPE_OLE = 13,      /* +0 OLE interface pointer */
    RVTYPE_OBJECT = 0x20, /* +0 library object handle, +4 pointer to the class GUID */
    RVTYPE_BASE_MASK = 0x7F,
    RVTYPE_OMITTED = 0x80,  /* optional argument left out */
    RVTYPE_BYREF = 0x200,   /* value reached through one more pointer */
    RVTYPE_ARRAY2 = 0x1000, /* second array form, read like RVTYPE_ARRAY */
    RVTYPE_ARRAY = 0x2000,  /* +0 engine array handle */
    RVTYPE_BYREF2 = 0x4000
};

/* The 16-byte script value in which all data crosses. */
typedef struct RVsValue {
    union {
        int16_t i;
        int32_t l;
        double d;
        void *p;
        RVsString str;
        struct {
            void *handle;
            const GUID *classId;
        } obj;
        uint8_t bytes[8];
    } v;
    uint16_t type;
    uint8_t engine[6];
} RVsValue;
RV_STATIC_ASSERT(sizeof(RVsValue) == 16, "RVsValue");
RV_STATIC_ASSERT(offsetof(RVsValue, type) == 8, "RVsValue type");

/* Engine array handle: its first word points to the element storage. The
 * element type and the bounds of the one dimension follow, so that a library
 * can read an array it receives as an argument: elements of a declared type
 * (RVDECL_*; strings as string handles, Variants as 16-byte RVsValues),
 * count = (uint16_t)(upper - lower + 1), 0 for an array without elements. */
#pragma pack(push, 1)
typedef struct RVsArrayHead {
    void *elements;
    uint32_t elementType;
    uint16_t dimensions;
    uint16_t lower;
    uint16_t upper;
} RVsArrayHead;
#pragma pack(pop)
RV_STATIC_ASSERT(sizeof(RVsArrayHead) == 14, "RVsArrayHead");
typedef RVsArrayHead *RVsArray;

/* What ArrayCreate is asked to make; the library makes one-dimensional arrays. */
typedef struct RVsArrayDesc {
    uint32_t elementType; /* a declared type (RVDECL_*) */
    uint16_t dimensions;
    uint16_t lower;
    uint16_t upper;
} RVsArrayDesc;
RV_STATIC_ASSERT(sizeof(RVsArrayDesc) == 10, "RVsArrayDesc");

/* Bounds for ArrayRedim: {1, 0, upper}. */
typedef struct RVsArrayBounds {
    uint16_t one;
    uint16_t zero;
    uint16_t upper;
} RVsArrayBounds;
RV_STATIC_ASSERT(sizeof(RVsArrayBounds) == 6, "RVsArrayBounds");

/* Either year, month, day or hour, minute, second. */
typedef struct RVsDateParts {
    uint16_t a, b, c;
} RVsDateParts;
RV_STATIC_ASSERT(sizeof(RVsDateParts) == 6, "RVsDateParts");

/* Declared types of properties, results and parameters. */
enum {
    RVDECL_VARIANT = 0,
    RVDECL_INTEGER = 1,
    RVDECL_LONG = 2,
    RVDECL_DOUBLE = 4,
    RVDECL_STRING = 6,
    RVDECL_NONE = 0xA,            /* method without result */
    RVDECL_OBJECT = 0x8209,       /* | class number << 16 */
    RVDECL_PARAM = 0x800,         /* on every parameter */
    RVDECL_STRING_PARAM = 0x20,   /* on String parameters (0x826) */
    RVDECL_OPTIONAL = 0x80
};
#define RVDECL_OBJECT_OF(classNo) ((uint32_t)RVDECL_OBJECT | ((uint32_t)(classNo) << 16))
#define RVDECL_SELF 0xFFFF8209u /* the object itself, second entry of a signature */

/* Property descriptor (16 bytes). */
enum { RVPROP_READONLY = 1 };
typedef struct tag_AdtPropDescr {
    const char *name;
    uint32_t memberId;
    uint32_t type;
    uint32_t flags;
} tag_AdtPropDescr;
RV_STATIC_ASSERT(sizeof(tag_AdtPropDescr) == 16, "tag_AdtPropDescr");

/* Method descriptor (24 bytes); kindAndCount = kind << 16 | parameters counting the object. */
enum { RVMETHOD_ORDINARY = 0x20, RVMETHOD_CONSTRUCTOR = 0x30, RVMETHOD_DOVERB = 0x60 };
#define RV_METHOD_KIND(kind, params) (((uint32_t)(kind) << 16) | (uint32_t)(params))
typedef struct tag_AdtMethodDescr {
    const char *name;
    uint32_t memberId;
    const uint32_t *signature; /* result type, RVDECL_SELF, then one entry per parameter */
    uint32_t zero1;
    uint32_t kindAndCount;
    uint32_t zero2;
} tag_AdtMethodDescr;
RV_STATIC_ASSERT(sizeof(tag_AdtMethodDescr) == 24, "tag_AdtMethodDescr");

/* Event descriptor (20 bytes). */
typedef struct tag_AdtEventDescr {
    const char *name;
    uint32_t eventId;
    uint8_t zero[12];
} tag_AdtEventDescr;
RV_STATIC_ASSERT(sizeof(tag_AdtEventDescr) == 20, "tag_AdtEventDescr");

/* Class registration record. Version 2 is these 50 bytes; version 3 adds six
 * zero bytes (tag_RVIClassRegDescV3). The engine copies what it keeps. */
enum { RVCLASS_BINDS_MEMBERS = 2 };
typedef struct tag_RVIClassRegDesc {
    uint32_t version;
    const char *className;
    uint16_t classNo;
    uint16_t parentClassNo; /* 0 = none */
    uint32_t hundred;       /* 100 */
    uint16_t flags;
    uint16_t propCount;
    const tag_AdtPropDescr *props;
    uint16_t methodCount;
    const tag_AdtMethodDescr *methods;
    uint16_t eventCount;
    const tag_AdtEventDescr *events;
    uint32_t zero36, zero40, zero44;
    uint16_t zero48;
} tag_RVIClassRegDesc;
RV_STATIC_ASSERT(sizeof(tag_RVIClassRegDesc) == 50, "tag_RVIClassRegDesc");
RV_STATIC_ASSERT(offsetof(tag_RVIClassRegDesc, methods) == 26, "tag_RVIClassRegDesc methods");
RV_STATIC_ASSERT(offsetof(tag_RVIClassRegDesc, events) == 32, "tag_RVIClassRegDesc events");

typedef struct tag_RVIClassRegDescV3 {
    tag_RVIClassRegDesc v2;
    uint8_t zero[6];
} tag_RVIClassRegDescV3;
RV_STATIC_ASSERT(sizeof(tag_RVIClassRegDescV3) == 56, "tag_RVIClassRegDescV3");

/* How a registration names the class-control procedure. */
typedef enum RVREGNAMETYPE {
    RVREGNAME_EXPORT = 0,         /* the exact export name */
    RVREGNAME_WITH_ORDINAL = 2    /* a name together with an export ordinal */
} RVREGNAMETYPE;

/* Instance descriptor (engine-owned): which object of which class of which instance. */
typedef struct tag_AdtInstDesc {
    void *object;
    RVsApiInstance *instance;
    uint32_t engine;
    GUID classId;
} tag_AdtInstDesc;
RV_STATIC_ASSERT(sizeof(tag_AdtInstDesc) == 28, "tag_AdtInstDesc");

/* Class-control parameter: a record pointer or an event id, passed by value. */
typedef union tag_AdtMsgParam {
    void *record;
    uint32_t eventId;
} tag_AdtMsgParam;
RV_STATIC_ASSERT(sizeof(tag_AdtMsgParam) == 4, "tag_AdtMsgParam");

typedef struct tag_AdtMsgCreate {
    uint16_t engine;
    RVsValue *args; /* constructor arguments, first first */
} tag_AdtMsgCreate;
RV_STATIC_ASSERT(sizeof(tag_AdtMsgCreate) == 6, "tag_AdtMsgCreate");

typedef struct tag_AdtMsgProp {
    RVsValue *value; /* filled by a get, read by a set */
    uint32_t memberId;
} tag_AdtMsgProp;
RV_STATIC_ASSERT(sizeof(tag_AdtMsgProp) == 8, "tag_AdtMsgProp");

/* With a declared result, values[0] receives it and the arguments follow;
 * without one the arguments begin at values[0]. The object is not in the array. */
typedef struct tag_AdtMsgMethod {
    RVsValue *values;
    uint16_t engine;
    uint32_t memberId;
} tag_AdtMsgMethod;
RV_STATIC_ASSERT(sizeof(tag_AdtMsgMethod) == 10, "tag_AdtMsgMethod");

typedef struct tag_AdtMsgBindMember {
    const char *name;
    uint32_t engine;
    uint32_t kind;     /* answered by the class */
    uint32_t memberId; /* answered by the class */
} tag_AdtMsgBindMember;
RV_STATIC_ASSERT(sizeof(tag_AdtMsgBindMember) == 16, "tag_AdtMsgBindMember");

#pragma pack(pop)

/* Library messages (RvxMsgProc). Messages from 256 up are a library's own. */
enum {
    RVXMSG_QUERY = 0,
    RVXMSG_VERSION = 1,
    RVXMSG_INITIALIZE = 2, /* arg1 RVsApiInstance*, arg2 RVsModule */
    RVXMSG_TERMINATE = 3,  /* arg1 RVsApiInstance* */
    RVXMSG_GETPROC = 4,    /* arg2 export ordinal */
    RVXMSG_FIRSTCLASS = 5,
    RVXMSG_CLASSCOUNT = 6,
    RVXMSG_NEXTCLASS = 7,
    RVXMSG_PRIVATE = 256
};

/* Class-control messages (tag_RviCmsg). */
typedef enum tag_RviCmsg {
    RVICMSG_CREATE = 37,
    RVICMSG_DELETE = 38,
    RVICMSG_QUERYOBJECT = 39,
    RVICMSG_ADDREF = 41,
    RVICMSG_RELEASE = 42,
    RVICMSG_GETPROP = 43,
    RVICMSG_SETPROP = 44,
    RVICMSG_METHOD = 45,
    RVICMSG_EVENTADDED = 48,
    RVICMSG_EVENTREMOVED = 49,
    RVICMSG_BINDMEMBER = 50
} tag_RviCmsg;

/* Class-control answers that callers test. */
enum { RVSTATUS_OK = 0, RVSTATUS_CREATE_FAILED = 0x17, RVSTATUS_NO_MEMBER = 0x23 };

/* The exports of a class library. */
typedef RVsLibEntry *(__stdcall *RVMainEntryPointFn)(RVsLibEntry *entry, uint32_t unused);
typedef uint16_t(__stdcall *RVClassControlFn)(RVsApiInstance *instance, uint32_t message,
                                              tag_AdtInstDesc *desc, tag_AdtMsgParam param);

/* Class ids: one family {2913LLNN-2EED-1069-BF5D-00DD011186B7}, LL naming the
 * library (0x14 back-end, 0x16 design elements, 0x17 data access), NN the class. */
#define RV_CLASS_GUID(library, classNo) \
    { 0x29130000u | ((library) << 8) | (classNo), 0x2EED, 0x1069, { 0xBF, 0x5D, 0x00, 0xDD, 0x01, 0x11, 0x86, 0xB7 } }

/* The engine's services, by slot. Every service takes the service object and
 * the calling instance first. Slots not named here exist but no library calls
 * them; they are null in the stand-in. */
typedef struct RVsApiServicesOps {
    void *slot0_16[17];
    /* 17: raises event `eventId` of `object` to the attached script handler. */
    uint16_t(__stdcall *RaiseEvent)(RVsApiServices *self, RVsApiInstance *instance, void *object,
                                    uint32_t eventId, uint32_t zero1, uint32_t zero2);
    /* 18: raises a script error with that number and text (kind 2, or 0 from the data-access library). */
    uint16_t(__stdcall *RaiseError)(RVsApiServices *self, RVsApiInstance *instance, uint32_t zero,
                                    uint16_t number, const char *text, uint32_t kind);
    /* 19: nonzero when an error with that code is to be raised. */
    uint16_t(__stdcall *QueryRaiseError)(RVsApiServices *self, RVsApiInstance *instance, uint32_t zero1,
                                         uint32_t code, uint32_t zero2);
    void *slot20_30[11];
    /* 31: a script string of `length` bytes of text (0xFFFF: NUL-terminated). */
    RVsString(__stdcall *StringCreate)(RVsApiServices *self, RVsApiInstance *instance, const char *text,
                                       uint16_t length, uint32_t kind);
    /* 32: NUL-terminated copy of a script string; freed with StringFreeText. */
    char *(__stdcall *StringGetText)(RVsApiServices *self, RVsApiInstance *instance, RVsString string,
                                     uint16_t length, uint32_t kind);
    void *slot33_34[2];
    /* 35: frees a text of StringGetText. */
    void(__stdcall *StringFreeText)(RVsApiServices *self, RVsApiInstance *instance, char *text);
    void *slot36_60[25];
    /* 61: registers a named Integer constant; `value` points to its (at least) 16-bit value. */
    uint16_t(__stdcall *RegisterConstant)(RVsApiServices *self, RVsApiInstance *instance, uint32_t nameType,
                                          const char *name, uint32_t one1, uint32_t one2, const void *value,
                                          const void *extra, RVsModule module);
    void *slot62_63[2];
    /* 64: registers one class; the engine copies what it keeps. */
    uint16_t(__stdcall *RegisterClass)(RVsApiServices *self, RVsApiInstance *instance, uint32_t nameType,
                                       const char *libraryName, const char *procName, uint16_t ordinal,
                                       const GUID *const *classIds, const tag_RVIClassRegDesc *desc,
                                       uint32_t zero, RVsModule module);
    void *slot65_66[2];
    /* 67: the library's object is gone; the engine drops its references to it. */
    void(__stdcall *ObjectDeleted)(RVsApiServices *self, RVsApiInstance *instance, const tag_AdtInstDesc *desc);
    /* 68: a script reference to an object, for storing into an object array. */
    uint16_t(__stdcall *ObjectReference)(RVsApiServices *self, RVsApiInstance *instance, void *object,
                                         const GUID *classId, RVsObjRef *result);
    void *slot69_72[4];
    /* 73: a new array; elements are written directly through (*array)->elements. */
    uint16_t(__stdcall *ArrayCreate)(RVsApiServices *self, RVsApiInstance *instance, const RVsArrayDesc *desc,
                                     const GUID *const *classIds, RVsArray *array);
    void *slot74;
    /* 75: frees an array not handed out. */
    void(__stdcall *ArrayFree)(RVsApiServices *self, RVsApiInstance *instance, RVsArray *array);
    /* 76: resizes a one-dimensional array, keeping its elements. */
    uint16_t(__stdcall *ArrayRedim)(RVsApiServices *self, RVsApiInstance *instance, RVsArray *array,
                                    uint32_t one1, uint32_t one2, const RVsArrayBounds *bounds);
    /* 77: stores the array as the value (the value then owns it). */
    uint16_t(__stdcall *ArrayAssign)(RVsApiServices *self, RVsApiInstance *instance, RVsArray *array,
                                     RVsValue *target, uint32_t zero);
    /* 78: reads a date-time text into a Date; nonzero when the text is no date. */
    uint16_t(__stdcall *TextToDate)(RVsApiServices *self, RVsApiInstance *instance, const char *text,
                                    uint32_t zero, uint32_t one, double *date, uint32_t kind);
    /* 79: writes a Date as text into `buffer` of `size` bytes. */
    uint16_t(__stdcall *DateToText)(RVsApiServices *self, RVsApiInstance *instance, double date, uint32_t zero,
                                    uint32_t size, char *buffer);
    /* 80, 81: year, month, day / hour, minute, second of a Date. */
    void(__stdcall *DateToParts)(RVsApiServices *self, RVsApiInstance *instance, double date, RVsDateParts *parts);
    void(__stdcall *TimeToParts)(RVsApiServices *self, RVsApiInstance *instance, double date, RVsDateParts *parts);
    /* 82, 83: the date part / the time part of a Date from its fields. */
    void(__stdcall *DateFromParts)(RVsApiServices *self, RVsApiInstance *instance, const RVsDateParts *parts,
                                   double *date);
    void(__stdcall *TimeFromParts)(RVsApiServices *self, RVsApiInstance *instance, const RVsDateParts *parts,
                                   double *date);
    /* 84: converts a value in place to a base type; nonzero when it cannot. */
    uint16_t(__stdcall *ValueConvert)(RVsApiServices *self, RVsApiInstance *instance, RVsValue *value,
                                      uint32_t type);
} RVsApiServicesOps;
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, RaiseEvent) == 17 * 4, "slot 17");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, RaiseError) == 18 * 4, "slot 18");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, StringCreate) == 31 * 4, "slot 31");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, StringFreeText) == 35 * 4, "slot 35");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, RegisterConstant) == 61 * 4, "slot 61");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, RegisterClass) == 64 * 4, "slot 64");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, ObjectDeleted) == 67 * 4, "slot 67");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, ArrayCreate) == 73 * 4, "slot 73");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, ArrayFree) == 75 * 4, "slot 75");
RV_STATIC_ASSERT(offsetof(RVsApiServicesOps, ValueConvert) == 84 * 4, "slot 84");
#define RV_SERVICE_SLOTS 85

/* The engine's service object: its first word points to the table. */
struct RVsApiServices {
    const RVsApiServicesOps *ops;
};

/* The service object of an instance. */
static inline RVsApiServices *RVsServicesOf(RVsApiInstance *instance)
{
    return instance->services;
}

#ifdef __cplusplus
}
#endif

#endif
