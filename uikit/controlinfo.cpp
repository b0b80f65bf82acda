// One control's entry of the control-information query: state, type, place,
// value and text, with the buttons of a radio group as sub-entries.
#include <cstring>

#include "buttons.h"
#include "facet.h"
#include "listbox.h"
#include "poplist.h"
#include "popper.h"
#include "panelobjects.h"
#include "panelprotocol.h"

namespace {
enum { TEXT_FIELD = 20, MAX_SUBENTRIES = 12 };
enum {
    TYPE_CHECK = 1,
    TYPE_POPLIST = 2,
    TYPE_COMBO = 4,
    TYPE_POPPER = 5,
    TYPE_RADIO = 7,
    TYPE_LISTBOX = 8,
    TYPE_PUSH = 9,
    TYPE_PALETTE = 10,
    TYPE_TEXT = 11,
    TYPE_RADIOGROUP = 14,
};

const WCHAR* StringValueOf(FCControl* c) { return c->GetValueType() == FCVT_STRING ? c->GetStringValue() : nullptr; }

// The grid's rows, columns and cells, and whether it scrolls in a scroll view.
void PutGrid(fcInfo_tag* e, FCGrid* g) {
    if (!g) return;
    if (g->Flag(FCVF_DOCVIEW)) {
        FCView* clip = g->Superview();
        auto* scroll = clip ? dynamic_cast<FCScrollView*>(clip->Superview()) : nullptr;
        e->isDocument = 1;
        e->vScroll = scroll ? scroll->NeedsVScroll() : 0;
    }
    long rows = 0, columns = 0;
    g->GetRowsColumns(&rows, &columns);
    _FCSize unit = g->UnitSize(), gap = g->GapSize();
    e->rows = rows;
    e->columns = columns;
    e->cellWidth = unit.width + gap.width;
    e->cellHeight = unit.height + gap.height;
}

// A control's text into a 20-byte field: in the host's set, cut by whole
// characters to fit with its terminator, or (form 1) back in 16-bit characters,
// cut to 9.
void PutText(char* field, const WCHAR* text, long form) {
    memset(field, 0, TEXT_FIELD);
    AppFacet* app = fc->CurrentApp();
    if (!text || !app) return;
    STRMGR* sm = &app->strings;
    if (form == 1) {
        void* host = sm->GetCliFromInt(const_cast<WCHAR*>(text), SM_TEMP);
        if (!host) return;
        WCHAR* back = sm->GetIntFromCli(host, SM_TEMP);
        if (back) {
            long n = sm->IntCharCount(back);
            if (n > TEXT_FIELD / 2 - 1) n = TEXT_FIELD / 2 - 1;
            memcpy(field, back, n * sizeof(WCHAR));
            sm->ReleaseIntBuf(back);
        }
        sm->ReleaseCliBuf(host);
    } else {
        // Whole characters only: a cut byte sequence is no text in the host's set.
        FCCopyHostText(sm, text, field, TEXT_FIELD);
    }
}

const WCHAR* TextOf(FCControl* c) {
    FCButton* b = dynamic_cast<FCButton*>(c);
    return b ? b->GetText() : nullptr;
}

// The frame in the coordinates of the view around the control's superview.
_FCRect PlacedFrame(FCView* v) {
    _FCRect r;
    v->GetFrame(&r);
    if (FCView* s = v->Superview()) {
        _FCRect o;
        s->GetFrame(&o);
        r.x += o.x;
        r.y += o.y;
    }
    return r;
}
}  // namespace

void FCGetSingleControlInfo(FCControl* c, fcInfo_tag* e, long textForm) {
    e->enabled = c->IsEnabled() != 0;
    e->visible = c->IsVisible() != 0;
    e->id = (long)c->GetId();
    e->type = c->ControlType();
    _FCRect r = PlacedFrame(c);
    e->x = r.x, e->y = r.y, e->width = r.width, e->height = r.height;
    e->value = 0;
    const WCHAR* text = nullptr;
    switch (c->ControlType()) {
    case TYPE_CHECK:
    case TYPE_PUSH:
    case TYPE_TEXT:
        text = TextOf(c);
        break;
    case TYPE_POPLIST:
    case TYPE_COMBO:
        if (auto* p = dynamic_cast<FCPopList*>(c)) {
            PutGrid(e, p->GetPopList());
            if (p->GetPopList()) text = StringValueOf(c);
        }
        break;
    case TYPE_POPPER:
        if (auto* p = dynamic_cast<FCPopper*>(c)) {
            PutGrid(e, p->GetPopupGrid());
            text = p->ChoiceText();
        }
        break;
    case TYPE_LISTBOX:
        if (auto* lb = dynamic_cast<FCListBox*>(c)) {
            PutGrid(e, lb);
            // A list box is seen as its scroll list.
            if (FCScrollList* s = lb->ScrollList()) {
                _FCRect sr = PlacedFrame(s);
                e->x = sr.x, e->y = sr.y, e->width = sr.width, e->height = sr.height;
            }
            text = StringValueOf(c);
        }
        break;
    case TYPE_PALETTE:
        PutGrid(e, dynamic_cast<FCGrid*>(c));
        break;
    case TYPE_RADIOGROUP: {
        int n = 0;
        for (FCView* v = c->GetSubViews(); v && n < MAX_SUBENTRIES; v = v->GetNextView()) {
            FCControl* b = dynamic_cast<FCControl*>(v);
            if (!b) continue;
            auto& s = e->sub[n++];
            s.enabled = b->IsEnabled() != 0;
            s.visible = b->IsVisible() != 0;
            s.id = (long)b->GetId();
            s.type = TYPE_RADIO;
            _FCRect f;
            b->GetFrame(&f);
            s.x = f.x + r.x, s.y = f.y + r.y, s.width = f.width, s.height = f.height;
            s.value = b->GetValue();
            PutText(s.text, TextOf(b), 0);  // sub-entries always carry host text
        }
        e->subCount = n;
        break;
    }
    default:
        break;
    }
    if (c->GetValueType() == FCVT_LONG) e->value = c->GetValue();
    PutText(e->text, text, textForm);
}
