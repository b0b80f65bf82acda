// FCPopButton: a button whose press opens a pop-up view of choices; the choice
// goes to the button's own control client and the pop-up closes. At most one
// pop-up is open at a time in the process.
#pragma once

#include "buttons.h"

class FCPopupView;
class FCDisplayContext;

// A light-grey box with white top and left edges and dark bottom and right
// ones (the arrow box of pop buttons and combo boxes).
void FCDrawRaisedBox(FCDisplayContext* dc, const _FCRect* box);
class FCPopupPageView;
class PageView;

// Where the pop-up opens relative to the button.
enum { FCPL_ABOVE = 0, FCPL_BELOW = 1, FCPL_RIGHT = 2, FCPL_LEFT = 3 };

// Pop button flags.
enum : unsigned long { FCPB_POPPED = 0x1, FCPB_OWNSPOPUP = 0x4 };

class FCPopButton : public FCButton {
public:
    explicit FCPopButton(const _FCRect* frame);
    ~FCPopButton() override;

    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    // Alt+Down pops the button.
    int ExtSysKeyDown(FCKeyCode key, short keys) override;
    void SetVisible(int on) override;
    // A pop button holds no value of its own: it always stores 0.
    void SetValue(long value, int notify) override;
    void DrawFace(const _FCRect* r) override;
    void SetEnabledTextColor(COLORREF) override {}
    void ExecuteDeferredAction(unsigned action) override;
    // From the choice control, through the pop-up page's client (which closes
    // the pop-up on a choice): every notice goes on to the own client.
    void ValueChanged(FCControl* c) override;
    void ValueChanging(FCControl* c) override;
    void RefreshRequest(FCControl* c) override;

    virtual void Pop();
    // now 0 closes after the current message (deferred action 0).
    virtual void Unpop(int now);
    virtual void SetPopupResponder(FCView* v) { responder = v; }
    // The choice control, added to the pop-up's content; subclasses build it.
    virtual FCControl* CreatePopupControl();

    // A popped button is unpopped first; owned views are destroyed with the button.
    void SetPopup(FCPopupView* v, int owned);
    FCPopupView* GetPopup() const { return popup; }
    void SetPopupLoc(long loc) { cardinalLoc = loc; }
    long GetPopupLoc() const { return cardinalLoc; }
    long UsedPopupLoc() const { return usedLoc; }
    void GetDragRect(_FCRect* out) const;
    // p in button coordinates: strictly inside the pop-up's frame.
    int InPopup(const _FCPoint* p) const;
    // Builds the pop-up's content and its choice control.
    void CreateContentView();
    void UnrealizePopup();
    int IsPopped() const { return (popFlags & FCPB_POPPED) != 0; }
    // The page of the pop-up, once its content is built.
    FCPopupPageView* PopupPage() const;
    FCView* PopupResponder() const { return responder; }

    static FCPopButton* thePoppedButton;
    static FCPopButton* theUnpoppingButton;
    static FCPopButton* wasPoppedButton;

protected:
    // The pop-up's origin in button coordinates for size (pw, ph); sets usedLoc.
    void PlacePopup(long pw, long ph, _FCPoint* out);
    void MakePopupObject(PageView* page);
    void LinkPopupClient();

    FCPopupView* popup{};
    unsigned long popFlags{};
    long cardinalLoc{};
    long usedLoc{};
    FCView* responder{};
};
