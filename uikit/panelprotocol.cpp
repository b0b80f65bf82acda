// ApptoFC: registration of host applications, the callback route to them, the
// saved panel position and the control-information query with its shared section.
#include "panelprotocol.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "caption.h"
#include "facet.h"
#include "panelobjects.h"
#include "panelwindows.h"
#include "settingsview.h"
#include "win/platform.h"

namespace {
// SELPANE_UNITS counts vertical units, which AppFacetCreate multiplies by fc->VUnit(); the other
// values are used as they stand.
enum { DEFAULT_X = 2, DEFAULT_Y = 110, PAGE_WIDTH = 281, PAGE_HEIGHT = 126, SELPANE_UNITS = 22 };
// The first four are values of `question`; ALL_CONTROLS is a value of `which`.
enum { QUESTION_CONTROLS = 0, QUESTION_SYSMENU = 1, QUESTION_HELP = 2, QUESTION_TAB = 3, ALL_CONTROLS = -1 };
// Requests through the shared section wait this long for one another.
enum { SHARED_WAIT_MS = 10000 };
}  // namespace

// One request for every process that has the library loaded.
static fcControlInfoMsgData_tag sharedMem __attribute__((section("KELD"), shared)) = {nullptr, 0, 0, 0, {}};
// The pointer itself is an ordinary variable, one per process, so each process reaches the shared
// record at whatever address the section has there.
fcControlInfoMsgData_tag* controlInfo = &sharedMem;

// Takes the place of a null callback at registration, so CallbackOf has something to call for a
// record made without one.
int WINAPI ourFCtoApp(long, int, void*) { return 1; }

// Appends, so the list keeps the order of registration. The record must not be in the list
// already: clearing its next would cut off its followers and the walk would then link it to
// itself.
void Facet::AddAppFC(AppFacet* a) {
    a->next = nullptr;
    AppFacet** link = &apps;
    while (*link) link = &(*link)->next;
    *link = a;
}

bool Facet::RemoveAppFC(AppFacet* a) {
    for (AppFacet** link = &apps; *link; link = &(*link)->next) {
        if (*link != a) continue;
        *link = a->next;
        a->next = nullptr;
        // CurrentApp must not go on returning a record that AppFacetDestroy is about to free.
        if (curApp == a) curApp = nullptr;
        return true;
    }
    return false;
}

// Picks the record by the calling task. Without a match there is no current record afterwards,
// even if there was one before.
bool Facet::CalcAppFCcontext() {
    HANDLE task = PS_GetCurrentTask();
    curApp = nullptr;
    for (AppFacet* a = apps; a; a = a->next) {
        if (a->task == task) {
            curApp = a;
            break;
        }
    }
    return curApp != nullptr;
}

namespace {
// Context and callback of a record: its current object's when it has them.
long ContextOf(const AppFacet* a) {
    // Id and callback fall back separately: an object with an id but no callback of its own is
    // reported through the record's callback with the object's id.
    return (a->currentObject && a->currentObject->id) ? a->currentObject->id : a->context;
}
FCtoAppProc CallbackOf(const AppFacet* a) {
    return (a->currentObject && a->currentObject->callback) ? a->currentObject->callback : a->callback;
}
}  // namespace

int FCSendToApp(int message, void* data) {
    AppFacet* a = fc->CurrentApp();
    if (!a) return 0;
    // No null test is needed here, since AppFacetCreate puts ourFCtoApp where a host gave no
    // callback.
    return CallbackOf(a)(ContextOf(a), message, data);
}

AppFacet* AppFacetCreate(HANDLE task, HWND parent, FCtoAppProc callback, long context, int charSet) {
    AppFacet* a = new (std::nothrow) AppFacet(charSet);
    if (!a) return nullptr;
    a->task = task;
    a->parent = parent;
    a->context = context;
    a->callback = callback ? callback : ourFCtoApp;
    a->mem = fc->ServiceGetPtr(VXS_MEM);
    a->sam = fc->ServiceGetPtr(VXS_SAM);
    a->strings.InitTempBuffers();
    a->position = {DEFAULT_X, DEFAULT_Y};
    if (callback) {
        // The record is not in the list yet, so a call to ApptoFC from inside this callback does
        // not find it.
        callback(context, FCA_INIFILE, a->iniFile);
        // The host writes into a fixed buffer: a name that fills it is cut, not read past.
        a->iniFile[sizeof a->iniFile - 1] = 0;
    }
    // Without a file of its own the position is not kept (never in the system's profile).
    if (a->iniFile[0]) {
        long x = PS_GetProfileInt(fc->PositionSection(), fc->PositionXKey(), DEFAULT_X, a->iniFile);
        long y = PS_GetProfileInt(fc->PositionSection(), fc->PositionYKey(), DEFAULT_Y, a->iniFile);
        // Each coordinate is tested by itself against the screen's far edge: with a 1024 by 768
        // screen, a saved 1300, 200 becomes 2, 200.
        a->position = {x < fc->ScreenWidth() ? x : (long)DEFAULT_X, y < fc->ScreenHeight() ? y : (long)DEFAULT_Y};
    }
    a->pageWidth = PAGE_WIDTH;
    a->pageHeight = PAGE_HEIGHT;
    a->selWidth = PAGE_WIDTH;
    // The cast drops the fraction: a unit of 1.3 gives 28.6, stored as 28.
    a->selHeight = (long)(fc->VUnit() * (float)SELPANE_UNITS);
    // The frame is 0 by 0 until the panel's size is computed.
    _FCRect frame = {a->position.x, a->position.y, a->panelWidth, a->panelHeight};
    // If this fails the record is still returned, with a null frame; that is why Show, Hide,
    // Unregister and SettingsOf test for one.
    a->frame = new (std::nothrow) InfoFrameView(&frame, a, nullptr);
    return a;
}

// The record's parts go first, while it is still in the list, then the link, then the record. Code
// walking the list must read `next` before calling this, as DestroyPendingRecords does.
void AppFacetDestroy(AppFacet* a) {
    AppFacetFreeColors(a);
    FCDeleteSAPanels(a);
    delete a->frame;  // with its window and settings view
    a->frame = nullptr;
    FC_ASSERT(fc->RemoveAppFC(a), "FALSE");
    delete a;
}

namespace {
// Keeps one record per task and answers 0 on every path, so the result does not tell a new
// registration from a repeated or failed one.
long Register(const fcRegisterMsgData_tag* m, bool withCharSet) {
    if (!m) return 0;
    HANDLE task = PS_GetCurrentTask();
    for (AppFacet* a = fc->Apps(); a; a = a->next) {
        if (a->task != task) continue;
        if (a->flags & AF_SHOWN) {
            // The found record's own callback and context: the current record may
            // be another host's or a connection's, or there may be none.
            CallbackOf(a)(ContextOf(a), FCA_REREGISTERED, nullptr);
        }
        // Set after the notice above, which therefore still carries the old context. A repeated
        // registration changes nothing else: callback, parent and character set stay those of the
        // first.
        a->context = m->context;
        return 0;
    }
    AppFacet* a = AppFacetCreate(task, m->parent, m->callback, m->context, withCharSet ? (int)m->charSet : 0);
    if (a) fc->AddAppFC(a);
    return 0;
}

// The position has to be read and written before AppFacetDestroy, which frees both the frame and
// the file name.
long Unregister(AppFacet* a) {
    if (a->frame) {
        _FCRect f;
        a->frame->GetFrame(&f);
        a->position = {f.x, f.y};
    }
    if (!a->iniFile[0]) {
        AppFacetDestroy(a);
        return 1;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", (int)a->position.x);
    PS_WriteProfileString(fc->PositionSection(), fc->PositionXKey(), text, a->iniFile);
    snprintf(text, sizeof text, "%d", (int)a->position.y);
    PS_WriteProfileString(fc->PositionSection(), fc->PositionYKey(), text, a->iniFile);
    AppFacetDestroy(a);
    return 1;
}

// Null for a missing record or frame, and also before the first Show, when the frame has no
// content view yet.
SettingsView* SettingsOf(AppFacet* a) { return (a && a->frame) ? a->frame->Settings() : nullptr; }

// Answers a control-information question about the current record's shown page.
// The text form is the request's own: another process may have left its own in
// the shared record.
long ControlInfo(fcControlInfoMsgData_tag* q) {
    AppFacet* a = fc->CurrentApp();
    if (!a || !q) return 0;
    SettingsView* s = SettingsOf(a);
    PageView* page = s ? s->ShownPage() : nullptr;
    if (q->question == QUESTION_SYSMENU || q->question == QUESTION_HELP) {
        auto* caption = s ? dynamic_cast<FCCaptionView*>(s->GetSelPage()) : nullptr;
        FCView* c = !caption ? nullptr
                    : q->question == QUESTION_SYSMENU ? static_cast<FCView*>(caption->SysMenu())
                                                      : static_cast<FCView*>(caption->HelpButton());
        // Without such a button the entry stays as it was sent, and the answer is still 1.
        if (c) {
            _FCRect r, origin;
            c->GetFrame(&r);
            caption->GetFrame(&origin);
            // The button's frame is relative to the caption, so the caption's origin is added: 4,
            // 3 in a caption at 10, 20 gives 14, 23.
            q->info.x = r.x + origin.x;
            q->info.y = r.y + origin.y;
            q->info.width = r.width;
            q->info.height = r.height;
        }
        return 1;
    }
    if (q->question == QUESTION_TAB) {
        FCTabs* tabs = s ? s->Tabs() : nullptr;
        long n = q->info.id;
        // Tabs are numbered from 1 in the request and from 0 in FCTabs: id 3 asks for index 2. A
        // number out of range leaves the entry unchanged.
        if (tabs && n >= 1 && n <= tabs->TabCount()) {
            _FCRect r;
            tabs->GetTabRect((int)n - 1, &r);
            q->info.x = r.x;
            q->info.y = r.y;
            q->info.width = r.width;
            q->info.height = r.height;
        }
        return 1;
    }
    if (q->question != QUESTION_CONTROLS) return 1;
    if (q->which == ALL_CONTROLS) {
        FCControl* first = page ? page->GetFirstControl() : nullptr;
        // The request has room for one entry, so the first control alone is filled in and `which`
        // becomes the count, 1 or 0.
        if (first) FCGetSingleControlInfo(first, &q->info, q->textForm);
        q->which = first ? 1 : 0;
    } else if (FCControl* c = page ? page->GetControl((unsigned long)q->info.id) : nullptr) {
        // The id searched for comes from info.id, not from `which`; an id the page does not have
        // leaves the entry as sent.
        FCGetSingleControlInfo(c, &q->info, q->textForm);
    }
    return 1;
}

long Show(AppFacet* a, HWND* owner) {
    // Set before Realize, because InfoWindow::ChooseParentWindow prefers this window to the
    // registered parent.
    a->ownerWindow = (owner && *owner) ? *owner : nullptr;
    InfoFrameView* frame = a->frame;
    if (!frame) return 0;
    if (frame->IsRealized()) {
        frame->OrderFront();
    } else {
        a->currentObject = nullptr;
        if (!frame->ContentView()) {
            _FCRect f;
            frame->GetFrame(&f);
            frame->SetContentView(new (std::nothrow) SettingsView(&f));
        }
        frame->Realize(FCWS_NORMAL);
        // The frame was created 0 by 0; this gives it and its window their real size.
        AppFacetCalcInfoSize(a);
    }
    a->flags |= AF_SHOWN;
    if (SettingsView* s = SettingsOf(a))
        if (FCControl* c = s->GetFirstActiveControl()) c->MakeFirstResponder();
    FCWindow* w = frame->Window();
    return w ? reinterpret_cast<long>(w->WindowHandle()) : 0;
}

long SelectionChanged(AppFacet* a, const fcPageListMsgData_tag* list) {
    if (!(a->flags & AF_SHOWN) || (a->flags & AF_HIDING)) return 0;
    SettingsView* s = SettingsOf(a);
    if (!s) return 0;
    PageView* page = s->ShownPage();
    // Set before SelChanged so that callbacks sent meanwhile through FCSendToApp reach the shown
    // page's object.
    if (page) a->currentObject = page->AppObject();
    // A counter rather than a flag, so a nested call does not end the outer one's state.
    a->pageListNesting++;
    s->SelChanged(list);
    a->pageListNesting--;
    AppFacetCalcInfoSize(a);
    return 1;
}

long Hide(AppFacet* a) {
    if (!(a->flags & AF_SHOWN)) return 0;
    a->flags &= ~AF_POPUPCLOSE;
    // While this is set, SelectionChanged does nothing and InfoWindow::EvtDestroy does not take
    // the window's end for an outside one, which would schedule the record's destruction.
    a->flags |= AF_HIDING;
    if (FCWindow* w = a->frame ? a->frame->Window() : nullptr) w->MakeFirstResponder(nullptr);
    if (a->frame) a->frame->Unrealize();
    a->flags &= ~(AF_HIDING | AF_SHOWN);
    if (SettingsView* s = SettingsOf(a)) s->DeletePages();
    return 1;
}

long PageTop(long* answer) {
    SettingsView* s = SettingsOf(fc->CurrentApp());
    PageView* page = s ? s->ShownPage() : nullptr;
    if (!answer || !page) return 0;
    _FCRect f;
    page->GetFrame(&f);
    *answer = f.y;
    return 1;
}
}  // namespace

int FCGetAppsControlInfo(fcControlInfoMsgData_tag* request) {
    // The shared record holds one request: requests of several processes take turns.
    HANDLE turn = CreateMutexA(nullptr, FALSE, "KELDControlInfo");
    if (!turn) return 0;
    DWORD waited = WaitForSingleObject(turn, SHARED_WAIT_MS);
    // An abandoned mutex is owned by this thread all the same, so the request goes ahead and must
    // release it; what the earlier owner left is overwritten below.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(turn);
        return 0;
    }
    controlInfo->question = request->question;
    controlInfo->which = request->which;
    controlInfo->textForm = request->textForm;
    controlInfo->info = request->info;
    // SendMessageA returns after the panel's thread has handled the message, so the answer is in
    // the shared record when it is copied back. No pointer crosses between the processes.
    SendMessageA(request->panel, FCM_CONTROL_INFO, FCM_SHAREDCONTROLINFO, 0);
    request->info = controlInfo->info;
    request->which = controlInfo->which;
    ReleaseMutex(turn);
    CloseHandle(turn);
    return 1;
}

// Works in two stages: messages that need no record of the calling task come first, the rest run
// on the record found for that task. Depending on the message, `data` is a pointer or a plain
// value.
extern "C" long WINAPI ApptoFC(long message, long data) {
    if (!FacetStart()) return 0;
    void* p = reinterpret_cast<void*>(data);
    switch (message) {
    case FCM_REGISTER:
    case FCM_REGISTER_CHARSET:
        return Register(static_cast<const fcRegisterMsgData_tag*>(p), message == FCM_REGISTER_CHARSET);
    case FCM_CONTROLINFO:
        return ControlInfo(static_cast<fcControlInfoMsgData_tag*>(p));
    case FCM_SHAREDCONTROLINFO:
        // Uses the current record as it stands, which InfoWindow::Dispatch has set to the asked
        // panel's; a lookup by task could pick another.
        return ControlInfo(controlInfo);
    case FCM_PAGETOP:
        return PageTop(static_cast<long*>(p));
    case 5:
    case 13:
    case 14:
        return 0;
    default:
        break;
    }
    // Checked before the lookup, so an unknown number leaves the current record alone.
    if (message < 0 || message > FCM_LAST) return 0;
    if (!fc->CalcAppFCcontext()) return 0;
    AppFacet* a = fc->CurrentApp();
    switch (message) {
    case FCM_SHOW:
        return Show(a, static_cast<HWND*>(p));
    case FCM_SELCHANGED:
        return SelectionChanged(a, static_cast<const fcPageListMsgData_tag*>(p));
    case FCM_HIDE:
        return Hide(a);
    case FCM_UNREGISTER:
        return Unregister(a);
    case FCM_COLORS:
        return AppFacetSetColors(a, static_cast<const fcColorsMsgData_tag*>(p));
    case FCM_TARNSETCOLORS:
        return AppFacetSetTarnsetColors(a, static_cast<const fcTarnsetColorsMsgData_tag*>(p));
    case FCM_CREATEPANEL:
        return FCCreateSAPanel(a, static_cast<const fcCreatePanelMsgData_tag*>(p));
    case FCM_SHOWPANEL:
        // Here `data` goes on as a value, not as a pointer to a message record.
        return FCShowSAPanel(a, data);
    case FCM_REFRESHPANEL:
        return FCRefreshSAPanel(a, data);
    case FCM_HIDEPANEL:
        return FCHideSAPanel(a, data);
    case FCM_REMOVEPANEL:
        return FCRemoveSAPanel(a, data);
    case FCM_ADDOBJECT:
        return FCAddObjectPage(a, static_cast<const fcAddObjectMsgData_tag*>(p));
    case FCM_SHOWOBJECT:
        return FCShowObjectPage(a, static_cast<const fcShowObjectMsgData_tag*>(p));
    case FCM_DELETEOBJECT:
        return FCDeleteObjectPage(a, data);
    case FCM_OBJECTINFO:
        return FCObjectPageInfo(a, static_cast<fcObjectInfoMsgData_tag*>(p));
    case FCM_PANELPARENT:
        return FCSetSAPanelParent(a, static_cast<const fcPanelParentMsgData_tag*>(p));
    case FCM_CONTROLVALUE:
        return FCControlWrapper(a, static_cast<fcControlValueMsgData_tag*>(p));
    default:
        return 0;
    }
}
