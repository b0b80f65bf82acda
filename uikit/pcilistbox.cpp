/*
 * Shows a caller's item list in a list box and carries its value, current entry and geometry
 * across the control interface. InitializeList builds the view, SetItems hands a list over, and
 * from then on the control remembers a value, not a position, so the current-entry calls translate
 * between the two with the helpers of the item list. The view member is the list itself, while
 * placement and visibility belong to its scroll frame. Without a view the geometry calls return
 * KELD_OK and change nothing.
 */
#include "pcilistbox.h"

#include <new>

#include "facet.h"
#include "listbox.h"
#include "outline.h"
#include "pcilist.h"
#include "pcitext.h"
#include "unistr.h"
#include "win/window.h"

char iPCIListBox::IsInterfaceType(_eInterface t) { return t == KI_LISTBOX || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIListBox::GetInterfaceType() { return KI_LISTBOX; }
FCListBox* iPCIListBox::List() const { return static_cast<FCListBox*>(view); }
// Null without a view, so callers check view before they use the result.
FCView* iPCIListBox::Frame() const { return view ? static_cast<FCView*>(List()->ScrollList()) : nullptr; }

_keldstatus iPCIListBox::InitializeList(iPCIWindow* parent, _eWindowType t, _eWindowType wanted, int ident, long x,
                                        long y, long width, long height, unsigned long f) {
    FCView* root = nullptr;
    _keldstatus status = Begin(parent, t, t == wanted, &root);
    if (status != KELD_OK) return status;
    flags = f;
    // The fallback of 1 keeps the division below from dividing by zero when no character height is
    // available.
    long row = fc->CharHeight() > 0 ? fc->CharHeight() : 1;
    // The height is cut to whole rows, with at least one. For a row of 16, a height of 90 gives 86
    // / 16 = 5 rows and a frame of 84, and a height of 10 gives one row and a frame of 20.
    long rows = (height - 4) / row;
    if (rows < 1) rows = 1;
    _FCRect r = {x, y, width, rows * row + 4};
    _FCSize cell = {width - 4, row};
    FCListBox* list = wanted == KW_OUTLINE ? new (std::nothrow) FCOutline(&r, &cell, nullptr)
                                           : new (std::nothrow) FCListBox(1, 1, &r, &cell, nullptr, 0);
    if (!list) return KELD_NOMEMORY;
    // Frame() is used without a null check by the other methods, so a list box without a scroll
    // frame is given up here, before it is attached to anything.
    if (!list->ScrollList()) {
        delete list;
        return KELD_NOMEMORY;
    }
    list->SetId(ident);
    Attach(root, list, list->ScrollList());
    return KELD_OK;
}

_keldstatus iPCIListBox::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                    long height, unsigned long f, void*) {
    return InitializeList(parent, t, KW_LISTBOX, ident, x, y, width, height, f);
}

// Hands the scroll frame's present rectangle back to the list. It does not check for a view, so it
// may be called only once one exists.
void iPCIListBox::Relayout() {
    _FCRect r;
    Frame()->GetFrame(&r);
    List()->SetFrame(&r);  // items take the width, rows follow the count
}

_keldstatus iPCIListBox::SetItems(iPCIList* list) {
    if (!list) return KELD_NOTEXT;
    if (!view) return KELD_OK;
    // Ownership is settled before the list box is touched, so a list held by another control is
    // refused with the present list and flags unchanged.
    if (!PCIHandOver(list, view)) return KELD_BADTYPE;
    FCListBox* lb = List();
    bool multi = list->IsMultipleSel() != 0;
    // Must be read before the new list goes in, because afterwards there is always a list; it
    // decides whether the old entries need repainting.
    bool had = lb->GetListValue() != nullptr;
    // The two selection styles exclude each other: a multiple-selection list gets check marks and
    // no highlight, and a single-selection list the reverse.
    lb->SetGridFlag(FCGF_CHECKITEMS, multi);
    lb->SetGridFlag(FCGF_DRAWITEMS, 1);
    lb->SetGridFlag(FCGF_HIGHLIGHT | FCGF_SHOWSELECT, !multi);
    lb->SetItems(list, 0);
    Relayout();
    if (had) Frame()->Invalidate(nullptr);
    return KELD_OK;
}

// Null also when the list shown is not an iPCIList; GetValue with PCIDT_LIST hands out such a list
// all the same.
iPCIList* iPCIListBox::GetItems() { return view ? dynamic_cast<iPCIList*>(List()->GetListValue()) : nullptr; }

_keldstatus iPCIListBox::GetValue(_PCIDT kind, void* out) {
    if (!out) return KELD_NOTEXT;
    if (!view) return KELD_OK;
    switch (kind) {
    case PCIDT_TEXT: *static_cast<WCHAR**>(out) = List()->GetStringValue(); break;
    case PCIDT_LIST: *static_cast<PCIList**>(out) = List()->GetListValue(); break;
    default: *static_cast<long*>(out) = List()->GetValue(); break;
    }
    return KELD_OK;
}

_keldstatus iPCIListBox::SetValue(_PCIDT kind, void* value) {
    if (!view) return KELD_OK;
    switch (kind) {
    // For this kind the pointer argument is itself the number and is not dereferenced, so a null
    // pointer simply means the value 0.
    case PCIDT_LONG: List()->SetValue((long)(INT_PTR)value, 0); break;
    case PCIDT_TEXT: {
        if (!value) return KELD_NOTEXT;
        PCITextIn in(App(), value);
        if (in.Failed()) return KELD_NOMEMORY;
        // Stays -1 when no entry has the text, and that is then set as the control's value.
        // Entries without text are skipped in the search.
        long found = -1;
        PCIList* items = List()->GetListValue();
        for (PCIListItem* p = items ? items->first : nullptr; p; p = p->next) {
            FCTextItem* t = static_cast<FCTextItem*>(p);
            if (t->GetText() && UNIstrcmp(t->GetText(), in.get()) == 0) {
                found = t->GetValue();
                break;
            }
        }
        List()->SetValue(found, 0);
        break;
    }
    // Returns directly because SetItems does its own layout and repainting.
    case PCIDT_LIST: return SetItems(static_cast<iPCIList*>(value));
    default: return KELD_BADTYPE;
    }
    view->Invalidate(nullptr);
    return KELD_OK;
}

_keldstatus iPCIListBox::SetCurrent(unsigned short index) {
    long value = 0;
    // Without a view a null list is passed, which fails with KELD_NOELEMENT, so the lines after
    // the status check can rely on view. The choice is made by value: with values 4, 7, 7, index 2
    // sets 7, and GetCurrent then answers 1.
    _keldstatus status = PCIEntryValueAt(view ? List()->GetListValue() : nullptr, index, &value);
    if (status != KELD_OK) return status;
    List()->SetValue(value, 0);
    view->Update();
    return KELD_OK;
}

_keldstatus iPCIListBox::GetCurrent(unsigned short* out) {
    if (view) PCIPositionOfValue(List()->GetListValue(), List()->GetValue(), out);
    return KELD_OK;
}

_keldstatus iPCIListBox::GetText(void* buffer, int* size) {
    return PCITextOut(App(), view ? List()->GetStringValue() : nullptr, buffer, size);
}

_keldstatus iPCIListBox::SetReadOnly(char on) {
    if (view) List()->SetReadOnly(on != 0);
    return KELD_OK;
}

_keldstatus iPCIListBox::GetVisible(char* out) {
    *out = view && Frame()->IsVisible();
    return KELD_OK;
}

_keldstatus iPCIListBox::SetVisible(char on) {
    if (view) Frame()->SetVisible(on != 0);
    return KELD_OK;
}

_keldstatus iPCIListBox::Move(long x, long y, long width, long height) {
    if (!view) return KELD_OK;
    _FCRect r = {x, y, width, height};
    // A frame inside another view is laid out through the list. One without superview has its
    // window moved instead, and with neither nothing happens.
    if (Frame()->Superview()) List()->SetFrame(&r);
    else if (Frame()->Window()) Frame()->Window()->Move(&r, nullptr);
    return KELD_OK;
}

namespace {
enum { F_X, F_Y, F_W, F_H };
// Returns a reference so that one helper serves both reading and writing; a field other than the
// first three means the height.
long& FieldOf(_FCRect& r, int f) { return f == F_X ? r.x : f == F_Y ? r.y : f == F_W ? r.width : r.height; }
}  // namespace

// Reads the whole frame, replaces one field and sets it again, so the other three go back in as
// they were read. The value is narrowed to 16 bits, which turns 70000 into 4464.
_keldstatus iPCIListBox::SetFrameField(int field, long value) {
    if (!view) return KELD_OK;
    _FCRect r;
    Frame()->GetFrame(&r);
    Frame()->SetVisible(0);
    FieldOf(r, field) = (short)value;
    List()->SetFrame(&r);
    Frame()->SetVisible(1);  // shown again even when it was hidden
    return KELD_OK;
}

// Each getter reads the scroll frame and narrows the field to 16 bits like the setter. Without a
// view the output stays unwritten although the status is KELD_OK.
#define FRAME_GETTER(Name, field)                      \
    _keldstatus iPCIListBox::Name(long* out) {         \
        if (!view) return KELD_OK;                     \
        _FCRect r;                                     \
        Frame()->GetFrame(&r);                         \
        *out = (short)FieldOf(r, field);               \
        return KELD_OK;                                \
    }
FRAME_GETTER(GetLeft, F_X)
FRAME_GETTER(GetTop, F_Y)
FRAME_GETTER(GetWidth, F_W)
FRAME_GETTER(GetHeight, F_H)
#undef FRAME_GETTER

_keldstatus iPCIListBox::SetLeft(long v) { return SetFrameField(F_X, v); }
_keldstatus iPCIListBox::SetTop(long v) { return SetFrameField(F_Y, v); }
_keldstatus iPCIListBox::SetWidth(long v) { return SetFrameField(F_W, v); }
_keldstatus iPCIListBox::SetHeight(long v) { return SetFrameField(F_H, v); }
