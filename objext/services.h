// Calls into the engine's services table of an instance (the service object
// first, the instance second).
#pragma once

#include "rvprotocol.h"

namespace objext {

inline RVsApiServices* Services(RVsApiInstance* instance)
{
    return instance->services;
}

inline const RVsApiServicesOps& Ops(RVsApiInstance* instance)
{
    return *instance->services->ops;
}

// Macro-free call helper: Call(instance, &RVsApiServicesOps::RaiseError, 0, number, text, 2).
template <typename Slot, typename... Args>
auto Call(RVsApiInstance* instance, Slot RVsApiServicesOps::*slot, Args... args)
{
    return (Ops(instance).*slot)(Services(instance), instance, args...);
}

}  // namespace objext
