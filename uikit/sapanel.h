// Stand-alone panels: the root view of a panel window that a control-interface
// caller creates, in a frame window of the caller's parent and style.
#pragma once

#include "appfacet.h"
#include "views.h"
#include "win/window.h"

class FCSAPanelWindow : public FCFrameWindow {
public:
    // `style` holds window style bits (the high word); without any, a bordered
    // pop-up. Visibility is the realisation's, never the style's.
    FCSAPanelWindow(FCView* owner, HWND parent, unsigned long style);
    HWND ChooseParentWindow() override { return parentWindow; }
    // The frame is the window's own rectangle.
    void GetWindowBorders(long* top, long* bottom, long* left, long* right) override {
        *top = *bottom = *left = *right = 0;
    }
    // Used when the window is next made.
    void SetParentWindow(HWND parent) { parentWindow = parent; }
    // Makes the panel's record (and its page's object) current; a click closes
    // an open pop-up; then the panel's private messages: its controls' deferred
    // actions (a pop list closing after a choice, an edit's commit), deferred
    // panel messages and the deferred closing notice.
    long Dispatch(unsigned message, unsigned wParam, long lParam) override;

private:
    HWND parentWindow;
};

class FCSAPanel : public FCFrameView {
public:
    // Without a window the panel makes and owns an FCSAPanelWindow.
    FCSAPanel(const _FCRect* frame, AppFacet* app, HWND parent, unsigned long flags, FCWindow* window);
    void Draw(const _FCRect*) override {}
    // Activation reaches the control that has the focus.
    void WindowIsActivated(int active) override;
    AppFacet* App() const { return app; }

    AppFacet* app;
    FCSAPanel* nextPanel = nullptr;  // the record's list of stand-alone panels
    unsigned long panelId = 0;
};
