// Pages: building a page's controls from its description, refreshing them, and
// finding them along the focus chain.
#include "pageview.h"

#include <new>

#include "actions.h"
#include "buttons.h"
#include "edit.h"
#include "facet.h"
#include "pagecontrols.h"
#include "propertyclient.h"
#include "win/displaycontext.h"
#include "win/platform.h"

namespace {
// Turns a compiled page description into controls and keeps them for the life of the page. The
// PageView constructor makes the control client, then ReadControlPCODE calls back into a
// PageBuilder, which sizes the page, makes a control per item record and hangs behaviours on the
// control made last. The controls end up in two structures: the subview list, which SelChanged and
// the destructor walk, and the focus chain built by AppendControl, which GetControl searches.
enum {
    KIND_EDIT = 40,
    KIND_RADIO = 41,
    KIND_PUSH = 42,
    KIND_CHECK = 44,
    KIND_TEXT = 45,
    KIND_GROUPBOX = 46,
    KIND_LISTBOX = 43,
    KIND_POPLIST = 47,
    KIND_COLOR = 49,
    KIND_SAMPLE = 54,
    KIND_POPPER = 55,
    KIND_CUSTOM = 56,
};
// Control types reported by the control-information query.
enum { TYPE_CHECK = 1, TYPE_EDIT = 3, TYPE_RADIO = 7, TYPE_PUSH = 9, TYPE_TEXT = 11, TYPE_RADIOGROUP = 14 };
// Item tests the first three bits for whatever control was made; the alignment and wrap bits
// matter to push buttons and texts alone. Edit fields read further bits of the same style word,
// and those values do not overlap these.
enum {
    STYLE_HIDDEN = 0x1,
    STYLE_OPTIONSONCE = 0x80,
    STYLE_OPTIONS = 0x100,
    STYLE_RIGHT = 0x2000,
    STYLE_CENTER = 0x4000,
    STYLE_WRAP = 0x8000,
};
// Has the same value as STYLE_OPTIONS but is tested in itemFlags, not in style, so the two do not
// clash.
enum { ITEM_PRESET = 0x100 };

// Lives for a single read of a description. Its one piece of state between callbacks is the owner,
// so the result depends on the records arriving in description order.
class PageBuilder : public PCPageSink {
public:
    PageBuilder(PageView* page, HINSTANCE bitmaps) : page(page), bitmaps(bitmaps) {}

    int Dialog(const PCDialogRecord& r) override {
        // Without flag 0x2 the page keeps the frame it was constructed with. With it the size
        // changes but x and y stay, because the frame is read first and written back.
        if (r.flags & 0x2) {
            _FCRect f;
            page->GetFrame(&f);
            f.height = r.size.height;
            AppFacet* app = fc->CurrentApp();
            // A panel page is as wide as the widest page of its panel.
            f.width = (r.code == PC_PAGE && app) ? app->pageWidth : r.size.width;
            page->SetFrame(&f);
        }
        // The position is stored on the page and does not move its frame; FCObjectPageInfo hands
        // it to the host. Records of other codes leave the title null and the position at zero.
        if (r.code == PC_DIALOG) {
            page->SetText(r.title);
            page->SetPosition(r.position);
        }
        page->SetHelpId(r.helpId);
        return 1;
    }

    void Item(const PCItemRecord& r, bool) override {
        FCControl* c = Make(r);
        // Set even when nothing was made. Otherwise the behaviours of a skipped item would land on
        // the control before it.
        owner = c;
        if (!c) return;
        c->SetPresetOnly((r.itemFlags & ITEM_PRESET) != 0);
        c->SetPropertyId(r.propertyId);
        if (r.style & STYLE_HIDDEN) c->SetVisible(0);
        if (r.style & STYLE_OPTIONSONCE) c->SetNeedsOptionsOnce(1);
        if (r.style & STYLE_OPTIONS) c->SetNeedsOptions(1);
        // The chain gets the top-level control. The buttons of a radio group are not chained here;
        // they hang below their group as subviews.
        page->AppendControl(c);
    }

    // Behaviours belong to the control the item record before them made; after
    // a record that made none they are dropped.
    void Behavior(const PCBehaviorRecord&) override {
        // The client is made on the first behaviour and shared by later ones of the same control,
        // so a control without behaviours has none from here.
        if (owner && !owner->GetBehaviorClient()) owner->SetBehaviorClient(new (std::nothrow) FCBehaviorClient);
    }
    // Builds one behaviour from the trigger and one action, so a trigger that comes with two
    // actions gives two behaviours. The control's id goes along, which is why the id must be in
    // place before the actions arrive.
    void Action(const PCBehaviorRecord& trigger, const PCActionRecord& a) override {
        FCBehaviorClient* client = owner ? owner->GetBehaviorClient() : nullptr;
        if (!client) return;
        if (FCBehavior* b = FCMakeBehavior(trigger, a, owner->GetId())) client->AddBehavior(b);
    }

private:
    template <typename Control>
    Control* Place(Control* c, const PCItemRecord& r, BYTE type) {
        // Returns the control under its own class, so that the callers can go on with setters
        // FCControl lacks. They test the result because the allocation in the argument may have
        // given null.
        return PCPlaceControl(c, r, page, type);
    }

    // Null means either that memory failed or that the kind is not made here; Item treats both
    // alike and skips the record.
    FCControl* Make(const PCItemRecord& r) {
        _FCRect rect = r.rect;
        switch (r.kind) {
        case KIND_PUSH: {
            FCPushButton* b = Place(new (std::nothrow) FCPushButton(&rect), r, TYPE_PUSH);
            if (!b) return nullptr;
            b->SetText(r.text, 1);
            if (r.bitmapId) {
                b->SetBitmapOwner(bitmaps);
                b->SetBitmapID(r.bitmapId);
                b->SetDBitmapID(r.bitmapId);
            }
            // Adds wrapping to the location the button already has. Assigning the flag alone would
            // drop the button's default alignment.
            if (r.style & STYLE_WRAP) b->SetTextLoc(b->GetTextLoc() | FCTF_WRAP);
            return b;
        }
        case KIND_CHECK: {
            FCCheckButton* b = Place(new (std::nothrow) FCCheckButton(&rect), r, TYPE_CHECK);
            if (b) b->SetText(r.text, 1);
            return b;
        }
        case KIND_TEXT: {
            FCText* t = Place(new (std::nothrow) FCText(&rect), r, TYPE_TEXT);
            if (!t) return nullptr;
            t->SetText(r.text, 1);
            t->SetValueType(FCVT_STRING);
            // Centring wins when both alignment bits are set: style 0x6000 gives FCTF_CENTER. With
            // no alignment or wrap bit the flags stay 0 and the text keeps its default location.
            long flags = (r.style & STYLE_CENTER) ? FCTF_CENTER : (r.style & STYLE_RIGHT) ? FCTF_RIGHT : 0;
            if (r.style & STYLE_WRAP) flags |= FCTF_WRAP;
            if (flags) t->SetTextLoc(flags);
            return t;
        }
        case KIND_GROUPBOX: {
            FCGroupBox* g = new (std::nothrow) FCGroupBox(&rect);
            // Tested before Place, unlike the buttons above, because the next line already calls a
            // method of the new object to get its type.
            if (!g) return nullptr;
            Place(g, r, g->ControlType());
            g->SetText(r.text, 1);
            return g;
        }
        case KIND_RADIO:
            return MakeRadioGroup(r);
        case KIND_LISTBOX:
            return PCMakeListBox(r, page, PCMakeItemList(r, bitmaps));
        case KIND_POPLIST:
            return PCMakePopList(r, page, PCMakeItemList(r, bitmaps));
        case KIND_COLOR:
            return PCMakeColorControl(r, page, PCMakeItemList(r, bitmaps), bitmaps);
        case KIND_POPPER:
            return PCMakePopper(r, page, PCMakeItemList(r, bitmaps), bitmaps);
        case KIND_SAMPLE:
            return PCMakeSample(r, page, PCMakeItemList(r, bitmaps));
        case KIND_CUSTOM:
            return PCMakeCustomControl(r, page);
        case KIND_EDIT:
            // A style of zero makes the plain edit. One bit is enough for the fuller class, even
            // STYLE_HIDDEN, which says nothing about editing.
            return r.style ? MakeEditText(r) : MakeEdit(r);
        default:
            // Kinds whose controls this page cannot make (48 and 50 among them)
            // make none: a host's description must not end the host.
            return nullptr;
        }
    }

    // Style bits of edit fields.
    enum : unsigned long {
        EDIT_SCROLL_V = 0x20,
        EDIT_SCROLL_H = 0x10,
        EDIT_MULTILINE = 0x10000,
        EDIT_SPINNER = 0x100000,
        EDIT_CHECK_LEFT = 0x200000,
        EDIT_CHECK_RIGHT = 0x400000,  // also accepts drops
        EDIT_X_LEFT = 0x800000,
        EDIT_X_RIGHT = 0x1000000,
        EDIT_OWNSCROLLER = 0x2000000,
        EDIT_APPSPINS = 0x4000000,
        EDIT_NUMBERS = 0x8000000,
    };

    FCControl* MakeEdit(const PCItemRecord& r) {
        _FCRect rect = r.rect;
        FCEdit* e = Place(new (std::nothrow) FCEdit(&rect, r.controlId), r, TYPE_EDIT);
        if (!e) return nullptr;
        e->SetOption(FCEO_MULTILINE, (r.style & EDIT_MULTILINE) != 0);
        if (r.style & EDIT_CHECK_RIGHT) e->SetSupportsDrop(1);
        return e;
    }

    FCControl* MakeEditText(const PCItemRecord& r) {
        _FCRect rect = r.rect;
        FCEditText* e = new (std::nothrow) FCEditText(&rect, r.controlId);
        if (!e) return nullptr;
        Place(e, r, e->ControlType());
        DWORD s = r.style;
        if (s & EDIT_CHECK_LEFT) {
            e->SetHasChkButton(1);
            e->SetChkLoc(1);
        }
        if (s & EDIT_CHECK_RIGHT) {
            e->SetHasChkButton(1);
            e->SetChkLoc(4);
            e->SetSupportsDrop(1);
        }
        if (s & EDIT_X_LEFT) {
            e->SetHasXButton(1);
            e->SetXLoc(1);
        }
        if (s & EDIT_X_RIGHT) {
            e->SetHasXButton(1);
            e->SetXLoc(4);
        }
        // The range is set only when the field does its own spinning; with EDIT_APPSPINS the
        // application handles both directions. A step of 0 is taken as 1, so a record with 0, 10,
        // 0 gives the range 0 to 10 in steps of 1. EDIT_APPSPINS without EDIT_SPINNER has no
        // effect.
        if (s & EDIT_SPINNER) {
            e->SetHasSpinner(1);
            if (s & EDIT_APPSPINS)
                e->SetSpinFlags(FCEditText::APP_SPINS_UP | FCEditText::APP_SPINS_DOWN);
            else
                e->SetSpinnerRange(r.spinMin, r.spinMax, r.spinStep ? r.spinStep : 1);
        }
        // These options are switched on but not off: a missing bit leaves the field's own default.
        if (s & EDIT_MULTILINE) e->SetOption(FCEO_MULTILINE, 1);
        if (s & EDIT_SCROLL_V) e->SetOption(FCEO_VSCROLL, 1);
        if (s & EDIT_SCROLL_H) e->SetOption(FCEO_HSCROLL, 1);
        if (s & EDIT_OWNSCROLLER) e->SetOption(FCEO_OWNSCROLLER, 1);
        if (s & EDIT_NUMBERS) e->SetOption(FCEO_NUMBERSONLY, 1);
        return e;
    }

    // The group starts with an empty frame, takes its buttons in page coordinates, and then gets
    // the smallest frame around them. The buttons are moved last, once the group's corner is
    // known.
    FCControl* MakeRadioGroup(const PCItemRecord& r) {
        _FCRect empty = {0, 0, 0, 0};
        FCRadioGroup* group = Place(new (std::nothrow) FCRadioGroup(&empty), r, TYPE_RADIOGROUP);
        if (!group) return nullptr;
        bool any = false;
        long left = 0, top = 0, right = 0, bottom = 0;
        for (int i = 0; i < r.radioCount; i++) {
            const PCRadioEntry& e = r.radios[i];
            _FCRect br = e.rect;
            FCRadioButton* b = new (std::nothrow) FCRadioButton(&br);
            // A button that cannot be allocated is left out, and its rectangle does not count
            // towards the group's frame.
            if (!b) continue;
            b->SetText(e.label, 1);
            group->AddSubview(b);
            b->SetId(e.buttonId);
            b->SetPropertyId(e.buttonId);
            b->SetControlType(TYPE_RADIO);
            // The first button seeds the bounds. Starting from the zeros instead would stretch the
            // group to the page's corner.
            if (!any) {
                left = br.x, top = br.y, right = br.x + br.width, bottom = br.y + br.height;
                any = true;
            } else {
                left = br.x < left ? br.x : left;
                top = br.y < top ? br.y : top;
                right = br.x + br.width > right ? br.x + br.width : right;
                bottom = br.y + br.height > bottom ? br.y + br.height : bottom;
            }
        }
        // Right and bottom are exclusive, so plain differences give the size. Buttons at 10,20
        // sized 50x12 and at 10,36 sized 60x12 give a group at 10,20 sized 60x28, and the second
        // button then moves to 0,16. Without buttons the frame stays empty.
        _FCRect bounds = {left, top, right - left, bottom - top};
        group->SetFrame(&bounds);
        // Buttons sit relative to their group.
        for (FCView* v = group->GetSubViews(); v; v = v->GetNextView()) {
            _FCRect f;
            v->GetFrame(&f);
            f.x -= left;
            f.y -= top;
            v->SetFrame(&f);
        }
        return group;
    }

    PageView* page;
    HINSTANCE bitmaps;
    // Borrowed: the builder deletes nothing. Null before the first item and after one that made no
    // control.
    FCControl* owner = nullptr;
};
}  // namespace

PCStatus ReadPageControls(const void* data, long size, PageView* page, HINSTANCE bitmapModule) {
    PageBuilder builder(page, bitmapModule);
    return ReadControlPCODE(data, size, &builder);
}

PageView::PageView(const _FCRect* frame, long id, HINSTANCE pageModule, HINSTANCE bitmapModule, int clientKind)
    : FCView(frame), pageId(id) {
    // Must come before the description is read, so that the controls built from it can already
    // find their client through the page.
    client = FCCreateControlClient(clientKind);
    long size = 0;
    HGLOBAL handle = nullptr;
    const void* data = PCGetDescription(pageModule, (int)id, &size, &handle);
    if (data) {
        loadStatus = ReadPageControls(data, size, this, bitmapModule);
        // Released after the reader is done, because data points into this resource.
        PS_ReleaseResource(handle);
    }
    SetOpaque(1);
}

PageView::~PageView() {
    // Goes first so that no record still refers to the page's object while the page is being torn
    // down.
    DeleteKELDObject();
    // The controls report to the client: they go first.
    while (FCView* v = GetSubViews()) {
        // Taking the view out of the list is what moves the loop on: GetSubViews then gives the
        // next one.
        v->RemoveFromSuperview();
        delete v;
    }
    delete client;
    SetText(nullptr);
}

// The old title is released before the new one is read, so the argument must not be the page's own
// GetText().
void PageView::SetText(const WCHAR* t) {
    GLOBSTRMGR* sm = fc->StrMgr();
    if (title) sm->ReleaseIntBuf(title);
    title = nullptr;
    if (!t) return;
    long n = sm->IntCharCount(t);
    title = sm->GetIntBuf(n, SM_OWN);
    // The count leaves out the terminator, hence n + 1: a title of 2 characters copies 3, the last
    // one the zero.
    if (title) memcpy(title, t, (n + 1) * sizeof(WCHAR));
}

void PageView::AppendControl(FCControl* c) {
    if (!firstControl) {
        firstControl = c;
    } else {
        c->SetPrevControl(lastControl);
        lastControl->SetNextControl(c);
    }
    lastControl = c;
}

void PageView::SelChanged() {
    // Walks the direct subviews, not the focus chain, so a view that was never chained is
    // refreshed too.
    for (FCView* v = GetSubViews(); v; v = v->GetNextView()) v->Refresh();
}

FCControl* PageView::GetControl(unsigned long id) {
    for (FCControl* c = firstControl; c; c = c->GetNextControl()) {
        if (c->GetId() == id) return c;
        // AppendControl leaves the end of the chain open, but this test also ends the search when
        // the chain has been closed into a ring; without it an unknown id would loop forever.
        if (c->GetNextControl() == firstControl) break;
    }
    return nullptr;
}

void PageView::Draw(const _FCRect*) {
    FCDisplayContext* dc = displayContext;
    if (!dc) return;
    // x1 and y1 are the last pixels inside, while a line stops one short of its end point, hence
    // the + 1 below. With bounds 0,0,100,50 the right edge runs from 99,0 to 99,50 and covers rows
    // 0 to 49. The light line ends at y1 and leaves the bottom left corner to the shade.
    long x = bounds.x, y = bounds.y, x1 = x + bounds.width - 1, y1 = y + bounds.height - 1;
    dc->SelectPen(PS_SOLID, 1, 0x808080);
    dc->DrawLine(x1, y, x1, y1 + 1);
    dc->DrawLine(x, y1, x1 + 1, y1);
    dc->SelectPen(PS_SOLID, 1, 0xFFFFFF);
    dc->DrawLine(x, y, x, y1);
}

int PageView::ExtKeyDown(FCKeyCode key, short keys) { return superview ? superview->ExtKeyDown(key, keys) : 0; }
