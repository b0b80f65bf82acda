// FCPopupView: the root of a pop-up. It frames the pop-up's content in a
// borderless top-level window and belongs to the pop button that opens it.
#pragma once

#include "views.h"

class FCPopButton;
struct AppFacet;

// Pop-up view flags.
enum : unsigned long {
    FCPF_DRAGTHROUGH = 0x4,
    // Entered by dragging from the button; cleared when a choice is taken.
    FCPF_DRAGGEDIN = 0x8,
    FCPF_CLOSEONCHOICE = 0x10,
    FCPF_SHADOW = 0x20,
};

class FCPopupView : public FCFrameView {
public:
    // The frame is in screen coordinates (a pop-up is a root view).
    FCPopupView(const _FCRect* frame, int title, int closeOnChoice, int dragThrough);

    void Draw(const _FCRect* r) override;
    int Realize(FCWindowState state) override;
    // While the pop-up opens its controls may report values (a custom control
    // hands out its window): those are no choice and close nothing.
    int IsOpening() const { return opening; }
    void ButtonDown(short, const _FCPoint*, short) override {}
    void windowIsClosing() override {}
    // Losing activation closes the pop-up.
    void WindowIsActivated(int active) override;
    // Escape closes the pop-up; keys its controls leave unhandled come here.
    int ExtKeyDown(FCKeyCode key, short keys) override;
    // Refreshes the controls of the content.
    virtual void SelChanged();

    void SetOwnerButton(FCPopButton* b) { owner = b; }
    FCPopButton* OwnerButton() const { return owner; }
    // p in the view's coordinates; with drag-through the view follows the mouse.
    void DraggedInto(const _FCPoint* p);
    // Follows the mouse until it is over a subview, which then takes the press.
    void DragThrough();
    unsigned long PopupFlags() const { return popupFlags; }
    void SetPopupFlag(unsigned long bit, int on) { popupFlags = on ? (popupFlags | bit) : (popupFlags & ~bit); }
    // Closes the pop-up after the current message: the owner's deferred unpop,
    // or the view unrealized when it has no owner.
    void Close();
    AppFacet* App() const { return app; }

protected:
    FCPopButton* owner{};
    unsigned long popupFlags{};
    AppFacet* app{};
    int opening{};
};
