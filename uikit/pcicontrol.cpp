/*
 * Builds the toolkit views behind control interface objects and carries values, captions and
 * bitmaps between caller and view. PCINewControl picks the class for a window type and returns an
 * object still without a view; its Initialize must then find the container's root view, make the
 * control and link the two through Attach. The shared `view` field is null until that point, and
 * the button setters treat this as nothing to do, not as an error. PCIJoinFocusRing comes last,
 * because it skips a child that has no view.
 */
#include "pcicontrol.h"

#include <new>

#include "buttons.h"
#include "facet.h"
#include "pcicolorpicker.h"
#include "pcicombobox.h"
#include "pciedit.h"
#include "pcigroup.h"
#include "pcilistbox.h"
#include "pcioutline.h"
#include "pciwrappers.h"
#include "pcitabs.h"
#include "pcitext.h"
#include "unistr.h"

// ---------------------------------------------------------------- controls

char iPCIControl::IsInterfaceType(_eInterface t) { return t == KI_CONTROL || iPCIWindow::IsInterfaceType(t); }
_eInterface iPCIControl::GetInterfaceType() { return KI_CONTROL; }
_keldstatus iPCIControl::GetValue(_PCIDT, void*) { return KELD_UNSUPPORTED; }
_keldstatus iPCIControl::SetValue(_PCIDT, void*) { return KELD_UNSUPPORTED; }

_keldstatus iPCIControl::ContainerView(iPCIWindow* parent, FCView** root) {
    iPCIContainer* box = nullptr;
    _keldstatus status = parent->GetContainer(&box);
    if (status != KELD_OK) return status;
    // A caller's own window (proxy) has no view tree for controls to join.
    if (!box->GetView()) return KELD_UNSUPPORTED;
    *root = box->GetView();
    return KELD_OK;
}

// The type is stored before `makes` is judged, so an object refused with KELD_BADTYPE still
// carries the type asked for. A missing container ends the call earlier and leaves the type alone.
_keldstatus iPCIControl::Begin(iPCIWindow* parent, _eWindowType t, bool makes, FCView** root) {
    _keldstatus status = ContainerView(parent, root);
    if (status != KELD_OK) return status;
    type = t;
    return makes ? KELD_OK : KELD_BADTYPE;
}

// `v` is the control this object works on and `added` is what joins the tree. They are separate so
// that a control sitting inside another view can be linked while its outer view is the one added.
void iPCIControl::Attach(FCView* root, FCView* v, FCView* added) {
    view = v;
    root->AddSubview(added);
    v->SetPCI(this, 0);
}

// An unchecked cast: any view attached to a class that uses the number helpers must be an
// FCControl. Null passes through, so callers test `view` first.
FCControl* iPCIControl::Control() const { return static_cast<FCControl*>(view); }

_keldstatus iPCIControl::NumberOut(_PCIDT kind, void* out) {
    if (!out) return KELD_NOTEXT;
    if (kind != PCIDT_LONG) return KELD_BADTYPE;
    // With no view the caller's variable stays untouched although the answer is KELD_OK.
    if (view) *static_cast<long*>(out) = Control()->GetValue();
    return KELD_OK;
}

_keldstatus iPCIControl::NumberIn(_PCIDT kind, void* value) {
    if (kind != PCIDT_LONG) return KELD_BADTYPE;
    if (!view) return KELD_OK;
    // `value` is not an address here; the number itself is packed into the pointer and is cut to a
    // long.
    Control()->SetValue((long)(INT_PTR)value, 0);
    view->Invalidate(nullptr);
    return KELD_OK;
}

// ---------------------------------------------------------------- buttons

char iPCIButton::IsInterfaceType(_eInterface t) { return t == KI_BUTTON || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIButton::GetInterfaceType() { return KI_BUTTON; }
FCButton* iPCIButton::Button() const { return static_cast<FCButton*>(view); }

_keldstatus iPCIButton::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                   long height, unsigned long, void* data) {
    FCView* root = nullptr;
    // Begin is not used because the switch below is the type test: five types share this class,
    // and any other ends in KELD_BADTYPE with the type already stored.
    _keldstatus status = ContainerView(parent, &root);
    if (status != KELD_OK) return status;
    type = t;
    _FCRect r = {x, y, width, height};
    FCButton* b = nullptr;
    switch (t) {
    case KW_PUSHBUTTON: b = new (std::nothrow) FCPushButton(&r); break;
    case KW_RADIOBUTTON: b = new (std::nothrow) FCRadioButton(&r); break;
    case KW_CHECKBOX: b = new (std::nothrow) FCCheckButton(&r); break;
    case KW_STATICTEXT: b = new (std::nothrow) FCText(&r); break;
    case KW_BITMAPBUTTON: b = new (std::nothrow) FCBitmapButton(&r); break;
    default: return KELD_BADTYPE;
    }
    if (!b) return KELD_NOMEMORY;
    Attach(root, b, b);
    // The caption has to wait for Attach, since SetText does nothing while `view` is null.
    if (data) SetText(data);
    b->SetId(ident);
    return KELD_OK;
}

_keldstatus iPCIButton::GetText(void* buffer, int* size) {
    // A button without a view takes the same path as one without a caption, so PCITextOut settles
    // buffer and size in both cases.
    return PCITextOut(App(), view ? Button()->GetText() : nullptr, buffer, size);
}

_keldstatus iPCIButton::GetTextCharCount(int* out) {
    WCHAR* t = view ? Button()->GetText() : nullptr;
    *out = t ? (int)UNIstrlen(t) : 0;
    return KELD_OK;
}

// This length is in characters, whereas GetText measures its buffer in bytes; GetTextByteCount is
// the byte-based query.
_keldstatus iPCIButton::GetTextLen(int* out) { return GetTextCharCount(out); }

_keldstatus iPCIButton::GetTextByteCount(int* out) {
    WCHAR* t = view ? Button()->GetText() : nullptr;
    *out = t ? (int)fc->StrMgr()->IntByteCount(t) : 0;
    return KELD_OK;
}

_keldstatus iPCIButton::SetText(const void* text) {
    if (!view) return KELD_OK;
    PCITextIn in(App(), text);
    if (in.Failed()) return KELD_NOMEMORY;
    // A text that PCITextIn reports as missing reaches the button as null, which keeps it distinct
    // from an empty caption.
    Button()->SetText(in.Missing() ? nullptr : in.get(), 1);
    view->Invalidate(nullptr);
    return KELD_OK;
}

_keldstatus iPCIButton::SetBitmap(HBITMAP bitmap, char noIdentifier) {
    if (!view) return KELD_OK;
    Button()->SetBitmap(bitmap);
    // Ownership is claimed only after the new bitmap is in place, and only for a non-zero
    // `noIdentifier`.
    if (noIdentifier) Button()->OwnBitmap();
    return KELD_OK;
}

_keldstatus iPCIButton::SetBitmap(unsigned long identifier, HINSTANCE module) {
    if (!view) return KELD_OK;
    // The module is set before the identifier so that it is already known when the identifier
    // arrives.
    Button()->SetBitmapOwner(module);
    Button()->SetBitmapID((long)identifier);
    return KELD_OK;
}

// ---------------------------------------------------------------- creation

iPCIWindow* PCINewControl(_eWindowType type, _keldstatus* status) {
    iPCIWindow* w = nullptr;
    switch (type) {
    case KW_PUSHBUTTON:
    case KW_RADIOBUTTON:
    case KW_CHECKBOX:
    case KW_STATICTEXT:
    case KW_BITMAPBUTTON: w = new (std::nothrow) iPCIButton; break;
    case KW_EDIT: w = new (std::nothrow) iPCIEdit; break;
    case KW_TABS: w = new (std::nothrow) iPCITabs; break;
    case KW_LISTBOX: w = new (std::nothrow) iPCIListBox; break;
    case KW_RECTANGLE: w = new (std::nothrow) iPCIRectangle; break;
    case KW_GROUP: w = new (std::nothrow) iPCIGroup; break;
    case KW_POPBUTTON: w = new (std::nothrow) iPCIPopButton; break;
    case KW_GRID: w = new (std::nothrow) iPCIGrid; break;
    case KW_PALETTE: w = new (std::nothrow) iPCIPalette; break;
    case KW_CUSTOM: w = new (std::nothrow) iPCICustom; break;
    case KW_SAMPLE: w = new (std::nothrow) iPCISample; break;
    case KW_OUTLINE: w = new (std::nothrow) iPCIOutline; break;
    case KW_COMBOBOX: w = new (std::nothrow) iPCIComboBox; break;
    case KW_POPPER: w = new (std::nothrow) iPCIPopper; break;
    case KW_COLORPICKER: w = new (std::nothrow) iPCIColorPicker; break;
    // Returning here keeps the two failures apart: a null that reaches the code after the switch
    // can only be a failed allocation.
    default: *status = KELD_BADTYPE; return nullptr;
    }
    *status = w ? KELD_OK : KELD_NOMEMORY;
    return w;
}

void PCIJoinFocusRing(iPCIWindow* parent, iPCIWindow* child) {
    // Both casts assume FCControl views, so only controls may be joined to a ring.
    FCControl* mine = static_cast<FCControl*>(child->GetView());
    if (!mine) return;
    FCControl* first = parent->firstWindow ? static_cast<FCControl*>(parent->firstWindow->GetView()) : nullptr;
    // An empty ring, or a first window that has lost its view, starts a new ring in which the
    // child is its own next and previous.
    if (!first) {
        parent->firstWindow = child;
        mine->SetNextControl(mine);
        mine->SetPrevControl(mine);
        return;
    }
    // The ring is circular, so the first control's previous one is the last and no walk is needed.
    // With A alone, adding B reads A as last and links A-B-A; adding C then reads B as last and
    // gives A-B-C-A. The last control must be read before the first one's previous link is
    // overwritten.
    FCControl* lastOne = first->GetPrevControl();
    mine->SetNextControl(first);
    mine->SetPrevControl(lastOne);
    lastOne->SetNextControl(mine);
    first->SetPrevControl(mine);
}
