// The windowless OLE container: one OLE object, its storages in a file object
// of a note, and the advise sink and client site the object talks back to.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "corelib.h"

class CNoGuiOLEContainer;

// Container statuses (core statuses).
enum : CoreStatus {
    OLE_ERR_NO_NOTE = 0x3F24,
    OLE_ERR_ROOT_STORAGE = 0x3F0F,
    OLE_ERR_CHILD_STORAGE = 0x3F10,
    OLE_ERR_CREATE = 0x3482,
    OLE_ERR_RUN = 0x0C8E,
    OLE_ERR_EMPTY = 0x3F11,
    OLE_ERR_NO_OLEOBJECT = 0x3F27,
    OLE_ERR_VERB = 0x3F26,
    OLE_ERR_DATA_ADVISE = 0x3F12,
    OLE_ERR_OBJECT_ADVISE = 0x3F13,
    OLE_ERR_SAVE = 0x0C8D
};

// Container flags.
enum : uint16_t { OLECF_NEW = 0x0002, OLECF_LINK = 0x0004, OLECF_LINK_ALT = 0x0010, OLECF_CONTROL = 0x0100 };
// Container states.
enum : uint16_t { OLES_EMPTY = 0, OLES_LOADED = 1, OLES_RUNNING = 2, OLES_CLOSING = 4 };
// Display formats (presentation) of an object.
enum : uint16_t { OLEDF_METAFILE = 2, OLEDF_ICON = 9 };

// IAdviseSink: passes its references and queries to the container; a close
// notification closes the container.
class CNoGuiAdviseSink : public IAdviseSink {
public:
    explicit CNoGuiAdviseSink(CNoGuiOLEContainer *container) : outer_(container), container_(container) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    void STDMETHODCALLTYPE OnDataChange(FORMATETC *, STGMEDIUM *) override {}
    void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override {}
    void STDMETHODCALLTYPE OnRename(IMoniker *) override {}
    void STDMETHODCALLTYPE OnSave() override {}
    void STDMETHODCALLTYPE OnClose() override;

private:
    uint16_t refs_ = 0;
    CNoGuiOLEContainer *outer_;
    CNoGuiOLEContainer *container_;
};

// IOleClientSite: SaveObject saves the object into the container's storage.
class CNoGuiClientSite : public IOleClientSite {
public:
    explicit CNoGuiClientSite(CNoGuiOLEContainer *container) : outer_(container), container_(container) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer **container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

private:
    uint16_t refs_ = 0;
    CNoGuiOLEContainer *outer_;
    CNoGuiOLEContainer *container_;
};

// The container. Made with NoGuiOleNew (core local memory), one reference
// taken by Init; Destroy drops it. All calls on the thread that initialised OLE.
class CNoGuiOLEContainer : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Makes the site and the sink; OSLocalGetLastError's status on failure.
    CoreStatus Init();
    // Keeps the note and a copy of each non-empty text (the user description
    // also as the host object name, cut to 255 bytes).
    CoreStatus InitContext(NoteHandle note, const char *fileObjectName, const char *source, const char *className,
                           const char *classDescription, const char *userDescription, const char *fieldName,
                           uint16_t oleVersion);
    // Creates the object (a link to the source when `link`) in a new storage.
    CoreStatus CreateNew(BOOL link);
    CoreStatus Run();
    CoreStatus DoVerb(LONG verb);
    BOOL IsRunning() const { return state_ == OLES_RUNNING || state_ == OLES_CLOSING; }
    BOOL IsLoaded() const { return state_ != OLES_EMPTY; }
    CoreStatus Close();
    CoreStatus Save();
    const CLSID &GetObjClassID() const { return classId_; }
    void Destroy();

    // The object's IUnknown with a reference, or null.
    IUnknown *ObjectUnknown();
    HRESULT SaveObject();  // the client site's SaveObject

    HRESULT lastResult() const { return lastResult_; }
    uint16_t state() const { return state_; }
    uint16_t flags() const { return flags_; }
    uint16_t displayFormat() const { return displayFormat_; }
    uint16_t oleVersion() const { return oleVersion_; }
    const char *fileObjectName() const { return fileObjectName_; }
    const char *className() const { return className_; }
    const char *source() const { return source_; }
    const char *userDescription() const { return userDescription_; }
    const char *fieldName() const { return fieldName_; }
    NoteHandle note() const { return note_; }

private:
    friend CNoGuiOLEContainer *NoGuiOleNew();
    friend class CNoGuiAdviseSink;
    CNoGuiOLEContainer() = default;
    ~CNoGuiOLEContainer();
    CoreStatus SetupAdvises();
    void CancelAdvises();
    void ReleaseAll();
    void DiscardStorage();  // releases everything and drops the file object from the note
    void Fail(HRESULT hr, const char *what);

    uint16_t refs_ = 0;
    HRESULT lastResult_ = S_OK;
    CNoGuiAdviseSink *sink_ = nullptr;
    CNoGuiClientSite *site_ = nullptr;
    IOleObject *object_ = nullptr;
    IDataObject *dataObject_ = nullptr;
    IPersistStorage *persist_ = nullptr;
    IViewObject *viewObject_ = nullptr;
    IStorage *root_ = nullptr;
    IStorage *child_ = nullptr;
    ILockBytes *lockBytes_ = nullptr;
    CLSID classId_ = CLSID_NULL;
    uint16_t state_ = OLES_EMPTY;
    char *fileObjectName_ = nullptr;
    char hostObjectName_[256] = "";
    DWORD objectConnection_ = 0;
    DWORD dataConnection_ = 0;
    char *className_ = nullptr;
    char *source_ = nullptr;
    char *classDescription_ = nullptr;
    uint16_t flags_ = 0;
    uint16_t displayFormat_ = OLEDF_METAFILE;
    uint16_t oleVersion_ = 2;
    char *userDescription_ = nullptr;
    char *fieldName_ = nullptr;
    NoteHandle note_ = 0;
};

// A new empty container in core local memory, or null (OSLocalGetLastError).
CNoGuiOLEContainer *NoGuiOleNew();
