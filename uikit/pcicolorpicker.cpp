/*
 * Places an FCColorPicker in the parent's container and passes its value in and out as a long
 * through iPCIControl's number helpers. Initialize has to succeed first, since those helpers need
 * the attached view.
 */
#include "pcicolorpicker.h"

#include <new>

#include "colorview.h"

// Goes straight to iPCIControl's test, so iPCIButton's match on KI_BUTTON is skipped despite the
// inheritance.
char iPCIColorPicker::IsInterfaceType(_eInterface t) {
    return t == KI_COLORPICKER || iPCIControl::IsInterfaceType(t);
}
_eInterface iPCIColorPicker::GetInterfaceType() { return KI_COLORPICKER; }

_keldstatus iPCIColorPicker::Initialize(iPCIWindow* parent, _eWindowType t, int ident, long x, long y, long width,
                                        long height, unsigned long, void*) {
    FCView* root = nullptr;
    _keldstatus status = Begin(parent, t, t == KW_COLORPICKER, &root);
    if (status != KELD_OK) return status;
    _FCRect r = {x, y, width, height};
    FCColorPicker* v = new (std::nothrow) FCColorPicker(&r, (unsigned long)ident);
    if (!v) return KELD_NOMEMORY;
    Attach(root, v, v);
    return KELD_OK;
}

_keldstatus iPCIColorPicker::GetValue(_PCIDT kind, void* out) { return NumberOut(kind, out); }

_keldstatus iPCIColorPicker::SetValue(_PCIDT kind, void* value) { return NumberIn(kind, value); }
