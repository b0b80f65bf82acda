// The list box's control interface: a caller's item list shown in an FCListBox
// (in its scroll frame), with the value, the current entry and the geometry of
// the scroll frame.
#pragma once

#include "pcicontrol.h"

class FCListBox;

class iPCIListBox : public iPCIControl {
public:
    char IsInterfaceType(_eInterface t) override;
    _eInterface GetInterfaceType() override;
    _keldstatus Initialize(iPCIWindow* parent, _eWindowType type, int id, long x, long y, long width, long height,
                           unsigned long flags, void* data) override;
    // The text of the entry that the value names (else the first), by the
    // text-out convention.
    _keldstatus GetText(void* buffer, int* size) override;
    _keldstatus Move(long x, long y, long width, long height) override;
    _keldstatus GetLeft(long* out) override;
    _keldstatus SetLeft(long v) override;
    _keldstatus GetTop(long* out) override;
    _keldstatus SetTop(long v) override;
    _keldstatus GetWidth(long* out) override;
    _keldstatus SetWidth(long v) override;
    _keldstatus GetHeight(long* out) override;
    _keldstatus SetHeight(long v) override;
    _keldstatus SetReadOnly(char on) override;
    // The list shows and hides with its scroll frame.
    _keldstatus GetVisible(char* out) override;
    _keldstatus SetVisible(char on) override;
    // 0 the value; 1 the text value (internal form, the control's); 2 the list.
    _keldstatus GetValue(_PCIDT kind, void* out) override;
    // 0 a value, 1 a text in the caller's set (the value of the first entry with
    // that text, else -1), 2 a list; none notifies.
    _keldstatus SetValue(_PCIDT kind, void* value) override;
    // The list box owns the list from then on (a list it had is destroyed); 9 null.
    virtual _keldstatus SetItems(iPCIList* list);
    virtual iPCIList* GetItems();
    // The entry at index becomes the list's current one and its value the
    // control's; 5 out of range or without list.
    virtual _keldstatus SetCurrent(unsigned short index);
    // The position of the first entry with the control's value; unwritten when
    // none has it.
    virtual _keldstatus GetCurrent(unsigned short* out);

protected:
    FCListBox* List() const;
    // The view that stands among the container's: the scroll frame.
    FCView* Frame() const;
    _keldstatus SetFrameField(int field, long value);
    // Lays the list out again after its items changed.
    void Relayout();
    // The initialisation of list boxes and outlines (no further table slots:
    // the outline's own follow this class's).
    _keldstatus InitializeList(iPCIWindow* parent, _eWindowType t, _eWindowType wanted, int id, long x, long y,
                               long width, long height, unsigned long flags);
};
