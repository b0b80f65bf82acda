// Shared by the data-access script classes (the script engine's side of odbcext).
#pragma once
#include "qtinternal.h"
#include "rvprotocol.h"

// Class numbers; DBMSColumn is class 0.
enum { DA_DATAACCESS = 1, DA_CONNECTION = 2, DA_QUERY = 3, DA_RESULTSET = 4, DA_COLUMN = 0 };

// Event flags of a script object: byte n belongs to event id n.
#define DA_EVENT_FLAGS 63
#define DA_EVENT_ATTACHED 0x2

// Runs the registration of every class and constant (library message 2);
// answers the first failing engine status, 0 on success.
uint16_t DARegister(RVsApiInstance* instance, RVsModule module);

extern "C" {
uint16_t __stdcall DataAccessClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                          tag_AdtMsgParam param);
uint16_t __stdcall ConnectionClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                          tag_AdtMsgParam param);
uint16_t __stdcall QueryClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                     tag_AdtMsgParam param);
uint16_t __stdcall ResultSetClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                         tag_AdtMsgParam param);
uint16_t __stdcall FieldObjectClassControl(RVsApiInstance* instance, uint32_t message, tag_AdtInstDesc* desc,
                                           tag_AdtMsgParam param);
RVsLibEntry* __stdcall MainEntryPoint(RVsLibEntry* entry, uint32_t unused);
int32_t __stdcall RvxMsgProc(uint32_t message, uintptr_t arg1, uintptr_t arg2);
}

// ---- Values between script and query interface (davalues.cpp) ---------------
// The value an argument designates: by-reference values followed; null for a
// left-out optional argument.
const RVsValue* DAArgument(const RVsValue* arg);
// Text of a value (numbers written out); `owned` is set when it must be freed
// with DAFreeText. Null for a value without text.
const char* DAValueText(RVsApiInstance* instance, const RVsValue* arg, char* scratch, size_t size, char** owned);
void DAFreeText(RVsApiInstance* instance, char* owned);
// A script value as a query value (SetValue) for a column of `columnType` (0
// when unknown: a Date then gives its date); text points into the argument
// or `scratch`/`owned` as with DAValueText. False for a left-out argument.
bool DAToQueryValue(RVsApiInstance* instance, const RVsValue* arg, QTValue* out, char* scratch, size_t size,
                    char** owned, LONG columnType);
// The query value type a script variable asks for (0: the column's own).
LONG DAQueryTypeOf(const RVsValue* variable);
// A query value as a script value (text becomes a script string).
void DAToScriptValue(RVsApiInstance* instance, const QTValue* value, RVsValue* out);
// Days since 30 December 1899 of a date; and back.
LONG DADayCount(int year, int month, int day);
void DADateOfDayCount(LONG days, int* year, int* month, int* day);
// Column and parameter designators.
LONG DAColumnOf(QTObject* qt, RVsApiInstance* instance, const RVsValue* arg);
LONG DAParameterOf(QTObject* qt, RVsApiInstance* instance, const RVsValue* arg);
// Numeric value of an argument (0 when none).
LONG DALongOf(const RVsValue* arg);
// Result setters.
void DASetBoolean(RVsValue* out, bool value);
void DASetInteger(RVsValue* out, LONG value);
void DASetLong(RVsValue* out, LONG value);
void DASetString(RVsApiInstance* instance, RVsValue* out, const char* text);
// A list as a String array with bounds 1 to its count (one empty element at
// index 0 for an empty list), assigned to `out`; the list is freed.
void DASetList(RVsApiInstance* instance, RVsValue* out, QTLIST* list);
