// FCItemDrag: the press tracking of a list box that lets an item be dragged out
// of it: onto another list (or the same one) that accepts drops, or onto
// nothing. The application agrees to both ends (callbacks 13 and 14).
#pragma once

#include "drag.h"

class FCListBox;
class FCTextItem;

class FCItemDrag : public FCDrag {
public:
    FCItemDrag(FCView* view, const _FCRect* limits, int timer);
    // Performs the drop.
    ~FCItemDrag() override;

    long UpdateCursor() override;
    long EvtMouseMove(const _FCPoint* p) override;
    long EvtButtonUp(const _FCPoint* p) override;

    // On the first move: the cursors, and the item under the pointer.
    void HandleFirstMove();
    HCURSOR GetDragCursor();
    void DragAndDrop();
    // An item is being dragged (the drop happens when the drag ends).
    int CarriesItem() const { return item != nullptr; }

private:
    FCListBox* Source() const;
    // The view under the last raw position that would take the drop, else the
    // view itself (null when the pointer is over no view).
    FCView* Target() const;
    int CopyWanted() const;

    FCTextItem* item{};
    int copy{};
    HCURSOR copyCursor{}, moveCursor{}, noDropCursor{}, savedCursor{};
};
