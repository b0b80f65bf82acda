// The floating panel's own caption bar (the selection pane): it moves the panel
// by dragging, rolls it up on a double click, and carries the system menu
// (Move, Close) and a help button.
#pragma once

#include "buttons.h"
#include "pageview.h"
#include "poplist.h"

class FCSysMenu : public FCPopList {
public:
    FCSysMenu(const _FCRect* frame, long faceHeight, unsigned long id);
    void DrawFace(const _FCRect* r) override { FCButton::DrawFace(r); }
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    // Closes the panel.
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override;
    void Refresh() override;
    // The face shows the menu's picture only.
    void SetValue(long value, int notify) override;
    void UpdateFocusRect() override {}
    int AcceptsFirstResponder() override { return 0; }
    void FrameChanged() override {}
};

class FCCaptionView : public PageView {
public:
    FCCaptionView(const _FCRect* frame, long pageId, HINSTANCE pageModule, HINSTANCE bitmapModule);
    void Draw(const _FCRect* r) override;
    // Moves the panel along an outline that follows the mouse.
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    // Rolls the panel up, or down again.
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override;

    FCSysMenu* SysMenu() const { return sysMenu; }
    FCPushButton* HelpButton() const { return help; }

private:
    FCSysMenu* sysMenu{};
    FCPushButton* help{};
    unsigned long captionFlags{};  // 0x1: the moving outline is on the screen
};
