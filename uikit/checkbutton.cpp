// Check boxes and radio buttons: the images by state, arming, and the check
// states with their behaviours.
#include "buttons.h"
#include "win/displaycontext.h"

namespace {
long CheckImage(long checkState, int pressed, int mixed) {
    switch (checkState) {
    case FCCS_ON: return pressed ? (mixed ? IDB_CHECK_MIXED_PRESSED : IDB_CHECK_ON_PRESSED) : IDB_CHECK_ON;
    case FCCS_MIXED: return pressed ? IDB_CHECK_OFF_PRESSED : IDB_CHECK_MIXED;
    // SetState stores any number it is given; one that is neither on nor mixed is drawn as off.
    default: return pressed ? IDB_CHECK_OFF_PRESSED : IDB_CHECK_OFF;
    }
}
}  // namespace

// The images are reloaded at every drawing: the state picks one.
void FCButton::ShowImage(long image) {
    // Passing 0 first unloads the old image even if the id is the same, since SetBitmapID keeps a
    // bitmap whose id does not change. The new image is loaded when FCButton::Draw asks for it.
    SetBitmapID(0);
    SetDBitmapID(0);
    SetBitmapID(image);
    SetDBitmapID(image);
}

FCCheckButton::FCCheckButton(const _FCRect* r) : FCButton(r) {
    state &= ~FCBS_SHIFTPRESSED;
    bitmapPlacement = FCBP_LEFT;
    textFlags = FCTF_LEFT | FCTF_INSET;
    disabledTextColor = 0x808080;
    checkState = FCCS_OFF;
}

void FCCheckButton::Draw(const _FCRect* r) {
    ShowImage(CheckImage(checkState, IsPressed(), IsMixed()));
    FCButton::Draw(r);
}

// No raised face: the area is just filled with the background colour, in the pressed state too.
void FCCheckButton::DrawFace(const _FCRect* r) {
    displayContext->SelectBrush(0, bgColor, 0);
    displayContext->FillRect(r);
}

// Accepting the focus is what arms the box, and ButtonDown ignores clicks until that has happened.
int FCCheckButton::AcceptsFirstResponder() {
    int ok = FCControl::AcceptsFirstResponder();
    if (ok) armed = 1;
    return ok;
}

// A click that arrives while the panel refreshes the value finds the box unarmed.
void FCCheckButton::ButtonDown(short button, const _FCPoint* p, short keys) {
    if (armed) FCButton::ButtonDown(button, p, keys);
}

void FCCheckButton::Refresh() {
    long oldValue = value;
    int oldEnabled = IsEnabled();
    FCControl::Refresh();
    // If the refresh changed the value or the enabled state, or options are still needed, a click
    // aimed at the old display must not count. The box is armed again the next time it accepts the
    // focus.
    if (value != oldValue || IsEnabled() != oldEnabled || NeedsOptions()) armed = 0;
}

// Off and mixed both go to on, and on goes to off. An unknown state just sets the current value
// again, which brings checkState back to on or off.
void FCCheckButton::ButtonClicked() {
    long v;
    if (checkState == FCCS_OFF || checkState == FCCS_MIXED) {
        checkState = FCCS_ON;
        v = 1;
    } else if (checkState == FCCS_ON) {
        checkState = FCCS_OFF;
        v = 0;
    } else {
        SetValue(value, 1);
        return;
    }
    // The mixed mark is cleared first, so that SetValue leaves a plain on or off state.
    SetMixed(0);
    SetValue(v, 1);
}

void FCCheckButton::SetValue(long v, int notify) {
    FCControl::SetValue(v, notify);
    // Taken from the value the control kept, not from v, so a refused change puts the box back to
    // what it was.
    checkState = value ? FCCS_ON : FCCS_OFF;
    if (MayRunValueBehaviors()) RunBehaviors(checkState == FCCS_OFF ? FCT_UNCHECKED : FCT_CHECKED, -1, nullptr);
}

// Changes the displayed state only; the value stays and no behaviours run.
void FCCheckButton::SetState(long s) {
    checkState = s;
    SetMixed(s == FCCS_MIXED);
}

void FCCheckButton::SetMixed(int on) {
    FCControl::SetMixed(on);
    // Clearing the mixed mark does not choose between on and off; the caller has to set
    // checkState.
    if (IsMixed()) checkState = FCCS_MIXED;
}

// ---- radio button

FCRadioButton::FCRadioButton(const _FCRect* r) : FCButton(r) {
    state &= ~FCBS_SHIFTPRESSED;
    bitmapPlacement = FCBP_LEFT;
    textFlags = FCTF_LEFT | FCTF_INSET;
    disabledTextColor = 0x808080;
}

void FCRadioButton::Draw(const _FCRect* r) {
    int on = (state & FCBS_ON) != 0;
    ShowImage(IsPressed() ? (on ? IDB_RADIO_ON_PRESSED : IDB_RADIO_OFF_PRESSED) : (on ? IDB_RADIO_ON : IDB_RADIO_OFF));
    FCButton::Draw(r);
}

void FCRadioButton::DrawFace(const _FCRect* r) {
    displayContext->SelectBrush(0, bgColor, 0);
    displayContext->FillRect(r);
}

// Skips FCControl::SetValue, so a radio button neither notifies nor runs behaviours itself. It
// repaints only if the value differs.
void FCRadioButton::SetValue(long v, int) {
    state = v ? (state | FCBS_ON) : (state & ~FCBS_ON);
    if (v != value) Invalidate(nullptr);
    value = v;
}

void FCRadioButton::ButtonClicked() {
    // The button's id becomes the group's value. Under a parent that is not a control the click
    // has no effect.
    if (FCControl* group = dynamic_cast<FCControl*>(superview)) group->SetValue((long)id, 1);
}

// Keys go to the group, so Space does not press a radio button through FCButton.
int FCRadioButton::ExtKeyDown(FCKeyCode key, short keys) { return superview ? superview->ExtKeyDown(key, keys) : 0; }
