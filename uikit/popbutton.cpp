// FCPopButton: popping, placing and closing a pop-up and handing its choice on.
#include "popbutton.h"

#include "appfacet.h"
#include "drag.h"
#include "facet.h"
#include "panelprotocol.h"
#include "popuppage.h"
#include "popupview.h"
#include "win/displaycontext.h"
#include "win/platform.h"
#include "win/window.h"

// Opens a pop-up view beside a button, follows the press into it and closes it again. Pop builds
// the content on first use, places the view and realizes it; Unpop clears the popped flag and
// parks the button in theUnpoppingButton, and UnrealizePopup takes the view down, at once or from
// the deferred action. The static pointers are shared by all pop buttons, so a button that is
// still closing cannot pop again. Notices from the choice control go on to the button's own
// client.
FCPopButton* FCPopButton::thePoppedButton = nullptr;
FCPopButton* FCPopButton::theUnpoppingButton = nullptr;
FCPopButton* FCPopButton::wasPoppedButton = nullptr;

FCPopButton::FCPopButton(const _FCRect* r) : FCButton(r) {
    // Nothing on a pop button's face moves while it is pressed.
    state &= ~FCBS_SHIFTPRESSED;
    bitmapPlacement = FCBP_CENTER;
    // Passed as owned, so a later SetPopup with another view, or the destructor, deletes it.
    SetPopup(new FCPopupView(nullptr, 0, 1, 1), 1);
    cardinalLoc = FCPL_BELOW;
}

FCPopButton::~FCPopButton() {
    // The static pointers outlive the button, and Unpop of another button calls through
    // theUnpoppingButton, so none may keep pointing at a destroyed one.
    if (theUnpoppingButton == this) theUnpoppingButton = nullptr;
    if (thePoppedButton == this) thePoppedButton = nullptr;
    if (wasPoppedButton == this) wasPoppedButton = nullptr;
    if ((popFlags & FCPB_OWNSPOPUP) && popup) delete popup;
}

void FCPopButton::SetPopup(FCPopupView* v, int owned) {
    // Unpop(0) leaves the view realized and this button in theUnpoppingButton, so the next line
    // takes the old view down before it may be deleted. Passing the same view again skips the
    // unrealize and the delete and only renews the links and the ownership flag.
    if (IsPopped()) Unpop(0);
    if (theUnpoppingButton == this && popup && popup != v) popup->Unrealize();
    if (popup && popup != v && (popFlags & FCPB_OWNSPOPUP)) delete popup;
    popup = v;
    if (v) v->SetOwnerButton(this);
    LinkPopupClient();
    popFlags = owned ? (popFlags | FCPB_OWNSPOPUP) : (popFlags & ~FCPB_OWNSPOPUP);
}

// The pop-up page's client hands choices to this button.
void FCPopButton::LinkPopupClient() {
    // Does nothing until the content page exists; CreateContentView calls it again once it has set
    // one.
    FCPopupPageView* page = PopupPage();
    if (FCPopupClient* pc = page ? page->PopupClient() : nullptr) {
        pc->SetButton(this);
        pc->SetPopupView(popup);
    }
}

FCPopupPageView* FCPopButton::PopupPage() const {
    return popup ? dynamic_cast<FCPopupPageView*>(popup->ContentView()) : nullptr;
}

FCControl* FCPopButton::CreatePopupControl() {
    FC_ASSERT(0, "0");
    return nullptr;
}

void FCPopButton::CreateContentView() {
    // A view that already has content is left alone, so the settings copied below reach the choice
    // control once, when it is built.
    if (!popup || popup->ContentView()) return;
    _FCRect f;
    popup->GetFrame(&f);
    _FCRect c = {0, 0, f.width, f.height};
    FCPopupPageView* content = new FCPopupPageView(&c, 0, nullptr, nullptr, FCCC_POPUP);
    if (!content) return;
    // The page must be in place before CreatePopupControl runs, because the subclass finds it
    // through PopupPage, which reads the view's content.
    popup->SetContentView(content);
    LinkPopupClient();
    FCControl* choice = CreatePopupControl();
    if (!choice) return;
    // The choice control answers for the button towards the application.
    choice->SetId(id);
    choice->SetValueType(valueType);
    choice->SetPresetOnly(PresetOnly());
    choice->SetPropertyId(propertyId);
    choice->SetPropertyTarget(propertyTarget);
    choice->SetReadOnly(IsReadOnly());
    // Either flag on the button turns on both settings of the choice control; with neither flag
    // both are turned off.
    int needs = (controlFlags & (FCCF_NEEDSOPTIONS | FCCF_NEEDSOPTIONSONCE)) != 0;
    choice->SetNeedsOptions(needs);
    choice->SetNeedsOptionsOnce(needs);
    // A choice control that already chose its client while being built keeps it.
    if (!choice->GetClient()) choice->SetClient(content->Client());
    SetPopupResponder(choice);
    MakePopupObject(content);
}

// The pop-up's page answers to the host for the object of the button's page,
// else the current record's current object (each part falling back to the
// record's own context and callback).
void FCPopButton::MakePopupObject(PageView* page) {
    KELDObject* o = superview ? superview->AppObject() : nullptr;
    long id = 0;
    FCtoAppProc callback = nullptr;
    if (o) {
        id = o->id;
        callback = o->callback;
    } else if (AppFacet* app = fc ? fc->CurrentApp() : nullptr) {
        KELDObject* cur = app->currentObject;
        // An id of 0 counts as absent: a current object with id 0 and its own callback yields the
        // record's context together with the object's callback.
        id = (cur && cur->id) ? cur->id : app->context;
        callback = (cur && cur->callback) ? cur->callback : app->callback;
    }
    page->CreateKELDObject(id, callback);
}

// The result is in button coordinates, while the overflow tests use s, the button's origin on the
// screen. Only the two side placements swap usedLoc when space runs out.
void FCPopButton::PlacePopup(long pw, long ph, _FCPoint* out) {
    long bx = bounds.x, by = bounds.y, bw = bounds.width, bh = bounds.height;
    _FCPoint s = {0, 0};
    ConvertToScreen(&s);
    long SW = fc && fc->ScreenWidth() ? fc->ScreenWidth() : GetSystemMetrics(SM_CXSCREEN);
    long SH = fc && fc->ScreenHeight() ? fc->ScreenHeight() : GetSystemMetrics(SM_CYSCREEN);
    long x = bx, y = by;
    usedLoc = cardinalLoc;
    switch (usedLoc) {
    case FCPL_ABOVE:
        y = by - ph;
        break;
    case FCPL_BELOW:
        // Near the right edge the pop-up is shifted to end 5 pixels short of it: with bx 0, s.x
        // 900, pw 200 and SW 1024, x becomes -81, which is 819 on the screen, and the right edge
        // is 1019.
        if (s.x + pw + 5 > SW) x = bx - pw - s.x + SW - 5;
        else x = s.x < 0 ? bx - s.x + 5 : bx;
        // With s.y 700, ph 100, bh 20 and SH 768 the sum 820 is too tall, so the pop-up opens
        // above the button while usedLoc stays FCPL_BELOW.
        y = (s.y + ph + bh > SH) ? by - ph : by + bh;
        break;
    case FCPL_RIGHT:
        x = bx + bw - 1;
        if (s.x + pw + bw > SW) {
            usedLoc = FCPL_LEFT;
            x = bx - pw + 1;
        }
        break;
    default:
        x = bx - pw + 1;
        if (s.x - pw < 0) {
            usedLoc = FCPL_RIGHT;
            x = bx + bw - 1;
        }
        break;
    }
    // A side pop-up that would run off the bottom is moved up to end at it: by 0, s.y 700, ph 100
    // and SH 768 give -32, which is 668 on the screen.
    if (usedLoc == FCPL_RIGHT || usedLoc == FCPL_LEFT) y = (s.y + ph <= SH) ? by - 1 : by - ph - s.y + SH;
    out->x = x;
    out->y = y;
}

void FCPopButton::Pop() {
    // While the closing is pending the old pop-up is still realized, so a new opening is refused.
    if (theUnpoppingButton == this) return;
    thePoppedButton = this;
    popFlags |= FCPB_POPPED;
    usedLoc = cardinalLoc;
    if (!popup) return;
    CreateContentView();
    _FCRect f;
    popup->GetFrame(&f);
    _FCPoint o;
    PlacePopup(f.width, f.height, &o);
    // The pop-up's frame is kept in screen coordinates, which InPopup relies on.
    ConvertToScreen(&o);
    _FCRect at = {o.x, o.y, f.width, f.height};
    popup->SetFrame(&at);
    if (!popup->Realize(FCWS_NORMAL)) return;
    popup->OrderFront();
    popup->SelChanged();
    popup->Display();
    if (usedLoc == FCPL_RIGHT || usedLoc == FCPL_LEFT) {
        _FCRect bf = frame;
        _FCRect grown = {bf.x - 1, bf.y - 1, bf.width + 1, bf.height + 1};
        SetFrame(&grown);
        Redisplay();
    }
    // The keyboard goes to the choice control that CreateContentView registered, or to the pop-up
    // itself when there is none.
    if (responder) responder->MakeFirstResponder();
    else popup->MakeFirstResponder();
}

void FCPopButton::Unpop(int now) {
    if (!IsPopped()) return;
    popFlags &= ~FCPB_POPPED;
    // Only one closing waits at a time: one still pending finishes now.
    if (theUnpoppingButton && theUnpoppingButton != this) theUnpoppingButton->UnrealizePopup();
    // Set only after the other button's closing, because UnrealizePopup asserts on this pointer
    // and resets it to null.
    theUnpoppingButton = this;
    if (thePoppedButton == this) thePoppedButton = nullptr;
    if (now) {
        UnrealizePopup();
        return;
    }
    // The pop-up stays realized until the deferred action arrives; IsPopped already answers 0 by
    // then, which is why Pop and ButtonDown also test theUnpoppingButton.
    DeferAction(FCDA_DEFAULT);
    AppFacet* app = fc ? fc->CurrentApp() : nullptr;
    if (app) app->flags |= AF_POPUPCLOSE;
}

void FCPopButton::ExecuteDeferredAction(unsigned action) {
    // If another path closed the pop-up meanwhile, the pointer no longer names this button and a
    // late action does nothing.
    if (action == FCDA_DEFAULT && theUnpoppingButton == this) UnrealizePopup();
}

void FCPopButton::UnrealizePopup() {
    FC_ASSERT(theUnpoppingButton == this, "theUnpoppingButton == this");
    if (popup) popup->Unrealize();
    theUnpoppingButton = nullptr;
    // Opened from another pop-up: when the activation went elsewhere (not back
    // to that pop-up), that one closes too.
    FCWindow* mine = window ? window->FrameWindow() : nullptr;
    auto* outer = dynamic_cast<FCPopupWindow*>(mine);
    // GetActiveWindow knows only the calling thread's windows, so activation that moved to another
    // application reads as null and closes the outer pop-up too.
    if (!outer || !outer->WindowHandle() || GetActiveWindow() == outer->WindowHandle()) return;
    if (auto* view = dynamic_cast<FCPopupView*>(outer->Owner())) view->Close();
}

void FCPopButton::SetVisible(int on) {
    FCButton::SetVisible(on);
    // A closing still pending is finished now instead of leaving the pop-up open over a hidden
    // button.
    if (!on && theUnpoppingButton == this) UnrealizePopup();
}

void FCPopButton::SetValue(long, int notify) { FCControl::SetValue(0, notify); }

// Spans -10000 to 10000 across and -10051 to 10000 down, wide enough that the drag is hardly ever
// clamped.
void FCPopButton::GetDragRect(_FCRect* out) const { *out = {-10000, -10051, 20000, 20051}; }

int FCPopButton::InPopup(const _FCPoint* p) const {
    if (!popup) return 0;
    _FCPoint s = *p;
    ConvertToScreen(&s);
    _FCRect f;
    popup->GetFrame(&f);
    // The edges count as outside: a frame at x 100 with width 50 accepts 101 to 149.
    return s.x > f.x && s.y > f.y && s.x < f.x + f.width && s.y < f.y + f.height;
}

void FCPopButton::ButtonDown(short, const _FCPoint* p, short) {
    // The click that closed the pop-up must not reopen it.
    if (wasPoppedButton == this) {
        wasPoppedButton = nullptr;
        return;
    }
    if (theUnpoppingButton == this) return;
    if (IsPopped()) {
        Unpop(0);
        return;
    }
    Pop();
    if (!popup || !popup->IsRealized()) return;
    _FCRect limits;
    GetDragRect(&limits);
    _FCPoint into{};
    int entered = 0;
    {
        // The inner block destroys the drag before DraggedInto passes the press to the pop-up.
        FCDrag drag(this, &limits, 0);
        _FCPoint at = *p;
        int clamped = 0;
        while (popup->IsRealized() && drag.GetPoint(&at, &clamped)) {
            if (InPopup(&at)) {
                into = at;
                entered = 1;
                break;
            }
        }
    }
    // A press that never enters the pop-up leaves it open, so a plain click is enough to open it.
    if (!entered) return;
    ConvertToScreen(&into);
    popup->ConvertFromScreen(&into);
    popup->DraggedInto(&into);
}

int FCPopButton::ExtSysKeyDown(FCKeyCode key, short keys) {
    if (key != FCK_DOWN) return FCButton::ExtSysKeyDown(key, keys);
    if (!IsPopped()) Pop();
    return 1;
}

void FCPopButton::DrawFace(const _FCRect* r) {
    FCDisplayContext* dc = displayContext;
    long x = r->x, y = r->y, w = r->width, h = r->height;
    dc->SelectPen(PS_SOLID, 1, 0xC0C0C0);
    dc->SelectBrush(0, 0xC0C0C0, 0);
    dc->Rectangle(r);
    // With w 100 the field covers columns 2 to 83 and the arrow box 85 to 97, leaving a gap
    // between them and the frame's two columns on the right.
    _FCRect field = {x + 2, y + 2, w - 18, h - 4};
    dc->SelectPen(PS_SOLID, 1, 0xFFFFFF);
    dc->SelectBrush(0, 0xFFFFFF, 0);
    dc->Rectangle(&field);
    long x1 = x + w - 1, y1 = y + h - 1;
    // Sunken frame of the whole face.
    dc->SelectPen(PS_SOLID, 1, 0x808080);
    dc->DrawLine(x, y, x1, y);
    dc->DrawLine(x, y, x, y1);
    dc->SelectPen(PS_SOLID, 1, 0x000000);
    dc->DrawLine(x + 1, y + 1, x1 - 1, y + 1);
    dc->DrawLine(x + 1, y + 1, x + 1, y1 - 1);
    dc->SelectPen(PS_SOLID, 1, 0xFFFFFF);
    dc->DrawLine(x, y1, x1 + 1, y1);
    dc->DrawLine(x1, y, x1, y1);
    // The raised arrow box.
    _FCRect box = {x + w - 15, y + 2, 13, h - 4};
    FCDrawRaisedBox(dc, &box);
}

void FCDrawRaisedBox(FCDisplayContext* dc, const _FCRect* box) {
    long ax = box->x, ay = box->y, ax1 = ax + box->width - 1, ay1 = ay + box->height - 1;
    dc->SelectPen(PS_SOLID, 1, 0xC0C0C0);
    dc->SelectBrush(0, 0xC0C0C0, 0);
    dc->Rectangle(box);
    dc->SelectPen(PS_SOLID, 1, 0xFFFFFF);
    dc->DrawLine(ax, ay, ax1, ay);
    dc->DrawLine(ax, ay, ax, ay1);
    dc->SelectPen(PS_SOLID, 1, 0x808080);
    // The grey shadow lies one pixel inside the black outer edge, both drawn over the filled box.
    dc->DrawLine(ax + 1, ay1 - 1, ax1, ay1 - 1);
    dc->DrawLine(ax1 - 1, ay + 1, ax1 - 1, ay1);
    dc->SelectPen(PS_SOLID, 1, 0x000000);
    dc->DrawLine(ax, ay1, ax1 + 1, ay1);
    dc->DrawLine(ax1, ay, ax1, ay1);
}

// Closing on a choice is the pop-up client's; the notice goes on to our client.
void FCPopButton::ValueChanged(FCControl* c) {
    if (client) client->ValueChanged(c);
}

// The control is passed on unchanged, so the client sees the choice control as the sender and not
// this button; without a client the notice is dropped.
void FCPopButton::ValueChanging(FCControl* c) {
    if (client) client->ValueChanging(c);
}

void FCPopButton::RefreshRequest(FCControl* c) {
    if (client) client->RefreshRequest(c);
}
