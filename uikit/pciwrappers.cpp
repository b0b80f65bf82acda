/*
 * Creates one toolkit view per control interface and passes values between it and the caller. Each
 * Initialize either leaves the creation to MakeView or calls Begin, constructs the view and
 * attaches it last, so a failed allocation there attaches nothing. Without a view the grid and
 * popper setters do nothing and answer KELD_OK. Item lists pass through PCIHandOver before the
 * view receives them; the grid also accepts plain PCILists, which skip that step.
 */
#include "pciwrappers.h"

#include <new>

#include "buttons.h"
#include "edit.h"
#include "palette.h"
#include "pcilist.h"
#include "pcitext.h"
#include "popbutton.h"
#include "popper.h"
#include "sample.h"

// ---------------------------------------------------------------- rectangle

char iPCIRectangle::IsInterfaceType(_eInterface t) { return t == KI_RECTANGLE || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIRectangle::GetInterfaceType() { return KI_RECTANGLE; }

_keldstatus iPCIRectangle::Initialize(iPCIWindow* parent, _eWindowType t, int , long x, long y, long width,
                                      long height, unsigned long, void* ) {
    FCStatic* v = nullptr;
    _keldstatus status = MakeView(parent, t, KW_RECTANGLE, x, y, width, height, &v);
    if (status != KELD_OK) return status;
    return KELD_OK;
}

// ---------------------------------------------------------------- custom

char iPCICustom::IsInterfaceType(_eInterface t) { return t == KI_CUSTOM || iPCIControl::IsInterfaceType(t); }
_eInterface iPCICustom::GetInterfaceType() { return KI_CUSTOM; }

_keldstatus iPCICustom::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                      long height, unsigned long, void* ) {
    FCCustomCtrl* v = nullptr;
    _keldstatus status = MakeView(parent, t, KW_CUSTOM, x, y, width, height, &v);
    if (status != KELD_OK) return status;
    v->SetId(ident);
    return KELD_OK;
}

// ---------------------------------------------------------------- grids

FCGrid* iPCIGridBase::Grid() const { return static_cast<FCGrid*>(view); }

_keldstatus iPCIGridBase::GetValue(_PCIDT kind, void* out) {
    // A null out is refused before the view is looked at; without a view the answer is KELD_OK and
    // *out keeps what the caller put there.
    if (!out) return KELD_NOTEXT;
    if (!view) return KELD_OK;
    // kind decides what out must point to, a long for PCIDT_LONG and a PCIList pointer for
    // PCIDT_LIST; nothing can check this, since out is untyped.
    switch (kind) {
    case PCIDT_LONG: *static_cast<long*>(out) = Grid()->GetValue(); return KELD_OK;
    case PCIDT_LIST: *static_cast<PCIList**>(out) = Grid()->GetListValue(); return KELD_OK;
    default: return KELD_BADTYPE;
    }
}

_keldstatus iPCIGridBase::SetValue(_PCIDT kind, void* value) {
    if (!view) return KELD_OK;
    switch (kind) {
    // The number travels in the pointer argument itself, which is not dereferenced.
    case PCIDT_LONG: Grid()->SetValue((long)(INT_PTR)value, 0); break;
    case PCIDT_LIST: {
        if (!value) return KELD_NOTEXT;
        // value must have been a PCIList pointer when it became void*. A list that is also an
        // iPCIList has to be handed over to the view first; for a plain PCIList the cast gives
        // null and the hand-over is skipped.
        iPCIList* given = dynamic_cast<iPCIList*>(static_cast<PCIList*>(value));
        if (given && !PCIHandOver(given, view)) return KELD_BADTYPE;
        // The cells show the entries, a row each, as wide as the grid.
        _FCRect f;
        // The entries present now get the grid's current frame width: in a grid 120 wide, three
        // entries each become 120 wide. They must be FCTextItems, as the cast below is unchecked.
        Grid()->GetFrame(&f);
        for (PCIListItem* p = static_cast<PCIList*>(value)->first; p; p = p->next)
            static_cast<FCTextItem*>(p)->SetWidth(f.width);
        Grid()->SetGridFlag(FCGF_DRAWITEMS, 1);
        Grid()->SetItems(static_cast<PCIList*>(value), 1);
        break;
    }
    default: return KELD_BADTYPE;
    }
    view->Invalidate(nullptr);
    return KELD_OK;
}

char iPCIPalette::IsInterfaceType(_eInterface t) { return t == KI_PALETTE || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIPalette::GetInterfaceType() { return KI_PALETTE; }

_keldstatus iPCIPalette::Initialize(iPCIWindow* parent, _eWindowType t, int, long x, long y, long width,
                                    long height, unsigned long, void*) {
    FCView* root = nullptr;
    _keldstatus status = Begin(parent, t, t == KW_PALETTE, &root);
    if (status != KELD_OK) return status;
    _FCRect r = {x, y, width, height};
    FCPalette* v = new (std::nothrow) FCPalette(&r, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!v) return KELD_NOMEMORY;
    Attach(root, v, v);
    return KELD_OK;
}

char iPCIGrid::IsInterfaceType(_eInterface t) { return t == KI_GRID || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIGrid::GetInterfaceType() { return KI_GRID; }

_keldstatus iPCIGrid::Initialize(iPCIWindow* parent, _eWindowType t, int, long x, long y, long width, long height,
                                 unsigned long, void*) {
    FCView* root = nullptr;
    _keldstatus status = Begin(parent, t, t == KW_GRID, &root);
    if (status != KELD_OK) return status;
    FCGrid* v = new (std::nothrow) FCGrid(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    if (!v) return KELD_NOMEMORY;
    _FCRect r = {x, y, width, height};
    // The constructor above is given no rectangle, so the frame is set separately before the grid
    // is attached. Naming FCView calls that class's SetFrame directly, bypassing any override
    // further down.
    v->FCView::SetFrame(&r);
    Attach(root, v, v);
    return KELD_OK;
}

// ---------------------------------------------------------------- pop button

char iPCIPopButton::IsInterfaceType(_eInterface t) { return t == KI_POPBUTTON || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIPopButton::GetInterfaceType() { return KI_POPBUTTON; }

_keldstatus iPCIPopButton::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                      long height, unsigned long, void* data) {
    FCPopButton* v = nullptr;
    _keldstatus status = MakeView(parent, t, KW_POPBUTTON, x, y, width, height, &v);
    if (status != KELD_OK) return status;
    v->SetId(ident);
    // data is an optional caption: null skips this step. Otherwise the converted text exists only
    // inside this block, so SetText has to run before the block ends.
    if (data) {
        PCITextIn in(App(), data);
        if (in.Failed()) return KELD_NOMEMORY;
        v->SetText(in.get(), 1);
    }
    return KELD_OK;
}

// ---------------------------------------------------------------- sample

char iPCISample::IsInterfaceType(_eInterface t) { return t == KI_SAMPLE || iPCIControl::IsInterfaceType(t); }
_eInterface iPCISample::GetInterfaceType() { return KI_SAMPLE; }

_keldstatus iPCISample::Initialize(iPCIWindow* parent, _eWindowType t, int , long x, long y, long width,
                                      long height, unsigned long, void* ) {
    FCSample* v = nullptr;
    _keldstatus status = MakeView(parent, t, KW_SAMPLE, x, y, width, height, &v);
    if (status != KELD_OK) return status;
    return KELD_OK;
}

_keldstatus iPCISample::SetItems(iPCIList* list) {
    if (!list) return KELD_NOTEXT;
    if (!view) return KELD_OK;
    // The sample is not touched unless the hand-over succeeds; a refused list answers
    // KELD_BADTYPE.
    if (!PCIHandOver(list, view)) return KELD_BADTYPE;
    static_cast<FCSample*>(view)->SetItems(list, 0);
    view->Invalidate(nullptr);
    return KELD_OK;
}

_keldstatus iPCISample::GetValue(_PCIDT kind, void* out) { return NumberOut(kind, out); }

_keldstatus iPCISample::SetValue(_PCIDT kind, void* value) { return NumberIn(kind, value); }

// ---------------------------------------------------------------- popper

char iPCIPopper::IsInterfaceType(_eInterface t) { return t == KI_POPPER || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIPopper::GetInterfaceType() { return KI_POPPER; }

_keldstatus iPCIPopper::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                   long height, unsigned long, void*) {
    FCView* root = nullptr;
    _keldstatus status = Begin(parent, t, t == KW_POPPER, &root);
    if (status != KELD_OK) return status;
    _FCRect r = {x, y, width, height};
    FCPopper* v = new (std::nothrow) FCPopper(&r, height);
    if (!v) return KELD_NOMEMORY;
    v->SetId(ident);
    Attach(root, v, v);
    return KELD_OK;
}

_keldstatus iPCIPopper::GetValue(_PCIDT kind, void* out) {
    if (!out) return KELD_NOTEXT;
    if (!view) return KELD_OK;
    FCPopper* p = static_cast<FCPopper*>(view);
    switch (kind) {
    case PCIDT_TEXT: *static_cast<WCHAR**>(out) = p->GetStringValue(); break;
    // Before a pop-up grid exists there is no list to report, so the caller gets null with
    // KELD_OK.
    case PCIDT_LIST: *static_cast<PCIList**>(out) = p->GetPopupGrid() ? p->GetPopupGrid()->GetListValue() : nullptr; break;
    // Kinds other than text and list are read as the number, so out must then point to a long;
    // SetValue refuses kinds it does not know.
    default: *static_cast<long*>(out) = p->GetValue(); break;
    }
    return KELD_OK;
}

_keldstatus iPCIPopper::SetValue(_PCIDT kind, void* value) {
    if (!view) return KELD_OK;
    FCPopper* p = static_cast<FCPopper*>(view);
    switch (kind) {
    case PCIDT_LONG: p->SetValue((long)(INT_PTR)value, 0); break;
    case PCIDT_TEXT: {
        if (!value) return KELD_NOTEXT;
        PCITextIn in(App(), value);
        if (in.Failed()) return KELD_NOMEMORY;
        p->SetStringValue(in.get(), 0);
        break;
    }
    case PCIDT_LIST: {
        // Unlike the grid's setter, this one takes value as an iPCIList without a test, so the
        // caller must pass exactly that pointer type.
        iPCIList* list = static_cast<iPCIList*>(value);
        if (!list) return KELD_NOTEXT;
        if (!PCIHandOver(list, view)) return KELD_BADTYPE;
        // Coming after the hand-over, this creates no pop-up grid for a refused list. An existing
        // grid is kept; otherwise CreateContentView runs before the list is given, and
        // UpdateContents runs once the new list is in place.
        if (!p->GetPopupGrid()) p->CreateContentView();
        p->SetItemList(list);
        p->UpdateContents();
        break;
    }
    default: return KELD_BADTYPE;
    }
    view->Invalidate(nullptr);
    return KELD_OK;
}
