// Dragging list items by the mouse.
#include "itemdrag.h"

#include "listbox.h"
#include "win/window.h"

FCItemDrag::FCItemDrag(FCView* v, const _FCRect* limits, int withTimer) : FCDrag(v, limits, withTimer) {}

FCItemDrag::~FCItemDrag() {
    if (savedCursor) SetCursor(savedCursor);
    if (item) DragAndDrop();
}

FCListBox* FCItemDrag::Source() const { return dynamic_cast<FCListBox*>(view); }

FCView* FCItemDrag::Target() const {
    // Lists sit in native windows of their own: the point is looked up from
    // the top of the view tree, through the screen.
    FCView* root = view;
    while (root->Superview()) root = root->Superview();
    FCWindow* top = root->Window();
    FCWindow* mine = view->Window();
    if (!top || !mine) return nullptr;
    POINT s = {raw.x, raw.y};
    ClientToScreen(mine->WindowHandle(), &s);
    ScreenToClient(top->WindowHandle(), &s);
    _FCPoint at = {s.x, s.y};
    FCView* hit = top->HitTest(&at);
    // Below a list's last row the pointer is over its clip view or scroll list.
    if (auto* clip = dynamic_cast<FCClipView*>(hit))
        if (clip->GetDocView()) hit = clip->GetDocView();
    if (auto* scroll = dynamic_cast<FCScrollView*>(hit))
        if (scroll->GetDocView()) hit = scroll->GetDocView();
    return hit;
}

int FCItemDrag::CopyWanted() const {
    FCListBox* source = Source();
    bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000);
    return ctrl || (source && source->AlwaysCopies());
}

void FCItemDrag::HandleFirstMove() {
    copyCursor = LoadCursor(nullptr, IDC_CROSS);
    moveCursor = LoadCursor(nullptr, IDC_IBEAM);
    noDropCursor = LoadCursor(nullptr, IDC_WAIT);
    savedCursor = GetCursor();
    if (FCListBox* source = Source()) source->FindItemFromPoint(&raw, nullptr, &item);
}

HCURSOR FCItemDrag::GetDragCursor() {
    FCView* target = Target();
    if (!target || !target->SupportsDrop()) return noDropCursor;
    return CopyWanted() ? copyCursor : moveCursor;
}

long FCItemDrag::UpdateCursor() {
    if (copyCursor) SetCursor(GetDragCursor());
    return 0;
}

long FCItemDrag::EvtMouseMove(const _FCPoint*) {
    if (!reportedOnce && !copyCursor && view->SupportsDrag()) HandleFirstMove();
    return 0;
}

long FCItemDrag::EvtButtonUp(const _FCPoint*) {
    copy = CopyWanted();
    return 0;
}

void FCItemDrag::DragAndDrop() {
    FCListBox* source = Source();
    if (!source) return;
    FCView* target = Target();
    if (!target || (!target->SupportsDrop() && target != view)) {
        // Onto nothing: the item leaves the list (a copy is not kept).
        FCTextItem* twin = source->DraggedOff(item, copy, 0);
        if (twin) twin->Destroy();
        else if (!copy && !source->Contains(item)) item->Destroy();
        return;
    }
    if (!target->SupportsDrop()) return;  // back onto the source, which takes no drops
    auto* control = dynamic_cast<FCControl*>(target);
    FCDragInfo info = {source->GetId(), control ? control->GetId() : 0, item, copy ? (unsigned long)FCDI_COPY : 0ul};
    FCDragRecord drop = {&info, nullptr, target == view ? (unsigned long)FCDR_SAMELIST : 0ul};
    _FCPoint at = raw;
    if (target != view) {
        FCTextItem* twin = source->DraggedOff(item, copy, info.targetId);
        // Refused by the application: nothing is dropped.
        if (copy && !twin) return;
        if (!copy && source->Contains(item)) return;
        if (copy) info.item = twin;
        // From the source's window through the screen into the target's.
        HWND from = view->Window()->WindowHandle(), to = target->Window()->WindowHandle();
        POINT p = {at.x, at.y};
        ClientToScreen(from, &p);
        ScreenToClient(to, &p);
        at = {p.x, p.y};
    }
    target->HandleDrop(&drop, &at);
    auto* list = dynamic_cast<FCListBox*>(target);
    if (!list || target == view || list->Contains(info.item)) return;
    // The drop was refused: a move goes back where it came from, a copy is dropped.
    if (copy) info.item->Destroy();
    else source->TakeBack(info.item);
}
