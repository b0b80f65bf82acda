// This library's module handle (kept in core static memory, so that every
// engine instance of the process finds it) and its string table.
#pragma once

#include <windows.h>

#include <stdint.h>

namespace objext {

// The module handle of the loaded library, found once per process.
HMODULE RMInit();
// Loads string `id` of the library's own table; the length, 0 when none.
uint16_t RMLoadString(uint16_t id, char* buffer, uint16_t size);
// Forgets the module handle (the last instance has terminated).
void RMTerm();

}  // namespace objext
