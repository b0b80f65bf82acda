// FCEditPopList: the combo box, an edit field with a pop list of choices; a
// choice puts its text in the field.
#pragma once

#include "edit.h"
#include "poplist.h"

class FCEditPopList : public FCPopList {
public:
    FCEditPopList(const _FCRect* frame, long faceHeight, unsigned long id);

    void Draw(const _FCRect* r) override;
    void DrawFace(const _FCRect* r) override;
    void Refresh() override;
    void ValueChanged(FCControl* c) override;
    void SetValue(long value, int notify) override;
    void SetStringValue(WCHAR* text, int notify) override;
    WCHAR* GetStringValue() override;
    void SetNextControl(FCControl* c) override;
    void SetPrevControl(FCControl* c) override;
    int MakeFirstResponder() override;
    void UpdateFocusRect() override;
    void FrameChanged() override;
    void ClearPopper() override;
    FCEdit* Field() const { return field; }

private:
    FCEdit* field{};
};
