// Process globals of the retriever: the trace mask, the local host name and the
// settings that the web access library reads. One set per process, zero at load.
#pragma once

#include <windows.h>

#include <stdint.h>

// Trace classes of DebugFlag (bits of WEBNAV_DEBUG).
enum {
    NAVTRACE_NET = 0x1,       // connections, reads, protocol exchanges, command buffers
    NAVTRACE_URL = 0x2,       // URLs, anchors, file names, formats and stream stacks
    NAVTRACE_HEADERS = 0x4,   // protocol headers and MIME parsing
    NAVTRACE_CONVERT = 0x8,   // conversion errors of the rich-text writer
    NAVTRACE_LOAD = 0x10,     // load attempts, redirects and conversion progress
    NAVTRACE_STARTUP = 0x40,  // start-up, host name, image loading, pages not loaded
    NAVTRACE_CACHE = 0x80,    // URL and image cache
    NAVTRACE_HOOK = 0x100     // hook arguments and image cache sorting
};

extern uint16_t DebugFlag;
// This library's module: its string table holds every log message text.
extern HMODULE hMyInstance;
// Fully qualified local host name (at most 64 characters).
extern char machine_with_domain[65];
// Name of the suffix map file, relative to the current directory.
extern char global_extension_map[MAX_PATH];
// The user part of the anonymous FTP password (a setting, WEBNAV_FTP_IDENTITY).
extern char anonymous_identity[65];
// Bounds of one retrieval (settings WEBNAV_MAX_BYTES and WEBNAV_TRANSFER_SECONDS):
// the bytes it may read from the network and the seconds it may take.
extern uint32_t retrieval_limit;
extern uint32_t transfer_seconds;
enum : uint32_t { DEFAULT_RETRIEVAL_LIMIT = 16u << 20, DEFAULT_TRANSFER_SECONDS = 300 };

// Page-loading switches read by the stream stack: when DumpToFile is set the
// body goes to DumpToFilename instead of the text buffer; loading_inlined_images
// makes progress messages speak of image data.
extern int DumpToFile;
extern char* DumpToFilename;
extern int loading_inlined_images;

// The page being converted: its canonical URL (the base of its relative links)
// and the URL of its BASE tag (null when it has none).
extern char* cached_url;
extern char* url_base_override;

// The web database path from WEBNAV_DATABASE, and the path every database
// open uses (points at DbNameBuf).
extern char DbNameBuf[256];
extern char* szDbName;

// Defaults of the settings above (start-up, and tests).
void init_globals();
// DebugFlag from the low 16 bits of WEBNAV_DEBUG.
void read_debug_flag();
