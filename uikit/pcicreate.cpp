// Wrappers that views make for themselves when the host asks for a control's
// interface object (panel message 20): the view owns the wrapper it binds.
#include <new>

#include "buttons.h"
#include "edit.h"
#include "listbox.h"
#include "outline.h"
#include "pcicombobox.h"
#include "pcicontrol.h"
#include "pciedit.h"
#include "pcilistbox.h"
#include "pcioutline.h"
#include "pcitabs.h"
#include "poplist.h"
#include "tabs.h"

namespace {
// Binds a new wrapper of class W with window type t to v, once; 0 when memory
// runs out.
template <class W>
int Bind(FCView* v, _eWindowType t) {
    if (v->PCI()) return 1;
    W* w = new (std::nothrow) W;
    if (!w) return 0;
    w->type = t;
    w->BindToView(v);
    v->SetFlag(FCVF_OWNSPCI, 1);
    return 1;
}
}  // namespace

int FCButton::CreatePCI() {
    _eWindowType t = KW_PUSHBUTTON;
    if (dynamic_cast<FCRadioButton*>(this)) t = KW_RADIOBUTTON;
    else if (dynamic_cast<FCCheckButton*>(this)) t = KW_CHECKBOX;
    else if (dynamic_cast<FCText*>(this)) t = KW_STATICTEXT;
    else if (dynamic_cast<FCBitmapButton*>(this)) t = KW_BITMAPBUTTON;
    return Bind<iPCIButton>(this, t);
}

int FCEditText::CreatePCI() { return Bind<iPCIEdit>(this, KW_EDIT); }
int FCTabs::CreatePCI() { return Bind<iPCITabs>(this, KW_TABS); }
int FCListBox::CreatePCI() { return Bind<iPCIListBox>(this, KW_LISTBOX); }
int FCOutline::CreatePCI() { return Bind<iPCIOutline>(this, KW_OUTLINE); }

int FCPopList::CreatePCI() {
    if (!Bind<iPCIComboBox>(this, KW_COMBOBOX)) return 0;
    // Choices in the content list are the combo box's.
    if (list && !list->PCI()) list->SetPCI(pci, 0);
    return 1;
}
