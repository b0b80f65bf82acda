// Edit controls: FCEdit wraps the platform's edit window (FCEditWin, a child of
// the edit's own native window) and holds its committed text, whole number or
// floating-point number. Typed text stays in the platform window until it is
// committed (Enter, Ctrl+Enter in a multi-line edit, the commit button, losing
// the focus, deactivation); Esc and the cancel button show the committed text
// again. FCEditText adds the spinner and the cancel and commit buttons;
// FCCustomCtrl is an empty control with a native child window to draw in.
#pragma once

#include "buttons.h"
#include "win/window.h"

// Option bits.
enum : unsigned long {
    FCEO_MULTILINE = 0x2,
    // System keys go to the superview (the edit of a combo box).
    FCEO_SYSKEYSUP = 0x4,
    FCEO_VSCROLL = 0x8,
    FCEO_HSCROLL = 0x10,
    // An own vertical scroller, shown only while the text has more lines than fit.
    FCEO_OWNSCROLLER = 0x20,
    FCEO_SCROLLERSHOWN = 0x40,
    FCEO_WANTSTAB = 0x80,
    // Control-interface edit: Esc does not revert, Ctrl+paging keys stay inside.
    FCEO_INTERFACE = 0x100,
    FCEO_NUMBERSONLY = 0x200,
};

// Callback messages of the edits.
enum { FCA_EDITFOCUS = 2, FCA_EDITLIMIT = 8, FCA_SPINUP = 11, FCA_SPINDOWN = 12, FCA_DROP = 14 };

class FCEdit;
class FCSpin;

class FCEditWin : public FCWindow {
public:
    FCEditWin(FCEdit* view, const FCWindowConfig* config);
    ~FCEditWin() override;
    int Realize(FCWindowState state) override;
    // The platform windows go with the native window.
    void Unrealize() override;
    int IsActive() override { return focusBits & 1; }
    void Move(const _FCRect* rect, const _FCRect* clip) override;
    long EvtVScroll(short code, long pos) override;
    void EvtSetFocus() override;
    long EvtChar(short ch) override;
    long EvtKeyDown(short vk, long lParam) override;
    long EvtSysKeyDown(short vk, long lParam) override;
    long EvtKeyUp(short vk, long lParam) override;
    long EvtSysKeyUp(short vk, long lParam) override;
    long Dispatch(unsigned message, unsigned wParam, long lParam) override;

    FCEdit* EditView() const { return edit; }
    HWND EditControlWindow() const { return editHwnd; }
    HWND VScrollWindow() const { return scroller; }
    long LinesThatFit() const { return linesFit; }
    // Makes the window's brush of the edit's background colour.
    void SetBrush(COLORREF c);
    void UpdateVScroller();
    void DrawVScroller();
    // The previous procedure of every platform edit window.
    static LRESULT CALLBACK EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CallPrevious(HWND h, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // Runs a mapped key through the first responder; when it is not consumed the
    // platform edit window gets it as `message`.
    long ForwardKey(short vk, long lParam, int (FCView::*handler)(FCKeyCode, short), int isUp, UINT message);

    FCEdit* edit;
    HWND editHwnd{};
    long linesFit{};
    HWND scroller{};
    unsigned long focusBits{};
    HBRUSH brush{};
};

class FCEdit : public FCControl {
public:
    FCEdit(const _FCRect* frame, unsigned long id);
    ~FCEdit() override;

    int Realize(FCWindowState state) override;
    void SetEnabled(int on) override;
    void SetReadOnly(int on) override;
    void SetBgColor(unsigned long color) override;
    void Draw(const _FCRect* r) override;
    void Invalidate(const _FCRect* r) override;
    void HandleDrop(FCDragRecord* drop, const _FCPoint* p) override;
    int ExtSysKeyDown(FCKeyCode key, short keys) override;
    int ResignFirstResponder() override;
    void HasBecomeFirstResponder() override;
    void WindowIsActivated(int active) override;
    void SetValue(long value, int notify) override;
    WCHAR* GetStringValue() override { return stringValue; }
    // Normalises numbers of value types 1 and 3 (no thousands separators, "."
    // for the decimal one) and reads them; unreadable text gives 0.
    void SetStringValue(WCHAR* text, int notify) override;
    double GetDoubleValue() override { return doubleValue; }
    // Eight significant digits, shown with the decimal separator.
    void SetDoubleValue(double value, int notify) override;
    void SetMixed(int on) override;
    void UpdateFocusRect() override;
    HFONT UpdateFont() override;
    void ExecuteDeferredAction(unsigned action) override;

    virtual void GetEditFrame(_FCRect* out);
    virtual void SetEditFrame(_FCRect* r);
    virtual void SetContentsChanged(int changed);
    virtual void Copy();
    virtual void Cut();
    virtual void Clear();
    virtual void Paste();
    virtual void GetSelection(long* start, long* end);
    virtual void SetSelection(int keepScroll, long start, long end);
    virtual void ReplaceSelection(const WCHAR* text);
    virtual void GetLineCount(long* out);
    virtual void GetLinePos(long line, long* start, long* end);
    virtual void GetPosLine(long pos, long* line);
    virtual void GetCurrentLine(long* out);
    virtual void GetFirstLine(long* out);
    virtual void GetNumLines(long* out);
    virtual void GetLastLine(long* out);
    virtual void SetPasswordChar(int ch);
    virtual void GetPasswordChar(long* out);
    // Shows the committed text again and clears the changed state.
    virtual void FlushChanges();
    // out must hold *count + 1 characters; *count (at least 2 asked) becomes the
    // number read.
    virtual void GetTextLine(long line, WCHAR* out, long* count);
    virtual void GetLineIndex(long line, long* pos);
    virtual void GetLineLength(long pos, long* count);
    virtual void GetLineCharCount(long pos, long* count);
    virtual void IntGetLineByteCount(long pos, long* count);
    virtual void CliGetLineByteCount(long pos, long* count);
    virtual void GetTextLength(long* count);
    virtual void GetTextCharCount(long* count);
    virtual void IntGetByteCount(long* count);
    virtual void CliGetByteCount(long* count);
    // At most count - 1 characters into out.
    virtual void GetText(long count, WCHAR* out);
    // Shows text (null empties it); the committed value does not change.
    virtual void SetText(const WCHAR* text);
    virtual void InsertLine(long line, const WCHAR* text);
    virtual void DeleteLines(long first, long last);
    virtual void ReplaceLine(long line, const WCHAR* text);
    virtual void SetRedraw(int on);

    long GetLengthLimit() const { return lengthLimit; }
    void SetLengthLimit(long limit);
    int ContentsChanged();
    // Commits the typed text through SetStringValue (text, 1).
    void UpdateHost();
    void SetFocus();
    void SaveFirstLine();
    int HasFirstLineChanged();
    unsigned long Options() const { return options; }
    void SetOption(unsigned long bit, int on) { options = on ? (options | bit) : (options & ~bit); }
    WCHAR DecimalSeparator() const { return decimalSep; }
    WCHAR ThousandsSeparator() const { return thousandSep; }
    FCEditWin* EditWindow() const { return editWin; }
    HWND EditHandle() const { return editWin ? editWin->EditControlWindow() : nullptr; }

protected:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Keeps platform text p (converted) as the committed value and shows it.
    void KeepPlatformText(const char* p, int notify);
    void ReportFocus(int has);
    WCHAR* CopyLine(long pos);
    WCHAR* CopyText();
    long ByteCountOf(WCHAR* text, int client);

    unsigned long options{};
    WCHAR* stringValue{};
    double doubleValue{};
    WCHAR decimalSep{'.'};
    WCHAR thousandSep{','};
    long lengthLimit{255};
    long firstLine{};
    FCEditWin* editWin{};
};

class FCEditText : public FCEdit, public FCControlClient {
public:
    int CreatePCI() override;
    enum { SPINNER_ID = 0xFFFD, COMMIT_ID = 0xFFFE, CANCEL_ID = 0xFFFF, PART_SIZE = 18 };
    // Button flags.
    enum : unsigned long {
        HAS_CANCEL = 0x1,
        CANCEL_VISIBLE = 0x2,
        HAS_COMMIT = 0x4,
        COMMIT_VISIBLE = 0x8,
        HAS_SPINNER = 0x10,
    };
    // Spin flags: the application spins up or down itself.
    enum : unsigned long { APP_SPINS_UP = 0x1, APP_SPINS_DOWN = 0x2 };

    FCEditText(const _FCRect* frame, unsigned long id);
    void Refresh() override;
    int Realize(FCWindowState state) override;
    void SetVisible(int on) override;
    void IncrementValue(int step) override;
    void DecrementValue(int step) override;
    void GetEditFrame(_FCRect* out) override;
    void SetContentsChanged(int changed) override;
    void ValueChanged(FCControl* c) override;

    void SetSpinLoc(long l) { spinLoc = l; }
    void SetXLoc(long l) { cancelLoc = l; }
    void SetChkLoc(long l) { commitLoc = l; }
    void SetHasSpinner(int on);
    void SetHasXButton(int on);
    void SetHasChkButton(int on);
    void SetSpinnerRange(long min, long max, long step);
    void SetSpinFlags(unsigned long f) { spinFlags = f; }
    void LayoutControls();
    FCSpin* Spinner() const { return spinner; }
    FCButton* CancelButton() const { return cancel; }
    FCButton* CommitButton() const { return commit; }
    unsigned long ButtonFlags() const { return buttonFlags; }

protected:
    FCButton* MakeButton(int id, int bitmap);
    void ShowPart(FCView* v, int on);

    FCSpin* spinner{};
    long spinLoc{4};
    FCButton* cancel{};
    long cancelLoc{1};
    FCButton* commit{};
    long commitLoc{1};
    unsigned long buttonFlags{};
    unsigned long spinFlags{};
};

class FCCustomWin : public FCWindow {
public:
    FCCustomWin(FCView* view, const FCWindowConfig* config) : FCWindow(view, config) {}
    // Hands the native window's handle to the control as its value (notify 1).
    int Realize(FCWindowState state) override;
};

class FCCustomCtrl : public FCControl, public FCControlClient {
public:
    explicit FCCustomCtrl(const _FCRect* frame);
    void Draw(const _FCRect* r) override;
    int AcceptsFirstResponder() override { return 0; }
    void SetDrawBorder() { border |= 1; }

protected:
    unsigned long border{};
};

// The sunken border of edits and custom controls over r (view coordinates).
void FCDrawSunkenBorder(FCDisplayContext* dc, const _FCRect* r);
