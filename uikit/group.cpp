// Groups of buttons: enabling, the focus handed to the selected button, and the
// radio group's value and arrow keys.
#include "buttons.h"

void FCGroup::SetEnabled(int on) {
    for (FCView* v = subviews; v; v = v->GetNextView()) v->SetEnabled(on);
    FCControl::SetEnabled(on);
}

void FCGroup::SetReadOnly(int on) {
    for (FCView* v = subviews; v; v = v->GetNextView()) v->SetReadOnly(on);
    FCControl::SetReadOnly(on);
}

// Looks at direct subviews only, passes over those that are not controls, and returns the first
// match in subview order.
FCControl* FCGroup::GetControlFromId(unsigned long wanted) {
    for (FCView* v = subviews; v; v = v->GetNextView())
        if (FCControl* c = dynamic_cast<FCControl*>(v))
            if (c->GetId() == wanted) return c;
    return nullptr;
}

void FCGroup::HasBecomeFirstResponder() {
    FCControl::HasBecomeFirstResponder();
    // The group's value is the id of the selected button. When no control has that id, the first
    // subview takes over if it is a control; its id is written straight into value, so SetValue
    // does not run.
    FCControl* selected = GetControlFromId((unsigned long)value);
    if (!selected) {
        selected = dynamic_cast<FCControl*>(subviews);
        if (selected) value = (long)selected->GetId();
    }
    if (selected) selected->MakeFirstResponder();
}

void FCRadioGroup::SetValue(long v, int notify) {
    // A refused change must not reach the buttons either.
    if (IsReadOnly() && notify == 1) return;
    // Each control gets 1 if its id equals v, else 0: with ids 5, 6, 7 and v = 6 they get 0, 1, 0.
    for (FCView* s = subviews; s; s = s->GetNextView())
        if (FCControl* c = dynamic_cast<FCControl*>(s)) c->SetValue(c->GetId() == (unsigned long)v, notify);
    FCControl::SetValue(v, notify);
    if (!MayRunValueBehaviors()) return;
    // A second pass, so that behaviors run only after the buttons and the group have been given
    // the new value.
    for (FCView* s = subviews; s; s = s->GetNextView()) {
        FCButton* b = dynamic_cast<FCButton*>(s);
        if (!b) continue;
        int chosen = b->GetId() == (unsigned long)v;
        RunBehaviors(chosen ? FCT_CHECKED : FCT_UNCHECKED, (int)b->GetId(), b->GetText());
    }
}

int FCRadioGroup::ExtKeyDown(FCKeyCode key, short keys) {
    FCControl* selected = GetControlFromId((unsigned long)value);
    FCControl* chosen = nullptr;
    FCControl* first = nullptr;
    FCControl* last = nullptr;
    FCControl* before = nullptr;
    FCControl* after = nullptr;
    for (FCView* s = subviews; s; s = s->GetNextView()) {
        FCControl* c = dynamic_cast<FCControl*>(s);
        if (!c) continue;
        if (!first) first = c;
        // Here last is still the previous control, so it is updated after both tests. With A, B, C
        // and B selected, before becomes A and after becomes C. At an end the missing neighbour
        // stays null, so the arrows do not wrap.
        if (selected && c == selected) before = last;
        if (selected && last == selected) after = c;
        last = c;
    }
    switch (key) {
    case FCK_TAB:
        // The focused button's link leads out of the group.
        if (FCControl* focused = dynamic_cast<FCControl*>(FirstResponder())) {
            if (keys & FCKS_SHIFT) focused->SetPrevControl(prevControl);
            else focused->SetNextControl(nextControl);
        }
        return FCControl::ExtKeyDown(key, keys);
    case FCK_LEFT:
    case FCK_UP: chosen = before; break;
    case FCK_RIGHT:
    case FCK_DOWN: chosen = after; break;
    case FCK_HOME:
    case FCK_END:
        if (keys & FCKS_CTRL) return FCControl::ExtKeyDown(key, keys);
        chosen = key == FCK_HOME ? first : last;
        break;
    default: return FCControl::ExtKeyDown(key, keys);
    }
    // The read-only test keeps the focus from moving when SetValue would refuse. With nowhere to
    // go, the key still counts as handled.
    if (chosen && chosen != selected && !IsReadOnly()) {
        SetValue((long)chosen->GetId(), 1);
        chosen->MakeFirstResponder();
        chosen->Invalidate(nullptr);
        if (selected) selected->Invalidate(nullptr);
    }
    return 1;
}
