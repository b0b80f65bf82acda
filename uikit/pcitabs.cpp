/*
 * Passes a caller's tab commands on to one FCTabs view, which Initialize creates and attaches.
 * Titles are converted through PCITextIn before the strip sees them. Without a view GetCount
 * answers 0, so the methods that take an index refuse every one before they touch the strip.
 */
#include "pcitabs.h"

#include <new>

#include "facet.h"
#include "pcitext.h"
#include "tabs.h"

char iPCITabs::IsInterfaceType(_eInterface t) { return t == KI_TABS || iPCIControl::IsInterfaceType(t); }
_eInterface iPCITabs::GetInterfaceType() { return KI_TABS; }
FCTabs* iPCITabs::Tabs() const { return static_cast<FCTabs*>(view); }

_keldstatus iPCITabs::Initialize(iPCIWindow* parent, _eWindowType t, int, long x, long y, long width, long height,
                                 unsigned long, void* data) {
    FCView* root = nullptr;
    _keldstatus status = ContainerView(parent, &root);
    if (status != KELD_OK) return status;
    type = t;
    if (t != KW_TABS) return KELD_BADTYPE;
    // The pointer argument carries a plain number here: 8 gives room for 8 tabs, while null or a
    // negative number gives 20.
    int capacity = (int)(INT_PTR)data;
    _FCRect r = {x, y, width, height};
    FCTabs* tabs = new (std::nothrow) FCTabs(&r, capacity < 1 ? 20 : capacity);
    if (!tabs) return KELD_NOMEMORY;
    Attach(root, tabs, tabs);
    return KELD_OK;
}

_keldstatus iPCITabs::AddItem(const void* text) {
    if (!text) return KELD_NOTEXT;
    // With no strip the text is dropped and the answer is still KELD_OK.
    if (!view) return KELD_OK;
    PCITextIn in(App(), text);
    if (in.Failed()) return KELD_NOMEMORY;
    // A full strip takes the tab nowhere: say so rather than report success.
    return Tabs()->AddTab(in.get()) ? KELD_OK : KELD_NOELEMENT;
}

_keldstatus iPCITabs::RemoveItem(unsigned short index) {
    if (index >= GetCount()) return KELD_NOELEMENT;
    Tabs()->RemoveTab(index);
    return KELD_OK;
}

_keldstatus iPCITabs::SetCurrent(unsigned short index) {
    if (index >= GetCount()) return KELD_NOELEMENT;
    Tabs()->SetValue(index, 1);
    return KELD_OK;
}

_keldstatus iPCITabs::SetTextWithIndex(const void* text, unsigned short index) {
    // The index is tested first, so a bad index together with a null text answers KELD_NOELEMENT.
    if (index >= GetCount()) return KELD_NOELEMENT;
    if (!text) return KELD_NOTEXT;
    PCITextIn in(App(), text);
    if (in.Failed()) return KELD_NOMEMORY;
    Tabs()->ChangeTabTitle(index, in.get(), 0, nullptr);
    view->Invalidate(nullptr);
    return KELD_OK;
}

unsigned short iPCITabs::GetCurrent() { return view ? (unsigned short)Tabs()->GetValue() : 0; }
unsigned short iPCITabs::GetCount() { return view ? (unsigned short)Tabs()->TabCount() : 0; }
