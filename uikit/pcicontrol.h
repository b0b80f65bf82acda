// Control interfaces: the interface objects of single controls that a caller
// creates in a container with CreateChild, each over one toolkit control view.
#pragma once

#include <new>

#include "keld.h"

class FCButton;
class FCControl;

// What a typed value operation reads or writes.
enum _PCIDT { PCIDT_LONG = 0, PCIDT_TEXT = 1, PCIDT_LIST = 2 };

// Base of the control interfaces; typed values are refused unless a control
// takes them.
class iPCIControl : public iPCIWindow {
public:
    iPCIControl() { type = KW_UNINITIALIZED; }
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    virtual _keldstatus GetValue(_PCIDT kind, void* out);
    virtual _keldstatus SetValue(_PCIDT kind, void* value);

protected:
    // Finds the container that the new view goes in (its root view), or the
    // status that ends the creation: 4 without container, 6 for a container
    // without a view of its own.
    static _keldstatus ContainerView(iPCIWindow* parent, FCView** root);
    // Steps 1 and 2 of every initialisation: the container's root view, then
    // the type stored; 2 when `makes` says this interface does not make it.
    _keldstatus Begin(iPCIWindow* parent, _eWindowType t, bool makes, FCView** root);
    // The whole frame for a control whose view is made from the rectangle alone.
    template <class View>
    _keldstatus MakeView(iPCIWindow* parent, _eWindowType t, _eWindowType wanted, long x, long y, long width,
                         long height, View** made) {
        FCView* root = nullptr;
        _keldstatus status = Begin(parent, t, t == wanted, &root);
        if (status != KELD_OK) return status;
        _FCRect r = {x, y, width, height};
        View* v = new (std::nothrow) View(&r);
        if (!v) return KELD_NOMEMORY;
        Attach(root, v, v);
        *made = v;
        return KELD_OK;
    }
    // Puts `v` (already framed) in `root` and links it to this object.
    void Attach(FCView* root, FCView* v, FCView* added);
    FCControl* Control() const;
    // Typed values of controls that hold a number only (type 0; others 2).
    _keldstatus NumberOut(_PCIDT kind, void* out);
    _keldstatus NumberIn(_PCIDT kind, void* value);
};

// Push and radio buttons, check boxes, static texts and bitmap buttons.
class iPCIButton : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    // data: the caption in the caller's set, or null.
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // The caption in the caller's set; *size: buffer bytes in, text bytes out.
    _keldstatus GetText(void* buffer, int* size) override;
    _keldstatus GetTextLen(int* out) override;
    _keldstatus SetText(const void* text) override;
    virtual _keldstatus GetTextByteCount(int* out);
    virtual _keldstatus GetTextCharCount(int* out);
    virtual _keldstatus SetBitmap(HBITMAP bitmap, char noIdentifier);
    virtual _keldstatus SetBitmap(unsigned long identifier, HINSTANCE module);

protected:
    FCButton* Button() const;
};

// A new, uninitialised interface object for a window of `type`; null with
// *status 2 for a type no interface makes, 1 when memory runs out.
iPCIWindow* PCINewControl(_eWindowType type, _keldstatus* status);

// Puts `child` (a control) at the end of `parent`'s focus ring; the first child
// starts the ring and becomes the parent's first window.
void PCIJoinFocusRing(iPCIWindow* parent, iPCIWindow* child);
