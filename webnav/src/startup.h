// Start-up pieces of the retriever: the heap, WinSock and the local host name.
#pragma once

#include <stdint.h>

// Starts WinSock 1.1; 0, or the id of the message that explains the failure
// (logged, and WinSock cleaned up again).
uint16_t init_WinSock();
// Maps a WSAStartup result to its message id (0 for success).
uint16_t WinSockMessage(int error);
// Fills machine_with_domain: the longer of the gethostname name and its
// resolver's official name (the gethostname name when they are as long).
void WhereAmI();
// The rule of WhereAmI for two names.
const char* LongerHostName(const char* local, const char* official);
// Switches the C runtime's heap to the low-fragmentation kind, as Windows
// does by itself since Vista (Wine leaves it off): a page's conversion makes
// hundreds of thousands of small blocks.
void init_heap();
