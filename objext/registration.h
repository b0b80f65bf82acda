// Registering the library's classes and constants with an engine instance.
#pragma once

#include "corelib.h"
#include "rvprotocol.h"

namespace objext {

// Parameter entries of method signatures.
#define ARG_VARIANT ((uint32_t)RVDECL_PARAM | RVDECL_VARIANT)
#define ARG_INTEGER ((uint32_t)RVDECL_PARAM | RVDECL_INTEGER)
#define ARG_LONG ((uint32_t)RVDECL_PARAM | RVDECL_LONG)
#define ARG_DOUBLE ((uint32_t)RVDECL_PARAM | RVDECL_DOUBLE)
#define ARG_STRING ((uint32_t)RVDECL_PARAM | RVDECL_STRING_PARAM | RVDECL_STRING)
#define ARG_OBJECT(classNo) ((uint32_t)RVDECL_PARAM | RVDECL_OBJECT_OF(classNo))
#define ARG_OPTIONAL_INTEGER ((uint32_t)RVDECL_PARAM | RVDECL_OPTIONAL)
#define ARG_OPTIONAL_VARIANT ((uint32_t)RVDECL_OPTIONAL)

// A constant of a class: the string id of its name and its Integer value.
struct ConstantDef {
    uint16_t nameId;
    int16_t value;
};

// What one class registers; the name of each member is the string whose id is
// its member id.
struct ClassTable {
    uint16_t classNo;
    uint16_t parent;
    uint16_t flags;
    const tag_AdtPropDescr* props;
    uint16_t propCount;
    const tag_AdtMethodDescr* methods;
    uint16_t methodCount;
    const ConstantDef* constants;
    uint16_t constantCount;
};

extern const ClassTable kSessionClass, kDatabaseClass, kViewClass, kNoteClass, kItemClass, kRTItemClass,
    kReportClass, kTimeClass, kMacroClass, kServerClass, kDocCollClass, kLogClass, kACLClass, kACLEntryClass,
    kViewColClass, kEmbeddedClass;

// Registers one class: names loaded from the string table into copies of the
// descriptors, handed to the engine, then freed. The engine's status.
uint16_t SoloRegisterOneClass(RVsApiInstance* instance, const ClassTable& table, RVsModule module);
// Registers the class's constants in table order; the first nonzero status.
uint16_t RegisterConstants(RVsApiInstance* instance, const ClassTable& table, RVsModule module);

// Joins the memory pool, then registers the sixteen classes; the first nonzero status.
CoreStatus NewRegisterClasses(RVsApiInstance* instance, RVsModule module);
CoreStatus RegisterClasses(RVsApiInstance* instance);

}  // namespace objext
