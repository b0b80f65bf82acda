// The view tree: FCView and the frame, clip and scroll views.
// A view is a rectangle in its superview's coordinates (frame) with coordinates of
// its own (bounds, whose origin is the scroll offset and whose size always equals
// the frame's). It owns its subviews and, when it is the window's owner, its native
// window; every other view draws into the window of the nearest ancestor that owns
// one (the window pointer is shared by that whole subtree).
#pragma once

#include "fctypes.h"

// View flags (one bit each; every setter stores the lowest bit of its argument).
enum : unsigned long {
    FCVF_CLIPPING = 0x1,
    FCVF_OPAQUE = 0x2,
    FCVF_VISIBLE = 0x4,
    FCVF_DOCVIEW = 0x8,
    FCVF_OWNSPCI = 0x10,
    FCVF_ENABLED = 0x20,
    FCVF_READONLY = 0x40,
    FCVF_DROP = 0x80,
    FCVF_DRAG = 0x100,
};

class FCView {
public:
    explicit FCView(const _FCRect* frame = nullptr);

    // Virtual operations, in slot order.
    virtual void _ScrollToVisible(const _FCRect* r, FCView* from);
    virtual ~FCView();
    virtual int CreatePCI();
    virtual void Refresh();
    virtual int Realize(FCWindowState state);
    virtual void Unrealize();
    virtual long GetHScrollerRange();
    virtual long GetVScrollerRange();
    virtual void SetOpaque(int on);
    virtual int IsOpaque();
    virtual void SetVisible(int on);
    virtual int IsVisible();
    virtual void SuperViewVisibleStateChanged(int visible);
    virtual void SetEnabled(int on);
    virtual int IsEnabled();
    virtual void SetReadOnly(int on);
    virtual int IsReadOnly();
    virtual void SetSupportsDrop(int on);
    virtual int SupportsDrop();
    virtual void SetSupportsDrag(int on);
    virtual int SupportsDrag();
    virtual void SetBgColor(unsigned long color);
    virtual unsigned long GetBgColor();
    virtual void Draw(const _FCRect* r);
    virtual FCView* HitTest(const _FCPoint* p);
    virtual void FrameChanged();
    virtual void Invalidate(const _FCRect* r);
    virtual void HandleDrop(FCDragRecord* drop, const _FCPoint* p);
    virtual void ButtonDown(short button, const _FCPoint* p, short keys);
    virtual void ButtonDoubleClick(short button, const _FCPoint* p, short keys);
    virtual void KeyDown(short ch, short keys);
    virtual int ExtKeyDown(FCKeyCode key, short keys);
    virtual int ExtSysKeyDown(FCKeyCode key, short keys);
    virtual int ExtKeyUp(FCKeyCode key, short keys);
    virtual int ExtSysKeyUp(FCKeyCode key, short keys);
    virtual void Timer();
    virtual int AcceptsFirstResponder();
    virtual int ResignFirstResponder();
    virtual void HasBecomeFirstResponder();
    virtual int MakeFirstResponder();
    virtual void windowIsClosing();
    virtual void WindowIsActivated(int active);
    virtual void WindowIsMain(int main);
    virtual void WindowIsIconized();
    virtual void OrderFront();
    virtual void AdjustScroll(_FCRect* proposed, FCScrollType h, FCScrollType v);
    virtual void GetLinearScrollSize(long dx, long dy, _FCSize* out);
    virtual void FinishScroll(long dx, long dy, const _FCSize* size, const _FCRect* strip);

    // Tree and identity.
    FCView* Superview() const { return superview; }
    FCView* GetSubViews() const { return subviews; }
    FCView* GetNextView() const { return next; }
    FCWindow* Window() const { return window; }
    int IsWindowOwner() const;
    FCDisplayContext* GetDisplayContext() const { return displayContext; }
    HDC GetDC() const;
    int AddSubview(FCView* v) { return AddSubview(v, FCV_AFTER, nullptr); }
    // Inserts v (which must have no superview) relative to ref; realizes it when the
    // window is realized. 0 when that realization failed (v is taken out again).
    int AddSubview(FCView* v, FCViewOrder order, FCView* ref);
    void RemoveFromSuperview();
    int IsRealized() const;
    int IsWindowActive() const;
    int IsWindowMain() const;
    FCView* FirstResponder() const;
    void RemoveAppObject();
    KELDObject* AppObject() const { return appObject; }
    void SetAppObject(KELDObject* o) { appObject = o; }
    iPCIWindow* PCI() const { return pci; }
    void SetPCI(iPCIWindow* w, int owned);
    unsigned long Flags() const { return flags; }
    void SetFlag(unsigned long bit, int on) { flags = (on & 1) ? (flags | bit) : (flags & ~bit); }
    int Flag(unsigned long bit) const { return (flags & bit) != 0; }
    // The window that this view owns (frame, scroll and pop-up views, controls with
    // a native window); hands it to the subtree. The view destroys it.
    void SetOwnedWindow(FCWindow* w);

    // Geometry.
    void SetFrame(const _FCRect* r);
    void GetFrame(_FCRect* out) const { *out = frame; }
    void GetBounds(_FCRect* out) const { *out = bounds; }
    void SizeBy(long dw, long dh);
    void Translate(const _FCPoint* origin);
    void SetClipping(int on);
    void GetVisibleRect(_FCRect* out) const;
    // The visible part within the view's window, in window coordinates.
    void GetClipRect(_FCRect* out) const;

    // Conversions; a rectangle's origin converts like a point, its size stays
    // (the screen conversions map both corners).
    void ConvertToSuperview(_FCPoint* p) const;
    void ConvertToSuperview(_FCRect* r) const;
    void ConvertFromSuperview(_FCPoint* p) const;
    void ConvertFromSuperview(_FCRect* r) const;
    void ConvertToWindow(_FCPoint* p) const;
    void ConvertToWindow(_FCRect* r) const;
    void ConvertFromWindow(_FCPoint* p) const;
    void ConvertFromWindow(_FCRect* r) const;
    void ConvertToFrameWindow(_FCPoint* p) const;
    void ConvertToFrameWindow(_FCRect* r) const;
    void ConvertFromFrameWindow(_FCPoint* p) const;
    void ConvertFromFrameWindow(_FCRect* r) const;
    void ConvertFromView(_FCPoint* p, const FCView* from) const;
    void ConvertFromView(_FCRect* r, const FCView* from) const;
    void ConvertToView(_FCPoint* p, const FCView* to) const;
    void ConvertToView(_FCRect* r, const FCView* to) const;
    void ConvertToScreen(_FCPoint* p) const;
    void ConvertToScreen(_FCRect* r) const;
    void ConvertFromScreen(_FCPoint* p) const;
    void ConvertFromScreen(_FCRect* r) const;

    // Drawing.
    void Display(const _FCRect* r = nullptr);
    void Update();
    void LockFocus();
    void UnlockFocus();
    void IntersectClipRect(const _FCRect* r);
    void ScrollToVisible(const _FCRect* r);
    // After a scroll: recomputes the display-context origins of this subtree and
    // moves window-owning descendants, clipped to their superviews' visible parts.
    void ResetOrigins();

protected:
    friend class FCWindow;
    void HandWindowDown(FCWindow* w);
    void ForgetWindow(FCWindow* w);
    static void DrawInSuperview(FCView* v, const _FCRect* r);
    // What converting into window (or frame-window) coordinates adds to a point.
    void OffsetToWindow(long* dx, long* dy) const;
    void OffsetToRoot(long* dx, long* dy) const;
    void DropFirstResponderIfSelf();

    FCView* next{};
    FCView* subviews{};
    unsigned long flags{};
    FCDisplayContext* displayContext{};
    FCView* superview{};
    _FCRect frame{};
    _FCRect bounds{};
    FCWindow* window{};
    KELDObject* appObject{};
    iPCIWindow* pci{};
    unsigned long bgColor{};
};

class FCFrameView : public FCView {
public:
    // Without a window the view makes and owns a frame window of the default kind.
    FCFrameView(const _FCRect* frame, FCWindow* window);
    FCView* SetContentView(FCView* v);
    FCView* ContentView() const { return content; }
    void FrameChanged() override;
    void OrderFront() override;

protected:
    FCView* content{};
};

class FCClipView : public FCView {
public:
    explicit FCClipView(const _FCRect* frame);
    FCView* SetDocView(FCView* v);
    FCView* GetDocView() const { return doc; }
    void ScrollTo(const _FCPoint* p);
    void GetDocRect(_FCRect* out) const;
    void DocViewFrameChanged();
    void CheckBoundsOrigin();
    void CheckBoundsOrigin(const _FCRect* docFrame);
    void FrameChanged() override;
    void _ScrollToVisible(const _FCRect* r, FCView* from) override;

protected:
    FCView* doc{};
};

enum { FCSP_HORIZONTAL = 0x1, FCSP_VERTICAL = 0x2 };

// One pane of a scroll view: pane 0 holds the document view, panes 1 and 2 are
// optional extras (headers) that scroll along with it on the axes of their flags.
struct FCScrollPane {
    FCClipView* clip{};
    unsigned long flags{};
};

class FCScrollWindow;

class FCScrollView : public FCView {
public:
    FCScrollView(int horizontal, int vertical, const _FCRect* frame, long hLine, long vLine);
    FCView* SetDocView(FCView* v);
    FCView* GetDocView() const;
    // Adds v in a clip view of its own; returns the pane number (1 or 2).
    int AddPane(FCView* v, int horizontal, int vertical);
    void RemovePane(FCView* v);
    void DocViewFrameChanged();
    void ScrollRectToVisible(const _FCRect* r);
    void GrowClipViewBy(long dw, long dh);
    void CheckScrollOrigin();
    void SetDocFrame(const _FCRect* r);
    void SetBorders(int left, int top, int right, int bottom);
    long GetVScrollerWidth();
    long GetHScrollerHeight();
    void SetLineScroll(long h, long v);
    void FrameChanged() override;
    void Draw(const _FCRect* r) override;
    void Refresh() override;
    void _ScrollToVisible(const _FCRect* r, FCView* from) override;

    FCScrollWindow* ScrollWindow() const;
    FCClipView* MainClip() const { return panes[0].clip; }
    const FCScrollPane* Panes() const { return panes; }
    void GetContentRect(_FCRect* out) const { *out = content; }
    long BorderWidth() const { return borderWidth; }
    void SetBorderWidth(long w) { borderWidth = w; }
    int NeedsHScroll() const { return needsH; }
    int NeedsVScroll() const { return needsV; }

protected:
    long needsH{};
    long needsV{};
    FCScrollPane panes[3]{};
    _FCRect content{};
    long borderWidth{};
};
