// In-process server of "OmbraTest.Sketch": a loaded object keeps a text; it
// saves the text into its storage's "Sketch" stream, loads it from there or
// from a file, and records what its container asked of it in "Trace" as a
// stream of the storage (verbs, host names, advises).
#include <windows.h>
#include <ole2.h>

#include <string>

#include "sketchserver.h"

namespace {

// Serves one OLE class to a container under test. DllGetClassObject hands out the static factory,
// whose CreateInstance makes a Sketch with an empty text; InitNew or one of the Load methods then
// gives it content. Calls from the container append short entries to a trace string, and saving to
// a storage writes the text first and that trace second, so a test can read back what the
// container did. This counter ties the two ends together: CreateInstance raises it, the last
// Release lowers it, and DllCanUnloadNow reads it.
LONG g_objects = 0;

// One object answers through five interfaces, each with its own IUnknown base, while a single
// reference count in refs_ covers them all. It keeps no pointer to the storage it was loaded from,
// which is why HandsOffStorage and the SaveCompleted methods have nothing to do.
class Sketch final : public IOleObject, public IPersistStorage, public IDataObject, public IPersistFile, public IOleCache {
public:
    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        // IUnknown goes through the IOleObject base each time, because COM compares IUnknown
        // pointers to tell whether two interfaces belong to the same object. The casts are needed
        // since the bases sit at different addresses.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject))
            *out = static_cast<IOleObject *>(this);
        else if (IsEqualIID(iid, IID_IPersistStorage) || IsEqualIID(iid, IID_IPersist))
            *out = static_cast<IPersistStorage *>(this);
        else if (IsEqualIID(iid, IID_IDataObject))
            *out = static_cast<IDataObject *>(this);
        else if (IsEqualIID(iid, IID_IPersistFile))
            *out = static_cast<IPersistFile *>(this);
        else if (IsEqualIID(iid, IID_IOleCache))
            *out = static_cast<IOleCache *>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&refs_);
        // The count is kept in a local because the member is gone after the delete. The site and
        // the sink are released here in case the container never took them back.
        if (left == 0) {
            if (site_)
                site_->Release();
            if (sink_)
                sink_->Release();
            delete this;
            InterlockedDecrement(&g_objects);
        }
        return left;
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite *site) override
    {
        // The new site is referenced before the old one is released, so setting the same site
        // twice cannot drop its last reference in between. Null simply clears the site.
        if (site)
            site->AddRef();
        if (site_)
            site_->Release();
        site_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite **site) override
    {
        *site = site_;
        if (site_)
            site_->AddRef();
        return S_OK;
    }
    // Adds one entry per call: "App" and "Doc" give "host:App/Doc;", and a null object name gives
    // "host:App/;" because Narrow turns null into an empty text.
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR object) override
    {
        trace_ += "host:" + Narrow(app) + "/" + Narrow(object) + ";";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override
    {
        // The save option is ignored and the site is not asked to save. The sink stays connected
        // after OnClose until Unadvise or the last Release.
        trace_ += "close;";
        if (sink_)
            sink_->OnClose();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **m) override
    {
        *m = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject *, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject **d) override
    {
        *d = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite *, LONG, HWND, LPCRECT) override
    {
        // This verb and the spoiling one return before the trace is touched, so neither shows up
        // in "Trace". Others do: verb 0 adds "verb:0;" and verb -1 adds "verb:-1;".
        if (verb == 99)
            return OLEOBJ_E_NOVERBS;  // a verb the tests use to see a failing verb
        // The verb itself succeeds; the failure comes later, when Save(IStorage *) compares the
        // content with this text.
        if (verb == SKETCH_VERB_SPOIL) {
            content_ = SKETCH_UNSAVABLE_CONTENT;
            return S_OK;
        }
        trace_ += "verb:" + std::to_string(verb) + ";";
        return S_OK;
    }
    // OLE reads the verbs from the registry entry of the class, so the list depends on how the
    // class is registered, not on what DoVerb accepts.
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB **e) override { return OleRegEnumVerbs(CLSID_OmbraSketch, e); }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID *id) override
    {
        *id = CLSID_OmbraSketch;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR *type) override
    {
        return OleRegGetUserType(CLSID_OmbraSketch, form, type);
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL *size) override
    {
        // OLE extents are in units of 0.01 mm, so 1000 is a square of 10 mm. SetExtent accepts a
        // size without keeping it, and this answer stays the same.
        size->cx = size->cy = 1000;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink *sink, DWORD *connection) override
    {
        // There is room for one sink, and its connection number is 1. A second Advise fails until
        // Unadvise has emptied the slot.
        if (sink_)
            return E_UNEXPECTED;
        sink_ = sink;
        sink_->AddRef();
        *connection = 1;
        trace_ += "advise;";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override
    {
        if (connection != 1 || !sink_)
            return OLE_E_NOCONNECTION;
        sink_->Release();
        sink_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA **e) override
    {
        *e = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD *status) override
    {
        *status = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE *) override { return E_NOTIMPL; }

    // IPersist / IPersistStorage
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *id) override
    {
        *id = CLSID_OmbraSketch;
        return S_OK;
    }
    // S_OK means "dirty" here, so a container that asks is told each time that there is something
    // to save.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InitNew(IStorage *) override
    {
        content_ = SKETCH_NEW_CONTENT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Load(IStorage *storage) override
    {
        IStream *stream = nullptr;
        // Streams inside a storage have to be opened with exclusive sharing; OLE refuses other
        // modes. A storage without the stream makes the load fail and leaves the content as it
        // was.
        HRESULT hr = storage->OpenStream(SKETCH_STREAM, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
        if (FAILED(hr))
            return hr;
        char buffer[4096];
        ULONG read = 0;
        stream->Read(buffer, sizeof buffer, &read);
        stream->Release();
        // The byte count sets the length, so the stream needs no terminating zero. The trace is
        // not loaded: a reloaded object starts with an empty one.
        content_.assign(buffer, read);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IStorage *storage, BOOL) override
    {
        // Tested before any stream is created, so a refused save leaves the storage's streams
        // untouched.
        if (content_ == SKETCH_UNSAVABLE_CONTENT)
            return STG_E_WRITEFAULT;
        HRESULT hr = Write(storage, SKETCH_STREAM, content_);
        // The trace is written only after the text went in. It is not cleared afterwards, so a
        // later save writes the earlier entries again along with the new ones.
        if (SUCCEEDED(hr))
            hr = Write(storage, L"Trace", trace_);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

    // IPersistFile
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR file, DWORD) override
    {
        HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // Whatever keeps the file from being opened, a sharing conflict included, is reported as
        // file not found.
        if (h == INVALID_HANDLE_VALUE)
            return STG_E_FILENOTFOUND;
        char buffer[4096];
        DWORD read = 0;
        ReadFile(h, buffer, sizeof buffer, &read, nullptr);
        CloseHandle(h);
        content_.assign(buffer, read);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR *f) override
    {
        *f = nullptr;
        return E_NOTIMPL;
    }

    // IDataObject: only the advise the container sets up.
    // The one presentation: a metafile picture of a rectangle.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *format, STGMEDIUM *medium) override
    {
        // tymed is a set of bits, so a caller offering several media is served as long as the
        // metafile picture is among them. QueryGetData applies the same test.
        if (format->cfFormat != CF_METAFILEPICT || !(format->tymed & TYMED_MFPICT))
            return DV_E_FORMATETC;
        HDC dc = CreateMetaFileA(nullptr);
        Rectangle(dc, 0, 0, 100, 100);
        HMETAFILE metafile = CloseMetaFile(dc);
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
        METAFILEPICT *picture = (METAFILEPICT *)GlobalLock(global);
        // With this mapping mode the picture can be stretched to any rectangle; the extents, again
        // in 0.01 mm, match the size GetExtent reports.
        picture->mm = MM_ANISOTROPIC;
        picture->xExt = picture->yExt = 1000;
        picture->hMF = metafile;
        GlobalUnlock(global);
        medium->tymed = TYMED_MFPICT;
        medium->hMetaFilePict = global;
        // A null pUnkForRelease leaves the medium to the caller, whose ReleaseStgMedium frees both
        // the metafile and the global block.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *format) override
    {
        return format->cfFormat == CF_METAFILEPICT && (format->tymed & TYMED_MFPICT) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override
    {
        // The IDataObject contract wants ptd cleared even when the call fails.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    // A presentation given to the cache is taken and dropped.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *medium, BOOL release) override
    {
        // With release set, ownership of the medium passes to this object, which has to free it;
        // otherwise it still belongs to the caller.
        if (release && medium)
            ReleaseStgMedium(medium);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC **e) override
    {
        *e = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *format, DWORD, IAdviseSink *, DWORD *connection) override
    {
        // Clipboard format 3 on medium 32 is recorded as "dadvise:3/32;". The sink is not kept, so
        // no data notification follows; the fixed number 7 is what DUnadvise accepts.
        trace_ += "dadvise:" + std::to_string(format->cfFormat) + "/" + std::to_string(format->tymed) + ";";
        *connection = 7;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override
    {
        return connection == 7 ? S_OK : OLE_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **e) override
    {
        *e = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

    // IOleCache: the presentation a container asks for is only recorded.
    HRESULT STDMETHODCALLTYPE Cache(FORMATETC *format, DWORD, DWORD *connection) override
    {
        // The entry carries just the format, as in "cache:3;". The connection number 3 is fixed,
        // and Uncache accepts any number.
        trace_ += "cache:" + std::to_string(format->cfFormat) + ";";
        *connection = 3;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Uncache(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumCache(IEnumSTATDATA **e) override
    {
        *e = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitCache(IDataObject *) override { return S_OK; }
    // SetData serves IDataObject and IOleCache alike.

private:
    static std::string Narrow(LPCOLESTR text)
    {
        // The buffer starts as an empty string, which is the result for a null text.
        char buffer[512] = "";
        if (text)
            WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
        return buffer;
    }
    static HRESULT Write(IStorage *storage, const wchar_t *name, const std::string &text)
    {
        IStream *stream = nullptr;
        // STGM_CREATE replaces a stream of that name, so saving a shorter text leaves no tail of
        // the longer one behind.
        HRESULT hr =
            storage->CreateStream(name, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
        if (FAILED(hr))
            return hr;
        hr = stream->Write(text.data(), (ULONG)text.size(), nullptr);
        stream->Release();
        return hr;
    }

    // Starts at 1 for the creator; CreateInstance gives that reference up once QueryInterface has
    // added the caller's.
    LONG refs_ = 1;
    IOleClientSite *site_ = nullptr;
    IAdviseSink *sink_ = nullptr;
    std::string content_;
    std::string trace_;
};

// The factory is a static object that is never deleted, so its reference counts are constants and
// QueryInterface need not add one.
class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Sketch *sketch = new Sketch;
        // Counted before the Release below, which may already be the last one: if the interface is
        // unknown, QueryInterface adds no reference, Release deletes the object and the counter
        // returns to its former value.
        InterlockedIncrement(&g_objects);
        HRESULT hr = sketch->QueryInterface(iid, out);
        sketch->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void **out)
{
    if (!IsEqualCLSID(clsid, CLSID_OmbraSketch)) {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return g_objects == 0 ? S_OK : S_FALSE;
}
