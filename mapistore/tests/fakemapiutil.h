// MAPI's table-data object and store-identifier wrapping, which Wine's mapi32
// lacks: the test programs export CreateTable and WrapStoreEntryID under
// MAPI's names and the provider takes them from the program (msp/mapiutil.h).
// The table data (faketabledata.cpp) keeps rows by index column; its views
// read them with every IMAPITable member and tell their sinks of changes.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <mapiutil.h>

// Number of table-data objects alive (to see that every one is released).
LONG FakeTableDataCount();
// Idle routines registered and not deregistered; calls each once (their
// answers ANDed).
LONG FakeIdleRoutineCount();
// While set, every table-data row write fails with MAPI_E_NOT_ENOUGH_MEMORY.
void FakeFailTableWrites(BOOL fail);
BOOL FakeRunIdleRoutines();
