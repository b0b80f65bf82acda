// The floating panel's frame: InfoFrameView (content: the settings view) in an
// InfoWindow, a thin-bordered pop-up window that makes its record current on
// every message and carries the toolkit's private messages.
#pragma once

#include "appfacet.h"
#include "views.h"
#include "win/window.h"

class SettingsView;

class InfoFrameView : public FCFrameView {
public:
    // Without a window an InfoWindow owned by this view is made.
    InfoFrameView(const _FCRect* frame, AppFacet* app, FCWindow* window);
    // Moves and sizes the window to r grown by its borders; nothing when r is the frame.
    void SetFrameRect(const _FCRect* r);
    void windowIsClosing() override;
    void WindowIsActivated(int active) override;
    AppFacet* App() const { return app; }
    SettingsView* Settings() const;

private:
    AppFacet* app;
};

class InfoWindow : public FCFrameWindow {
public:
    InfoWindow(InfoFrameView* view);
    HWND ChooseParentWindow() override;
    void GetWindowBorders(long* top, long* bottom, long* left, long* right) override;
    void EvtSize(FCWindowState state, long w, long h) override;
    // The native window destroyed from outside (with its owner, say) while the
    // panel is shown: the record is destroyed after this message.
    long EvtDestroy() override;
    long Dispatch(unsigned message, unsigned wParam, long lParam) override;

private:
    InfoFrameView* info;
};

// A click into a panel window: an open pop-up closes (and the click does not
// reopen it) and the window is not activated. True when the message was taken,
// with *answer the window procedure's result.
bool FCPanelWindowMessage(unsigned message, long* answer);

// Runs the panel window's private messages (deferred action, deferred panel
// message, the cross-process question, deferred callback); false for others.
bool FCPanelPrivateMessage(AppFacet* app, unsigned message, unsigned wParam, long lParam, bool crossProcess);

// Panel size from the largest page, selection pane, tab strip and shown page;
// the frame view follows it.
void AppFacetCalcInfoSize(AppFacet* app);
