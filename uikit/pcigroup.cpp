/*
 * Places controls inside a group's view and finds them again by identifier. CreateChild lets the
 * base class make the child and then moves its view under the group, while AddControl does the
 * same for a window that already exists. Both move the view PCIPlacedView names, so a list travels
 * with its scroll frame, and GetControlInterface looks through that frame again when it searches
 * the group's direct subviews.
 */
#include "pcigroup.h"

#include <new>

#include "buttons.h"
#include "listbox.h"

FCView* PCIPlacedView(FCView* v) {
    if (FCListBox* list = dynamic_cast<FCListBox*>(v))
        if (list->ScrollList()) return list->ScrollList();
    return v;
}

char iPCIGroup::IsInterfaceType(_eInterface t) { return t == KI_GROUP || iPCIControl::IsInterfaceType(t); }
_eInterface iPCIGroup::GetInterfaceType() { return KI_GROUP; }
FCGroup* iPCIGroup::Group() const { return static_cast<FCGroup*>(view); }

_keldstatus iPCIGroup::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                  long height, unsigned long, void*) {
    FCGroup* g = nullptr;
    _keldstatus status = MakeView(parent, t, KW_GROUP, x, y, width, height, &g);
    if (status == KELD_OK) g->SetId(ident);
    return status;
}

_keldstatus iPCIGroup::CreateChild(iPCIWindow** out, _eWindowType t, _eInterface kind, int ident, long x, long y,
                                   long width, long height, unsigned long f, void* data) {
    if (out) *out = nullptr;
    if (!view) return KELD_UNSUPPORTED;
    _FCPoint p = {x, y};
    // The base call below places the child by group coordinates, so the point is converted first:
    // with a group at (10, 20), a caller's (15, 30) becomes (5, 10).
    view->ConvertFromSuperview(&p);
    iPCIWindow* child = nullptr;
    _keldstatus status = iPCIWindow::CreateChild(&child, t, kind, ident, p.x, p.y, width, height, f, data);
    if (status != KELD_OK) return status;
    // Made in the container's root view at group coordinates: it belongs in the
    // group, which then draws it where the caller asked.
    if (FCView* v = PCIPlacedView(child)) {
        v->RemoveFromSuperview();
        view->AddSubview(v);
    }
    if (out) *out = child;
    return KELD_OK;
}

_keldstatus iPCIGroup::AddControl(iPCIWindow* w) {
    if (!w) return KELD_NOTEXT;
    FCView* v = PCIPlacedView(w);
    if (!v || !view) return KELD_NOELEMENT;
    // The group itself or a view that holds it would end up inside itself.
    for (FCView* up = view; up; up = up->Superview())
        if (up == v) return KELD_BADTYPE;
    _FCRect f;
    v->GetFrame(&f);
    // The position is converted while the view still has its old superview, which is needed as the
    // starting system. A view without superview keeps its x and y, read as group coordinates.
    if (FCView* from = v->Superview()) {
        _FCPoint p = {f.x, f.y};
        from->ConvertToView(&p, view);
        f.x = p.x;
        f.y = p.y;
        v->RemoveFromSuperview();
    }
    v->SetFrame(&f);
    view->AddSubview(v);
    return KELD_OK;
}

_keldstatus iPCIGroup::GetControlInterface(int ident, iPCIWindow** out) {
    *out = nullptr;
    if (!view) return KELD_NOELEMENT;
    for (FCView* v = view->GetSubViews(); v; v = v->GetNextView()) {
        // A list stands in the group by its scroll frame.
        FCView* c = v;
        if (FCScrollView* s = dynamic_cast<FCScrollView*>(v)) c = s->GetDocView();
        FCControl* control = dynamic_cast<FCControl*>(c);
        // The first match in subview order wins when identifiers repeat, and a control without
        // interface object is passed over.
        if (control && control->GetId() == (unsigned long)ident && control->PCI()) {
            *out = control->PCI();
            return KELD_OK;
        }
    }
    return KELD_NOELEMENT;
}

_keldstatus iPCIGroup::RemoveControl(int ident, iPCIWindow** out) {
    _keldstatus status = GetControlInterface(ident, out);
    if (status != KELD_OK) return status;
    // Unlinking the placed view takes a list out together with its scroll frame instead of pulling
    // it out of the frame.
    if (FCView* v = PCIPlacedView(*out)) v->RemoveFromSuperview();
    return KELD_OK;
}
