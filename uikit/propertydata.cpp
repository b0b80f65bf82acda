// PropertyData: the accessors a host answers a property request through.
#include "propertydata.h"

long PropertyData::GetPropertyId() { return propertyId; }
long PropertyData::IncludeOptions() { return includeOptions; }
long PropertyData::GetValueType() { return valueType; }
void PropertyData::SetValueTextSize(long size) { textSize = size; }
long PropertyData::GetValueTextSize() { return textSize; }
long PropertyData::GetValueLong() { return value; }
// One field holds either a long or a pointer, so both getters read the same 32 bits and the last
// setter wins. The casts keep a whole address because the header's size check fixes a 32-bit
// pointer.
void* PropertyData::GetValuePntr() { return reinterpret_cast<void*>(value); }
void PropertyData::SetValueLong(long v) { value = v; }
void PropertyData::SetValuePntr(void* v) { value = reinterpret_cast<long>(v); }
void PropertyData::SetTargetObject(void* t) { target = t; }
void* PropertyData::GetTargetObject() { return target; }
// Each of the six PresentAs methods adds its bit and takes none away. PresentAsDisabled followed
// by PresentAsEnabled leaves 0x1 | 0x2 = 0x3, and both IsDisabled and IsEnabled then answer 1.
void PropertyData::PresentAsDisabled() { attributes |= PD_DISABLED; }
void PropertyData::PresentAsEnabled() { attributes |= PD_ENABLED; }
void PropertyData::PresentAsHidden() { attributes |= PD_HIDDEN; }
void PropertyData::PresentAsVisible() { attributes |= PD_VISIBLE; }
void PropertyData::PresentAsReadOnly() { attributes |= PD_READONLY; }
void PropertyData::PresentAsReadWrite() { attributes |= PD_READWRITE; }
long PropertyData::GetReturnStatus() { return status; }
void PropertyData::SetReturnStatus(long s) { status = s; }
// Unknown and Ok also present the control, through the table (a host's override
// of the presentation slots sees them).
void PropertyData::ReturnUnknown() {
    status = PD_UNKNOWN;
    PresentAsDisabled();
}
void PropertyData::ReturnOk() {
    status = PD_OK;
    PresentAsEnabled();
}
// From here on the answers set the status alone. The attributes stay as they were, so a host that
// wants a presentation with such an answer calls a PresentAs method as well.
void PropertyData::ReturnEmpty() { status = PD_EMPTY; }
void PropertyData::ReturnAmbiguous() { status = PD_AMBIGUOUS; }
void PropertyData::ReturnBadValue() { status = PD_BADVALUE; }
void PropertyData::ReturnBadPointer() { status = PD_BADPOINTER; }
void PropertyData::ReturnBadSize() { status = PD_BADSIZE; }
void PropertyData::ReturnBadParameters() { status = PD_BADPARAMETERS; }
void PropertyData::ReturnIgnore() { status = PD_IGNORE; }
void PropertyData::SetPropertyId(long id) { propertyId = id; }
void PropertyData::SetIncludeOpts(long flag) { includeOptions = flag; }
void PropertyData::SetValueType(long type) { valueType = type; }
// The tests compare for equality, so at most one of them holds for a given status. A status of 8,
// which SetReturnStatus stores unchecked, satisfies none.
int PropertyData::IsReturnUnknown() { return status == PD_UNKNOWN; }
int PropertyData::IsReturnOk() { return status == PD_OK; }
int PropertyData::IsReturnEmpty() { return status == PD_EMPTY; }
int PropertyData::IsReturnAmbiguous() { return status == PD_AMBIGUOUS; }
int PropertyData::IsReturnBadValue() { return status == PD_BADVALUE; }
int PropertyData::IsReturnBadPointer() { return status == PD_BADPOINTER; }
int PropertyData::IsReturnBadSize() { return status == PD_BADSIZE; }
int PropertyData::IsReturnBadParameters() { return status == PD_BADPARAMETERS; }
int PropertyData::IsReturnIgnore() { return status == PD_IGNORE; }
// The constructor leaves the attributes undefined and the PresentAs methods OR into them, so a
// record needs this call before its first presentation.
void PropertyData::ClearPresentAttr() { attributes = 0; }
int PropertyData::IsDisabled() { return (attributes & PD_DISABLED) != 0; }
int PropertyData::IsHidden() { return (attributes & PD_HIDDEN) != 0; }
int PropertyData::IsReadOnly() { return (attributes & PD_READONLY) != 0; }
int PropertyData::IsEnabled() { return (attributes & PD_ENABLED) != 0; }
int PropertyData::IsVisible() { return (attributes & PD_VISIBLE) != 0; }
int PropertyData::IsReadWrite() { return (attributes & PD_READWRITE) != 0; }
// Holds after ClearPresentAttr and ReturnEmpty, but not after ReturnOk, which adds PD_ENABLED.
int PropertyData::IsUseCurAttr() { return attributes == 0; }
