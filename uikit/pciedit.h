// The edit field's control interface: texts, selection, lines, clipboard and
// options of an FCEditText, with texts in the caller's character set.
#pragma once

#include "pcicontrol.h"

class FCEdit;

// Creation flags that the edit field reads.
enum : unsigned long { PCIE_MULTILINE = 0x1000000, PCIE_VSCROLL = 0x200000, PCIE_HSCROLL = 0x100000 };

// Every operation answers 0 unless said otherwise; texts need the realised
// native window, and a field without one reads as empty.
class iPCIEdit : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    // data: the initial text in the caller's set, or null.
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // The whole text; *size: buffer bytes in, text bytes in the caller's set out.
    _keldstatus GetText(void* buffer, int* size) override;
    _keldstatus GetTextLen(int* out) override;
    // Null or empty clears the field; no notification.
    _keldstatus SetText(const void* text) override;
    _keldstatus SetReadOnly(char on) override;
    virtual _keldstatus GetTextCharCount(int* out);
    virtual _keldstatus GetTextByteCount(int* out);
    virtual _keldstatus Copy();
    virtual _keldstatus Cut();
    virtual _keldstatus Paste();
    virtual _keldstatus Clear();
    virtual _keldstatus GetSelection(int* start, int* end);
    virtual _keldstatus SetSelection(int keepScroll, int start, int end);
    virtual _keldstatus ReplaceSelection(const void* text);
    // The selected text; nothing selected gives an empty text and size 0.
    virtual _keldstatus GetTextSelection(void* buffer, int* size);
    virtual _keldstatus GetTextSelectionLen(int* out);
    // 8 (buffer emptied) for no such line; an empty line leaves *size as it was.
    virtual _keldstatus GetTextLine(int line, void* buffer, int* size);
    virtual _keldstatus GetTextLineLen(int line, int* out);
    virtual _keldstatus GetLineCount(int* out);
    virtual _keldstatus GetLinePos(int line, int* start, int* end);
    virtual _keldstatus GetPosLine(int pos, int* line);
    virtual _keldstatus InsertLine(int line, const void* text);
    virtual _keldstatus DeleteLines(int first, int last);
    virtual _keldstatus ReplaceLine(int line, const void* text);
    virtual _keldstatus GetCurrentLine(int* out);
    virtual _keldstatus GetFirstLine(int* out);
    virtual _keldstatus GetNumLines(int* out);
    virtual _keldstatus GetLastLine(int* out);
    virtual _keldstatus SelectLine(int keepScroll, int line);
    virtual _keldstatus GetModifiedState(int* out);
    virtual _keldstatus SetModifiedState(int changed);
    virtual _keldstatus GetMaxLength(int* out);
    virtual _keldstatus SetMaxLength(int limit);
    virtual _keldstatus GetMultiLine(int* out);
    virtual _keldstatus SetMultiLine(int on);
    virtual _keldstatus SetPasswordChar(int ch);
    virtual _keldstatus GetPasswordChar(int* out);
    virtual _keldstatus GetLineHeight(int* out);
    virtual _keldstatus FlushChanges();
    virtual _keldstatus SetRedraw(char on);
    virtual _keldstatus SetWantsTab(char on);
    virtual _keldstatus WantsTab(char* out);
    // 8 and 0 for no such line.
    virtual _keldstatus GetLineCharCount(int line, int* out);
    virtual _keldstatus GetLineByteCount(int line, int* out);

protected:
    FCEdit* Edit() const;
    // The line's first position, or -1.
    long LineStart(int line);
};
