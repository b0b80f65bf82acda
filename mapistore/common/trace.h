// The store's entry trace: each traced function writes its name and "\n" to
// the debug output on entry.
#pragma once

// Writes `line` (its own "\n" included) through OutputDebugStringA when
// anything can receive it: a debugger, a debug-output monitor, or Wine's
// debug-string channel. A call nobody can receive costs a server round trip
// under Wine (about 60 us), more than a whole header read, so it is skipped.
void qmcTrace(const char *line);
