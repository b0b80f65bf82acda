// The combo box.
#include "editpoplist.h"

#include <new>

#include "win/displaycontext.h"

namespace {
enum { ARROW_BOX = 17 };
}

FCEditPopList::FCEditPopList(const _FCRect* r, long face, unsigned long controlId) : FCPopList(r, face, controlId) {
    // The field leaves ARROW_BOX pixels free on the right: a 120 wide combo box gets a 103 wide
    // field. DrawFace draws its box from 105 over the last 15 pixels, which leaves a gap of two.
    _FCRect f = {0, 0, r->width - ARROW_BOX, face};
    field = new (std::nothrow) FCEdit(&f, controlId);
    if (!field) return;
    // System keys (Alt+Down) reach the combo box.
    field->SetOption(FCEO_SYSKEYSUP, 1);
    field->SetClient(this);
    AddSubview(field);
}

void FCEditPopList::DrawFace(const _FCRect* r) {
    FCDisplayContext* dc = displayContext;
    if (!dc) return;
    _FCRect box = {r->x + r->width - 15, r->y, 15, r->height};
    FCDrawRaisedBox(dc, &box);
}

void FCEditPopList::Draw(const _FCRect*) {
    _FCRect b = bounds;
    DrawFace(&b);
    HBITMAP arrow = IsEnabled() ? GetBitmap() : GetDBitmap();
    if (arrow && displayContext) {
        _FCRect area = b;
        if (bitmapPlacement & FCBP_INSET) {
            area.x += 4;
            area.width -= 8;
        }
        displayContext->DisplayBitmap(arrow, &area, bitmapPlacement);
    }
}

void FCEditPopList::Refresh() {
    FCPopList::Refresh();
    if (field) field->SetEnabled(IsEnabled());
}

// A choice in the list goes through SetStringValue(text, 1), which gives it to the field with
// notify 0 and hands notify 1 to the base class only. The field is tested first because its
// changes are passed on in the combo box's name and are not choices.
void FCEditPopList::ValueChanged(FCControl* c) {
    if (c == field) {
        // Typing in the field is the combo box's change.
        if (client) client->ValueChanged(this);
        return;
    }
    if (!list || c != list) {
        FCPopList::ValueChanged(c);
        return;
    }
    if (WCHAR* text = list->GetStringValue()) SetStringValue(text, 1);
}

void FCEditPopList::SetValue(long v, int notify) {
    if (field) field->SetValue(v, 0);
    FCPopList::SetValue(v, notify);
}

void FCEditPopList::SetStringValue(WCHAR* text, int notify) {
    if (field) field->SetStringValue(text, 0);
    FCPopList::SetStringValue(text, notify);
}

// The text comes from the field, so committed typing that is not among the choices is returned
// too.
WCHAR* FCEditPopList::GetStringValue() { return field ? field->GetStringValue() : nullptr; }

void FCEditPopList::SetNextControl(FCControl* c) {
    FCPopList::SetNextControl(c);
    if (field) field->SetNextControl(c);
}

void FCEditPopList::SetPrevControl(FCControl* c) {
    FCPopList::SetPrevControl(c);
    if (field) field->SetPrevControl(c);
}

int FCEditPopList::MakeFirstResponder() { return field ? field->MakeFirstResponder() : FCPopList::MakeFirstResponder(); }

void FCEditPopList::UpdateFocusRect() {
    if (field) field->UpdateFocusRect();
}

void FCEditPopList::FrameChanged() {
    FCPopList::FrameChanged();
    if (!field) return;
    // Only the width follows the combo box; reading the frame first keeps the field's position and
    // height.
    _FCRect f;
    field->GetFrame(&f);
    f.width = frame.width - ARROW_BOX;
    field->SetFrame(&f);
}

void FCEditPopList::ClearPopper() {
    // Writable because SetStringValue takes a non-const pointer.
    static WCHAR empty[] = {0};
    if (field) field->SetStringValue(empty, 0);
}
