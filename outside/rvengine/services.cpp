// The services table the engine offers class libraries, slot by slot.
#include <cstring>

#include "engine.h"

namespace rve {

// Fills one table of service function pointers and hands it out through ServiceTable, so that a
// class library can call back into the engine. MakeTable pairs each slot it sets with a function
// declared here or with one of the four small handlers in the unnamed namespace. Three of those
// handlers go from the calling instance to its engine with EngineOf and leave what happened in
// that engine's fields, where it can be read later.
uint16_t __stdcall RegisterClassService(RVsApiServices*, RVsApiInstance*, uint32_t, const char*, const char*, uint16_t,
                                        const GUID* const*, const tag_RVIClassRegDesc*, uint32_t, RVsModule);
uint16_t __stdcall RegisterConstantService(RVsApiServices*, RVsApiInstance*, uint32_t, const char*, uint32_t, uint32_t,
                                           const void*, const void*, RVsModule);
RVsString __stdcall StringCreateService(RVsApiServices*, RVsApiInstance*, const char*, uint16_t, uint32_t);
char* __stdcall StringGetTextService(RVsApiServices*, RVsApiInstance*, RVsString, uint16_t, uint32_t);
void __stdcall StringFreeTextService(RVsApiServices*, RVsApiInstance*, char*);
uint16_t __stdcall ObjectReferenceService(RVsApiServices*, RVsApiInstance*, void*, const GUID*, RVsObjRef*);
uint16_t __stdcall ArrayCreateService(RVsApiServices*, RVsApiInstance*, const RVsArrayDesc*, const GUID* const*,
                                      RVsArray*);
void __stdcall ArrayFreeService(RVsApiServices*, RVsApiInstance*, RVsArray*);
uint16_t __stdcall ArrayRedimService(RVsApiServices*, RVsApiInstance*, RVsArray*, uint32_t, uint32_t,
                                     const RVsArrayBounds*);
uint16_t __stdcall ArrayAssignService(RVsApiServices*, RVsApiInstance*, RVsArray*, RVsValue*, uint32_t);
uint16_t __stdcall ValueConvertService(RVsApiServices*, RVsApiInstance*, RVsValue*, uint32_t);
uint16_t __stdcall TextToDateService(RVsApiServices*, RVsApiInstance*, const char*, uint32_t, uint32_t, double*,
                                     uint32_t);
uint16_t __stdcall DateToTextService(RVsApiServices*, RVsApiInstance*, double, uint32_t, uint32_t, char*);
void __stdcall DateToPartsService(RVsApiServices*, RVsApiInstance*, double, RVsDateParts*);
void __stdcall TimeToPartsService(RVsApiServices*, RVsApiInstance*, double, RVsDateParts*);
void __stdcall DateFromPartsService(RVsApiServices*, RVsApiInstance*, const RVsDateParts*, double*);
void __stdcall TimeFromPartsService(RVsApiServices*, RVsApiInstance*, const RVsDateParts*, double*);

namespace {

// No script runs here: the engine only records which events were raised.
uint16_t __stdcall RaiseEventService(RVsApiServices*, RVsApiInstance* instance, void*, uint32_t eventId, uint32_t,
                                     uint32_t)
{
    // Ids are appended in the order raised and repeats are kept: raising 5 twice adds two entries.
    // The other arguments are ignored.
    EngineOf(instance)->events.push_back(eventId);
    return 0;
}

uint16_t __stdcall RaiseErrorService(RVsApiServices*, RVsApiInstance* instance, uint32_t, uint16_t number,
                                     const char* text, uint32_t)
{
    // The fields hold only the latest error, while errorCount goes on rising: errors 77 and then
    // 78 leave number 78 and a count two higher.
    RVEngine* engine = EngineOf(instance);
    engine->errorPending = true;
    engine->errorNumber = number;
    // A null text becomes an empty one, so no null pointer is stored here.
    engine->errorText = text ? text : "";
    engine->errorCount++;
    return 0;
}

// The stand-in raises every error it is asked about.
uint16_t __stdcall QueryRaiseErrorService(RVsApiServices*, RVsApiInstance*, uint32_t, uint32_t, uint32_t)
{
    return 1;
}

void __stdcall ObjectDeletedService(RVsApiServices*, RVsApiInstance* instance, const tag_AdtInstDesc* desc)
{
    RVEngine* engine = EngineOf(instance);
    // The check comes before the count, so a call without a descriptor changes nothing; desc is
    // dereferenced below for the object that serves as the key.
    if (!desc)
        return;
    // Each report is counted, even a second one for the same object, whose flag is then simply set
    // to false again.
    engine->deletedCount++;
    engine->alive[desc->object] = false;
}

RVsApiServicesOps MakeTable()
{
    RVsApiServicesOps ops;
    // Zeroing must come before the assignments: a slot not set below then holds a null pointer
    // instead of an indeterminate value, and zeroing later would wipe the slots already set.
    std::memset(&ops, 0, sizeof ops);
    ops.RaiseEvent = RaiseEventService;
    ops.RaiseError = RaiseErrorService;
    ops.QueryRaiseError = QueryRaiseErrorService;
    ops.StringCreate = StringCreateService;
    ops.StringGetText = StringGetTextService;
    ops.StringFreeText = StringFreeTextService;
    ops.RegisterConstant = RegisterConstantService;
    ops.RegisterClass = RegisterClassService;
    ops.ObjectDeleted = ObjectDeletedService;
    ops.ObjectReference = ObjectReferenceService;
    ops.ArrayCreate = ArrayCreateService;
    ops.ArrayFree = ArrayFreeService;
    ops.ArrayRedim = ArrayRedimService;
    ops.ArrayAssign = ArrayAssignService;
    ops.TextToDate = TextToDateService;
    ops.DateToText = DateToTextService;
    ops.DateToParts = DateToPartsService;
    ops.TimeToParts = TimeToPartsService;
    ops.DateFromParts = DateFromPartsService;
    ops.TimeFromParts = TimeFromPartsService;
    ops.ValueConvert = ValueConvertService;
    return ops;
}

// Filled by a function call during static initialisation, so static initialisers in other source
// files should not read it: the order between files is not fixed.
const RVsApiServicesOps table = MakeTable();

}  // namespace

// Returns a reference to the one constant table, not a copy, so its address stays the same for as
// long as the module is loaded.
const RVsApiServicesOps& ServiceTable()
{
    return table;
}

}  // namespace rve
