// The colour view, its client and the colour picker.
#include "colorview.h"

#include <new>

#include "facet.h"
#include "panelprotocol.h"
#include "popuppage.h"
#include "popupview.h"
#include "win/displaycontext.h"
#include "win/platform.h"

namespace {
enum { IDS_TRANSPARENT = 160, BITMAP_MARK = 75, ARROW = 57, ARROW_DISABLED = 58 };
enum { CUSTOM_COUNT = 16, STYLED_COUNT = 48 };
enum { CALLBACK_CTRLPICK = 15 };

AppFacet* App() { return fc->CurrentApp(); }

const long* CustomColors() {
    AppFacet* a = App();
    return a && a->customColors ? a->customColors : fc->CustomColors();
}
const long* StyledColors() {
    AppFacet* a = App();
    return a ? a->styledColors : nullptr;
}
bool MarksTransparent() {
    AppFacet* a = App();
    return a && (a->flags & AF_MARKCUSTOM);
}

// The record's cached bitmap of a colour set, made on first use.
HBITMAP SetBitmap(int grid) {
    AppFacet* a = App();
    if (!a) return nullptr;
    HBITMAP* slot = grid == FCCV_PALETTE ? &a->paletteBitmap : grid == FCCV_CUSTOM ? &a->customBitmap : &a->styledBitmap;
    if (!*slot)
        *slot = grid == FCCV_PALETTE ? fc->CreateColorsBitmap()
                : grid == FCCV_CUSTOM ? fc->CreateCustomColorsBitmap()
                                      : fc->CreateTarnsetColorsBitmap();
    return *slot;
}

FCGrid* MakeGrid(int id, long rows, long columns, long cw, long ch, FCControlClient* client) {
    _FCSize unit = {cw, ch}, gap = {2, 2};
    _FCPoint origin = {0, 0};
    FCGrid* g = new (std::nothrow) FCGrid(rows, columns, &unit, &gap, &origin, nullptr, nullptr, 0, 0);
    if (!g) return nullptr;
    g->SetId(id);
    g->SetClient(client);
    g->SetGridFlag(FCGF_HIGHLIGHT | FCGF_DRAWITEMS, 0);
    g->SetGridFlag(FCGF_SHOWSELECT, 1);
    // The record keeps the bitmap: the grid only shows it.
    g->SetBitmap(SetBitmap(id));
    return g;
}

void MoveTo(FCView* v, long x, long y) {
    _FCRect f;
    v->GetFrame(&f);
    f.x = x;
    f.y = y;
    v->SetFrame(&f);
}

_FCRect FrameOf(const FCView* v) {
    _FCRect f = {0, 0, 0, 0};
    if (v) v->GetFrame(&f);
    return f;
}

void Link(FCControl* a, FCControl* b) {
    a->SetNextControl(b);
    b->SetPrevControl(a);
}
}  // namespace

// ---- client

void FCColorClient::RefreshRequest(FCControl* c) {
    if (view) view->RefreshRequest(c);
}
void FCColorClient::ValueChanged(FCControl* c) {
    if (view) view->ValueChanged(c);
}
void FCColorClient::ValueChanging(FCControl* c) {
    if (view) view->ValueChanging(c);
}

// ---- view

FCColorView::FCColorView(const _FCRect* r, unsigned long controlId, int customOnly) : FCControl(r) {
    SetId(controlId);
    AppFacet* a = App();
    unsigned long f = a ? a->flags : 0;
    if (f & AF_COLORVIEWOPTION) options |= FCCV_GRIDLOCATION;
    if (f & AF_STYLEDCOLORS) options |= FCCV_STYLED;
    if (f & AF_PALETTE256) options |= FCCV_PALETTE256;
    if (customOnly) options |= FCCV_CUSTOMONLY;
    colorClient = new (std::nothrow) FCColorClient(this);
    char* plat = fc->LoadPlatString(IDS_TRANSPARENT);
    if (plat) {
        transparentText = fc->StrMgr()->GetIntFromPlat(plat, SM_OWN);
        fc->StrMgr()->ReleasePlatBuf(plat);
    }
    transparentMark = PS_LoadBitmap(fc->Module(), BITMAP_MARK);
    CreateControls();
    LayoutControls();
    lastChanged = (options & FCCV_CUSTOMONLY) ? custom : palette;
}

FCColorView::~FCColorView() {
    // The parts report to the client: they go first.
    while (FCView* v = GetSubViews()) {
        v->RemoveFromSuperview();
        delete v;
    }
    delete colorClient;
    if (transparentText) fc->StrMgr()->ReleaseIntBuf(transparentText);
    PS_UnloadBitmap(transparentMark);
}

void FCColorView::CreateControls() {
    _FCRect none = {2, 2, 0, 0};
    auto add = [this](FCControl* c) {
        if (!c) return;
        c->SetClient(colorClient);
        AddSubview(c);
    };
    colorLabel = new (std::nothrow) FCText(&none);
    if (colorLabel) {
        colorLabel->SetId(FCCV_COLORLABEL);
        colorLabel->SetValueType(FCVT_STRING);
    }
    add(colorLabel);
    if (options & FCCV_STYLED) {
        setLabel = new (std::nothrow) FCText(&none);
        if (setLabel) {
            setLabel->SetId(FCCV_SETLABEL);
            setLabel->SetValueType(FCVT_STRING);
        }
        add(setLabel);
    }
    box = new (std::nothrow) FCGroupBox(&none);
    if (box) AddSubview(box);
    custom = MakeGrid(FCCV_CUSTOM, 2, 8, 22, 10, colorClient);
    add(custom);
    if (options & FCCV_CUSTOMONLY) {
        if (custom) custom->MakeFirstResponder();
        return;
    }
    palette = MakeGrid(FCCV_PALETTE, (options & FCCV_PALETTE256) ? 16 : 15, 16, 10, 7, colorClient);
    add(palette);
    if (options & FCCV_STYLED) {
        styled = MakeGrid(FCCV_STYLEDGRID, 4, 12, 14, 10, colorClient);
        add(styled);
    }
    if (palette && custom) {
        if (styled) {
            Link(palette, custom);
            Link(custom, styled);
            Link(styled, palette);
        } else {
            Link(palette, custom);
            Link(custom, palette);
        }
        palette->MakeFirstResponder();
    }
}

void FCColorView::LayoutControls() {
    long F = fc->CharHeight();
    FCGrid* widest = (options & FCCV_CUSTOMONLY) ? custom : palette;
    long W = FrameOf(widest).width + 4;
    _FCRect cl = {2, 2, W, F};
    if (colorLabel) colorLabel->SetFrame(&cl);
    _FCRect L = cl;
    if (setLabel) {
        _FCRect sl = {2, 2 + F, W, 3 * F};
        setLabel->SetFrame(&sl);
        L = sl;
    }
    if (custom) MoveTo(custom, L.x + 2, L.y + L.height + 2);
    FCGrid* above = custom;
    if (styled && custom) {
        _FCRect c = FrameOf(custom);
        MoveTo(styled, c.x, c.y + c.height);
        above = styled;
    }
    if (palette && above) {
        _FCRect a = FrameOf(above);
        MoveTo(palette, a.x, a.y + a.height);
    }
    long gridsHeight = FrameOf(palette).height + FrameOf(custom).height + 5 + (styled ? FrameOf(styled).height : 0);
    _FCRect b = {L.x, L.y - F / 2 + L.height - 1, W, F / 2 + gridsHeight};
    if (box) box->SetFrame(&b);
    _FCRect own = frame;
    own.width = W + 8;
    own.height = b.height + F + 4 + (setLabel ? 3 * F : 0);
    SetFrame(&own);
}

int FCColorView::CustomIndexFromValue(long v) const {
    const long* c = CustomColors();
    for (int i = 0; c && i < CUSTOM_COUNT; i++)
        if (c[i] == v) return i;
    return -1;
}

int FCColorView::TarnsetIndexFromValue(long v) const {
    const long* s = StyledColors();
    for (int i = 0; s && i < STYLED_COUNT; i++)
        if (s[i] == v) return i;
    return -1;
}

int FCColorView::ColorFromValue(long v) const {
    long N = (options & FCCV_PALETTE256) ? 256 : FC_PALETTE_COLORS;
    long r = v;
    if (options & FCCV_GRIDLOCATION) {
        long grid = (v >> 16) & 0xFFFF, cell = v & 0xFFFF;
        r = cell;
        // Cells past the custom or styled colours are no colour (not a read past them).
        if (cell < N && grid == FCCV_CUSTOM) {
            const long* c = CustomColors();
            r = c && cell < CUSTOM_COUNT ? c[cell] : -1;
        } else if (cell < N && grid == FCCV_STYLEDGRID) {
            const long* s = StyledColors();
            r = s && cell < STYLED_COUNT ? s[cell] : -1;
        }
    }
    return (r < 0 || r >= N) ? 0 : (int)r;
}

long FCColorView::ValueOfCell(FCGrid* grid, long cell, bool transparent) const {
    long id = (long)grid->GetId();
    if (options & FCCV_GRIDLOCATION) return (id << 16) | cell;
    long v = cell;
    if (id == FCCV_CUSTOM) {
        const long* c = CustomColors();
        v = c && cell >= 0 && cell < CUSTOM_COUNT ? c[cell] : -1;
    } else if (id == FCCV_STYLEDGRID) {
        const long* s = StyledColors();
        v = s && cell >= 0 && cell < STYLED_COUNT ? s[cell] : -1;
    }
    if (transparent && id != FCCV_PALETTE && v == 0 && MarksTransparent()) v = FC_TRANSPARENT;
    return v;
}

void FCColorView::RefreshParts(bool withGrids) {
    if (colorLabel) colorLabel->Refresh();
    if (setLabel) setLabel->Refresh();
    if (!withGrids) return;
    if (custom) custom->Refresh();
    if (palette) palette->Refresh();
    if (styled) styled->Refresh();
}

void FCColorView::SetValue(long v, int notify) {
    value = v;
    if (!notify || !client) return;
    client->ValueChanged(this);
    RefreshParts(true);
}

void FCColorView::Refresh() {
    FCControl::Refresh();
    RefreshParts(true);
}

void FCColorView::HasBecomeFirstResponder() {
    if (lastChanged) lastChanged->MakeFirstResponder();
}

void FCColorView::ValueChanged(FCControl* c) {
    auto* grid = dynamic_cast<FCGrid*>(c);
    if (!grid || (grid != palette && grid != custom && grid != styled)) return;
    lastChanged = grid;
    SetValue(ValueOfCell(grid, grid->GetValue(), true), 1);
}

void FCColorView::ValueChanging(FCControl* c) {
    auto* grid = dynamic_cast<FCGrid*>(c);
    if (!grid || (grid != palette && grid != custom && grid != styled)) return;
    value = ValueOfCell(grid, grid->FocusValue(), false);
    if (client) client->ValueChanging(this);
    RefreshParts(false);
}

void FCColorView::RefreshRequest(FCControl* ctl) {
    long v = value, p = v, c = -1, s = -1;
    bool withStyled = (options & FCCV_STYLED) != 0;
    if (!(options & FCCV_GRIDLOCATION)) {
        c = CustomIndexFromValue(v);
        s = withStyled ? TarnsetIndexFromValue(v) : -1;
    } else {
        long grid = (v >> 16) & 0xFFFF, cell = v & 0xFFFF;
        if (grid == FCCV_CUSTOM) {
            const long* cc = CustomColors();
            c = cell;
            p = cc && cell < CUSTOM_COUNT ? cc[cell] : -1;
        } else if (grid == FCCV_STYLEDGRID) {
            const long* ss = StyledColors();
            s = cell;
            p = ss && cell < STYLED_COUNT ? ss[cell] : -1;
            c = CustomIndexFromValue(p);
        } else {
            p = cell;
            c = CustomIndexFromValue(p);
        }
        if (grid != FCCV_STYLEDGRID) s = withStyled ? TarnsetIndexFromValue(p) : -1;
    }
    long N = (options & FCCV_PALETTE256) ? 256 : FC_PALETTE_COLORS;
    AppFacet* a = App();
    switch (ctl->GetId()) {
    case FCCV_PALETTE: ctl->SetValue(p, 0); break;
    case FCCV_CUSTOM: ctl->SetValue(c, 0); break;
    case FCCV_STYLEDGRID: ctl->SetValue(s, 0); break;
    case FCCV_COLORLABEL: {
        auto* label = static_cast<FCText*>(ctl);
        bool own = a && a->colorNames;
        WCHAR* const* names = own ? a->colorNames : fc->ColorNames();
        // The toolkit's own names cover its 240 colours, a host's its palette.
        long named = own && (a->flags & AF_PALETTE256) ? 256 : FC_PALETTE_COLORS;
        if (p == FC_TRANSPARENT) label->SetText(transparentText, 1);
        else if (p >= 0 && p < N && p < named && names) label->SetText(names[p], 1);
        else label->SetText(nullptr, 1);
        break;
    }
    case FCCV_SETLABEL: {
        auto* label = static_cast<FCText*>(ctl);
        if (!a) break;
        if (c >= 0) label->SetText(a->labels[AF_LABEL_CUSTOM], 1);
        else if (s >= 0 && a->styledNames) label->SetText(a->styledNames[s], 1);
        // Indices from 240 on are past the palette's own colours.
        else if (p >= FC_PALETTE_COLORS) label->SetText(a->labels[AF_LABEL_USER], 1);
        else if (p >= 0) label->SetText(a->labels[AF_LABEL_PALETTE], 1);
        break;
    }
    default: break;
    }
}

// ---- picker

FCColorPicker::FCColorPicker(const _FCRect* r, unsigned long controlId) : FCPopButton(r) {
    SetId(controlId);
    SetBitmapID(ARROW);
    SetDBitmapID(ARROW_DISABLED);
    SetBitmapLoc(FCBP_RIGHT | FCBP_INSET);
    SetTextLoc(FCTF_LEFT | FCTF_INSET);
    if (HBITMAP b = GetBitmap()) PS_GetBitmapSize(&faceBitmap, b);
    transparentMark = PS_LoadBitmap(fc->Module(), BITMAP_MARK);
}

FCColorPicker::~FCColorPicker() { PS_UnloadBitmap(transparentMark); }

FCControl* FCColorPicker::CreatePopupControl() {
    FCPopupPageView* page = PopupPage();
    if (!page) return nullptr;
    _FCRect at = {2, 0, 0, 0};
    view = new (std::nothrow) FCColorView(&at, GetId(), use16);
    if (!view) return nullptr;
    view->SetClient(page->Client());
    page->AddSubview(view);
    _FCRect vf;
    view->GetFrame(&vf);
    _FCRect size = {0, 0, vf.x + vf.width + 2, vf.y + vf.height + 2};
    page->SetFrame(&size);
    if (popup) {
        _FCRect pf;
        popup->GetFrame(&pf);
        _FCRect nf = {pf.x, pf.y, size.width, size.height};
        popup->SetFrame(&nf);
    }
    return view;
}

void FCColorPicker::Pop() {
    CreateContentView();
    FCPopButton::Pop();
}

void FCColorPicker::Refresh() {
    CreateContentView();
    FCControl::Refresh();
}

void FCColorPicker::Draw(const _FCRect* r) {
    FCButton::Draw(r);
    UpdateFace();
}

void FCColorPicker::UpdateFace() {
    if (!IsVisible() || !IsRealized()) return;
    int p = view ? view->ColorFromValue(value) : 0;
    AppFacet* a = App();
    COLORREF rgb = 0;
    if (a && a->colorTable) {
        rgb = a->colorTable[p];
    } else {
        HPALETTE pal = a && a->palette ? a->palette : fc->Palette();
        PALETTEENTRY e = {};
        if (pal && GetPaletteEntries(pal, (UINT)p, 1, &e)) rgb = RGB(e.peRed, e.peGreen, e.peBlue);
    }
    LockFocus();
    FCDisplayContext* dc = displayContext;
    _FCRect swatch = {bounds.x + 2, bounds.y + 2, bounds.width - (faceBitmap.width + 8), bounds.height - 4};
    if (dc) {
        dc->SelectPen(PS_SOLID, 1, rgb);
        dc->SelectBrush(0, rgb, 0);
        dc->Rectangle(&swatch);
        if (value == FC_TRANSPARENT && MarksTransparent() && transparentMark) dc->DisplayBitmap(transparentMark, &swatch, 2);
    }
    UnlockFocus();
    if (FirstResponder() == this && IsWindowActive()) UpdateFocusRect();
}

void FCColorPicker::UpdateFocusRect() {
    _FCRect r = {2, 2, bounds.width - (faceBitmap.width + 8), bounds.height - 4};
    DrawFocusRect(&r);
}

void FCColorPicker::RefreshRequest(FCControl* c) { c->SetValue(value, 0); }

void FCColorPicker::ValueChanged(FCControl* c) {
    if (PS_GetKeyState() & PS_KEY_CTRL) {
        // With Ctrl the host hears of the colour; the picker keeps its own,
        // whatever the tracking showed meanwhile.
        FCSendToApp(CALLBACK_CTRLPICK, reinterpret_cast<void*>(c->GetValue()));
        value = committed;
        Invalidate(nullptr);
        return;
    }
    SetPopupResponder(c);
    SetValue(c->GetValue(), 1);
    Invalidate(nullptr);
}

void FCColorPicker::ValueChanging(FCControl* c) {
    FCControl::SetValue(c->GetValue(), 0);
    Invalidate(nullptr);
}
