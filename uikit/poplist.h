// FCPopList: a pop button whose pop-up is a list box of text items; its face
// shows the chosen item (or, with multiple selection, the first marked item
// and " + ...", or "None").
#pragma once

#include "listbox.h"
#include "popbutton.h"

// Pop list flags.
enum : unsigned long {
    FCPLF_MULTI = 0x2,
    FCPLF_BITMASK = 0x4,
    FCPLF_SORTUP = 0x8,
    FCPLF_SORTDOWN = 0x10,
};

class FCPopList : public FCPopButton {
public:
    FCPopList(const _FCRect* frame, long faceHeight, unsigned long id);
    ~FCPopList() override;
    // A combo box's wrapper (pcicreate.cpp).
    int CreatePCI() override;

    FCControl* CreatePopupControl() override;
    void Refresh() override;
    void ValueChanged(FCControl* c) override;
    void RefreshRequest(FCControl* c) override;
    void SetValue(long value, int notify) override;
    long GetValue() override { return value; }
    WCHAR* GetStringValue() override;
    void SetStringValue(WCHAR* text, int notify) override;
    PCIList* GetListValue() override;
    void SetListValue(PCIList* list, int notify) override;
    void SetOptions(void* options) override;
    void SetMixed(int on) override;
    int ExtKeyDown(FCKeyCode key, short keys) override;
    void FrameChanged() override;

    // The items (the pop list owns them; once the list box exists, it does).
    void SetItemList(PCIList* list);
    void SetMultiSelectOptions(int on);
    void SetPopListFlag(unsigned long bit, int on) { plFlags = on ? (plFlags | bit) : (plFlags & ~bit); }
    unsigned long PopListFlags() const { return plFlags; }
    FCListBox* GetPopList() const { return list; }
    // The face's text from the value (or the marked items).
    void UpdateContents();
    virtual void ClearPopper();
    long FaceHeight() const { return faceHeight; }

protected:
    void CalcUnitSize(_FCSize* out);
    void CalcPopupSize(_FCRect* out);
    void UpdateContentView(PCIList* items);
    // Stores v, updates the face, tells the client and runs the chosen behaviours.
    void TakeValue(long v, int notify);
    void RedrawFace();

    _FCRect listArea{};
    long faceHeight{};
    FCListBox* list{};
    PCIList* items{};
    unsigned long plFlags{};
};
