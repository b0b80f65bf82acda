// ApptoFC: registration of host applications, the callback route to them, the
// saved panel position and the control-information query with its shared section.
#include "panelprotocol.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "facet.h"
#include "win/platform.h"

namespace {
enum { DEFAULT_X = 2, DEFAULT_Y = 110, PAGE_WIDTH = 281, PAGE_HEIGHT = 126, SELPANE_UNITS = 22 };
enum { QUESTION_CONTROLS = 0, ALL_CONTROLS = -1 };
// Requests through the shared section wait this long for one another.
enum { SHARED_WAIT_MS = 10000 };
}  // namespace

// One request for every process that has the library loaded.
static fcControlInfoMsgData_tag sharedMem __attribute__((section("KELD"), shared)) = {nullptr, 0, 0, 0, {}};
fcControlInfoMsgData_tag* controlInfo = &sharedMem;

int WINAPI ourFCtoApp(long, int, void*) { return 1; }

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
        if (curApp == a) curApp = nullptr;
        return true;
    }
    return false;
}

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
    return (a->currentObject && a->currentObject->id) ? a->currentObject->id : a->context;
}
FCtoAppProc CallbackOf(const AppFacet* a) {
    return (a->currentObject && a->currentObject->callback) ? a->currentObject->callback : a->callback;
}
}  // namespace

int FCSendToApp(int message, void* data) {
    AppFacet* a = fc->CurrentApp();
    if (!a) return 0;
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
        callback(context, FCA_INIFILE, a->iniFile);
        // The host writes into a fixed buffer: a name that fills it is cut, not read past.
        a->iniFile[sizeof a->iniFile - 1] = 0;
        long x = PS_GetProfileInt(fc->PositionSection(), fc->PositionXKey(), DEFAULT_X, a->iniFile);
        long y = PS_GetProfileInt(fc->PositionSection(), fc->PositionYKey(), DEFAULT_Y, a->iniFile);
        a->position = {x < fc->ScreenWidth() ? x : (long)DEFAULT_X, y < fc->ScreenHeight() ? y : (long)DEFAULT_Y};
    }
    a->pageWidth = PAGE_WIDTH;
    a->pageHeight = PAGE_HEIGHT;
    a->selWidth = PAGE_WIDTH;
    a->selHeight = (long)(fc->VUnit() * (float)SELPANE_UNITS);
    return a;
}

void AppFacetDestroy(AppFacet* a) {
    AppFacetFreeColors(a);
    FC_ASSERT(fc->RemoveAppFC(a), "FALSE");
    delete a;
}

namespace {
long Register(const fcRegisterMsgData_tag* m, bool withCharSet) {
    if (!m) return 0;
    HANDLE task = PS_GetCurrentTask();
    for (AppFacet* a = fc->Apps(); a; a = a->next) {
        if (a->task != task) continue;
        if (a->flags & AF_SHOWN) {
            // Through the found record's callback, with the current record's context.
            AppFacet* cur = fc->CurrentApp();
            CallbackOf(a)(cur ? ContextOf(cur) : a->context, FCA_REREGISTERED, nullptr);
        }
        a->context = m->context;
        return 0;
    }
    AppFacet* a = AppFacetCreate(task, m->parent, m->callback, m->context, withCharSet ? (int)m->charSet : 0);
    if (a) fc->AddAppFC(a);
    return 0;
}

long Unregister(AppFacet* a) {
    char text[16];
    snprintf(text, sizeof text, "%d", (int)a->position.x);
    PS_WriteProfileString(fc->PositionSection(), fc->PositionXKey(), text, a->iniFile);
    snprintf(text, sizeof text, "%d", (int)a->position.y);
    PS_WriteProfileString(fc->PositionSection(), fc->PositionYKey(), text, a->iniFile);
    AppFacetDestroy(a);
    return 1;
}

// Answers a control-information question about the current record's shown page.
// Until a settings view shows a page there are no controls to report.
long ControlInfo(fcControlInfoMsgData_tag* q) {
    if (!fc->CurrentApp() || !q) return 0;
    if (q->question == QUESTION_CONTROLS && q->which == ALL_CONTROLS) q->which = 0;
    return 1;
}
}  // namespace

int FCGetAppsControlInfo(fcControlInfoMsgData_tag* request) {
    // The shared record holds one request: requests of several processes take turns.
    HANDLE turn = CreateMutexA(nullptr, FALSE, "KELDControlInfo");
    if (!turn) return 0;
    DWORD waited = WaitForSingleObject(turn, SHARED_WAIT_MS);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(turn);
        return 0;
    }
    controlInfo->question = request->question;
    controlInfo->which = request->which;
    controlInfo->textForm = request->textForm;
    controlInfo->info = request->info;
    SendMessageA(request->panel, FCM_CONTROL_INFO, FCM_SHAREDCONTROLINFO, 0);
    request->info = controlInfo->info;
    request->which = controlInfo->which;
    ReleaseMutex(turn);
    CloseHandle(turn);
    return 1;
}

extern "C" long WINAPI ApptoFC(long message, long data) {
    void* p = reinterpret_cast<void*>(data);
    switch (message) {
    case FCM_REGISTER:
    case FCM_REGISTER_CHARSET:
        return Register(static_cast<const fcRegisterMsgData_tag*>(p), message == FCM_REGISTER_CHARSET);
    case FCM_CONTROLINFO:
        return ControlInfo(static_cast<fcControlInfoMsgData_tag*>(p));
    case FCM_SHAREDCONTROLINFO:
        return ControlInfo(controlInfo);
    case FCM_PAGETOP:
    case 5:
    case 13:
    case 14:
        return 0;
    default:
        break;
    }
    if (message < 0 || message > FCM_LAST) return 0;
    if (!fc->CalcAppFCcontext()) return 0;
    AppFacet* a = fc->CurrentApp();
    switch (message) {
    case FCM_UNREGISTER:
        return Unregister(a);
    case FCM_COLORS:
        return AppFacetSetColors(a, static_cast<const fcColorsMsgData_tag*>(p));
    case FCM_TARNSETCOLORS:
        return AppFacetSetTarnsetColors(a, static_cast<const fcTarnsetColorsMsgData_tag*>(p));
    default:
        // The panel's windows and pages answer the other messages; with none shown
        // (flag 2 clear) selection changes and hiding do nothing.
        return 0;
    }
}
