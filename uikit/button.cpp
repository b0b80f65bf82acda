// FCButton (face, text, bitmaps, pressing with the mouse and Space), the push
// button and the bitmap button.
#include "buttons.h"
#include "drag.h"
#include "facet.h"
#include "geometry.h"
#include "unistr.h"
#include "win/displaycontext.h"
#include "win/platform.h"

namespace {
GLOBSTRMGR* Strings() { return fc->StrMgr(); }
// A null handle or a failed size query gives 0. The result is cached in bitmapWidth or
// dBitmapWidth whenever a bitmap is set or loaded.
long BitmapWidth(HBITMAP b) {
    _FCSize size = {0, 0};
    return b && PS_GetBitmapSize(&size, b) ? size.width : 0;
}
}  // namespace

FCButton::FCButton(const _FCRect* r) : FCControl(r) {
    state = FCBS_SHIFTPRESSED;
    bitmapPlacement = FCBP_CENTER;
    textFlags = FCTF_CENTER;
    bitmapOwner = fc->Module();
    disabledTextColor = 0xC0C0C0;
    SetOpaque(0);
}

// Text is released only while FCBS_OWNSTEXT is set; a pointer stored without copying belongs to
// the caller.
FCButton::~FCButton() {
    UnloadFromId(bitmapId, &bitmap);
    UnloadFromId(dBitmapId, &dBitmap);
    if ((state & FCBS_OWNSTEXT) && text) Strings()->ReleaseIntBuf(text);
}

// A nonzero id marks the bitmap as the button's own, including the -1 that OwnBitmap stores. With
// id 0 the handle is the caller's, so neither the bitmap nor *b is touched.
void FCButton::UnloadFromId(long id, HBITMAP* b) {
    if (id && *b) PS_UnloadBitmap(*b);
    if (id) *b = nullptr;
}

void FCButton::ToDevice(_FCRect* r) const {
    r->x += displayContext->FocusOrigin().x;
    r->y += displayContext->FocusOrigin().y;
}

void FCButton::SetPressed(int on) { state = on ? (state | FCBS_PRESSED) : (state & ~FCBS_PRESSED); }

void FCButton::Redisplay() {
    if (IsRealized()) Display(nullptr);
}

// ---- bitmaps and text

HBITMAP FCButton::GetBitmap() {
    // Loading waits for the first use, so the module must be set before then. bitmapWidth is
    // filled in here as well, which is why drawing has to fetch the bitmap before it lays out the
    // text.
    if (!bitmap && bitmapId) {
        bitmap = PS_LoadBitmap(bitmapOwner, bitmapId);
        bitmapWidth = BitmapWidth(bitmap);
    }
    return bitmap;
}

HBITMAP FCButton::GetDBitmap() {
    if (!dBitmap && dBitmapId) {
        dBitmap = PS_LoadBitmap(bitmapOwner, dBitmapId);
        dBitmapWidth = BitmapWidth(dBitmap);
    }
    return dBitmap;
}

// A handle the caller set is forgotten (not unloaded) when an id takes its
// place, so that the destructor never unloads it as one of ours.
void FCButton::SetBitmapID(long id) {
    // Setting the same id again keeps the loaded bitmap. A new id only drops the old one; the next
    // GetBitmap loads its replacement.
    if (id != bitmapId) {
        UnloadFromId(bitmapId, &bitmap);
        bitmap = nullptr;
    }
    bitmapId = id;
}

void FCButton::SetDBitmapID(long id) {
    if (id != dBitmapId) {
        UnloadFromId(dBitmapId, &dBitmap);
        dBitmap = nullptr;
    }
    dBitmapId = id;
}

// Clearing the id records that the new handle is not ours to unload. The old bitmap must go first,
// while bitmapId still tells whether it was loaded here.
void FCButton::SetBitmap(HBITMAP b) {
    UnloadFromId(bitmapId, &bitmap);
    bitmapId = 0;
    bitmap = b;
    bitmapWidth = BitmapWidth(b);
}

void FCButton::SetDBitmap(HBITMAP b) {
    UnloadFromId(dBitmapId, &dBitmap);
    dBitmapId = 0;
    dBitmap = b;
    dBitmapWidth = BitmapWidth(b);
}

void FCButton::SetText(WCHAR* t, int copy) {
    WCHAR* old = (state & FCBS_OWNSTEXT) ? text : nullptr;
    if (state & FCBS_OWNSTEXT) FC_ASSERT(text != nullptr, "text != NULL");
    // The copy is made before the old text goes: t may be that text.
    if (copy && t) {
        WCHAR* mine = Strings()->GetIntBuf(UNIstrlen(t), SM_OWN);
        if (mine) UNIstrcpy(mine, t);
        text = mine;
        // When no buffer can be had, text becomes null and the ownership bit is cleared, so
        // nothing is released for it later.
        state = mine ? (state | FCBS_OWNSTEXT) : (state & ~FCBS_OWNSTEXT);
    } else {
        text = t;
        state &= ~FCBS_OWNSTEXT;
    }
    if (old) Strings()->ReleaseIntBuf(old);
}

// ---- drawing

void FCButton::DrawFace(const _FCRect* r) {
    FCDisplayContext* dc = displayContext;
    // The far edges are inclusive: x = 10 with width 60 gives x1 = 69.
    long x0 = r->x, y0 = r->y, x1 = r->x + r->width - 1, y1 = r->y + r->height - 1;
    dc->SelectPen(PS_SOLID, 1, 0x000000);
    dc->SelectBrush(0, 0xC0C0C0, 0);
    dc->Rectangle(r);
    int pressed = IsPressed();
    // White above and to the left with black below and to the right looks raised; swapping the two
    // colours makes the face look sunken.
    dc->SelectPen(PS_SOLID, 1, pressed ? 0x000000 : 0xFFFFFF);
    dc->DrawLine(x0, y0, x1, y0);
    dc->DrawLine(x0, y0, x0, y1);
    dc->SelectPen(PS_SOLID, 1, pressed ? 0xFFFFFF : 0x000000);
    dc->DrawLine(x0, y1, x1 + 1, y1);
    dc->DrawLine(x1, y0, x1, y1);
    dc->SelectPen(PS_SOLID, 1, 0x808080);
    // The grey shade lies one pixel inside the black edges, so it changes sides together with
    // them.
    if (pressed) {
        dc->DrawLine(x0 + 1, y0 + 1, x1, y0 + 1);
        dc->DrawLine(x0 + 1, y0 + 1, x0 + 1, y1);
    } else {
        dc->DrawLine(x0 + 1, y1 - 1, x1, y1 - 1);
        dc->DrawLine(x1 - 1, y0 + 1, x1 - 1, y1);
    }
}

// The whole button is redrawn whatever rectangle is passed. The face fills the bounds and
// therefore comes first, and the bitmap is fetched before DrawText because the text layout reads
// its width.
void FCButton::Draw(const _FCRect*) {
    _FCRect b = bounds;
    DrawFace(&b);
    if (FirstResponder() == this && IsWindowActive()) UpdateFocusRect();
    HBITMAP shown;
    if (IsEnabled()) {
        currentTextColor = enabledTextColor;
        shown = GetBitmap();
    } else {
        currentTextColor = disabledTextColor;
        shown = GetDBitmap();
    }
    if (shown) {
        _FCRect area = bounds;
        if (bitmapPlacement & FCBP_INSET) FCInsetRect(&area, 4, 4);
        // DrawText applies the same one-pixel shift, so picture and text move together. Check and
        // radio buttons clear FCBS_SHIFTPRESSED and stay still.
        if (IsPressed() && (state & FCBS_SHIFTPRESSED)) {
            area.x++;
            area.y++;
        }
        displayContext->DisplayBitmap(shown, &area, bitmapPlacement);
    }
    DrawText();
}

// Layout works on a copy of the bounds in view coordinates: first the text inset, then the room
// taken by the bitmap, then the pressed shift. The font is selected only if one is set.
void FCButton::DrawText() {
    if (!text) return;
    _FCRect r = bounds;
    if (textFlags & FCTF_INSET) {
        r.x += 4;
        r.width -= 4;
    }
    int enabled = IsEnabled();
    long bw = enabled ? bitmapWidth : dBitmapWidth;
    if (enabled ? bitmap : dBitmap) {
        if (bitmapPlacement & FCBP_LEFT) {
            // With a bitmap 16 wide, FCBP_LEFT moves the text 17 to the right and narrows it by
            // 17. FCBP_INSET adds 2 to the shift and takes 4 more from the width, making 19 and 21
            // in all.
            r.x += bw + 1;
            r.width -= bw + 1;
            if (bitmapPlacement & FCBP_INSET) {
                r.x += 2;
                r.width -= 4;
            }
        } else if (bitmapPlacement & FCBP_RIGHT) {
            r.width -= bw + 9;
            textFlags |= FCTF_CLIP;
        }
    }
    if (IsPressed() && (state & FCBS_SHIFTPRESSED)) {
        r.x++;
        r.y++;
    }
    // The conversion comes last, since all the offsets above are relative to the view.
    ToDevice(&r);
    displayContext->SetBkMode(TRANSPARENT);
    if (font) displayContext->SelectFont(font);
    displayContext->SetTextColor(currentTextColor);
    displayContext->DrawTextA(text, &r, textFlags);
}

void FCButton::ClearText() {
    if (!IsRealized()) return;
    _FCRect r = bounds;
    FCInsetRect(&r, 2, 2);
    if (bitmap) r.width -= bitmapWidth + 5;
    LockFocus();
    displayContext->SelectBrush(0, bgColor, 0);
    displayContext->FillRect(&r);
    UnlockFocus();
}

// With text the focus rectangle hugs the measured string; without text it is the full bounds.
void FCButton::UpdateFocusRect() {
    if (!IsRealized()) return;
    _FCRect f = bounds;
    if (text) {
        long w = 0, h = 0;
        LockFocus();
        // Measuring needs the button's own font in the context. The earlier font is put back
        // before the focus is unlocked, so later drawing is not affected.
        HFONT old = font ? displayContext->SelectFont(font) : nullptr;
        PS_GetTextExtent(displayContext->GetDC(), text, &w, &h);
        if (old) displayContext->SelectFont(old);
        UnlockFocus();
        f.width = w + 3;
        f.height = h;
        // Centres the string vertically: y = 10, height 20 and a text height of 13 give 10 + 10 -
        // 6 = 14.
        f.y = bounds.y + bounds.height / 2 - h / 2;
        if (bitmap) {
            f.x = bounds.x + ((bitmapPlacement & FCBP_LEFT) ? bitmapWidth : 0) + ((textFlags & FCTF_INSET) ? 4 : 0);
        } else {
            // Centres horizontally, with the 3 extra pixels counted in: x = 10, width 100 and w =
            // 37 give 10 + 50 - 20 = 40.
            f.x = bounds.x + bounds.width / 2 - (w + 3) / 2;
        }
    }
    DrawFocusRect(&f);
}

void FCButton::SetEnabledTextColor(COLORREF c) { enabledTextColor = c; }

// ---- value, mouse and keys

void FCButton::SetValue(long v, int notify) {
    // The on bit shows the value the control keeps, so a refused change leaves it.
    if (IsReadOnly() && notify == 1) return;
    state = v ? (state | FCBS_ON) : (state & ~FCBS_ON);
    FCControl::SetValue(v, notify);
}

// Toggles between 0 and 1; any nonzero value counts as on and goes to 0. Subclasses override this
// to give a click another meaning.
void FCButton::ButtonClicked() {
    if (!IsReadOnly()) SetValue(value == 0 ? 1 : 0, 1);
}

// Tracks the mouse until the drag ends. The button looks pressed only while the pointer is inside
// the bounds, so moving out before the release cancels the click. A read-only button never becomes
// pressed here.
void FCButton::ButtonDown(short, const _FCPoint* p, short) {
    auto track = [this](const _FCPoint* at) {
        int inside = FCPointInRect(at, &bounds);
        if (inside && !IsPressed() && !IsReadOnly()) {
            SetPressed(1);
            Redisplay();
        } else if (!inside && IsPressed()) {
            SetPressed(0);
            Redisplay();
        }
    };
    {
        FCDrag drag(this, &bounds, 0);
        // The press point counts as the first position: a click without any
        // move must press the button too.
        _FCPoint at = *p;
        ConvertFromWindow(&at);
        track(&at);
        int clamped = 0;
        while (drag.GetPoint(&at, &clamped)) track(&at);
    }
    // Still pressed means the release came inside. The pressed bit is cleared before ButtonClicked
    // so that a redraw caused by the new value shows the released face. FCBS_ON is provisional:
    // FCButton::SetValue sets or clears it again from the new value.
    if (IsPressed()) {
        state |= FCBS_ON;
        SetPressed(0);
        ButtonClicked();
    }
    if (IsRealized() && !IsReadOnly()) Redisplay();
}

// The second press of a quick pair counts as a click of its own, so fast clicking loses none.
void FCButton::ButtonDoubleClick(short button, const _FCPoint* p, short keys) { ButtonDown(button, p, keys); }

int FCButton::ExtKeyDown(FCKeyCode key, short keys) {
    // While the button is held down every key is swallowed, including the automatic repeats of
    // Space.
    if (IsPressed()) return 1;
    if (key != FCK_SPACE) return FCControl::ExtKeyDown(key, keys);
    // Space with a modifier is consumed without pressing.
    if (keys & (FCKS_SHIFT | FCKS_ALT | FCKS_CTRL)) return 1;
    if (!IsReadOnly()) {
        SetPressed(1);
        Redisplay();
    }
    return 1;
}

int FCButton::ExtKeyUp(FCKeyCode key, short) {
    if (key != FCK_SPACE) return 0;
    // Only a release that follows an accepted press clicks. A Space that was refused on the way
    // down merely redraws.
    if (IsPressed()) {
        state |= FCBS_ON;
        SetPressed(0);
        ButtonClicked();
    }
    Redisplay();
    return 1;
}

// ---- push button

FCPushButton::FCPushButton(const _FCRect* r) : FCButton(r) { disabledTextColor = 0x808080; }

// A push button does not toggle: each click sets 1, then runs the FCT_PRESSED behaviours if they
// are allowed.
void FCPushButton::ButtonClicked() {
    SetValue(1, 1);
    if (MayRunValueBehaviors()) RunBehaviors(FCT_PRESSED, 0, nullptr);
}

void FCPushButton::UpdateFocusRect() {
    _FCRect f = {bounds.x + 3, bounds.y + 3, bounds.width - 6, bounds.height - 6};
    DrawFocusRect(&f);
}

// When both states share an id, the disabled picture is this button's bitmap greyed in place. The
// greyed flag keeps later drawings from greying it again.
HBITMAP FCPushButton::GetDBitmap() {
    int fresh = !dBitmap;
    HBITMAP b = FCButton::GetDBitmap();
    // A newly loaded bitmap has not been greyed yet, whatever was done to the one before it.
    if (fresh && b) greyed = 0;
    // A bitmap set by handle has id 0 and is left as the caller made it. Without a display context
    // the greying waits for a later call.
    if (b && dBitmapId && dBitmapId == bitmapId && !greyed && displayContext) {
        _FCSize size = {0, 0};
        PS_GetBitmapSize(&size, b);
        displayContext->DisableBitmap(b, 0, 0, size.width, size.height);
        greyed = 1;
    }
    return b;
}

// ---- bitmap button: clicks belong to the view beneath

FCBitmapButton::FCBitmapButton(const _FCRect* r) : FCButton(r) { SetAcceptsFocus(0); }

void FCBitmapButton::ButtonDown(short button, const _FCPoint* p, short keys) {
    if (superview) superview->ButtonDown(button, p, keys);
}

void FCBitmapButton::ButtonDoubleClick(short button, const _FCPoint* p, short keys) {
    if (superview) superview->ButtonDoubleClick(button, p, keys);
}
