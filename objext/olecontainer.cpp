// The windowless OLE container: creation, running, verbs, advises, saving.
#include "olecontainer.h"

#include <cstring>
#include <new>

#include "olehelp.h"
#include "olestorage.h"

namespace {

const char kContainerName[] = "Varen Ombra";

// Null comes back for a null or empty text and also for a failed allocation, so a caller that must
// tell these apart tests the text first, as InitContext does.
char *CopyText(const char *text)
{
    if (!text || !*text)
        return nullptr;
    size_t length = strlen(text);
    char *copy = (char *)OSLocalAllocNoStatus((uint32_t)length + 1);
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void FreeText(char *&text)
{
    if (text)
        OSLocalFree(text);
    text = nullptr;
}

template <class T> void ReleaseInterface(T *&p)
{
    if (p)
        p->Release();
    p = nullptr;
}

}  // namespace

// The object is built with placement new in core memory, which is why Release runs the destructor
// by hand and then calls OSLocalFree instead of using delete. It starts with no references; Init
// takes the first.
CNoGuiOLEContainer *NoGuiOleNew()
{
    void *memory = OSLocalAllocNoStatus(sizeof(CNoGuiOLEContainer));
    return memory ? new (memory) CNoGuiOLEContainer() : nullptr;
}

// Frees just the copied texts. The OLE interfaces must already have been released by ReleaseAll,
// which Destroy calls before it drops the last reference.
CNoGuiOLEContainer::~CNoGuiOLEContainer()
{
    FreeText(fileObjectName_);
    FreeText(className_);
    FreeText(source_);
    FreeText(classDescription_);
    FreeText(userDescription_);
    FreeText(fieldName_);
}

// One query point for three objects: the container answers IUnknown itself and hands out the site
// or the sink for their interfaces. After Destroy has cleared those two members the answer for
// them is E_NOINTERFACE.
HRESULT STDMETHODCALLTYPE CNoGuiOLEContainer::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown))
        *out = static_cast<IUnknown *>(this);
    else if (IsEqualIID(iid, IID_IOleClientSite) && site_)
        *out = static_cast<IOleClientSite *>(site_);
    else if (IsEqualIID(iid, IID_IAdviseSink) && sink_)
        *out = static_cast<IAdviseSink *>(sink_);
    else
        return E_NOINTERFACE;
    // The reference is taken through the pointer handed out, so for the site or the sink both its
    // own count and the container's go up.
    static_cast<IUnknown *>(*out)->AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CNoGuiOLEContainer::AddRef()
{
    return ++refs_;
}

ULONG STDMETHODCALLTYPE CNoGuiOLEContainer::Release()
{
    if (refs_ == 0) {  // a release without a reference: the caller's fault, nothing to free
        OutputDebugStringA("CNoGuiOLEContainer: Release of an unreferenced container\n");
        return 0;
    }
    if (--refs_ != 0)
        return refs_;
    CoFreeUnusedLibraries();
    this->~CNoGuiOLEContainer();
    OSLocalFree(this);
    return 0;
}

// Both blocks are allocated before either object is constructed, so a failure has plain memory to
// give back and no references to undo. On success the container's count is 3: one of its own, one
// passed on by the site and one by the sink.
CoreStatus CNoGuiOLEContainer::Init()
{
    void *siteMemory = OSLocalAllocNoStatus(sizeof(CNoGuiClientSite));
    if (!siteMemory)
        return OSLocalGetLastError();
    void *sinkMemory = OSLocalAllocNoStatus(sizeof(CNoGuiAdviseSink));
    if (!sinkMemory) {
        CoreStatus status = OSLocalGetLastError();
        OSLocalFree(siteMemory);
        return status;
    }
    AddRef();
    site_ = new (siteMemory) CNoGuiClientSite(this);
    sink_ = new (sinkMemory) CNoGuiAdviseSink(this);
    site_->AddRef();
    sink_->AddRef();
    return 0;
}

// Must run before CreateNew, which needs the class name, the file object name and the note. An
// empty text leaves its field as it was. When a copy fails, the texts copied before it stay, and
// the note and version are not set.
CoreStatus CNoGuiOLEContainer::InitContext(NoteHandle note, const char *fileObjectName, const char *source,
                                           const char *className, const char *classDescription,
                                           const char *userDescription, const char *fieldName, uint16_t oleVersion)
{
    struct {
        char **field;
        const char *text;
    } texts[] = {{&fileObjectName_, fileObjectName}, {&source_, source},
                 {&className_, className},           {&classDescription_, classDescription},
                 {&userDescription_, userDescription}, {&fieldName_, fieldName}};
    for (auto &t : texts) {
        if (!t.text || !*t.text)
            continue;
        // Drops the earlier copy, so that a repeated call does not leak it.
        FreeText(*t.field);
        *t.field = CopyText(t.text);
        if (!*t.field)
            return OSLocalGetLastError();
    }
    if (userDescription && *userDescription) {
        // strncpy writes no terminator when the text fills the space, hence the explicit zero in
        // the last byte.
        strncpy(hostObjectName_, userDescription, sizeof hostObjectName_ - 1);
        hostObjectName_[sizeof hostObjectName_ - 1] = 0;
    }
    note_ = note;
    oleVersion_ = oleVersion;
    return 0;
}

// Keeps the HRESULT for lastResult(), since the callers mostly return a core status that no longer
// shows it. `what` is a short literal at each call here, so the line fits its 160 bytes.
void CNoGuiOLEContainer::Fail(HRESULT hr, const char *what)
{
    lastResult_ = hr;
    char line[160];
    wsprintfA(line, "CNoGuiOLEContainer: %s failed, 0x%08lX\n", what, (unsigned long)hr);
    OutputDebugStringA(line);
}

// Builds the layers from the bottom up: ProgID to class id, lock bytes over the file object in the
// note, a root storage on those bytes, a child storage in the root, and the OLE object in the
// child. What has been made is kept in members, where ReleaseAll finds it.
CoreStatus CNoGuiOLEContainer::CreateNew(BOOL link)
{
    if (!className_ || !fileObjectName_)
        return OLE_ERR_CREATE;
    wchar_t *wideClass = nullptr;
    CoreStatus status = ExportOLEString(&wideClass, className_, TRUE);
    if (status != 0)
        return status;
    HRESULT hr = CLSIDFromProgID(wideClass, &classId_);
    if (FAILED(hr)) {
        Fail(hr, "CLSIDFromProgID");
        OSLocalFree(wideClass);
        return OLE_ERR_CREATE;
    }
    if (!note_) {
        OSLocalFree(wideClass);
        return OLE_ERR_NO_NOTE;
    }
    if (QSFCreateILockBytesOnFileObject(note_, fileObjectName_, &lockBytes_) != 0) {
        OSLocalFree(wideClass);
        return OLE_ERR_ROOT_STORAGE;
    }
    // Root and child are both transacted: what is written reaches the lock bytes after a commit at
    // both levels, which SaveObject does.
    hr = StgCreateDocfileOnILockBytes(lockBytes_, STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE,
                                      0, &root_);
    if (FAILED(hr)) {
        Fail(hr, "StgCreateDocfileOnILockBytes");
        ReleaseInterface(lockBytes_);
        OSLocalFree(wideClass);
        return OLE_ERR_ROOT_STORAGE;
    }
    hr = root_->CreateStorage(wideClass, STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &child_);
    // The ProgID also names the child storage, so the wide string has to live until this point.
    OSLocalFree(wideClass);
    if (FAILED(hr)) {
        Fail(hr, "CreateStorage");
        return OLE_ERR_CHILD_STORAGE;
    }

    displayFormat_ = OLEDF_METAFILE;
    // With OLERENDER_FORMAT this is the presentation OLE caches for the object. It matches
    // OLEDF_METAFILE, which XlateDDEClipFormatToNative also turns into CF_METAFILEPICT.
    FORMATETC format = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
    if (source_) {
        wchar_t *wideSource = nullptr;
        status = ExportOLEString(&wideSource, source_, TRUE);
        if (status != 0)
            return status;
        if (link)
            hr = OleCreateLinkToFile(wideSource, IID_IOleObject, OLERENDER_FORMAT, &format, nullptr, child_,
                                     (void **)&object_);
        else
            hr = OleCreateFromFile(classId_, wideSource, IID_IOleObject, OLERENDER_FORMAT, &format, nullptr, child_,
                                   (void **)&object_);
        OSLocalFree(wideSource);
        if (SUCCEEDED(hr) && link)
            flags_ |= OLECF_LINK;
    } else {
        // Without a source a blank object of the class is made; `link` has no effect then and
        // OLECF_LINK stays unset.
        hr = OleCreate(classId_, IID_IOleObject, OLERENDER_FORMAT, &format, nullptr, child_, (void **)&object_);
    }
    if (SUCCEEDED(hr)) {
        state_ = OLES_LOADED;
        // Tells the object it is embedded, so that outside links to it are counted properly and do
        // not keep it running by themselves.
        OleSetContainedObject(object_, TRUE);
        hr = object_->SetClientSite(site_);
    }
    // Catches a failed creation as well as a failed SetClientSite, as both leave their result in
    // hr. DiscardStorage also sets the state back to OLES_EMPTY.
    if (FAILED(hr)) {
        Fail(hr, "object creation");
        DiscardStorage();
        return OLE_ERR_CREATE;
    }
    // An object made from a file is saved at once, so its content is in the note before anyone
    // runs it. If that save fails, the object and its file object are dropped.
    if (source_) {
        if (displayFormat_ != OLEDF_ICON)
            sink_->OnViewChange(DVASPECT_CONTENT, -1);
        if (CoreStatus saved = Save()) {
            DiscardStorage();
            return saved;
        }
    }
    return 0;
}

// Does nothing unless the state is OLES_LOADED. It leaves the state alone: DoVerb is what sets
// OLES_RUNNING, so IsRunning() is still false after Run.
CoreStatus CNoGuiOLEContainer::Run()
{
    if (state_ != OLES_LOADED)
        return 0;
    HRESULT hr = OleRun(object_);
    if (FAILED(hr)) {
        Fail(hr, "OleRun");
        return OLE_ERR_RUN;
    }
    // Both start as null because ExportOLEString frees an earlier value. An empty host name
    // converts with status 0 and leaves `host` null, which is why an empty string stands in below.
    // A failed conversion costs the names but does not fail Run.
    wchar_t *container = nullptr, *host = nullptr;
    if (ExportOLEString(&container, kContainerName, FALSE) == 0 &&
        ExportOLEString(&host, hostObjectName_, FALSE) == 0) {
        static wchar_t empty[] = L"";
        object_->SetHostNames(container, host ? host : empty);
    }
    if (container)
        OSLocalFree(container);
    if (host)
        OSLocalFree(host);
    return 0;
}

// Runs a verb with no parent window and an empty rectangle. The first verb that succeeds also sets
// up the advises. If that fails the state is not moved to running, so the next verb tries again
// for the connections still missing.
CoreStatus CNoGuiOLEContainer::DoVerb(LONG verb)
{
    if (state_ == OLES_EMPTY)
        return OLE_ERR_EMPTY;
    if (!object_)
        return OLE_ERR_NO_OLEOBJECT;
    RECT none = {0, 0, 0, 0};
    HRESULT hr = object_->DoVerb(verb, nullptr, site_, 0, nullptr, &none);
    if (FAILED(hr)) {
        Fail(hr, "DoVerb");
        return OLE_ERR_VERB;
    }
    if (state_ != OLES_RUNNING) {
        CoreStatus status = SetupAdvises();
        if (status != 0)
            return status;
    }
    state_ = OLES_RUNNING;
    return 0;
}

// A link gets a view advise, an embedded object a data advise, and both get the object advise that
// brings OnClose to the sink. A connection already held is skipped, so a repeated call completes a
// partial setup.
CoreStatus CNoGuiOLEContainer::SetupAdvises()
{
    if (OleStdIsOleLink(object_)) {
        if (displayFormat_ != OLEDF_ICON &&
            SUCCEEDED(object_->QueryInterface(IID_IViewObject, (void **)&viewObject_))) {
            viewObject_->SetAdvise(DVASPECT_CONTENT, 0, sink_);
            ReleaseInterface(viewObject_);
        }
    } else if (!dataObject_) {
        // Indexed by display format for values below 5. OLEDF_METAFILE (2) gives CF_METAFILEPICT,
        // content aspect and TYMED_MFPICT; OLEDF_ICON (9) is handled before the table and gives
        // the same format and medium with the icon aspect.
        static const DWORD kMedium[] = {TYMED_NULL, TYMED_HGLOBAL, TYMED_MFPICT, TYMED_GDI, TYMED_HGLOBAL};
        FORMATETC format = {(CLIPFORMAT)XlateDDEClipFormatToNative(displayFormat_), nullptr,
                            displayFormat_ == OLEDF_ICON ? (DWORD)DVASPECT_ICON : (DWORD)DVASPECT_CONTENT, -1,
                            displayFormat_ == OLEDF_ICON ? (DWORD)TYMED_MFPICT
                            : displayFormat_ < 5         ? kMedium[displayFormat_]
                                                         : (DWORD)TYMED_NULL};
        HRESULT hr = object_->QueryInterface(IID_IDataObject, (void **)&dataObject_);
        if (SUCCEEDED(hr))
            hr = dataObject_->DAdvise(&format, 0, sink_, &dataConnection_);
        if (FAILED(hr)) {
            Fail(hr, "DAdvise");
            // A non-null dataObject_ stands for an advise in place, so it is cleared on failure to
            // let a later call retry.
            ReleaseInterface(dataObject_);
            dataConnection_ = 0;
            return OLE_ERR_DATA_ADVISE;
        }
    }
    if (!objectConnection_) {
        HRESULT hr = object_->Advise(sink_, &objectConnection_);
        if (FAILED(hr)) {
            Fail(hr, "Advise");
            objectConnection_ = 0;
            return OLE_ERR_OBJECT_ADVISE;
        }
    }
    return 0;
}

// A connection number is good just for the interface that issued it, so the data advise is ended
// before dataObject_ is released, and ReleaseAll calls this before it releases the object.
void CNoGuiOLEContainer::CancelAdvises()
{
    if (dataObject_ && dataConnection_)
        dataObject_->DUnadvise(dataConnection_);
    dataConnection_ = 0;
    ReleaseInterface(dataObject_);
    if (object_ && objectConnection_)
        object_->Unadvise(objectConnection_);
    objectConnection_ = 0;
}

// Cancels the advises first, so that closing does not come back through OnClose. The object
// pointer is kept and the state returns to OLES_LOADED, so a later DoVerb can run the object and
// set the advises up again.
CoreStatus CNoGuiOLEContainer::Close()
{
    CoFreeUnusedLibraries();
    if (!object_)
        return 0;
    CancelAdvises();
    if (state_ == OLES_RUNNING) {
        // Keeps IsRunning() true while OLECLOSE_SAVEIFDIRTY lets the object call back into the
        // site's SaveObject.
        state_ = OLES_CLOSING;
        object_->Close(OLECLOSE_SAVEIFDIRTY);
        state_ = OLES_LOADED;
    }
    return 0;
}

HRESULT CNoGuiOLEContainer::SaveObject()
{
    if (!object_ || !child_)
        return E_UNEXPECTED;
    HRESULT hr = object_->QueryInterface(IID_IPersistStorage, (void **)&persist_);
    if (FAILED(hr))
        return hr;
    hr = OleSave(persist_, child_, TRUE);
    if (FAILED(hr))
        Fail(hr, "OleSave");
    // Called after a failed OleSave too: it takes the object out of the mode in which it may not
    // write to its storage.
    persist_->SaveCompleted(nullptr);
    ReleaseInterface(persist_);
    // A failed save commits nothing: the stored storage stays as it was.
    if (FAILED(hr))
        return hr;
    // OleSave has committed the child into the root; without this second commit the data would not
    // reach the lock bytes.
    OleStdCommitStorage(root_);
    return S_OK;
}

// Goes through the client site, the same path the object takes when it asks to be saved, and ends
// in SaveObject above.
CoreStatus CNoGuiOLEContainer::Save()
{
    return FAILED(site_ ? site_->SaveObject() : E_UNEXPECTED) ? OLE_ERR_SAVE : 0;
}

IUnknown *CNoGuiOLEContainer::ObjectUnknown()
{
    IUnknown *unknown = nullptr;
    if (object_ && FAILED(object_->QueryInterface(IID_IUnknown, (void **)&unknown)))
        unknown = nullptr;
    return unknown;
}

// Releases from the top down, since the object rests on the child storage, the child on the root
// and the root on the lock bytes. The pointers are nulled on the way, so Destroy may run it again
// after DiscardStorage.
void CNoGuiOLEContainer::ReleaseAll()
{
    CancelAdvises();
    ReleaseInterface(object_);
    ReleaseInterface(child_);
    ReleaseInterface(root_);
    ReleaseInterface(lockBytes_);
    ReleaseInterface(viewObject_);
    ReleaseInterface(persist_);
    state_ = OLES_EMPTY;
}

void CNoGuiOLEContainer::DiscardStorage()
{
    ReleaseAll();
    // Releasing the storage may have flushed it into the note: an object
    // never made leaves no file object behind.
    if (note_ && fileObjectName_)
        QSFItemDeleteByName(note_, fileObjectName_);
}

// With no outside holders the count goes from 3 to 4 with the AddRef, to 2 as the site and the
// sink go, and to 0 with the two closing releases, one for that AddRef and one for Init's
// reference. The container must not be used afterwards.
void CNoGuiOLEContainer::Destroy()
{
    ReleaseAll();
    CNoGuiClientSite *site = site_;
    CNoGuiAdviseSink *sink = sink_;
    AddRef();  // the site and the sink drop container references as they go
    // Cleared before the releases, so that QueryInterface no longer hands out a site or sink that
    // is going away.
    site_ = nullptr;
    sink_ = nullptr;
    if (site)
        site->Release();
    if (sink)
        sink->Release();
    Release();
    Release();
}

// ---- Advise sink ----

HRESULT STDMETHODCALLTYPE CNoGuiAdviseSink::QueryInterface(REFIID iid, void **out)
{
    // The sink answers for IAdviseSink alone; other queries, IUnknown included, go to the
    // container.
    if (out && IsEqualIID(iid, IID_IAdviseSink)) {
        *out = static_cast<IAdviseSink *>(this);
        AddRef();
        return S_OK;
    }
    return outer_->QueryInterface(iid, out);
}

ULONG STDMETHODCALLTYPE CNoGuiAdviseSink::AddRef()
{
    outer_->AddRef();
    return ++refs_;
}

ULONG STDMETHODCALLTYPE CNoGuiAdviseSink::Release()
{
    // Copied first, because outer_ is gone once the sink has freed itself. The container's
    // reference is dropped last for the same reason: that release may free the container.
    CNoGuiOLEContainer *outer = outer_;
    uint16_t left = --refs_;
    if (left == 0) {
        this->~CNoGuiAdviseSink();
        OSLocalFree(this);
    }
    outer->Release();
    return left;
}

// Reached when the object closes by itself. The check leaves a container whose object has been
// released in the empty state.
void STDMETHODCALLTYPE CNoGuiAdviseSink::OnClose()
{
    container_->Close();
    if (container_->state_ != OLES_EMPTY)
        container_->state_ = OLES_LOADED;
}

// ---- Client site ----

HRESULT STDMETHODCALLTYPE CNoGuiClientSite::QueryInterface(REFIID iid, void **out)
{
    if (out && (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))) {
        *out = static_cast<IOleClientSite *>(this);
        AddRef();
        return S_OK;
    }
    return outer_->QueryInterface(iid, out);
}

ULONG STDMETHODCALLTYPE CNoGuiClientSite::AddRef()
{
    outer_->AddRef();
    return ++refs_;
}

ULONG STDMETHODCALLTYPE CNoGuiClientSite::Release()
{
    // As in the sink, the container pointer must outlive the site's own memory.
    CNoGuiOLEContainer *outer = outer_;
    uint16_t left = --refs_;
    if (left == 0) {
        this->~CNoGuiClientSite();
        OSLocalFree(this);
    }
    outer->Release();
    return left;
}

HRESULT STDMETHODCALLTYPE CNoGuiClientSite::SaveObject()
{
    return container_->SaveObject();
}

// Reports that there is no moniker, with the out pointer nulled as COM expects of a failing call.
HRESULT STDMETHODCALLTYPE CNoGuiClientSite::GetMoniker(DWORD, DWORD, IMoniker **moniker)
{
    if (moniker)
        *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CNoGuiClientSite::GetContainer(IOleContainer **container)
{
    if (container)
        *container = nullptr;
    return E_NOTIMPL;
}
