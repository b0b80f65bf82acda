// Property requests: refresh and value-changed requests to the host, and the
// caption and dialog refinements.
#include "propertyclient.h"
#include "popuppage.h"

#include <new>

#include "facet.h"
#include "panelprotocol.h"
#include "propertydata.h"
#include "sample.h"
#include "win/window.h"

namespace {
// One entry and the ending entry of a request; only the ending entry's id is set.
struct Request {
    PropertyData entry;
    PropertyData end;
    explicit Request(FCControl* c) {
        entry.propertyId = c->GetPropertyId();
        entry.target = reinterpret_cast<void*>(c->GetPropertyTarget());
        end.propertyId = 0;
    }
    int Send(int message) { return FCSendToApp(message, &entry); }
    bool Ignored() const { return entry.status == PD_IGNORE; }
};

// Asks for a text: first its size, then the text in a buffer of that size,
// zeroed and terminated after that size whatever the host writes. *buf is null
// when there is no text (the caller releases it otherwise). False when the first
// answer is Ignore.
// The largest text a host may hand over (bytes).
const long kMaxHostText = 16 * 1024 * 1024;

bool AskText(Request* r, STRMGR* sm, long includeOptions, void** buf, long* bytes = nullptr) {
    PropertyData& d = r->entry;
    *buf = nullptr;
    d.textSize = 0;
    d.value = 0;
    d.includeOptions = includeOptions;
    r->Send(FCA_GETPROPERTY);
    if (r->Ignored()) return false;
    long size = d.textSize;
    // A size no buffer can hold is no text: the pool would have to fail.
    if (size <= 0 || size > kMaxHostText) return true;
    long term = sm->CliNullTermSize();
    BYTE* b = static_cast<BYTE*>(sm->GetCliBuf(size, SM_TEMP));
    if (!b) return true;
    memset(b, 0, size + term);
    d.value = reinterpret_cast<long>(b);
    d.includeOptions = includeOptions;
    r->Send(FCA_GETPROPERTY);
    memset(b + size, 0, term);
    *buf = b;
    if (bytes) *bytes = size;
    return true;
}

// Options text; false when the host answered Ignore.
bool RefreshOptions(FCControl* c, Request* r, STRMGR* sm) {
    void* buf;
    long size = 0;
    if (!AskText(r, sm, 1, &buf, &size)) return false;
    if (!buf) return true;
    // The host's count is not trusted past the bytes it handed over.
    bool whole = FCBoundOptions(static_cast<BYTE*>(buf), size, sm);
    if (r->entry.status == PD_OK && whole) {
        c->SetEnabled(1);
        c->SetOptions(buf);
    } else {
        c->SetEnabled(0);
    }
    sm->ReleaseCliBuf(buf);
    return true;
}

// The value by the control's type; false when the refresh stops here.
bool RefreshValue(FCControl* c, Request* r, STRMGR* sm) {
    PropertyData& d = r->entry;
    switch (c->GetValueType()) {
    case FCVT_STRING: {
        void* buf;
        if (!AskText(r, sm, 0, &buf)) return false;
        if (!buf) return true;
        WCHAR* text = sm->GetIntFromCli(buf, SM_OWN);
        c->SetStringValue(text, 0);
        sm->ReleaseIntBuf(text);
        sm->ReleaseCliBuf(buf);
        return true;
    }
    case FCVT_DOUBLE: {
        double v = c->GetDoubleValue();
        d.value = reinterpret_cast<long>(&v);
        r->Send(FCA_GETPROPERTY);
        if (r->Ignored()) return false;
        c->SetDoubleValue(v, 0);
        return true;
    }
    case FCVT_LIST:
        d.value = reinterpret_cast<long>(c->GetListValue());
        r->Send(FCA_GETPROPERTY);
        if (r->Ignored()) return false;
        c->SetListValue(reinterpret_cast<PCIList*>(d.value), 0);
        return false;  // a list keeps its presentation
    default:
        r->Send(FCA_GETPROPERTY);
        if (r->Ignored()) return false;
        c->SetValue(d.value, 0);
        return true;
    }
}

void Present(FCControl* c, PropertyData& d) {
    bool changed = false;
    if (d.status == PD_UNKNOWN) {
        changed = c->IsEnabled() != 0;
        c->SetEnabled(0);
    } else if (d.status == PD_OK && d.attributes) {
        if (d.attributes & PD_DISABLED) {
            changed = changed || c->IsEnabled();
            c->SetEnabled(0);
        } else if (d.attributes & PD_ENABLED) {
            changed = changed || !c->IsEnabled();
            c->SetEnabled(1);
        }
        if (d.attributes & PD_HIDDEN) {
            changed = changed || c->IsVisible();
            c->SetVisible(0);
        } else if (d.attributes & PD_VISIBLE) {
            changed = changed || !c->IsVisible();
            c->SetVisible(1);
        }
        if (d.attributes & PD_READONLY)
            c->SetReadOnly(1);
        else if (d.attributes & PD_READWRITE)
            c->SetReadOnly(0);
    }
    int mixed = d.status == PD_AMBIGUOUS;
    if ((c->IsMixed() != 0) != (mixed != 0)) changed = true;
    c->SetMixed(mixed);
    if (changed) c->Invalidate(nullptr);
}
}  // namespace

void FCPropertyClient::RefreshRequest(FCControl* c) {
    AppFacet* app = fc->CurrentApp();
    if (!c->GetPropertyId() || !app) return;
    Request r(c);
    r.entry.status = PD_OK;
    if (c->NeedsOptions() && !RefreshOptions(c, &r, &app->strings)) return;
    r.entry.includeOptions = 0;
    r.entry.status = PD_UNKNOWN;
    r.entry.attributes = 0;
    if (RefreshValue(c, &r, &app->strings)) Present(c, r.entry);
}

void FCFetchOptions(FCControl* c, long propertyId) {
    AppFacet* app = fc->CurrentApp();
    if (!propertyId || !app) return;
    Request r(c);
    r.entry.propertyId = propertyId;
    r.entry.status = PD_OK;
    RefreshOptions(c, &r, &app->strings);
}

void FCPropertyClient::ValueChanged(FCControl* c) {
    AppFacet* app = fc->CurrentApp();
    if (c->PresetOnly() || !c->GetPropertyId() || !app) return;
    STRMGR* sm = &app->strings;
    Request r(c);
    void* text = nullptr;
    double copy = 0;
    switch (c->GetValueType()) {
    case FCVT_STRING: {
        WCHAR* s = c->GetStringValue();
        text = s ? sm->GetCliFromInt(s, SM_TEMP) : nullptr;
        // The byte count without terminator, whatever the host's character set.
        r.entry.textSize = text ? sm->CliByteCount(text) : 0;
        r.entry.value = reinterpret_cast<long>(text);
        break;
    }
    case FCVT_DOUBLE:
        copy = c->GetDoubleValue();
        r.entry.textSize = sizeof copy;
        r.entry.value = reinterpret_cast<long>(&copy);
        break;
    case FCVT_LIST:
        r.entry.value = reinterpret_cast<long>(c->GetListValue());
        break;
    default:
        r.entry.value = c->GetValue();
        break;
    }
    if (c->IsMixed()) c->SetMixed(0);
    r.Send(FCA_SETPROPERTY);
    if (text) sm->ReleaseCliBuf(text);
    c->SetRejected(r.entry.status == PD_BADVALUE);
}

void FCCaptionClient::RefreshRequest(FCControl* c) {
    if (c->GetId() == FCCAPTION_SYSMENU)
        c->SetValue(0, 0);
    else
        FCPropertyClient::RefreshRequest(c);
}

void FCCaptionClient::ValueChanged(FCControl* c) {
    if (c->GetId() == FCCAPTION_SYSMENU) {
        long v = c->GetValue();
        HWND w = c->Window() ? c->Window()->WindowHandle() : nullptr;
        if (v == 0 && w) PostMessageA(w, WM_SYSCOMMAND, SC_MOVE, 0);
        if (v == 1 && w) PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (c->GetId() == FCCAPTION_HELP) {
        AppFacet* app = fc->CurrentApp();
        FCSendToApp(FCA_HELP, reinterpret_cast<void*>(app ? app->helpId : 0));
    } else {
        FCPropertyClient::ValueChanged(c);
    }
}

void FCDialogClient::ValueChanged(FCControl* c) {
    if (!c->PresetOnly()) FCPropertyClient::ValueChanged(c);
}

FCControlClient* FCCreateControlClient(int kind) {
    switch (kind) {
    case FCCC_PROPERTY:
        return new (std::nothrow) FCPropertyClient;
    case FCCC_DIALOG:
        return new (std::nothrow) FCDialogClient;
    case FCCC_CAPTION:
        return new (std::nothrow) FCCaptionClient;
    case FCCC_POPUP:
        return new (std::nothrow) FCPopupClient;
    default:
        // The colour client comes with its view.
        return new (std::nothrow) FCControlClient;
    }
}
