// FCListBox: a one-column grid of text items inside a scroll list of its own;
// items are dragged out of one list box and dropped into another (or the same)
// with the application's consent. FCScrollList is that scroll view with a
// sunken two-pixel border.
#pragma once

#include "grid.h"
#include "views.h"

// FCtoApp messages of a drag and a drop (the application answers 0 to refuse).
enum { FCA_LISTDRAGOFF = 13, FCA_LISTDROP = 14 };

enum : unsigned long {
    FCDI_COPY = 0x1,
    // The source list still holds the item (the application refused the drag
    // of a move): a drop must take nothing.
    FCDI_HELD = 0x2,
};
enum : unsigned long { FCDR_TAKEN = 0x1, FCDR_SAMELIST = 0x2 };

#pragma pack(push, 1)
// The drag record of message 13 and the drag information of a drop.
struct FCDragInfo {
    unsigned long sourceId;
    unsigned long targetId;  // 0: the item lands on no view
    FCTextItem* item;        // for a copy: the copy (null when none was made)
    unsigned long flags;     // FCDI_
};
static_assert(sizeof(FCDragInfo) == 16, "drag record layout");

// The drop record of message 14 and HandleDrop.
struct FCDragRecord {
    FCDragInfo* info;
    FCTextItem* target;   // the item next to which the drop lands
    unsigned long flags;  // FCDR_
};
static_assert(sizeof(FCDragRecord) == 12, "drop record layout");
#pragma pack(pop)

// Insertion places of FindItemFromPoint (those of PCIList).
enum { FCLB_AFTER = 1, FCLB_BEFORE = 2 };

class FCScrollList : public FCScrollView {
public:
    FCScrollList(int horizontal, int vertical, const _FCRect* frame, long hLine, long vLine);
    void SetSupportsDrop(int on) override;
    void Draw(const _FCRect* r) override;
    // Passed to the document view.
    void HandleDrop(FCDragRecord* drop, const _FCPoint* p) override;
};

// List box flags.
enum : unsigned long { FCLBF_ALWAYSCOPY = 0x1 };

class FCListBox : public FCGrid {
public:
    // flags: 0x1 check items (no selection highlight), 0x2 bit mask.
    FCListBox(long rows, long columns, const _FCRect* rect, const _FCSize* cell, const _FCPoint* origin,
              unsigned short flags);

    int CreatePCI() override;
    void HandleDrop(FCDragRecord* drop, const _FCPoint* p) override;
    // The rectangle becomes the scroll list's frame; the list box fills its
    // content and lays its items out again.
    virtual void SetFrame(const _FCRect* r);

    // Asks the application (message 13). Accepted: a copy of the item is made
    // and returned (the caller owns it), or the item leaves the list (the
    // caller then owns it) and null is returned. Refused: null, nothing changes.
    FCTextItem* DraggedOff(FCTextItem* item, int copy, unsigned long targetId);
    // The item next to a window point (null past the last item) and, when
    // position is given, whether the drop lands before or after it.
    void FindItemFromPoint(const _FCPoint* p, unsigned short* position, FCTextItem** item);
    // Every item takes the list box's width.
    void UpdateItemWidth();
    // The grid's; the outline counts its rows from the visible walk.
    virtual void SetItems(PCIList* list, int resize) { FCGrid::SetItems(list, resize); }

    int Contains(const PCIListItem* item) const { return Holds(item); }
    // A moved item whose drop was refused comes back at the end.
    void TakeBack(FCTextItem* item);
    // Presses track the selection and, when the list supports dragging, carry
    // the item under the pointer out of it.
    FCDrag* NewTrackingDrag(const _FCRect* area) override;

    FCScrollList* ScrollList() const { return scroll; }
    void SetAlwaysCopy(int on) { lbFlags = on ? (lbFlags | FCLBF_ALWAYSCOPY) : (lbFlags & ~FCLBF_ALWAYSCOPY); }
    int AlwaysCopies() const { return (lbFlags & FCLBF_ALWAYSCOPY) != 0; }

protected:
    int Holds(const PCIListItem* item) const;
    void Relayout();

    FCScrollList* scroll{};
    unsigned long lbFlags{};
};
