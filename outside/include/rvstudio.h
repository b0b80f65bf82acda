// The script language's IDE interface classes (rvstudio.dll): abstract bases
// that the IDE engine calls and the client's IDE objects implement. Only the
// interface-object base and the interface manager are here so far.
#pragma once

#include <windows.h>

#include <stdint.h>

#ifdef RVSTUDIO_BUILD
#define RVSTUDIO_CLASS __declspec(dllexport)
#else
#define RVSTUDIO_CLASS __declspec(dllimport)
#endif

struct RVEsIntMgrSess;
struct RVEsInstance;
struct RVsApiInstance;
class RVEIcClInterfaceManager;
class RVEIcClDocumentManager;

// The engine session of an interface manager: what the IDE engine is opened with.
struct RVEsIntMgrSess {
    uint32_t magic; // 'IMGR'
    RVEIcClInterfaceManager *manager;
};

// Base of every interface object. The type queries answer null unless the
// object is of that kind.
class RVSTUDIO_CLASS RVEIcClInterfaceObject {
public:
    RVEIcClInterfaceObject();
    explicit RVEIcClInterfaceObject(RVEsIntMgrSess *session);
    virtual ~RVEIcClInterfaceObject();
    virtual uint32_t RaiseEventInternal(uint32_t event, void *data);
    virtual void SetAdtInternal(void *adt);
    virtual RVsApiInstance *RVIInst();
    virtual RVEsInstance *RVEInst();
    virtual RVEsIntMgrSess *Session();
    virtual void *GetAdt();
    virtual uint32_t RaiseError(uint32_t error);
    virtual void *UserData();
    virtual void SetUserData(void *data);
    virtual RVEIcClInterfaceObject *AsInterfaceObject();
    virtual RVEIcClInterfaceManager *AsInterfaceManager();
    virtual void *AsDocumentObject();
    virtual RVEIcClDocumentManager *AsDocumentManager();
    virtual void *AsPanel();
    virtual void *AsIndexedItemList();
    virtual void *AsMultiLineText();
    virtual void *AsBreakpointText();
    virtual void *AsOutline();
    virtual void *AsTextInputStream();
    virtual void *AsEditorPanel();
    virtual void *AsScriptEditor();
    virtual void *AsErrorList();
    virtual void *AsDebuggerPanel();
    virtual void *AsScriptDebugger();
    virtual void *AsStackList();
    virtual void *AsVariablesPanel();
    virtual void *AsVariablesOutline();
    virtual void *AsBreakpointsPanel();
    virtual void *AsBreakpointsList();
    virtual void *AsScratchPadPanel();
    virtual void *AsScratchPad();
    virtual void *AsBrowserPanel();
    virtual void *AsBrowserOutline();
    virtual void *AsBrowserList();

    // The engine instances this object works with (set when the IDE engine opens).
    static void SetInstances(RVEsIntMgrSess *session, RVsApiInstance *runtime, RVEsInstance *ide);

protected:
    RVEsIntMgrSess *session_;
    void *adt_;
    void *userData_;
};

// The interface manager: one per process; its engine session is made by the base.
class RVSTUDIO_CLASS RVEIcClInterfaceManager : public virtual RVEIcClInterfaceObject {
public:
    RVEIcClInterfaceManager();
    ~RVEIcClInterfaceManager() override;
    RVEIcClInterfaceManager *AsInterfaceManager() override;
    RVEsIntMgrSess *Session() override;
    virtual uint32_t Initialize();
    virtual uint32_t GetRegNameType();
    virtual RVEIcClDocumentManager *CreateDocumentManager(uint32_t document, uint32_t unused, uint32_t mode);
    virtual void DocumentEndDebugging(RVEIcClDocumentManager *manager);
    virtual uint32_t Capabilities();
    // Events to the engine (recorded by the stand-in: see EventCount).
    virtual uint32_t EvDocumentCreateEditor(uint32_t document);
    virtual uint32_t EvDocumentManagerDestroy(uint32_t document);
    virtual uint32_t EvDocumentDeleted(uint32_t document);
    virtual uint32_t EvObjectQueryDefault(uint32_t document, void **object);

    // How many events of each kind went to the engine: 0 create editor, 1 manager destroy, 2 deleted, 3 query default.
    uint32_t EventCount(int kind) const;

private:
    RVEsIntMgrSess own_;
    uint32_t events_[4];
};
