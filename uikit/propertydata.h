// Property requests: what the panel asks of its host (callback 5, a property's
// value, presentation and options) and tells it (callback 6, a changed value).
// A request is an array of PropertyData ended by one whose property id is 0; the
// host answers through the virtual methods, whose table order is part of the
// interface (hosts call them by slot). No virtual destructor: it would take slots.
#pragma once

#include <windows.h>

// Return statuses.
enum {
    PD_UNKNOWN = 1,
    PD_OK = 2,
    PD_EMPTY = 3,
    PD_AMBIGUOUS = 4,
    PD_BADVALUE = 5,
    PD_BADPOINTER = 6,
    PD_BADSIZE = 7,
    PD_BADPARAMETERS = 9,
    PD_IGNORE = 11,
};

// Presentation attributes; none set keeps the current ones.
enum {
    PD_DISABLED = 0x1,
    PD_ENABLED = 0x2,
    PD_HIDDEN = 0x4,
    PD_VISIBLE = 0x8,
    PD_READONLY = 0x10,
    PD_READWRITE = 0x20,
};

class PropertyData {
public:
    // Installs the table only: every field starts undefined, as hosts expect.
    PropertyData() {}

    virtual long GetPropertyId();
    virtual long IncludeOptions();
    virtual long GetValueType();
    virtual void SetValueTextSize(long size);
    virtual long GetValueTextSize();
    virtual long GetValueLong();
    virtual void* GetValuePntr();
    virtual void SetValueLong(long value);
    virtual void SetValuePntr(void* value);
    virtual void SetTargetObject(void* target);
    virtual void* GetTargetObject();
    virtual void PresentAsDisabled();
    virtual void PresentAsEnabled();
    virtual void PresentAsHidden();
    virtual void PresentAsVisible();
    virtual void PresentAsReadOnly();
    virtual void PresentAsReadWrite();
    virtual long GetReturnStatus();
    virtual void SetReturnStatus(long status);
    virtual void ReturnUnknown();
    virtual void ReturnOk();
    virtual void ReturnEmpty();
    virtual void ReturnAmbiguous();
    virtual void ReturnBadValue();
    virtual void ReturnBadPointer();
    virtual void ReturnBadSize();
    virtual void ReturnBadParameters();
    virtual void ReturnIgnore();
    virtual void SetPropertyId(long id);
    virtual void SetIncludeOpts(long flag);
    virtual void SetValueType(long type);
    virtual int IsReturnUnknown();
    virtual int IsReturnOk();
    virtual int IsReturnEmpty();
    virtual int IsReturnAmbiguous();
    virtual int IsReturnBadValue();
    virtual int IsReturnBadPointer();
    virtual int IsReturnBadSize();
    virtual int IsReturnBadParameters();
    virtual int IsReturnIgnore();
    virtual void ClearPresentAttr();
    virtual int IsDisabled();
    virtual int IsHidden();
    virtual int IsReadOnly();
    virtual int IsEnabled();
    virtual int IsVisible();
    virtual int IsReadWrite();
    virtual int IsUseCurAttr();

    long propertyId;
    long valueType;  // for the host; the toolkit neither fills nor reads it
    long textSize;   // bytes of a string value or options text, no terminator
    long status;
    unsigned long attributes;
    void* target;
    long includeOptions;
    long value;  // a long, or a pointer by the value type
};
static_assert(sizeof(PropertyData) == 36, "table pointer and eight 32-bit fields");

enum { PD_SLOT_COUNT = 48 };
