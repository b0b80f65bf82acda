// Native windows: FCWindow wraps one native window for its owner view, turns its
// messages into virtual handlers (Evt...) that drive the view tree, and reports
// window events to the owner's control-interface wrapper before the toolkit
// handles them. FCFrameWindow adds the first responder, activation and the main
// window; FCScrollWindow carries a scroll view's bars and scrolls; FCPopupWindow
// is a borderless pop-up window.
#pragma once

#include "../fctypes.h"

struct FCScrollPane;
class FCScrollView;

// Given to the constructors: icon (registered with the class), window style, class style.
struct FCWindowConfig {
    HICON icon;
    DWORD style;
    WORD classStyle;
};

// At most this many window classes per process, one per {icon, procedure, class style}.
enum { FCMAXCLASSES = 8 };

// Finds or registers the class for `config` and `proc`; its name ("fcw:%x") goes
// into `name` (16 bytes). 1 on success, 0 when the registration failed; a ninth
// distinct combination fails the class assertion.
int RegisterFCWindowClass(const FCWindowConfig* config, WNDPROC proc, char* name);
// Entries of the class table in use (for tests of its limit).
int FCWindowClassCount();

class FCWindow {
public:
    FCWindow(FCView* owner, const FCWindowConfig* config);

    virtual HWND ChooseParentWindow();
    virtual ~FCWindow();
    virtual int Realize(FCWindowState state);
    virtual void Unrealize();
    virtual int IsActive();
    virtual int IsMain();
    virtual int MakeFirstResponder(FCView* v);
    virtual FCView* FirstResponder();
    virtual void Move(const _FCRect* rect, const _FCRect* clip);
    virtual long EvtCommand(short id, long lParam);
    virtual void EvtSize(FCWindowState state, long w, long h);
    virtual long EvtSysCommand(unsigned short cmd);
    virtual long EvtVScroll(short code, long pos);
    virtual long EvtHScroll(short code, long pos);
    virtual long EvtPaint();
    virtual void EvtSetFocus();
    virtual long EvtKillFocus();
    virtual long EvtMouseMove(const _FCPoint* p);
    virtual long EvtButtonDown(short button, const _FCPoint* p, short keys);
    virtual long EvtButtonDoubleClick(short button, const _FCPoint* p, short keys);
    virtual long EvtChar(short ch);
    virtual long EvtKeyDown(short vk, long lParam);
    virtual long EvtSysKeyDown(short vk, long lParam);
    virtual long EvtKeyUp(short vk, long lParam);
    virtual long EvtSysKeyUp(short vk, long lParam);
    virtual long EvtActivate(unsigned short message, unsigned short state, long lParam);
    virtual long EvtGetMinMaxInfo(POINT* info);
    virtual long EvtClose();
    virtual long EvtDestroy();
    virtual long Dispatch(unsigned message, unsigned wParam, long lParam);
    virtual long DefProc(unsigned message, unsigned wParam, long lParam);
    virtual void GetWindowPlacement(_FCRect* out);
    virtual void SetWindowPlacement(const _FCRect* r);
    virtual void GetWindowBorders(long* top, long* bottom, long* left, long* right);
    virtual void SetMinSize(const _FCSize* size);
    virtual void GetWindowRect(_FCRect* out);
    virtual void Notify(FCWNotifyEvent event);

    int IsRealized() const { return state != FCWS_NONE; }
    FCWindowState State() const { return state; }
    HWND WindowHandle() const { return hwnd; }
    HDC GetDC();
    void ReleaseDC(HDC dc);
    void BindWindow(HWND newHwnd);
    static FCWindow* GetWindow(HWND h);
    void OrderFront();
    FCView* Owner() const { return owner; }
    FCWindow* FrameWindow() const { return frameWindow; }
    void Update();
    static LRESULT CALLBACK _Dispatch(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
    FCView* HitTest(const _FCPoint* p);
    FCView* MouseEventToView(const _FCPoint* p) { return HitTest(p); }
    // The toolkit's key code for a native virtual key; 0 when it has none.
    static int MapFunctionKey(short vk, FCKeyCode* code);
    void Minimize();
    void Maximize();

protected:
    iPCIWindow* OwnerPCI() const;
    // Sets or clears the current application record's in-user-event flag.
    static void SetInUserEvent(int on);

    HWND hwnd{};
    FCWindowConfig config{};
    FCWindow* frameWindow{};
    FCView* owner{};
    short childId{};
    FCWindowState state{};
};

class FCFrameWindow : public FCWindow {
public:
    FCFrameWindow(FCView* owner, const FCWindowConfig* config);
    ~FCFrameWindow() override;
    int Realize(FCWindowState state) override;
    int IsActive() override { return active; }
    int MakeFirstResponder(FCView* v) override;
    FCView* FirstResponder() override { return firstResponder; }
    void EvtSize(FCWindowState state, long w, long h) override;
    long EvtSysCommand(unsigned short cmd) override;
    void EvtSetFocus() override;
    long EvtKillFocus() override;
    long EvtActivate(unsigned short message, unsigned short state, long lParam) override;
    long EvtGetMinMaxInfo(POINT* info) override;
    long EvtClose() override;
    long Dispatch(unsigned message, unsigned wParam, long lParam) override;
    void GetWindowBorders(long* top, long* bottom, long* left, long* right) override;
    void SetMinSize(const _FCSize* size) override;
    void GetWindowRect(_FCRect* out) override;
    virtual int CanBecomeMain();

    int IsMain() override { return theMainWindow == this; }
    void RestoreWindowState(FCWindowState state);
    static FCFrameWindow* MainWindow() { return theMainWindow; }

protected:
    void ChangeMainWindow(FCFrameWindow* w);
    void SaveNormalPlacement();

    FCView* firstResponder{};
    _FCRect normalPlacement{};
    long minWidth{};
    long minHeight{};
    long active{};
    long inSetFocus{};
    static FCFrameWindow* theMainWindow;
};

class FCScrollWindow : public FCWindow {
public:
    FCScrollWindow(FCScrollView* owner, int horizontal, int vertical, FCScrollPane* panes,
                   const FCWindowConfig* config, long hLine, long vLine);
    ~FCScrollWindow() override;
    int Realize(FCWindowState state) override;
    void Unrealize() override;
    void EvtSize(FCWindowState state, long w, long h) override;
    long EvtVScroll(short code, long pos) override;
    long EvtHScroll(short code, long pos) override;

    void SetBorders(int left, int top, int right, int bottom);
    void GetBorders(int* left, int* top, int* right, int* bottom) const;
    void SetLineScroll(long h, long v);
    long GetVScrollerWidth();
    long GetHScrollerHeight();
    int ModifyScrollers(int horizontal, int vertical);
    void UpdateScrollers();
    void ScrollRectToVisible(const _FCRect* r, int update);
    void ScrollBy(long dx, long dy, FCScrollType h, FCScrollType v, int redraw);
    void LayoutScrollers(int repaint);
    void LimitScroll(_FCPoint* origin, const _FCRect* clipBounds);
    HWND HBar() const { return hBar; }
    HWND VBar() const { return vBar; }

protected:
    int CreateBar(int vertical);
    long ScrollCommand(int vertical, short code, long pos);
    void DocAndVisible(_FCRect* doc, _FCRect* visible) const;

    HWND hBar{};
    HWND vBar{};
    long vTopInset{}, vBottomInset{}, hLeftInset{}, hRightInset{};
    long vLine{};
    long hLine{};
    BYTE borders[4]{};
    long vRange{};
    long hRange{};
    FCScrollPane* panes{};
    long wantH{};
    long wantV{};
};

class FCPopupWindow : public FCFrameWindow {
public:
    explicit FCPopupWindow(FCView* owner);
    ~FCPopupWindow() override;
    int Realize(FCWindowState state) override;
    void EvtSize(FCWindowState state, long w, long h) override;
    long Dispatch(unsigned message, unsigned wParam, long lParam) override;
    void GetWindowBorders(long* top, long* bottom, long* left, long* right) override;
    // A pop-up opened from a control of another pop-up is owned by that one's
    // window, which the platform activates again when this one goes.
    HWND ChooseParentWindow() override;
    // Unrealizes the owner view from the message loop, after the current message
    // (a window must not go inside its controls' handling); 0 when it cannot.
    int CloseLater();
    // Whether the pop-up view asks for a shadow (set by the pop-up view).
    void SetShadow(int on) { wantShadow = on; }

protected:
    enum { kCloseTimer = 1001 };
    HWND shadowRight{};
    HWND shadowBottom{};
    int wantShadow{};
};

// Moves the device contents of r (window coordinates) by dx, dy. Mode 0 invalidates
// the uncovered part (1); mode 2 leaves it to the caller (1); mode 1 answers 0 when
// the uncovered part is exactly the strip the move opened (the caller paints it),
// else invalidates it all but that strip and answers 1. 0 without a native window.
int ScrollFCWindow(FCWindow* w, const _FCRect* r, long dx, long dy, int mode);
