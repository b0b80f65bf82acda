// FCControl: the base of every control. A control is a view with a typed value,
// an id, the property id under which the panel asks the application for that
// value, an optional client told about value changes, optional behaviours, a
// font of its own and a place in its page's focus chain.
#pragma once

#include "behavior.h"
#include "controlclient.h"
#include "views.h"

// Value types.
enum { FCVT_NONE = 0, FCVT_LONG = 1, FCVT_STRING = 2, FCVT_DOUBLE = 3, FCVT_LIST = 4 };

// Control flags.
enum : unsigned long {
    FCCF_NEEDSOPTIONS = 0x1,
    FCCF_NEEDSOPTIONSONCE = 0x2,
    FCCF_SUPPORTSMIXED = 0x4,
    FCCF_MIXED = 0x8,
    FCCF_ACCEPTSFOCUS = 0x10,
    // The application answered the last change with the bad-value status.
    FCCF_REJECTED = 0x20,
    FCCF_PRESETONLY = 0x40,
    FCCF_OWNSFONT = 0x80,
    FCCF_TABSTOP = 0x100,
};

// Font attributes.
enum { FCFA_BOLD = 0x1, FCFA_ITALIC = 0x2, FCFA_UNDERLINE = 0x4, FCFA_STRIKETHRU = 0x8 };

// Key-state bits as the window layer hands them (shift, alt, ctrl).
enum { FCKS_SHIFT = 0x1, FCKS_ALT = 0x2, FCKS_CTRL = 0x4 };

// The only deferred action the toolkit posts.
enum { FCDA_DEFAULT = 0 };

class PCIList;

class FCControl : public FCView {
public:
    explicit FCControl(const _FCRect* frame);
    ~FCControl() override;

    // FCView operations the control refines.
    void Refresh() override;
    FCView* HitTest(const _FCPoint* p) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override;
    int ExtKeyDown(FCKeyCode key, short keys) override;
    int ExtSysKeyDown(FCKeyCode key, short keys) override;
    int ExtSysKeyUp(FCKeyCode key, short keys) override;
    int AcceptsFirstResponder() override;
    int ResignFirstResponder() override;
    void HasBecomeFirstResponder() override;
    void WindowIsActivated(int active) override;

    // Operations added by the control, in slot order. The base versions of the
    // kinds of value a class does not hold report an internal error.
    virtual unsigned long GetId();
    virtual long GetValue();
    // notify 1 for a user's change (ignored while read-only), 0 for a value from
    // the application.
    virtual void SetValue(long value, int notify);
    virtual long GetValue2();
    virtual void SetValue2(long value, int notify);
    virtual WCHAR* GetStringValue();
    virtual void SetStringValue(WCHAR* value, int notify);
    virtual double GetDoubleValue();
    virtual void SetDoubleValue(double value, int notify);
    virtual PCIList* GetListValue();
    virtual void SetListValue(PCIList* list, int notify);
    // Takes ownership of the client and its chain.
    virtual void SetBehaviorClient(FCBehaviorClient* client);
    virtual FCBehaviorClient* GetBehaviorClient();
    virtual void SetNextControl(FCControl* c);
    virtual void SetPrevControl(FCControl* c);
    virtual void SetNeedsOptions(int on);
    virtual void SetNeedsOptionsOnce(int on);
    virtual void SetOptions(void* options);
    virtual void SetAcceptsFocus(int on);
    virtual void SetMixed(int on);
    virtual int IsMixed();
    virtual void UpdateFocusRect();
    virtual void DrawFocusRect(const _FCRect* r);
    virtual void SetFontSize(short points);
    virtual void SetFontBold(int on);
    virtual void SetFontItalic(int on);
    virtual void SetFontUnderline(int on);
    virtual void SetFontStrikethru(int on);
    // Takes over face (the control releases it later).
    virtual void SetFontName(WCHAR* face);
    virtual HFONT UpdateFont();
    virtual void IncrementValue(int step);
    virtual void DecrementValue(int step);
    // Posts FCM_DEFERRED_ACTION to the control's window; the window calls
    // ExecuteDeferredAction once the current message is handled.
    virtual void DeferAction(unsigned action);
    virtual void ExecuteDeferredAction(unsigned action);
    // The control a posted deferred action names, or null when it has gone
    // meanwhile (pages rebuilt, container deleted): the message then drops.
    static FCControl* FromDeferred(LPARAM lParam);
    virtual void SetPresetOnly(int on);
    virtual int PresetOnly();
    virtual void SetPropertyId(long id);
    virtual long GetPropertyId();
    virtual void SetPropertyTarget(long target);
    virtual long GetPropertyTarget();

    void SetId(unsigned long i) { id = i; }
    long GetValueType() const { return valueType; }
    void SetValueType(long t) { valueType = t; }
    BYTE ControlType() const { return controlType; }
    void SetControlType(BYTE t) { controlType = t; }
    FCControlClient* GetClient() const { return client; }
    void SetClient(FCControlClient* c) { client = c; }
    FCControl* GetNextControl() const { return nextControl; }
    FCControl* GetPrevControl() const { return prevControl; }
    // The one-time request answers 1 once, then the permanent flag answers.
    int NeedsOptions();
    void SetSupportsMixed(int on) { SetControlFlag(FCCF_SUPPORTSMIXED, on); }
    int SupportsMixed() const { return ControlFlag(FCCF_SUPPORTSMIXED); }
    int AcceptsFocus() const { return ControlFlag(FCCF_ACCEPTSFOCUS); }
    void SetTabStop(int on) { SetControlFlag(FCCF_TABSTOP, on); }
    int IsTabStop() const { return ControlFlag(FCCF_TABSTOP); }
    void SetRejected(int on) { SetControlFlag(FCCF_REJECTED, on); }
    int IsRejected() const { return ControlFlag(FCCF_REJECTED); }
    HFONT GetFont() const { return font; }
    long FontCharHeight() const { return charHeight; }
    long FontCharWidth() const { return charWidth; }
    const WCHAR* FontFace() const { return fontFace; }
    WORD FontAttributes() const { return fontAttributes; }
    short FontSize() const { return fontSize; }
    void SetFontAttribute(int on, WORD attribute);
    void SetAccelerator(unsigned long a) { accelerator = a; }
    unsigned long GetAccelerator() const { return accelerator; }
    unsigned long ControlFlags() const { return controlFlags; }

protected:
    void SetControlFlag(unsigned long bit, int on) {
        controlFlags = (on & 1) ? (controlFlags | bit) : (controlFlags & ~bit);
    }
    int ControlFlag(unsigned long bit) const { return (controlFlags & bit) != 0; }
    // Whether triggers that follow the panel's selection changes may run now:
    // behaviours present, control enabled and at most one selection change deep.
    int MayRunValueBehaviors();
    void RunBehaviors(tagFCTRIGGER type, int subId, const WCHAR* text);
    // Tab and Shift+Tab: the focus moves along the chain to the next tab stop that
    // accepts it.
    void MoveFocus(int backwards);

    unsigned long id{};
    long propertyId{};
    long value{};
    long valueType{};
    BYTE controlType{};
    FCControlClient* client{};
    FCBehaviorClient* behaviorClient{};
    long propertyTarget{};
    HFONT font{};
    long charHeight{};
    long charWidth{};
    WCHAR* fontFace{};
    WORD fontAttributes{};
    short fontSize{};
    FCControl* nextControl{};
    FCControl* prevControl{};
    unsigned long accelerator{};
    unsigned long controlFlags{};

private:
    // Every live control, so that a posted pointer is checked before use.
    static FCControl* liveControls;
    FCControl* liveNext{};
    FCControl* livePrev{};
};
