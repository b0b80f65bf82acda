// FCEditText: the edit field with its spinner and its cancel and commit
// buttons; FCCustomCtrl: a bordered native child window for callers to draw in.
#include "edit.h"
#include "facet.h"
#include "panelprotocol.h"
#include "spin.h"
#include "win/displaycontext.h"

namespace {
enum { IDB_CANCEL_MARK = 80, IDB_COMMIT_MARK = 81, LOC_LEFT = 1, LOC_RIGHT = 4 };
const FCWindowConfig kCustomConfig = {nullptr, 0x52000000, 11};
}  // namespace

FCEditText::FCEditText(const _FCRect* r, unsigned long ident) : FCEdit(r, ident) {}

FCButton* FCEditText::MakeButton(int ident, int bitmapId) {
    _FCRect r = {0, 0, PART_SIZE, PART_SIZE};
    FCPushButton* b = new FCPushButton(&r);
    if (!b) return nullptr;
    b->SetId(ident);
    b->SetBitmapID(bitmapId);
    // Losing the focus commits the typed text, so a cancel button that took the focus when clicked
    // would commit what it is meant to discard.
    b->SetAcceptsFocus(0);
    b->SetClient(this);
    AddSubview(b);
    b->SetVisible(0);  // shown while the text is changed
    return b;
}

void FCEditText::ShowPart(FCView* v, int on) {
    if (v && v->IsVisible() != (on ? 1 : 0)) v->SetVisible(on);
}

// The spinner is made on first use and kept when switched off: it is only hidden and loses its
// flag, so switching it on again shows the same object.
void FCEditText::SetHasSpinner(int on) {
    if (on && !spinner) {
        _FCRect r = {0, 0, PART_SIZE, PART_SIZE};
        spinner = new FCSpin(&r);
        if (spinner) {
            spinner->SetId(SPINNER_ID);
            spinner->SetAcceptsFocus(0);
            spinner->SetClient(this);
            spinner->SetSpinOwner(this);
            AddSubview(spinner);
        }
    }
    buttonFlags = on ? (buttonFlags | HAS_SPINNER) : (buttonFlags & ~HAS_SPINNER);
    ShowPart(spinner, on);
}

void FCEditText::SetHasXButton(int on) {
    if (on && !cancel) cancel = MakeButton(CANCEL_ID, IDB_CANCEL_MARK);
    buttonFlags = on ? (buttonFlags | HAS_CANCEL) : (buttonFlags & ~HAS_CANCEL);
}

void FCEditText::SetHasChkButton(int on) {
    if (on && !commit) commit = MakeButton(COMMIT_ID, IDB_COMMIT_MARK);
    buttonFlags = on ? (buttonFlags | HAS_COMMIT) : (buttonFlags & ~HAS_COMMIT);
}

// Limits given before SetHasSpinner(1) are dropped, as there is no spinner yet to hold them.
void FCEditText::SetSpinnerRange(long min, long max, long step) {
    if (spinner) spinner->SetLimits(min, max, step);
}

void FCEditText::GetEditFrame(_FCRect* out) {
    FCEdit::GetEditFrame(out);
    int hasCancel = (buttonFlags & HAS_CANCEL) && cancel;
    int hasCommit = (buttonFlags & HAS_COMMIT) && commit;
    // The buttons are stacked in one column here, so one PART_SIZE is taken whether there are one
    // or two.
    if (options & FCEO_MULTILINE) {
        if (hasCancel || hasCommit) {
            out->x += PART_SIZE;
            out->width -= PART_SIZE;
        }
        return;
    }
    auto take = [out](long loc) {
        out->width -= PART_SIZE;
        if (loc == LOC_LEFT) out->x += PART_SIZE;
    };
    // A spinner gets no room of its own beside a commit button, because SetContentsChanged shows
    // only one of the two at a time. With cancel and commit both at their default place on the
    // left, x grows by 36 and the width shrinks by 36.
    if ((buttonFlags & HAS_SPINNER) && spinner && !hasCommit) take(spinLoc == LOC_RIGHT ? LOC_RIGHT : LOC_LEFT);
    if (hasCancel) take(cancelLoc);
    if (hasCommit) take(commitLoc);
}

void FCEditText::LayoutControls() {
    _FCRect f;
    GetEditFrame(&f);
    SetEditFrame(&f);
    long w = bounds.width;
    int hasCancel = (buttonFlags & HAS_CANCEL) && cancel;
    int hasCommit = (buttonFlags & HAS_COMMIT) && commit;
    auto place = [](FCView* v, long x, long y) {
        if (!v) return;
        _FCRect r = {x, y, PART_SIZE, PART_SIZE};
        v->SetFrame(&r);
    };
    if (options & FCEO_MULTILINE) {
        if (hasCommit) place(commit, 0, 0);
        if (hasCancel) place(cancel, 0, hasCommit ? PART_SIZE : 0);
        return;
    }
    if (spinner) place(spinner, spinLoc == LOC_RIGHT ? w - PART_SIZE : 0, 0);
    if (hasCommit) {
        long x = w - PART_SIZE;
        // When both buttons are on the left, cancel is at 0 and commit follows at 18.
        if (commitLoc == LOC_LEFT) x = (hasCancel && cancelLoc == LOC_LEFT) ? PART_SIZE : 0;
        place(commit, x, 0);
    }
    if (hasCancel) {
        long x = 0;
        // When both are on the right, commit keeps the outer place: in a 200 wide edit it is at
        // 182 and cancel at 164.
        if (cancelLoc == LOC_RIGHT) x = (hasCommit && commitLoc != LOC_LEFT) ? w - 2 * PART_SIZE : w - PART_SIZE;
        place(cancel, x, 0);
    }
}

// The location setters only store their value. It takes effect when LayoutControls runs, as it
// does here once the native window exists; a later change needs another call.
int FCEditText::Realize(FCWindowState s) {
    if (!FCEdit::Realize(s)) return 0;
    LayoutControls();
    return 1;
}

void FCEditText::SetContentsChanged(int changed) {
    if (!IsEnabled()) return;
    if (spinner && (buttonFlags & HAS_SPINNER) && commit && (buttonFlags & HAS_COMMIT)) ShowPart(spinner, !changed);
    if (cancel && (buttonFlags & HAS_CANCEL)) {
        // The bit outlives the button's actual visibility: SetVisible reads it to bring back only
        // the buttons that were showing when the edit was hidden.
        buttonFlags = changed ? (buttonFlags | CANCEL_VISIBLE) : (buttonFlags & ~CANCEL_VISIBLE);
        ShowPart(cancel, changed);
    }
    if (commit && (buttonFlags & HAS_COMMIT)) {
        buttonFlags = changed ? (buttonFlags | COMMIT_VISIBLE) : (buttonFlags & ~COMMIT_VISIBLE);
        ShowPart(commit, changed);
    }
    FCEdit::SetContentsChanged(changed);
}

void FCEditText::SetVisible(int on) {
    FCView::SetVisible(on);
    if (cancel) cancel->SetVisible(on && (buttonFlags & CANCEL_VISIBLE));
    if (commit) commit->SetVisible(on && (buttonFlags & COMMIT_VISIBLE));
}

void FCEditText::ValueChanged(FCControl* c) {
    switch (c->GetId()) {
    case CANCEL_ID: FlushChanges(); break;
    case COMMIT_ID: UpdateHost(); break;
    default:
        if (client) client->ValueChanged(this);
    }
}

// With APP_SPINS_UP the value is left to the application, and Refresh sets the spinner to the
// current value. Otherwise the step is applied here: value 5 and step 2 become 7, set with notify
// 1.
void FCEditText::IncrementValue(int step) {
    if (spinFlags & APP_SPINS_UP) {
        FCSendToApp(FCA_SPINUP, (void*)id);
        Refresh();
    } else {
        SetValue(value + step, 1);
    }
    Update();
}

void FCEditText::DecrementValue(int step) {
    if (spinFlags & APP_SPINS_DOWN) {
        FCSendToApp(FCA_SPINDOWN, (void*)id);
        Refresh();
    } else {
        SetValue(value - step, 1);
    }
    Update();
}

void FCEditText::Refresh() {
    FCControl::Refresh();
    if (spinner) spinner->SetPosition(value);
}

// ---- custom control

FCCustomCtrl::FCCustomCtrl(const _FCRect* r) : FCControl(r) {
    FCCustomWin* w = new FCCustomWin(this, &kCustomConfig);
    if (w) SetOwnedWindow(w);
}

void FCCustomCtrl::Draw(const _FCRect*) {
    if (border & 1) FCDrawSunkenBorder(displayContext, &bounds);
    // GW_CHILD gives the first child window. Drawing the control does not repaint it, so it is
    // redrawn with its own descendants before the call returns.
    HWND child = window ? ::GetWindow(window->WindowHandle(), GW_CHILD) : nullptr;
    if (child)
        RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

int FCCustomWin::Realize(FCWindowState s) {
    if (!FCWindow::Realize(s)) return 0;
    // The handle goes out each time the window is realized, since a new window has a new handle.
    // An owner that is not an FCControl gets nothing.
    if (FCControl* c = dynamic_cast<FCControl*>(owner)) c->SetValue((long)hwnd, 1);
    return 1;
}
