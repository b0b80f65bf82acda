// The page of a pop-up and its client: a choice made in the pop-up closes it
// (when it was entered by a drag or closes on a choice) and goes on to the pop
// button that owns it; a pop-up object page without a button tells the host.
#pragma once

#include "pageview.h"
#include "propertyclient.h"

class FCPopButton;
class FCPopupView;

class FCPopupClient : public FCPropertyClient {
public:
    void RefreshRequest(FCControl* c) override;
    void ValueChanged(FCControl* c) override;
    void ValueChanging(FCControl* c) override;
    void DoubleClicked(FCControl* c) override;

    void SetButton(FCPopButton* b) { button = b; }
    void SetPopupView(FCPopupView* v) { view = v; }
    FCPopButton* Button() const { return button; }

private:
    FCPopButton* button = nullptr;
    FCPopupView* view = nullptr;
};

// A page shown in a pop-up: it draws nothing of its own.
class FCPopupPageView : public PageView {
public:
    FCPopupPageView(const _FCRect* frame, long pageId, HINSTANCE pageModule, HINSTANCE bitmapModule, int clientKind)
        : PageView(frame, pageId, pageModule, bitmapModule, clientKind) {}
    void Draw(const _FCRect*) override {}
    FCPopupClient* PopupClient() const { return dynamic_cast<FCPopupClient*>(Client()); }
};
