// Panel messages 7-11 and 15-20: the host's stand-alone panels, its object
// pages (in a panel of their own or a pop-up) and a control's wrapper.
#include "panelobjects.h"

#include <cstring>
#include <new>

#include "facet.h"
#include "unistr.h"
#include "pagecontrols.h"
#include "panelwindows.h"
#include "popuppage.h"
#include "popupview.h"
#include "propertyclient.h"
#include "sapanel.h"
#include "settingsview.h"

namespace {
// Carries out the host's requests on two kinds of windows kept in an AppFacet record. Stand-alone
// panels hang in the record's panel list and are found by panel id. Object pages are found through
// their KELDObject, and the page's superview, a panel or a pop-up, is the frame that gets shown,
// measured or deleted. Both kinds are created hidden, and their windows come into being with
// Realize.
enum { STYLE_POPUP = 0x4, SHOW_AT = 0x4, OBJECT_OWN_PANEL = 0x1 };
enum { Q_X = 0, Q_Y = 1, Q_WIDTH = 2, Q_HEIGHT = 3, Q_TITLE = 4 };

FCSAPanel* FindPanel(AppFacet* a, long id) {
    for (FCSAPanel* p = a->panels; p; p = p->nextPanel)
        if ((long)p->panelId == id) return p;
    return nullptr;
}

// Unlinks the first panel with that id; null when none has it.
FCSAPanel* UnlinkPanel(AppFacet* a, long id) {
    // The link is the pointer that leads to the panel, either the list head or the previous
    // panel's nextPanel, so removing the first one needs no special case.
    for (FCSAPanel** link = &a->panels; *link; link = &(*link)->nextPanel) {
        FCSAPanel* p = *link;
        if ((long)p->panelId != id) continue;
        *link = p->nextPanel;
        p->nextPanel = nullptr;
        return p;
    }
    return nullptr;
}

// The cast holds because FCCreateSAPanel gives its panels a PageView as content. It can be null
// when memory for the page ran out, so callers test it.
PageView* PanelPage(FCSAPanel* p) { return static_cast<PageView*>(p->ContentView()); }

long HandleOf(FCView* v) {
    // A view outside a window answers 0, which the host reads as no handle. The handle fits a long
    // because the message records are laid out for 32-bit pointers.
    FCWindow* w = v->Window();
    return w ? reinterpret_cast<long>(w->WindowHandle()) : 0;
}
// A pop-up page takes the keys at once (Escape closes it): its first control
// that takes the focus, else the pop-up itself.
void TakeKeys(FCView* popup, PageView* page) {
    for (FCControl* c = page->GetFirstControl(); c; c = c->GetNextControl())
        if (c->AcceptsFirstResponder()) {
            c->MakeFirstResponder();
            return;
        }
    popup->MakeFirstResponder();
}
}  // namespace

long FCCreateSAPanel(AppFacet* a, const fcCreatePanelMsgData_tag* m) {
    if (!m) return 0;
    _FCRect frame = {m->x, m->y, m->width, m->height};
    FCSAPanel* panel = new (std::nothrow) FCSAPanel(&frame, a, m->parent, m->style, nullptr);
    if (!panel) return 0;
    _FCRect inside = {0, 0, m->width, m->height};
    panel->SetContentView(new (std::nothrow) PageView(&inside, m->pageId, m->pageModule, m->bitmapModule, FCCC_PROPERTY));
    // Ids never come back: a host still holding a removed panel's id must not
    // reach the next one.
    panel->panelId = (unsigned long)++a->lastPanelId;
    // Appended at the end, so the list keeps the order of creation.
    FCSAPanel** link = &a->panels;
    while (*link) link = &(*link)->nextPanel;
    *link = panel;
    return (long)panel->panelId;
}

long FCShowSAPanel(AppFacet* a, long id) {
    FCSAPanel* p = FindPanel(a, id);
    // A panel already on show is refused, so a second show message answers 0 instead of the
    // handle.
    if (!p || p->IsRealized() || !p->Realize(FCWS_NORMAL)) return 0;
    return HandleOf(p);
}

// Works on hidden panels too, so a host can bring the values up to date before showing one.
long FCRefreshSAPanel(AppFacet* a, long id) {
    FCSAPanel* p = FindPanel(a, id);
    if (!p) return 0;
    if (PageView* page = PanelPage(p)) page->SelChanged();
    return 1;
}

long FCHideSAPanel(AppFacet* a, long id) {
    FCSAPanel* p = FindPanel(a, id);
    if (!p || !p->IsRealized()) return 0;
    // The panel stays in the list with its page and controls, and can be shown again under the
    // same id.
    p->Unrealize();
    return 1;
}

long FCRemoveSAPanel(AppFacet* a, long id) {
    FCSAPanel* p = FindPanel(a, id);
    // A hidden panel is refused and stays listed until FCDeleteSAPanels takes it.
    if (!p || !p->IsRealized()) return 0;
    delete UnlinkPanel(a, id);
    return 1;
}

long FCSetSAPanelParent(AppFacet* a, const fcPanelParentMsgData_tag* m) {
    FCSAPanel* p = m ? FindPanel(a, m->panelId) : nullptr;
    if (!p || p->IsRealized()) return 0;
    // Gives null for a missing window as well as for one of another class, so a single test covers
    // both.
    auto* w = dynamic_cast<FCSAPanelWindow*>(p->Window());
    if (!w) return 0;
    w->SetParentWindow(m->parent);
    return 1;
}

void FCDeleteSAPanels(AppFacet* a) {
    while (FCSAPanel* p = a->panels) {
        // The head moves on before the delete, so the list does not point at a panel that is being
        // destroyed.
        a->panels = p->nextPanel;
        delete p;
    }
}

long FCAddObjectPage(AppFacet* a, const fcAddObjectMsgData_tag* m) {
    if (!m) return 0;
    _FCRect none = {0, 0, 0, 0};
    PageView* page;
    if (m->style & STYLE_POPUP) {
        auto* pp = new (std::nothrow) FCPopupPageView(&none, m->pageId, m->pageModule, m->bitmapModule, FCCC_POPUP);
        if (!pp) return 0;
        _FCRect size;
        // The page was made with an empty frame and took its size from its description, so the
        // size must be read back after construction.
        pp->GetFrame(&size);
        _FCRect at = {0, 0, size.width, size.height};
        FCPopupView* popup = new (std::nothrow) FCPopupView(&at, 0, 1, 1);
        if (!popup) {
            // Until SetContentView the page belongs to this function and has to be deleted by
            // hand; afterwards it goes with its frame.
            delete pp;
            return 0;
        }
        popup->SetContentView(pp);
        if (FCPopupClient* c = pp->PopupClient()) c->SetPopupView(popup);
        page = pp;
    } else {
        page = new (std::nothrow) PageView(&none, m->pageId, m->pageModule, m->bitmapModule, FCCC_DIALOG);
        if (!page) return 0;
        _FCRect size;
        page->GetFrame(&size);
        FCSAPanel* frame = new (std::nothrow) FCSAPanel(&size, a, m->parent, m->style, nullptr);
        if (!frame) {
            delete page;
            return 0;
        }
        _FCRect inside = {0, 0, size.width, size.height};
        // The outer panel takes over the page's frame, and the page itself moves to the panel's
        // origin.
        page->SetFrame(&inside);
        frame->SetContentView(page);
    }
    KELDObject* o = page->CreateKELDObject(m->objectId, m->callback);
    if (o) {
        o->state |= OBJECT_OWN_PANEL;
        a->currentObject = o;
    }
    return 1;
}

long FCShowObjectPage(AppFacet* a, const fcShowObjectMsgData_tag* m) {
    KELDObject* o = m ? AppFacetFindObject(a, (long)m->objectId) : nullptr;
    if (!o || !o->page) return 1;
    a->currentObject = o;
    PageView* page = static_cast<PageView*>(o->page);
    FCView* frame = page->Superview();
    if (!frame) return 1;
    if (m->show) {
        if (!frame->IsRealized()) {
            // The host's position is used only while the frame has no window. The size still comes
            // from the page.
            if (m->flags & SHOW_AT) {
                _FCRect p;
                page->GetFrame(&p);
                _FCRect at = {m->x, m->y, p.width, p.height};
                frame->SetFrame(&at);
            }
            // Before Realize, so that the window opens with current values.
            page->SelChanged();
            if (frame->Realize(FCWS_NORMAL)) {
                frame->OrderFront();
                if (dynamic_cast<FCPopupView*>(frame)) TakeKeys(frame, page);
            }
        } else if (!frame->IsVisible()) {
            // A frame that was merely hidden comes back as it was: neither moved nor refreshed.
            frame->SetVisible(1);
        }
    } else if (frame->IsRealized()) {
        frame->SetVisible(0);
    }
    return 1;
}

long FCDeleteObjectPage(AppFacet* a, long objectId) {
    KELDObject* o = AppFacetFindObject(a, objectId);
    if (!o || !o->page) return 1;
    PageView* page = static_cast<PageView*>(o->page);
    // Fetched now, because the page is deleted below together with its frame. The object leaves
    // the record first and is freed second, as the removal still needs it.
    FCView* frame = page->Superview();
    AppFacetRemoveObject(a, o);
    page->DeleteKELDObject();
    delete (frame ? frame : static_cast<FCView*>(page));
    return 1;
}

long FCObjectPageInfo(AppFacet* a, fcObjectInfoMsgData_tag* m) {
    KELDObject* o = m ? AppFacetFindObject(a, (long)m->objectId) : nullptr;
    if (!o || !o->page) return 1;
    PageView* page = static_cast<PageView*>(o->page);
    FCView* frame = page->Superview() ? page->Superview() : page;
    _FCRect f;
    frame->GetFrame(&f);
    switch (m->question) {
    // Position comes from the page description, but width and height from the frame around the
    // page, so for a page in a panel they are the panel's.
    case Q_X: m->answer = page->GetPosition().x; break;
    case Q_Y: m->answer = page->GetPosition().y; break;
    case Q_WIDTH: m->answer = f.width; break;
    case Q_HEIGHT: m->answer = f.height; break;
    case Q_TITLE:
        // Here answer is an input, the address of the host's buffer, and is left unchanged; the
        // other known questions overwrite it.
        if (m->answer && page->GetText())
            FCCopyHostText(&a->strings, page->GetText(), reinterpret_cast<void*>(m->answer), m->size);
        break;
    default: break;
    }
    return 1;
}

void FCCopyHostText(STRMGR* sm, const WCHAR* text, void* buffer, long size) {
    long term = sm->CliNullTermSize();
    // A buffer that cannot even hold the terminator gets nothing.
    if (size < term) return;
    // A private copy, because the cutting below writes terminators into the text.
    WCHAR* copy = fc->StrMgr()->GetIntBuf(UNIstrlen(text), SM_TEMP);
    if (!copy) return;
    UNIstrcpy(copy, text);
    // Cut by whole characters until the host's form fits with its terminator.
    long n = UNIstrlen(copy);
    // Converts again after each cut, since the byte length is known only in the host's character
    // set. With "Panel", one byte per character, a one-byte terminator and size 4, the tries need
    // 6, 5 and then 4 bytes, and "Pan" is copied. A two-byte character goes as a whole. If a
    // conversion fails, nothing is written.
    for (;;) {
        copy[n] = 0;
        void* host = sm->GetCliFromInt(copy, SM_TEMP);
        if (!host) break;
        long bytes = sm->CliByteCount(host);
        // The test for n == 0 ends the loop even if the empty text does not fit; the inner test
        // then keeps the buffer untouched.
        if (bytes + term <= size || n == 0) {
            if (bytes + term <= size) {
                memcpy(buffer, host, bytes);
                memset(static_cast<BYTE*>(buffer) + bytes, 0, term);
            }
            sm->ReleaseCliBuf(host);
            break;
        }
        sm->ReleaseCliBuf(host);
        n--;
    }
    fc->StrMgr()->ReleaseIntBuf(copy);
}

long FCControlWrapper(AppFacet* a, fcControlValueMsgData_tag* m) {
    if (!m) return 0;
    // Cleared first, so that the early return for an unknown control leaves no stale value in the
    // host's record.
    m->answer = 0;
    SettingsView* s = a->frame ? a->frame->Settings() : nullptr;
    FCControl* c = s ? s->GetControl(m->controlId) : nullptr;
    if (!c) return 0;
    // The wrapper is made on the first request and reused by later ones. If it cannot be made,
    // answer stays 0 and so does the result.
    if (!c->PCI()) c->CreatePCI();
    m->answer = reinterpret_cast<long>(c->PCI());
    return m->answer ? 1 : 0;
}
