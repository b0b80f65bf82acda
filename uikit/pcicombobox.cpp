/*
 * Drives a pop list, plain or editable, on behalf of a combo box object. Initialize makes and
 * attaches the pop list, SetItems then gives it a caller's list, and the value and position calls
 * work on the entries of that list. A position is first translated to an entry value, because the
 * pop list itself stores only the value as its choice.
 */
#include "pcicombobox.h"

#include <new>

#include "editpoplist.h"
#include "facet.h"
#include "pcilist.h"
#include "pcitext.h"
#include "poplist.h"

char iPCIComboBox::IsInterfaceType(_eInterface t) { return t == KI_COMBOBOX || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIComboBox::GetInterfaceType() { return KI_COMBOBOX; }
// The cast is unchecked and relies on Initialize, or FCPopList::CreatePCI, having bound a pop
// list.
FCPopList* iPCIComboBox::PopList() const { return static_cast<FCPopList*>(view); }

_keldstatus iPCIComboBox::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                     long height, unsigned long f, void*) {
    FCView* root = nullptr;
    _keldstatus status = Begin(parent, t, t == KW_COMBOBOX, &root);
    if (status != KELD_OK) return status;
    if (!(f & (PCIC_POPLIST | PCIC_EDITPOPLIST))) return KELD_BADTYPE;
    flags = f;
    _FCRect r = {x, y, width, height};
    // The editable kind wins when both flags are set: 0x3000000 makes an FCEditPopList, one unit
    // taller than the plain one.
    FCPopList* p = (f & PCIC_EDITPOPLIST)
                       ? new (std::nothrow) FCEditPopList(&r, fc->CharHeight() + 5, (unsigned long)ident)
                       : new (std::nothrow) FCPopList(&r, fc->CharHeight() + 4, (unsigned long)ident);
    if (!p) return KELD_NOMEMORY;
    Attach(root, p, p);
    p->CreateContentView();
    return KELD_OK;
}

_keldstatus iPCIComboBox::SetItems(iPCIList* list) {
    if (!list) return KELD_NOTEXT;
    if (!view) return KELD_OK;
    // The hand-over comes before any change to the pop list, so a refused list leaves the old
    // entries in place.
    if (!PCIHandOver(list, view)) return KELD_BADTYPE;
    FCPopList* p = PopList();
    p->SetItemList(list);
    p->SetMultiSelectOptions(list->IsMultipleSel());
    // Choices made in the content list are reported as the combo box's.
    if (FCListBox* content = p->GetPopList()) {
        content->SetGridFlag(FCGF_CHECKITEMS, list->IsMultipleSel());
        content->SetPCI(this, 0);
    }
    // The entries behind the current value have changed, so the same value is set again to be
    // matched against the new list.
    if (p->GetListValue()) p->SetValue(p->GetValue(), 0);
    view->Invalidate(nullptr);
    return KELD_OK;
}

iPCIList* iPCIComboBox::GetItems() { return view ? dynamic_cast<iPCIList*>(PopList()->GetListValue()) : nullptr; }

_keldstatus iPCIComboBox::GetValue(_PCIDT kind, void* out) {
    if (!out) return KELD_NOTEXT;
    // Without a view the answer is still KELD_OK but *out is not written, so callers should preset
    // it.
    if (!view) return KELD_OK;
    if (kind == PCIDT_TEXT) *static_cast<WCHAR**>(out) = PopList()->GetStringValue();
    else *static_cast<long*>(out) = PopList()->GetValue();
    return KELD_OK;
}

_keldstatus iPCIComboBox::SetValue(_PCIDT kind, void* value) {
    if (!view) return KELD_OK;
    switch (kind) {
    // The number travels in the pointer itself: a `value` of (void*)3 sets 3, and null is a valid
    // 0. Only the text case refuses null.
    case PCIDT_LONG: PopList()->SetValue((long)(INT_PTR)value, 0); break;
    case PCIDT_TEXT: {
        if (!value) return KELD_NOTEXT;
        PCITextIn in(App(), value);
        if (in.Failed()) return KELD_NOMEMORY;
        PopList()->SetStringValue(in.get(), 0);
        break;
    }
    default: return KELD_BADTYPE;
    }
    view->Invalidate(nullptr);
    return KELD_OK;
}

_keldstatus iPCIComboBox::SetReadOnly(char on) {
    if (!view) return KELD_OK;
    PopList()->SetReadOnly(on != 0);
    if (FCListBox* content = PopList()->GetPopList()) content->SetReadOnly(on != 0);
    return KELD_OK;
}

_keldstatus iPCIComboBox::SetCurrent(unsigned short index) {
    long value = 0;
    _keldstatus status = PCIEntryValueAt(view ? PopList()->GetListValue() : nullptr, index, &value);
    if (status != KELD_OK) return status;
    PopList()->SetValue(value, 0);
    view->Update();
    return KELD_OK;
}

// The reverse of SetCurrent: looks up where the current value stands in the list. Without a view
// *out keeps what the caller put there.
_keldstatus iPCIComboBox::GetCurrent(unsigned short* out) {
    if (view) PCIPositionOfValue(PopList()->GetListValue(), PopList()->GetValue(), out);
    return KELD_OK;
}
