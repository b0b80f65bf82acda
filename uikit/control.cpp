// FCControl: value, client notices and behaviours, focus and the focus chain,
// keys, fonts and deferred actions.
#include "control.h"

#include "caption.h"
#include "facet.h"
#include "panelprotocol.h"
#include "panelwindows.h"
#include "pci.h"
#include "popbutton.h"
#include "popupview.h"
#include "settingsview.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"
#include "win/window.h"

namespace {
// The application callback's help message; the data is the help id by value.
enum { FCTOAPP_HELP = 4 };

void InternalError() { FC_ASSERT(0, "0"); }

GLOBSTRMGR* Strings() { return fc->StrMgr(); }
}  // namespace

FCControl* FCControl::liveControls = nullptr;

FCControl* FCControl::FromDeferred(LPARAM lParam) {
    for (FCControl* c = liveControls; c; c = c->liveNext)
        if (reinterpret_cast<LPARAM>(c) == lParam) return c;
    return nullptr;
}

FCControl::FCControl(const _FCRect* r) : FCView(r) {
    liveNext = liveControls;
    if (liveControls) liveControls->livePrev = this;
    liveControls = this;
    bgColor = 0xC0C0C0;
    controlFlags = FCCF_ACCEPTSFOCUS | FCCF_TABSTOP;
    font = fc->Font();
    charHeight = fc->CharHeight();
    charWidth = fc->CharWidth();
    if (fc->FaceName() && Strings()) fontFace = Strings()->GetIntFromPlat(fc->FaceName(), SM_OWN);
    fontAttributes = fc->FontStyle();
    fontSize = fc->FontPoints();
}

FCControl::~FCControl() {
    if (livePrev) livePrev->liveNext = liveNext;
    else if (liveControls == this) liveControls = liveNext;
    if (liveNext) liveNext->livePrev = livePrev;
    delete behaviorClient;
    if (ControlFlag(FCCF_OWNSFONT) && font) PS_DestroyFont(font);
    if (fontFace) Strings()->ReleaseIntBuf(fontFace);
}

// ---- value

unsigned long FCControl::GetId() { return id; }
long FCControl::GetValue() { return value; }

int FCControl::MayRunValueBehaviors() {
    AppFacet* app = fc->CurrentApp();
    long depth = app ? app->pageListNesting : 0;
    return depth <= 1 && behaviorClient && IsEnabled();
}

void FCControl::RunBehaviors(tagFCTRIGGER type, int subId, const WCHAR* text) {
    if (behaviorClient && IsEnabled()) behaviorClient->ExecBehaviors(type, subId, text);
}

void FCControl::SetValue(long v, int notify) {
    if (IsReadOnly() && notify == 1) return;
    value = v;
    if (notify == 1 && client) client->ValueChanged(this);
    if (MayRunValueBehaviors())
        RunBehaviors(FCT_VALUESET, v, valueType == FCVT_STRING ? GetStringValue() : nullptr);
}

long FCControl::GetValue2() {
    InternalError();
    return 0;
}
void FCControl::SetValue2(long, int) { InternalError(); }
WCHAR* FCControl::GetStringValue() {
    InternalError();
    return nullptr;
}
void FCControl::SetStringValue(WCHAR*, int) { InternalError(); }
double FCControl::GetDoubleValue() {
    InternalError();
    return 0.0;
}
void FCControl::SetDoubleValue(double, int) { InternalError(); }
PCIList* FCControl::GetListValue() {
    InternalError();
    return nullptr;
}
void FCControl::SetListValue(PCIList*, int) { InternalError(); }
void FCControl::SetOptions(void*) { InternalError(); }
void FCControl::ExecuteDeferredAction(unsigned) { InternalError(); }

void FCControl::SetBehaviorClient(FCBehaviorClient* c) { behaviorClient = c; }
FCBehaviorClient* FCControl::GetBehaviorClient() { return behaviorClient; }
void FCControl::SetNextControl(FCControl* c) { nextControl = c; }
void FCControl::SetPrevControl(FCControl* c) { prevControl = c; }
void FCControl::SetNeedsOptions(int on) { SetControlFlag(FCCF_NEEDSOPTIONS, on); }
void FCControl::SetNeedsOptionsOnce(int on) { SetControlFlag(FCCF_NEEDSOPTIONSONCE, on); }
void FCControl::SetAcceptsFocus(int on) { SetControlFlag(FCCF_ACCEPTSFOCUS, on); }
void FCControl::SetMixed(int on) { SetControlFlag(FCCF_MIXED, on); }
int FCControl::IsMixed() { return ControlFlag(FCCF_MIXED); }
void FCControl::SetPresetOnly(int on) { SetControlFlag(FCCF_PRESETONLY, on); }
int FCControl::PresetOnly() { return ControlFlag(FCCF_PRESETONLY); }
void FCControl::SetPropertyId(long p) { propertyId = p; }
long FCControl::GetPropertyId() { return propertyId; }
void FCControl::SetPropertyTarget(long t) { propertyTarget = t; }
long FCControl::GetPropertyTarget() { return propertyTarget; }
void FCControl::IncrementValue(int) {}
void FCControl::DecrementValue(int) {}

int FCControl::NeedsOptions() {
    if (ControlFlag(FCCF_NEEDSOPTIONSONCE)) {
        SetControlFlag(FCCF_NEEDSOPTIONSONCE, 0);
        return 1;
    }
    return ControlFlag(FCCF_NEEDSOPTIONS);
}

void FCControl::Refresh() {
    if (!client) return;
    long oldValue = value;
    int oldEnabled = IsEnabled();
    client->RefreshRequest(this);
    if (value != oldValue || IsEnabled() != oldEnabled) Invalidate(nullptr);
}

void FCControl::DeferAction(unsigned action) {
    if (window && window->WindowHandle())
        PostMessageA(window->WindowHandle(), FCM_DEFERRED_ACTION, action, (LPARAM)this);
}

// ---- mouse and focus

FCView* FCControl::HitTest(const _FCPoint* p) { return IsEnabled() ? FCView::HitTest(p) : nullptr; }

void FCControl::ButtonDoubleClick(short, const _FCPoint*, short) {
    if (client) client->DoubleClicked(this);
}

int FCControl::AcceptsFirstResponder() { return AcceptsFocus() && IsEnabled() && IsVisible(); }

void FCControl::HasBecomeFirstResponder() {
    if (pci) event_manager.EvWindowGotFocus(pci);
    if (IsRealized() && IsWindowActive()) UpdateFocusRect();
    RunBehaviors(FCT_FOCUSGAINED, -1, nullptr);
}

int FCControl::ResignFirstResponder() {
    if (pci) event_manager.EvWindowLostFocus(pci);
    if (IsRealized() && IsWindowActive()) UpdateFocusRect();
    RunBehaviors(FCT_FOCUSLOST, -1, nullptr);
    return 1;
}

void FCControl::WindowIsActivated(int) { UpdateFocusRect(); }

void FCControl::UpdateFocusRect() {}

void FCControl::DrawFocusRect(const _FCRect* r) {
    if (!IsRealized()) return;
    LockFocus();
    displayContext->DrawFocusRect(r);
    UnlockFocus();
}

// ---- keys

namespace {
// Follows the focus links from `start` (not included) to the first tab stop that
// takes the focus; `ended` tells whether the chain ran out on the way.
FCControl* FocusAlong(FCControl* start, int backwards, bool* ended) {
    auto step = [backwards](FCControl* c) { return backwards ? c->GetPrevControl() : c->GetNextControl(); };
    // A chain may run into a loop that never comes back to the start; the slow
    // cursor (half speed) meets the fast one inside any such loop.
    FCControl* slow = start;
    int n = 0;
    FCControl* c = step(start);
    for (; c && c != start; c = step(c)) {
        if (c->IsTabStop() && c->MakeFirstResponder()) return c;
        if (++n % 2 == 0) slow = step(slow);
        if (slow == c) break;
    }
    *ended = c == nullptr;
    return nullptr;
}

// Closes the open pop-up (after the current message); its button, or null.
FCPopButton* CloseOpenPopup() {
    FCPopButton* b = FCPopButton::thePoppedButton;
    if (b) b->Unpop(0);
    return b;
}
}  // namespace

void FCControl::MoveFocus(int backwards) {
    FCControl* start = dynamic_cast<FCControl*>(FirstResponder());
    if (!start) start = this;
    bool ended = false;
    FCControl* got = FocusAlong(start, backwards, &ended);
    // Past the end of an open pop-up's chain the focus goes on from its button.
    FCPopButton* popped = FCPopButton::thePoppedButton;
    if (!got && ended && popped && popped != start) {
        FCControl* next = backwards ? popped->GetPrevControl() : popped->GetNextControl();
        if (next) {
            popped->Unpop(0);
            got = FocusAlong(popped, backwards, &ended);
        }
    }
    (got ? got : start)->SetRejected(0);
}

int FCControl::ExtKeyDown(FCKeyCode key, short keys) {
    switch (key) {
    case FCK_TAB: MoveFocus(keys & FCKS_SHIFT); return 1;
    case FCK_HOME:
    case FCK_END:
    case FCK_PAGEUP:
    case FCK_PAGEDOWN: {
        if (!(keys & FCKS_CTRL)) return 1;
        FCView* container = superview;
        // A scroll view's document passes the key past its clip and scroll views.
        if (Flag(FCVF_DOCVIEW))
            for (int i = 0; i < 2 && container; i++) container = container->Superview();
        // From an open pop-up the key goes to its button's container.
        if (FCPopButton* b = CloseOpenPopup()) container = b->Superview();
        if (container) container->ExtKeyDown(key, keys);
        return 1;
    }
    case FCK_ESCAPE:
        if (!CloseOpenPopup())
            // A pop-up object page has no button: Escape in its controls closes it.
            for (FCView* v = superview; v; v = v->Superview())
                if (auto* popup = dynamic_cast<FCPopupView*>(v)) {
                    if (!popup->OwnerButton()) popup->Close();
                    break;
                }
        return 1;
    case FCK_F1: {
        CloseOpenPopup();
        // Through the shown page's object when it has one, as every callback.
        if (AppFacet* app = fc->CurrentApp()) FCSendToApp(FCTOAPP_HELP, reinterpret_cast<void*>(app->helpId));
        return 1;
    }
    default: return 0;
    }
}

int FCControl::ExtSysKeyDown(FCKeyCode key, short) {
    if (key == FCK_UP) {
        CloseOpenPopup();
        return 1;
    }
    if (key != FCK_SPACE) return 0;
    CloseOpenPopup();
    // Alt+Space opens the panel caption's system menu.
    AppFacet* app = fc->CurrentApp();
    SettingsView* s = app && app->frame ? app->frame->Settings() : nullptr;
    auto* caption = s ? dynamic_cast<FCCaptionView*>(s->GetSelPage()) : nullptr;
    if (caption && caption->SysMenu()) caption->SysMenu()->Pop();
    return 1;
}

int FCControl::ExtSysKeyUp(FCKeyCode key, short) {
    if (key != FCK_ALT) return 0;
    CloseOpenPopup();
    return 1;
}

// ---- fonts

void FCControl::SetFontName(WCHAR* face) {
    if (fontFace && face && UNIstrcmp(fontFace, face) == 0) {
        // The control owns what it is given, even when it keeps its own copy.
        Strings()->ReleaseIntBuf(face);
        return;
    }
    if (fontFace) Strings()->ReleaseIntBuf(fontFace);
    fontFace = face;
    UpdateFont();
}

void FCControl::SetFontSize(short points) {
    if (points == fontSize) return;
    fontSize = points;
    UpdateFont();
}

void FCControl::SetFontAttribute(int on, WORD attribute) {
    int fullySet = (fontAttributes & attribute) == attribute;
    if (on ? (fullySet && fontAttributes != 0) : !fullySet) return;
    if (on) fontAttributes |= attribute;
    else fontAttributes &= ~attribute;
    UpdateFont();
}

void FCControl::SetFontBold(int on) { SetFontAttribute(on, FCFA_BOLD); }
void FCControl::SetFontItalic(int on) { SetFontAttribute(on, FCFA_ITALIC); }
void FCControl::SetFontUnderline(int on) { SetFontAttribute(on, FCFA_UNDERLINE); }
void FCControl::SetFontStrikethru(int on) { SetFontAttribute(on, FCFA_STRIKETHRU); }

HFONT FCControl::UpdateFont() {
    if (ControlFlag(FCCF_OWNSFONT) && font) PS_DestroyFont(font);
    char* face = fontFace ? Strings()->GetPlatFromInt(fontFace, SM_TEMP) : nullptr;
    font = PS_CreateFont(fontSize, fontAttributes, fc->FontCharSet(), face ? face : "");
    if (face) Strings()->ReleasePlatBuf(face);
    if (font) PS_GetFontWidthHeight(font, &charWidth, &charHeight);
    SetControlFlag(FCCF_OWNSFONT, 1);
    return font;
}
