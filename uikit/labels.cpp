// Text labels, group boxes and plain coloured rectangles.
#include "buttons.h"
#include "facet.h"
#include "win/displaycontext.h"

FCText::FCText(const _FCRect* r) : FCButton(r) {
    SetAcceptsFocus(0);
    SetOpaque(1);
    textFlags = FCTF_LEFT;
    disabledTextColor = 0x808080;
}

// The point goes to the superview unchanged because handlers take it in window coordinates and
// convert it themselves. Without a superview the press is dropped.
void FCText::ButtonDown(short button, const _FCPoint* p, short keys) {
    if (superview) superview->ButtonDown(button, p, keys);
}

void FCText::ButtonDoubleClick(short button, const _FCPoint* p, short keys) {
    if (superview) superview->ButtonDoubleClick(button, p, keys);
}

// The second parameter is ignored, so no notification starts here. Update follows Invalidate so
// that a visible label shows the new text at once.
void FCText::SetStringValue(WCHAR* v, int) {
    SetText(v, 1);
    if (IsRealized() && IsVisible()) {
        Invalidate(nullptr);
        Update();
    }
}

// Disabled, so the mouse passes through to what the box surrounds.
FCGroupBox::FCGroupBox(const _FCRect* r) : FCButton(r) {
    SetAcceptsFocus(0);
    SetEnabled(0);
}

void FCGroupBox::Draw(const _FCRect*) {
    long offset = fc->CharHeight() / 2 + 1;
    // The top edge runs through the middle of the caption. With a character height of 16 the
    // offset is 9, and a box 100 high gets a rectangle 90 high, which leaves one pixel for the
    // white copy shifted down and right.
    _FCRect line = {bounds.x, bounds.y + offset, bounds.width - 1, bounds.height - offset - 1};
    displayContext->SelectPen(PS_SOLID, 1, 0x808080);
    displayContext->OutlineRect(&line);
    line.x++;
    line.y++;
    displayContext->SelectPen(PS_SOLID, 1, 0xFFFFFF);
    displayContext->OutlineRect(&line);
    if (!text) return;
    _FCRect t = {bounds.x + 1 + fc->CharWidth(), bounds.y, bounds.width, fc->CharHeight()};
    ToDevice(&t);
    // The opaque background blanks the frame line behind the caption.
    displayContext->SetBkMode(OPAQUE);
    displayContext->SetBkColor(0xC0C0C0);
    displayContext->SetTextColor(enabledTextColor);
    if (fc->Font()) displayContext->SelectFont(fc->Font());
    displayContext->DrawTextA(text, &t, FCTF_LEFT);
}

FCStatic::FCStatic(const _FCRect* r) : FCControl(r) {
    SetOpaque(0);
    SetAcceptsFocus(0);
}

void FCStatic::Draw(const _FCRect*) {
    displayContext->SelectBrush(0, bgColor, 0);
    displayContext->FillRect(&bounds);
}
