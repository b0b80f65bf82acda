/*
 * Extends the list box control with entries addressed by their place in an outline. Creation and
 * hand-over run through iPCIListBox, where KW_OUTLINE makes InitializeList build an FCOutline;
 * that is what lets Outline() cast the view unchecked. The current-entry calls go through
 * Entries() and, as in the base class, end in the control's value.
 */
#include "pcioutline.h"

#include "outline.h"
#include "pcioutlinelist.h"

char iPCIOutline::IsInterfaceType(_eInterface t) { return t == KI_OUTLINE || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIOutline::GetInterfaceType() { return KI_OUTLINE; }
FCOutline* iPCIOutline::Outline() const { return static_cast<FCOutline*>(view); }
// One null answer covers no view, no list and a list of another kind, so a caller that gets a list
// may also use the outline.
iPCIOutlineList* iPCIOutline::Entries() const {
    return view ? dynamic_cast<iPCIOutlineList*>(Outline()->GetListValue()) : nullptr;
}

_keldstatus iPCIOutline::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                    long height, unsigned long f, void*) {
    return InitializeList(parent, t, KW_OUTLINE, ident, x, y, width, height, f);
}

_keldstatus iPCIOutline::SetItems(iPCIList* list) {
    if (!list) return KELD_NOTEXT;
    // The outline reads its entries as outline entries.
    if (!dynamic_cast<iPCIOutlineList*>(list)) return KELD_BADTYPE;
    return iPCIListBox::SetItems(list);
}

_keldstatus iPCIOutline::SetCurrentOutline(unsigned short index) {
    iPCIOutlineList* list = Entries();
    if (!list) return KELD_NOELEMENT;
    _keldstatus status = list->SetCurrentOutline(index);
    if (status != KELD_OK) return status;
    long value = 0;
    // Reads the entry that SetCurrentOutline has just made current, so the two calls must stay in
    // this order.
    list->GetOutlineValue(&value);
    Outline()->SetValue(value, 0);
    view->Update();
    return KELD_OK;
}

_keldstatus iPCIOutline::GetCurrentOutline(unsigned short* out) {
    iPCIOutlineList* list = Entries();
    long at = -1;
    if (list && list->FindValue(Outline()->GetValue(), &at)) *out = (unsigned short)at;
    return KELD_OK;
}

_keldstatus iPCIOutline::ExpandOutline(unsigned short index) {
    // A position without an entry is ignored and still answers KELD_OK.
    if (OutlineItem* e = view ? Outline()->GetNthOutlineItem(index) : nullptr) {
        Outline()->Expand(e);
        Frame()->Invalidate(nullptr);
    }
    return KELD_OK;
}

_keldstatus iPCIOutline::CollapseOutline(unsigned short index) {
    if (OutlineItem* e = view ? Outline()->GetNthOutlineItem(index) : nullptr) {
        Outline()->Collapse(e);
        Frame()->Invalidate(nullptr);
    }
    return KELD_OK;
}

_keldstatus iPCIOutline::SetTabStops(int count, int* stops) {
    // Unusable arguments are dropped silently with KELD_OK. A count of 0 passes even with a null
    // pointer, as there is nothing to read.
    if (!view || count < 0 || (count && !stops)) return KELD_OK;
    // The cast below reinterprets the caller's int array as longs; where long is wider than int,
    // the build stops here instead of reading past the array.
    static_assert(sizeof(int) == sizeof(long), "tab stops are handed over as they are");
    Outline()->SetTabStops(count, reinterpret_cast<const long*>(stops));
    view->Invalidate(nullptr);
    return KELD_OK;
}
