// The retriever's entry points answer with statuses, never with exceptions:
// an allocation the C++ library cannot make (std::bad_alloc, or a length
// error of a string) becomes the out-of-memory status at the boundary.
#pragma once

#include "navlog.h"

#include "corelib.h"

#include <exception>

template <typename Body>
CoreStatus NoThrow(const char* operation, CoreStatus failure, Body body)
{
    try {
        return body();
    } catch (...) {
        NAVLogOutOfMemory("src\\main", operation);
        return failure;
    }
}
