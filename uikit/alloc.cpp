// The library's allocation operators: every object starts zero-filled, and a
// failed allocation yields null (built with -fcheck-new, so constructors are
// skipped for it) instead of throwing.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) { return calloc(1, size ? size : 1); }
void* operator new[](std::size_t size) { return calloc(1, size ? size : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
