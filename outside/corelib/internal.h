// Shared inside the core library stand-in: start-up of its process-wide locks.
#pragma once

#include "corelib.h"

#include <set>
#include <string>

namespace core {

// Called from DllMain: create and destroy the process-wide locks of each area.
void StaticMemStartup();
void StaticMemShutdown();
void MemoryStartup();
void MemoryShutdown();
void PoolStartup();
void PoolShutdown();

// This module's handle (its own string table).
HMODULE Self();

// Directory of the running executable, without a trailing separator.
std::string ExecutableDirectory();

// Text of an environment variable of the library's environment file; false when absent.
bool EnvironmentGet(const char* name, std::string& value);

// The current user's read marks of a database: the ids of the notes read.
void ReadMarksLoad(DatabaseHandle db, std::set<NoteId>& read);
CoreStatus ReadMarksStore(DatabaseHandle db, const std::set<NoteId>& read);

}  // namespace core
