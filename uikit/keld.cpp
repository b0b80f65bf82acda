// The control interface's spine: handler chains, the connection, the window tree
// and the caller-owned lists.
#include "keld.h"

#include <string.h>

#include <new>

#include "facet.h"
#include "panelprotocol.h"
#include "pcicontrol.h"
#include "pcigroup.h"
#include "pcilist.h"
#include "pcioutlinelist.h"
#include "pcitext.h"
#include "control.h"
#include "pciproxy.h"
#include "sapanel.h"
#include "views.h"
#include "win/platform.h"
#include "win/window.h"

// ---------------------------------------------------------------- handler chains

iPCIEvent* iKELDRoot::FirstOwnHandler(_eventgroup group, iPCIEvent* from) {
    // Starts at the given node, not at the head, so GetFirstEventHandler can pass the chain's head
    // and GetNextEventHandler can resume behind a handler that has already been served. A null
    // start gives null.
    for (iPCIEvent* h = from; h; h = h->next)
        if (h->IsEventGroup(group)) return h;
    return nullptr;
}

char iKELDRoot::IsInterfaceType(_eInterface t) { return t == KI_ROOT; }
_eInterface iKELDRoot::GetInterfaceType() { return KI_ROOT; }
iPCIEvent* iKELDRoot::GetFirstEventHandler(_eventgroup g) { return FirstOwnHandler(g, handlers); }
iPCIEvent* iKELDRoot::GetParentEventHandler(_eventgroup) { return nullptr; }

// Continues an event search past h. With handlers A, B, C on one chain where A and C take the
// group, passing A returns C; passing C leaves the chain and asks C's owner for its parent's
// handlers. The owner and next fields that AddEventHandler wrote are what make this possible.
iPCIEvent* iKELDRoot::GetNextEventHandler(iPCIEvent* h) {
    if (!h) return nullptr;
    _eventgroup g = h->GetEventGroup();
    if (iPCIEvent* n = FirstOwnHandler(g, h->next)) return n;
    return h->owner ? h->owner->GetParentEventHandler(g) : nullptr;
}

// Pushes h at the front, so the handler added last is asked first. A handler has a single owner
// and a single next, so it can hang on one object's chain at a time; RemoveEventHandler searches
// this object's chain and no other.
_keldstatus iKELDRoot::AddEventHandler(iPCIEvent* h) {
    if (!h) return KELD_OK;
    // Added twice, it would become its own successor.
    RemoveEventHandler(h);
    h->next = handlers;
    h->owner = this;
    handlers = h;
    return KELD_OK;
}

// Walks the links instead of the nodes, so removing the head needs no special case. An h that is
// not on the chain also gives KELD_OK.
_keldstatus iKELDRoot::RemoveEventHandler(iPCIEvent* h) {
    for (iPCIEvent** link = &handlers; *link; link = &(*link)->next) {
        if (*link != h) continue;
        *link = h->next;  // the handler's owner and next stay as they were
        // Because h keeps its owner and next, GetNextEventHandler(h) still finds the rest of the
        // chain after a handler has removed itself during its own callback.
        return KELD_OK;
    }
    return KELD_OK;
}

// ---------------------------------------------------------------- lists

// Items with members that need destruction override it.
void PCIListItem::Destroy() {
    // The destructor is not virtual, so this runs the base part alone. The item's memory must come
    // from operator new.
    this->~PCIListItem();
    ::operator delete(this);
}

// Links item beside pivot; any value of where other than BEFORE means after. An empty list
// requires a null pivot, a filled one a non-null pivot, and Append meets both by passing last. The
// item's old links are overwritten, so it must not be on a list already.
void PCIList::InsertItem(PCIListItem* item, unsigned short where, PCIListItem* pivot) {
    FC_ASSERT(item != nullptr, "p != NULL");
    if (!first) {
        FC_ASSERT(pivot == nullptr, "pivot == NULL");
        item->next = item->prev = nullptr;
        first = last = item;
    } else {
        FC_ASSERT(pivot != nullptr, "pivot != NULL");
        if (where == BEFORE) {
            item->next = pivot;
            item->prev = pivot->prev;
            if (pivot->prev) pivot->prev->next = item;
            else first = item;
            pivot->prev = item;
        } else {
            item->prev = pivot;
            item->next = pivot->next;
            if (pivot->next) pivot->next->prev = item;
            else last = item;
            pivot->next = item;
        }
    }
    count++;
}

// Unlinks the item without freeing it; the caller owns it afterwards. The item must belong to this
// list: that is not checked, and count drops whenever it is above zero.
void PCIList::RemoveItem(PCIListItem* item) {
    FC_ASSERT(item != nullptr, "p != NULL");
    if (item->prev) item->prev->next = item->next;
    else if (first == item) first = item->next;
    if (item->next) item->next->prev = item->prev;
    else if (last == item) last = item->prev;
    item->next = item->prev = nullptr;
    if (count) count--;
}

// Counts from zero: in a list of three, 2 gives the last item and 3 gives null.
PCIListItem* PCIList::GetNthItem(unsigned long n) const {
    PCIListItem* p = first;
    for (; p && n; n--) p = p->next;
    return p;
}

// Each item is unlinked before it is destroyed, so the list stays consistent while the item's own
// cleanup runs, and first is read afresh on every pass.
void PCIList::DestroyList() {
    while (PCIListItem* p = first) {
        RemoveItem(p);
        p->Destroy();
    }
}

// ---------------------------------------------------------------- deferred deletion

namespace {
// Process-wide, like the windows whose handling it follows: how deep window
// messages are nested, and what waits for the outermost to return.
// Waiting containers are chained through their sibling links (they have left
// their connection's list), connections through a link of their own.
int dispatchDepth = 0;
// Both chains are pushed at the front, so what was queued last goes first.
iPCIContainer* pendingContainers = nullptr;
iKELDConnection* pendingConnections = nullptr;
}  // namespace

PCIDispatchScope::PCIDispatchScope() { dispatchDepth++; }

// Only the outermost scope drains the queues. If a handler runs two messages deep, the inner scope
// takes the depth from 2 to 1 and returns; the outer one then finds depth 1 and deletes what is
// waiting.
PCIDispatchScope::~PCIDispatchScope() {
    if (dispatchDepth > 1) {
        dispatchDepth--;
        return;
    }
    // Still inside while deleting: the destruction of windows dispatches too.
    while (pendingContainers || pendingConnections) {
        // Containers go before connections, since a waiting container still points at its
        // connection and App() reads the record through it. The loop tests both queues again after
        // each deletion, so anything queued meanwhile is picked up too.
        if (iPCIContainer* c = pendingContainers) {
            pendingContainers = static_cast<iPCIContainer*>(c->nextSibling);
            c->nextSibling = nullptr;
            iPCIWindow::DeleteWindow(c);
        } else {
            iKELDConnection* k = pendingConnections;
            // The successor must be read before Disconnect, which frees k.
            pendingConnections = k->nextPending;
            // At depth 1 Active() would be true and Disconnect would merely queue the connection
            // again, so this loop would never end. The depth goes back to 1 afterwards for the
            // remaining entries.
            dispatchDepth = 0;  // now for real
            k->Disconnect();
            dispatchDepth = 1;
        }
    }
    dispatchDepth = 0;
}

bool PCIDispatchScope::Active() { return dispatchDepth > 0; }

// ---------------------------------------------------------------- connection

extern "C" iKELDConnection* WINAPI KELDConnect(unsigned long cookie, iPCIEvent* handler, int charSet) {
    // Every failure gives null: the toolkit does not start, the connection cannot be allocated, or
    // its record cannot be made. In the last case the half-built connection is freed here.
    if (!FacetStart()) return nullptr;
    iKELDConnection* c = new (std::nothrow) iKELDConnection;
    if (!c) return nullptr;
    // A connection's record belongs to no task: only SetContext makes it current.
    c->app = AppFacetCreate(nullptr, nullptr, nullptr, 0, charSet);
    if (!c->app) {
        c->Free();
        return nullptr;
    }
    fc->AddAppFC(c->app);
    c->cookie = cookie;
    if (handler) c->AddEventHandler(handler);
    return c;
}

char iKELDConnection::IsInterfaceType(_eInterface t) { return t == KI_CONNECTION || t == KI_ROOT; }
_eInterface iKELDConnection::GetInterfaceType() { return KI_CONNECTION; }

// The counterpart of the new in KELDConnect. It releases neither containers nor record; Disconnect
// does that first.
void iKELDConnection::Free() {
    this->~iKELDConnection();
    ::operator delete(this);
}

void iKELDConnection::SetContext() { fc->SetAppFCcontext(app); }

// Takes c off this connection's list and clears both its sibling links, which leaves nextSibling
// free to chain c among the pending containers. It does not delete c.
void iKELDConnection::Unlink(iPCIContainer* c) {
    if (c->prevSibling) c->prevSibling->nextSibling = c->nextSibling;
    else if (containers == c) containers = static_cast<iPCIContainer*>(c->nextSibling);
    if (c->nextSibling) c->nextSibling->prevSibling = c->prevSibling;
    c->nextSibling = c->prevSibling = nullptr;
}

// During a message this only queues the connection and still reports KELD_OK; the object then
// lives until the outermost PCIDispatchScope ends. Otherwise it is freed before the call returns,
// so callers must not use the pointer afterwards in either case.
_keldstatus iKELDConnection::Disconnect() {
    if (PCIDispatchScope::Active()) {
        // A second call during the same message must not push the connection again: it would
        // become its own successor and the chain would loop.
        for (iKELDConnection* k = pendingConnections; k; k = k->nextPending)
            if (k == this) return KELD_OK;
        nextPending = pendingConnections;
        pendingConnections = this;
        return KELD_OK;
    }
    SetContext();
    // The head is read again on each pass, and the container is unlinked before deletion so the
    // list never points at freed memory.
    while (iPCIContainer* c = containers) {
        Unlink(c);
        iPCIWindow::DeleteWindow(c);
    }
    // The record goes after the containers because their windows reach it through App() while they
    // are being deleted.
    AppFacetDestroy(app);
    Free();
    return KELD_OK;
}

// Builds a panel and its container and puts the container at the head of the connection's list.
// Only KW_PANEL is accepted; out, when given, is null after any failure.
_keldstatus iKELDConnection::CreateContainer(iPCIContainer** out, _eWindowType type, HWND parent, int id, long x,
                                             long y, long width, long height, unsigned long flags) {
    SetContext();
    if (out) *out = nullptr;
    if (type != KW_PANEL) return KELD_BADTYPE;
    _FCRect r = {x, y, width, height};
    FCSAPanel* panel = new (std::nothrow) FCSAPanel(&r, app, parent, flags, nullptr);
    if (!panel) return KELD_NOMEMORY;
    iPCIContainer* c = new (std::nothrow) iPCIContainer;
    if (!c) {
        // No container owns the panel yet, so it has to be deleted by hand here.
        delete panel;
        return KELD_NOMEMORY;
    }
    c->type = KW_PANEL;
    c->view = panel;  // the container deletes its panel
    panel->SetPCI(c, 0);
    c->connection = this;
    c->id = id;
    // Kept because Realize reads KELD_HIDDEN from here to choose how the window first appears.
    c->flags = flags;
    c->nextSibling = containers;
    if (containers) containers->prevSibling = c;
    containers = c;
    if (out) *out = c;
    return KELD_OK;
}

// Wraps an existing native window instead of making a view, so view stays null and the window
// methods work through proxy. Container and proxy point at each other; DeleteWindow cuts both
// directions.
_keldstatus iKELDConnection::CreateContainerProxy(iPCIContainer** out, _eWindowType type, HWND window, int id) {
    SetContext();
    if (out) *out = nullptr;
    if (type != KW_PROXY) return KELD_BADTYPE;
    iPCIContainer* c = new (std::nothrow) iPCIContainer;
    if (!c) return KELD_NOMEMORY;
    PCIProxy* p = new (std::nothrow) PCIProxy(this, window);
    if (!p) {
        // The container has no view, proxy, tag or parent yet, so DeleteWindow merely frees it.
        iPCIWindow::DeleteWindow(c);
        return KELD_NOMEMORY;
    }
    c->type = KW_PROXY;
    c->proxy = p;
    c->connection = this;
    c->id = id;
    p->container = c;
    c->nextSibling = containers;
    if (containers) containers->prevSibling = c;
    containers = c;
    if (out) *out = c;
    return KELD_OK;
}

// Three outcomes: a proxy container is only marked, a panel container deleted during a message is
// queued, and one deleted outside a message goes at once. All of them return KELD_OK, as does
// null.
_keldstatus iKELDConnection::DeleteContainer(iPCIContainer* c) {
    if (!c) return KELD_OK;
    if (c->type == KW_PROXY) {
        c->MarkDeleted();  // lives until its native window is destroyed
        return KELD_OK;
    }
    // Without this test a second call would unlink and push a container that already sits on the
    // pending chain, damaging that chain.
    if (c->state & KWS_PENDING) return KELD_OK;  // already waiting
    // Must come before queuing, because the pending chain reuses nextSibling. It also keeps a
    // later Disconnect from finding the container and deleting it a second time.
    if (!c->parent) Unlink(c);
    if (PCIDispatchScope::Active()) {
        c->state |= KWS_PENDING;
        c->nextSibling = pendingContainers;
        pendingContainers = c;
        return KELD_OK;
    }
    iPCIWindow::DeleteWindow(c);
    return KELD_OK;
}

iPCIList* iKELDConnection::CreateList(unsigned short flags) { return new (std::nothrow) iPCIList(flags, app); }
iPCIOutlineList* iKELDConnection::CreateOutlineList(unsigned short flags) {
    return new (std::nothrow) iPCIOutlineList(flags, app);
}

// ---------------------------------------------------------------- windows

char iPCIWindow::IsInterfaceType(_eInterface t) { return t == KI_WINDOW || t == KI_ROOT; }
_eInterface iPCIWindow::GetInterfaceType() { return KI_WINDOW; }

// Searches from the inside out: for a button in a group in a panel, the button's handlers come
// first, then the group's, then the panel's, and the container's override ends at the connection.
iPCIEvent* iPCIWindow::GetFirstEventHandler(_eventgroup g) {
    if (iPCIEvent* h = FirstOwnHandler(g, handlers)) return h;
    return parent ? parent->GetFirstEventHandler(g) : nullptr;
}

iPCIEvent* iPCIWindow::GetParentEventHandler(_eventgroup g) {
    return parent ? parent->GetFirstEventHandler(g) : nullptr;
}

char iPCIWindow::IsWindowType(_eWindowType t) { return t == KW_ANY || t == type; }
_eWindowType iPCIWindow::GetWindowType() { return type; }

// Makes a control by type, lets its Initialize build it, and only then links it into the tree and
// the focus ring, so a control that failed is never visible to either. The interface kind is
// ignored; type alone decides.
_keldstatus iPCIWindow::CreateChild(iPCIWindow** out, _eWindowType type, _eInterface, int id, long x, long y,
                                    long width, long height, unsigned long flags, void* data) {
    if (out) *out = nullptr;
    _keldstatus status;
    // When this returns null, status holds the reason and is passed on to the caller.
    iPCIWindow* w = PCINewControl(type, &status);
    if (!w) return status;
    status = w->Initialize(this, type, id, x, y, width, height, flags, data);
    if (status != KELD_OK) {
        DeleteWindow(w);
        return status;
    }
    if (flags & KELD_HIDDEN) w->SetVisible(0);
    w->id = id;
    AddChild(w);
    PCIJoinFocusRing(this, w);
    if (out) *out = w;
    return KELD_OK;
}

_keldstatus iPCIWindow::Initialize(iPCIWindow*, _eWindowType, int, long, long, long, long, unsigned long, void*) {
    // The default for classes that cannot be built as children: CreateChild sees this status,
    // deletes the new window and hands the status back.
    return KELD_UNSUPPORTED;
}

_keldstatus iPCIWindow::MarkDeleted() {
    state |= KWS_DELETED;
    return KELD_OK;
}
char iPCIWindow::IsMarkedDeleted() { return (state & KWS_DELETED) != 0; }

// Climbs the parents until a container's override answers with itself. A tree without a container
// at its top gives null and KELD_NOCONTAINER, which SetTabIndex passes on.
_keldstatus iPCIWindow::GetContainer(iPCIContainer** out) {
    if (parent) return parent->GetContainer(out);
    *out = nullptr;
    return KELD_NOCONTAINER;
}

_keldstatus iPCIWindow::SetFocus() {
    if (proxy && IsWindow(proxy->window)) BringWindowToTop(proxy->window);
    if (view) view->MakeFirstResponder();
    return KELD_OK;
}

// Reports the wrapper of the view that has the focus, which can be another window than this one;
// null when there is no view, no focused view or no wrapper for it.
_keldstatus iPCIWindow::GetFocus(iPCIWindow** out) {
    FCView* r = view ? view->FirstResponder() : nullptr;
    *out = r ? r->PCI() : nullptr;
    return KELD_OK;
}

_keldstatus iPCIWindow::HaveFocus(char* out) {
    *out = view && view->FirstResponder() == view;
    return KELD_OK;
}

// Windows without a text of their own read as empty; a proxy container's text
// is its native window's.
_keldstatus iPCIWindow::GetText(void* buffer, int* size) {
    WCHAR* text = nullptr;
    if (proxy && IsWindow(proxy->window)) {
        // The length excludes the terminator, so a caption of 5 bytes asks for a buffer of 6. If
        // the buffer cannot be had, the text reads as empty.
        int n = GetWindowTextLengthA(proxy->window);
        char* plat = n > 0 ? fc->StrMgr()->GetPlatBuf(n + 1, SM_TEMP) : nullptr;
        if (plat) {
            GetWindowTextA(proxy->window, plat, n + 1);
            // The native text is turned into wide characters first, then PCITextOut converts it
            // for the caller's character set. SetText goes the same way in reverse.
            text = fc->StrMgr()->GetIntFromPlat(plat, SM_TEMP);
            fc->StrMgr()->ReleasePlatBuf(plat);
        }
    }
    if (!text) {
        if (size) {
            PCIEmptyOut(App(), buffer, *size);
            *size = 0;
        }
        return KELD_OK;
    }
    _keldstatus status = PCITextOut(App(), text, buffer, size);
    fc->StrMgr()->ReleaseIntBuf(text);
    return status;
}
_keldstatus iPCIWindow::GetTextLen(int* out) {
    *out = proxy && IsWindow(proxy->window) ? GetWindowTextLengthA(proxy->window) : 0;
    return KELD_OK;
}
_keldstatus iPCIWindow::SetText(const void* text) {
    // Windows without a proxy, or whose native window is gone, ignore the text and still report
    // KELD_OK.
    if (!proxy || !IsWindow(proxy->window)) return KELD_OK;
    PCITextIn in(App(), text);
    if (in.Failed()) return KELD_NOMEMORY;
    char* plat = fc->StrMgr()->GetPlatFromInt(in.get(), SM_TEMP);
    if (!plat) return KELD_NOMEMORY;
    SetWindowTextA(proxy->window, plat);
    fc->StrMgr()->ReleasePlatBuf(plat);
    return KELD_OK;
}

_keldstatus iPCIWindow::Minimize() {
    if (view && view->Window()) view->Window()->Minimize();
    return KELD_OK;
}
_keldstatus iPCIWindow::Maximize() {
    if (view && view->Window()) view->Window()->Maximize();
    return KELD_OK;
}
_keldstatus iPCIWindow::Realize() {
    if (view) view->Realize((flags & KELD_HIDDEN) ? FCWS_HIDDEN : FCWS_NORMAL);
    return KELD_OK;
}
_keldstatus iPCIWindow::Unrealize() {
    if (view) view->Unrealize();
    return KELD_OK;
}

// A view inside another view is hidden while its frame changes and then gets its former visibility
// back. A view without a superview moves its whole native window instead.
_keldstatus iPCIWindow::Move(long x, long y, long width, long height) {
    if (!view) return KELD_OK;
    _FCRect r = {x, y, width, height};
    if (view->Superview()) {
        int visible = view->IsVisible();
        view->SetVisible(0);
        view->SetFrame(&r);
        view->SetVisible(visible);
    } else if (view->Window()) {
        view->Window()->Move(&r, nullptr);
    }
    return KELD_OK;
}

_keldstatus iPCIWindow::Update() {
    if (view) view->Update();
    return KELD_OK;
}

iPCIWindow* iPCIWindow::GetNext() { return nextSibling; }
iPCIWindow* iPCIWindow::GetPrev() { return prevSibling; }
iPCIWindow* iPCIWindow::GetParent() { return parent; }
iPCIWindow* iPCIWindow::GetChild() { return firstChild; }

_keldstatus iPCIWindow::GetWindowHandle(HWND* out) {
    if (proxy) {
        *out = proxy->window;
        return KELD_OK;
    }
    *out = (view && view->Window()) ? view->Window()->WindowHandle() : nullptr;
    return KELD_OK;
}

_keldstatus iPCIWindow::GetParentWindowHandle(HWND* out) {
    *out = nullptr;
    if (proxy) {
        // The :: is needed: inside this class a plain GetParent would name the member function,
        // not the Windows call.
        if (IsWindow(proxy->window)) *out = ::GetParent(proxy->window);
        return KELD_OK;
    }
    if (parent) parent->GetWindowHandle(out);
    return KELD_OK;
}

namespace {
enum FrameField { FF_X, FF_Y, FF_W, FF_H };
long& Field(_FCRect& r, FrameField f) {
    switch (f) {
    case FF_X: return r.x;
    case FF_Y: return r.y;
    case FF_W: return r.width;
    default: return r.height;
    }
}
// Without a view, out is left untouched although the status is KELD_OK, so callers should set a
// default beforehand.
_keldstatus GetFrameField(FCView* v, FrameField f, long* out) {
    if (!v) return KELD_OK;
    _FCRect r;
    v->GetFrame(&r);
    *out = (short)Field(r, f);
    return KELD_OK;
}
// Reads the whole frame, replaces one field and writes it back, hiding a subview meanwhile as Move
// does. Values pass through a short: 300 stays 300, while 70000 becomes 4464.
_keldstatus SetFrameField(FCView* v, FrameField f, long value) {
    if (!v) return KELD_OK;
    int visible = v->IsVisible();
    if (v->Superview()) v->SetVisible(0);
    _FCRect r;
    v->GetFrame(&r);
    Field(r, f) = (short)value;
    v->SetFrame(&r);
    if (v->Superview()) v->SetVisible(visible);
    return KELD_OK;
}
// Client width or height of a proxied window; nothing when the window is gone.
_keldstatus ProxyClientSize(PCIProxy* p, bool width, long* out) {
    // A vanished window also leaves out as the caller set it.
    if (!IsWindow(p->window)) return KELD_OK;
    RECT r;
    p->GetRect(&r);
    *out = width ? r.right - r.left : r.bottom - r.top;
    return KELD_OK;
}
}  // namespace

_keldstatus iPCIWindow::GetLeft(long* out) { return GetFrameField(view, FF_X, out); }
_keldstatus iPCIWindow::SetLeft(long v) { return SetFrameField(view, FF_X, v); }
_keldstatus iPCIWindow::GetTop(long* out) { return GetFrameField(view, FF_Y, out); }
_keldstatus iPCIWindow::SetTop(long v) { return SetFrameField(view, FF_Y, v); }
_keldstatus iPCIWindow::GetWidth(long* out) {
    return proxy ? ProxyClientSize(proxy, true, out) : GetFrameField(view, FF_W, out);
}
_keldstatus iPCIWindow::SetWidth(long v) { return SetFrameField(view, FF_W, v); }
_keldstatus iPCIWindow::GetHeight(long* out) {
    return proxy ? ProxyClientSize(proxy, false, out) : GetFrameField(view, FF_H, out);
}
_keldstatus iPCIWindow::SetHeight(long v) { return SetFrameField(view, FF_H, v); }

_keldstatus iPCIWindow::GetTag(void* buffer) {
    if (!buffer) return KELD_OK;
    AppFacet* app = App();
    long size = KELD_TAG_MAX;
    // Cut to the bound when longer: the caller cannot say how much room it has.
    if (!tag || !app || PCITextOut(app, tag, buffer, &size) == KELD_NOMEMORY)
        static_cast<BYTE*>(buffer)[0] = static_cast<BYTE*>(buffer)[1] = 0;
    return KELD_OK;
}

// Replaces the tag with the window's own wide copy, which DeleteWindow releases. The old tag goes
// first, so null text, a missing record or a failed conversion all leave the window without a tag,
// and each reports KELD_OK.
_keldstatus iPCIWindow::SetTag(const void* text) {
    if (tag) fc->StrMgr()->ReleaseIntBuf(tag);
    tag = nullptr;
    AppFacet* app = App();
    if (text && app) tag = app->strings.GetIntFromCli(text, SM_OWN);
    return KELD_OK;
}

_keldstatus iPCIWindow::GetEnabled(char* out) {
    *out = view && view->IsEnabled();
    return KELD_OK;
}
_keldstatus iPCIWindow::SetEnabled(char on) {
    // Both sides are reduced to 0 or 1 before comparing, so an on value of 2 matches an enabled
    // view. Setting the current state again causes no repaint.
    if (view && (view->IsEnabled() != 0) != (on != 0)) {
        view->SetEnabled(on != 0);
        view->Invalidate(nullptr);
    }
    return KELD_OK;
}
_keldstatus iPCIWindow::GetReadOnly(char* out) {
    *out = view && view->IsReadOnly();
    return KELD_OK;
}
_keldstatus iPCIWindow::SetReadOnly(char on) {
    if (view) view->SetReadOnly(on != 0);
    return KELD_OK;
}
_keldstatus iPCIWindow::GetVisible(char* out) {
    if (proxy) {
        *out = IsWindow(proxy->window) && IsWindowVisible(proxy->window);
        return KELD_OK;
    }
    *out = view && view->IsVisible();
    return KELD_OK;
}
_keldstatus iPCIWindow::SetVisible(char on) {
    if (proxy && IsWindow(proxy->window)) ShowWindow(proxy->window, on ? SW_SHOW : SW_HIDE);
    if (view) view->SetVisible(on != 0);
    return KELD_OK;
}
_keldstatus iPCIWindow::GetBackColor(unsigned long* out) {
    if (view) *out = view->GetBgColor();
    return KELD_OK;
}
_keldstatus iPCIWindow::SetBackColor(unsigned long color) {
    if (view) {
        view->SetBgColor(color);
        view->Invalidate(nullptr);
    }
    return KELD_OK;
}
_keldstatus iPCIWindow::GetMousePointer(int*) { return KELD_OK; }
_keldstatus iPCIWindow::SetMousePointer(int) { return KELD_OK; }
// Fonts belong to controls; on other windows these do nothing.
FCControl* iPCIWindow::FontControl() const {
    // A container is ruled out by its type before the view is looked at. For other windows the
    // cast gives null both when there is no view and when the view is not a control.
    if (type == KW_PANEL || type == KW_PROXY) return nullptr;
    return dynamic_cast<FCControl*>(view);
}

namespace {
// Applies a font change and shows it.
template <class F>
_keldstatus ChangeFont(FCControl* c, F change) {
    // Windows without a control accept font changes silently, so callers can apply a font to every
    // window without testing its kind.
    if (!c) return KELD_OK;
    change(c);
    c->Invalidate(nullptr);
    return KELD_OK;
}
_keldstatus FontFlag(FCControl* c, WORD bit, char* out) {
    if (c) *out = (c->FontAttributes() & bit) != 0;
    return KELD_OK;
}
}  // namespace

_keldstatus iPCIWindow::SetFontName(const void* face) {
    FCControl* c = FontControl();
    AppFacet* app = App();
    if (!c || !face || !app) return KELD_OK;
    WCHAR* w = app->strings.GetIntFromCli(face, SM_OWN);
    if (!w) return KELD_NOMEMORY;
    return ChangeFont(c, [w](FCControl* k) { k->SetFontName(w); });  // the control takes w
}

_keldstatus iPCIWindow::GetFontName(void* buffer) {
    FCControl* c = FontControl();
    if (!c || !buffer) return KELD_OK;
    // The caller cannot pass a size, so the bound is fixed. Only running out of memory is
    // reported; a face that was cut to fit still counts as KELD_OK.
    long size = KELD_FACE_MAX;
    _keldstatus status = PCITextOut(App(), c->FontFace(), buffer, &size);
    return status == KELD_NOMEMORY ? status : KELD_OK;
}

_keldstatus iPCIWindow::SetFontSize(int points) {
    return ChangeFont(FontControl(), [points](FCControl* k) { k->SetFontSize((short)points); });
}
_keldstatus iPCIWindow::GetFontSize(int* out) {
    if (FCControl* c = FontControl()) *out = c->FontSize();
    return KELD_OK;
}
_keldstatus iPCIWindow::GetFontWidth(int* out) {
    if (FCControl* c = FontControl()) *out = (int)c->FontCharWidth();
    return KELD_OK;
}
_keldstatus iPCIWindow::GetFontHeight(int* out) {
    if (FCControl* c = FontControl()) *out = (int)c->FontCharHeight();
    return KELD_OK;
}
_keldstatus iPCIWindow::SetFontBold(char on) {
    return ChangeFont(FontControl(), [on](FCControl* k) { k->SetFontBold(on != 0); });
}
_keldstatus iPCIWindow::GetFontBold(char* out) { return FontFlag(FontControl(), FCFA_BOLD, out); }
_keldstatus iPCIWindow::SetFontItalic(char on) {
    return ChangeFont(FontControl(), [on](FCControl* k) { k->SetFontItalic(on != 0); });
}
_keldstatus iPCIWindow::GetFontItalic(char* out) { return FontFlag(FontControl(), FCFA_ITALIC, out); }
_keldstatus iPCIWindow::SetFontUnderline(char on) {
    return ChangeFont(FontControl(), [on](FCControl* k) { k->SetFontUnderline(on != 0); });
}
_keldstatus iPCIWindow::GetFontUnderline(char* out) { return FontFlag(FontControl(), FCFA_UNDERLINE, out); }
_keldstatus iPCIWindow::SetFontStrikethru(char on) {
    return ChangeFont(FontControl(), [on](FCControl* k) { k->SetFontStrikethru(on != 0); });
}
_keldstatus iPCIWindow::GetFontStrikethru(char* out) { return FontFlag(FontControl(), FCFA_STRIKETHRU, out); }

// The ring the window is in is its parent's (the container's, or a group's for
// the group's own controls).
_keldstatus iPCIWindow::SetTabIndex(int index) {
    iPCIWindow* owner = parent;
    if (!owner) {
        iPCIContainer* box = nullptr;
        _keldstatus status = GetContainer(&box);
        if (status != KELD_OK) return status;
        owner = box;
    }
    FCControl* mine = dynamic_cast<FCControl*>(view);
    FCControl* first = owner->firstWindow ? dynamic_cast<FCControl*>(owner->firstWindow->GetView()) : nullptr;
    if (!mine || !first || first->GetNextControl() == first) return KELD_NOELEMENT;
    // Position zero of the ring without this control. When the control is itself the first, its
    // successor takes that role, because the control is about to be unlinked.
    FCControl* ref = mine == first ? first->GetNextControl() : first;
    mine->GetPrevControl()->SetNextControl(mine->GetNextControl());
    mine->GetNextControl()->SetPrevControl(mine->GetPrevControl());
    FCControl* at = ref;
    for (int i = 0; i < index; i++) {
        at = at->GetNextControl();
        // Back at the start means the index is past the end. Inserting before ref then puts the
        // control last, so an index of 50 among three controls means the end.
        if (at == ref) break;
    }
    FCControl* before = at->GetPrevControl();
    mine->SetPrevControl(before);
    mine->SetNextControl(at);
    before->SetNextControl(mine);
    at->SetPrevControl(mine);
    // The ring itself has no beginning; firstWindow marks it. It changes when this control takes
    // position zero, or when the former first control moves away.
    if (index <= 0) owner->firstWindow = this;
    else if (mine == first && ref->PCI()) owner->firstWindow = ref->PCI();
    return KELD_OK;
}
short iPCIWindow::GetKeyState() { return PS_GetKeyState(); }

AppFacet* iPCIWindow::App() {
    // Tests the type field directly, because a container's IsWindowType answers yes to KW_ANY
    // alone. CreateContainer and CreateContainerProxy give these two types to containers, which is
    // what the cast relies on.
    for (iPCIWindow* w = this; w; w = w->parent)
        if (w->type == KW_PANEL || w->type == KW_PROXY) {
            iKELDConnection* c = static_cast<iPCIContainer*>(w)->connection;
            return c ? c->app : nullptr;
        }
    return fc->CurrentApp();
}

// Adds at the front, so children added as A, B, C are walked as C, B, A by GetChild and GetNext.
// Focus order is kept apart from this, in the ring.
void iPCIWindow::AddChild(iPCIWindow* child) {
    child->nextSibling = firstChild;
    child->prevSibling = nullptr;
    if (firstChild) firstChild->prevSibling = child;
    firstChild = child;
    child->parent = this;
}

// Clears the sibling links but leaves child->parent set, so a caller that means to keep the child
// must reset it.
void iPCIWindow::RemoveChild(iPCIWindow* child) {
    if (firstChild == child) firstChild = child->nextSibling;
    if (child->prevSibling) child->prevSibling->nextSibling = child->nextSibling;
    if (child->nextSibling) child->nextSibling->prevSibling = child->prevSibling;
    child->nextSibling = child->prevSibling = nullptr;
}

// Attaches to a view that someone else owns: KWS_BOUND makes DeleteWindow detach from the view
// without deleting it.
void iPCIWindow::BindToView(FCView* v) {
    state |= KWS_BOUND;
    view = v;
    if (v) v->SetPCI(this, 0);
}

void iPCIWindow::DeleteWindow(iPCIWindow* w) {
    while (iPCIWindow* c = w->firstChild) DeleteWindow(c);
    // This also ends the loop above: each child takes itself off its parent's list, so firstChild
    // moves on until it is null.
    if (w->parent) w->parent->RemoveChild(w);
    if (FCView* v = w->view) {
        // Both directions are cut before the view is deleted. If its destruction reports through
        // PCIViewGone, the view no longer matches and this window is not deleted a second time.
        w->view = nullptr;
        v->SetPCI(nullptr, 0);
        // A list goes with the scroll frame that holds it.
        if (!(w->state & KWS_BOUND)) delete PCIPlacedView(v);
    }
    if (w->tag) fc->StrMgr()->ReleaseIntBuf(w->tag);
    if (PCIProxy* p = w->proxy) {
        // The same holds for the proxy: neither side can reach the other once the deletion starts.
        w->proxy = nullptr;
        p->container = nullptr;
        delete p;
    }
    // Interface classes add no fields: the window's own destructor frees them all.
    w->~iPCIWindow();
    ::operator delete(w);
}

void PCIViewGone(iPCIWindow* w, FCView* dying, int owned) {
    // A part of a control can report as the control (a combo box's content
    // list): only the wrapper's own view takes the wrapper along.
    if (w->view != dying) return;
    // Must be cleared first, or DeleteWindow would delete the view that is already being
    // destroyed. A wrapper that is not owned survives without a view, and its view-based methods
    // then do nothing.
    w->view = nullptr;
    if (owned) iPCIWindow::DeleteWindow(w);
}

// ---------------------------------------------------------------- containers

char iPCIContainer::IsInterfaceType(_eInterface t) { return t == KI_CONTAINER || t == KI_WINDOW || t == KI_ROOT; }
_eInterface iPCIContainer::GetInterfaceType() { return KI_CONTAINER; }
// Containers do not admit to KW_PANEL or KW_PROXY here; GetWindowType tells which one it is.
char iPCIContainer::IsWindowType(_eWindowType t) { return t == KW_ANY; }

// Extends the window search by one last stop, so a handler given to KELDConnect hears events from
// windows in each of the connection's containers when it takes their group.
iPCIEvent* iPCIContainer::GetFirstEventHandler(_eventgroup g) {
    if (iPCIEvent* h = iPCIWindow::GetFirstEventHandler(g)) return h;
    return connection ? connection->GetFirstEventHandler(g) : nullptr;
}

// Used once this container's own chain is exhausted, so that chain is skipped here; starting over
// with it would return the same handlers again without end.
iPCIEvent* iPCIContainer::GetParentEventHandler(_eventgroup g) {
    if (parent)
        if (iPCIEvent* h = parent->GetFirstEventHandler(g)) return h;
    return connection ? connection->GetFirstEventHandler(g) : nullptr;
}

_keldstatus iPCIContainer::GetContainer(iPCIContainer** out) {
    *out = this;
    return KELD_OK;
}
