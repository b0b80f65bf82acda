// The button family (push, check, radio and bitmap buttons, the text label and
// the group box), the plain coloured rectangle and the container controls (the
// group and the radio group).
#pragma once

#include "control.h"

class FCPopButton;

// Told by a pop button when its pop-up opens and closes.
class FCButtonOwner {
public:
    virtual ~FCButtonOwner() {}
    virtual void buttonPopped(FCPopButton*) {}
    virtual void buttonUnPopped(FCPopButton*) {}
};

// Button state bits.
enum : unsigned long {
    FCBS_ON = 0x1,
    FCBS_OWNSTEXT = 0x2,
    FCBS_PRESSED = 0x4,
    // Contents move one pixel right and down while pressed.
    FCBS_SHIFTPRESSED = 0x8,
};

// Bitmap placement: horizontal alignment (vertically always centred) and inset.
enum { FCBP_LEFT = 0x1, FCBP_CENTER = 0x2, FCBP_RIGHT = 0x4, FCBP_INSET = 0x8 };

// Text flags beyond those of the display context: explicit left alignment and
// the button's own 4-pixel left inset.
enum { FCTF_LEFT = 0x1, FCTF_CENTER = 0x2, FCTF_RIGHT = 0x4, FCTF_INSET = 0x8, FCTF_WRAP = 0x10, FCTF_CLIP = 0x20 };

// Check states.
enum { FCCS_OFF = 10, FCCS_ON = 11, FCCS_MIXED = 12 };

// Check and radio images of the toolkit (not pressed / pressed).
enum {
    IDB_CHECK_ON = 59,
    IDB_CHECK_OFF = 60,
    IDB_CHECK_ON_PRESSED = 61,
    IDB_CHECK_OFF_PRESSED = 62,
    IDB_RADIO_ON = 63,
    IDB_RADIO_OFF = 64,
    IDB_RADIO_ON_PRESSED = 65,
    IDB_RADIO_OFF_PRESSED = 66,
    IDB_CHECK_MIXED = 68,
    IDB_CHECK_MIXED_PRESSED = 69,
};

class FCButton : public FCControl, public FCControlClient {
public:
    explicit FCButton(const _FCRect* frame);
    ~FCButton() override;
    // The control interface's wrapper, made on request (pcicreate.cpp).
    int CreatePCI() override;

    void Draw(const _FCRect* r) override;
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override;
    int ExtKeyDown(FCKeyCode key, short keys) override;
    int ExtKeyUp(FCKeyCode key, short keys) override;
    void SetValue(long value, int notify) override;
    void UpdateFocusRect() override;

    virtual void ClearText();
    virtual void DrawText();
    virtual void ButtonClicked();
    // The raised or pressed face over r.
    virtual void DrawFace(const _FCRect* r);
    virtual HBITMAP GetDBitmap();
    virtual void SetEnabledTextColor(COLORREF c);

    HBITMAP GetBitmap();
    void SetBitmapID(long id);
    void SetDBitmapID(long id);
    // A bitmap by handle stays the caller's.
    void SetBitmap(HBITMAP b);
    void SetDBitmap(HBITMAP b);
    // With copy the button keeps a copy of text, else the pointer as given.
    void SetText(WCHAR* text, int copy);
    WCHAR* GetText() const { return text; }
    void SetBitmapLoc(long placement) { bitmapPlacement = placement; }
    void SetTextLoc(long flags) { textFlags = flags; }
    long GetTextLoc() const { return textFlags; }
    void SetBitmapOwner(HINSTANCE module) { bitmapOwner = module; }
    // The bitmap given by handle becomes the button's (identifier -1): it
    // unloads it when done.
    void OwnBitmap() { bitmapId = bitmap ? -1 : bitmapId; }
    void SetButtonOwner(FCButtonOwner* o) { buttonOwner = o; }
    FCButtonOwner* ButtonOwner() const { return buttonOwner; }
    unsigned long ButtonState() const { return state; }
    int IsPressed() const { return (state & FCBS_PRESSED) != 0; }
    long BitmapId() const { return bitmapId; }
    void SetDisabledTextColor(COLORREF c) { disabledTextColor = c; }

protected:
    void SetPressed(int on);
    // Redraws the button at once when it is realized.
    void Redisplay();
    // Unloads a bitmap loaded from an id (id kept).
    static void UnloadFromId(long id, HBITMAP* bitmap);
    // Check boxes and radio buttons: image `id` for both states, reloaded now.
    void ShowImage(long id);
    // A view rectangle in the window coordinates the text drawing takes.
    void ToDevice(_FCRect* r) const;

    unsigned long state{};
    long bitmapId{};
    long dBitmapId{};
    HBITMAP bitmap{};
    HBITMAP dBitmap{};
    long bitmapWidth{};
    long dBitmapWidth{};
    WCHAR* text{};
    long bitmapPlacement{};
    long textFlags{};
    HINSTANCE bitmapOwner{};
    FCButtonOwner* buttonOwner{};
    COLORREF enabledTextColor{};
    COLORREF disabledTextColor{};
    // The colour the face's text is drawn in now.
    COLORREF currentTextColor{};
};

class FCPushButton : public FCButton {
public:
    explicit FCPushButton(const _FCRect* frame);
    void ButtonClicked() override;
    void UpdateFocusRect() override;
    // One id for both states: the disabled copy is greyed once.
    HBITMAP GetDBitmap() override;

protected:
    long greyed{};
};

class FCCheckButton : public FCButton {
public:
    explicit FCCheckButton(const _FCRect* frame);
    void Draw(const _FCRect* r) override;
    void DrawFace(const _FCRect* r) override;
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    int AcceptsFirstResponder() override;
    void Refresh() override;
    void ButtonClicked() override;
    void SetValue(long value, int notify) override;
    void SetMixed(int on) override;
    void SetState(long s);
    long CheckState() const { return checkState; }
    int IsArmed() const { return armed != 0; }

protected:
    long checkState{};
    long armed{};
};

class FCRadioButton : public FCButton {
public:
    explicit FCRadioButton(const _FCRect* frame);
    void Draw(const _FCRect* r) override;
    void DrawFace(const _FCRect* r) override;
    // Only the group notifies and runs behaviours.
    void SetValue(long value, int notify) override;
    void ButtonClicked() override;
    int ExtKeyDown(FCKeyCode key, short keys) override;
};

class FCBitmapButton : public FCButton {
public:
    explicit FCBitmapButton(const _FCRect* frame);
    void DrawFace(const _FCRect*) override {}
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override;
};

class FCText : public FCButton {
public:
    explicit FCText(const _FCRect* frame);
    void DrawFace(const _FCRect*) override {}
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override;
    void SetStringValue(WCHAR* value, int notify) override;
    WCHAR* GetStringValue() override { return text; }
};

class FCGroupBox : public FCButton {
public:
    explicit FCGroupBox(const _FCRect* frame);
    void Draw(const _FCRect* r) override;
    void DrawFace(const _FCRect*) override {}
    void ButtonClicked() override {}
};

class FCStatic : public FCControl {
public:
    explicit FCStatic(const _FCRect* frame);
    void Draw(const _FCRect* r) override;
};

// A control whose buttons are its subviews.
class FCGroup : public FCControl {
public:
    explicit FCGroup(const _FCRect* frame) : FCControl(frame) {}
    void SetEnabled(int on) override;
    void SetReadOnly(int on) override;
    void UpdateFocusRect() override {}
    // Hands the focus on to the selected button (the first when none is).
    void HasBecomeFirstResponder() override;
    FCControl* GetControlFromId(unsigned long id);
};

// Radio buttons whose control ids are the group's values.
class FCRadioGroup : public FCGroup {
public:
    explicit FCRadioGroup(const _FCRect* frame) : FCGroup(frame) {}
    void SetValue(long value, int notify) override;
    int ExtKeyDown(FCKeyCode key, short keys) override;
};
