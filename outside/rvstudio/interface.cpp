// The IDE interface bases: the interface object and the interface manager.
#define RVSTUDIO_BUILD
#include "rvstudio.h"

#include <map>

namespace {
struct Instances {
    RVsApiInstance *runtime;
    RVEsInstance *ide;
};
std::map<RVEsIntMgrSess *, Instances> instances;
} // namespace

RVEIcClInterfaceObject::RVEIcClInterfaceObject() : session_(nullptr), adt_(nullptr), userData_(nullptr) {}
RVEIcClInterfaceObject::RVEIcClInterfaceObject(RVEsIntMgrSess *session)
    : session_(session), adt_(nullptr), userData_(nullptr)
{
}
RVEIcClInterfaceObject::~RVEIcClInterfaceObject() {}
uint32_t RVEIcClInterfaceObject::RaiseEventInternal(uint32_t, void *) { return 0; }
void RVEIcClInterfaceObject::SetAdtInternal(void *adt) { adt_ = adt; }
RVsApiInstance *RVEIcClInterfaceObject::RVIInst()
{
    auto it = instances.find(Session());
    return it == instances.end() ? nullptr : it->second.runtime;
}
RVEsInstance *RVEIcClInterfaceObject::RVEInst()
{
    auto it = instances.find(Session());
    return it == instances.end() ? nullptr : it->second.ide;
}
RVEsIntMgrSess *RVEIcClInterfaceObject::Session() { return session_; }
void *RVEIcClInterfaceObject::GetAdt() { return adt_; }
uint32_t RVEIcClInterfaceObject::RaiseError(uint32_t error) { return error; }
void *RVEIcClInterfaceObject::UserData() { return userData_; }
void RVEIcClInterfaceObject::SetUserData(void *data) { userData_ = data; }
RVEIcClInterfaceObject *RVEIcClInterfaceObject::AsInterfaceObject() { return this; }
RVEIcClInterfaceManager *RVEIcClInterfaceObject::AsInterfaceManager() { return nullptr; }
void *RVEIcClInterfaceObject::AsDocumentObject() { return nullptr; }
RVEIcClDocumentManager *RVEIcClInterfaceObject::AsDocumentManager() { return nullptr; }
void *RVEIcClInterfaceObject::AsPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsIndexedItemList() { return nullptr; }
void *RVEIcClInterfaceObject::AsMultiLineText() { return nullptr; }
void *RVEIcClInterfaceObject::AsBreakpointText() { return nullptr; }
void *RVEIcClInterfaceObject::AsOutline() { return nullptr; }
void *RVEIcClInterfaceObject::AsTextInputStream() { return nullptr; }
void *RVEIcClInterfaceObject::AsEditorPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsScriptEditor() { return nullptr; }
void *RVEIcClInterfaceObject::AsErrorList() { return nullptr; }
void *RVEIcClInterfaceObject::AsDebuggerPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsScriptDebugger() { return nullptr; }
void *RVEIcClInterfaceObject::AsStackList() { return nullptr; }
void *RVEIcClInterfaceObject::AsVariablesPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsVariablesOutline() { return nullptr; }
void *RVEIcClInterfaceObject::AsBreakpointsPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsBreakpointsList() { return nullptr; }
void *RVEIcClInterfaceObject::AsScratchPadPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsScratchPad() { return nullptr; }
void *RVEIcClInterfaceObject::AsBrowserPanel() { return nullptr; }
void *RVEIcClInterfaceObject::AsBrowserOutline() { return nullptr; }
void *RVEIcClInterfaceObject::AsBrowserList() { return nullptr; }

void RVEIcClInterfaceObject::SetInstances(RVEsIntMgrSess *session, RVsApiInstance *runtime, RVEsInstance *ide)
{
    if (ide)
        instances[session] = {runtime, ide};
    else
        instances.erase(session);
}

RVEIcClInterfaceManager::RVEIcClInterfaceManager() : own_{0x52474D49u /* 'IMGR' */, this}, events_{0, 0, 0, 0} {}
RVEsIntMgrSess *RVEIcClInterfaceManager::Session() { return &own_; }
RVEIcClInterfaceManager::~RVEIcClInterfaceManager() { SetInstances(&own_, nullptr, nullptr); }
RVEIcClInterfaceManager *RVEIcClInterfaceManager::AsInterfaceManager() { return this; }
uint32_t RVEIcClInterfaceManager::Initialize() { return 0; }
uint32_t RVEIcClInterfaceManager::GetRegNameType() { return 0; }
RVEIcClDocumentManager *RVEIcClInterfaceManager::CreateDocumentManager(uint32_t, uint32_t, uint32_t) { return nullptr; }
void RVEIcClInterfaceManager::DocumentEndDebugging(RVEIcClDocumentManager *) {}
uint32_t RVEIcClInterfaceManager::Capabilities() { return 0; }
uint32_t RVEIcClInterfaceManager::EvDocumentCreateEditor(uint32_t) { return ++events_[0], 0; }
uint32_t RVEIcClInterfaceManager::EvDocumentManagerDestroy(uint32_t) { return ++events_[1], 0; }
uint32_t RVEIcClInterfaceManager::EvDocumentDeleted(uint32_t) { return ++events_[2], 0; }
uint32_t RVEIcClInterfaceManager::EvObjectQueryDefault(uint32_t, void **object)
{
    ++events_[3];
    if (object)
        *object = nullptr;
    return 0;
}
uint32_t RVEIcClInterfaceManager::EventCount(int kind) const { return kind >= 0 && kind < 4 ? events_[kind] : 0; }
