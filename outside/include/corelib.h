/* The product's core library (corelib.dll), as the system's libraries call it.
 *
 * Every function is __stdcall (the callee removes the arguments) except the
 * variadic ones. Most answer a CoreStatus: 0 is success; the error code is the
 * status masked with CORE_ERRMASK, bits 14-15 are flags that callers strip
 * before comparing. The text of a status is the string whose id is its code
 * (OSLoadString with module 0).
 *
 * Threads and processes: every call may be made from any thread. Static
 * blocks, memory handles and pools are per process; the environment lives in a
 * file of the data directory and is shared by every process that uses it. */
#ifndef OUTSIDE_CORELIB_H
#define OUTSIDE_CORELIB_H

#include <windows.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define CORE_STATIC_ASSERT static_assert
#else
#define CORE_STATIC_ASSERT _Static_assert
#endif

#define CORE_API __stdcall

typedef uint16_t CoreStatus;
typedef uint32_t DatabaseHandle;
typedef uint32_t NoteHandle;
typedef uint32_t NoteId;
typedef uint16_t CollectionHandle;
typedef uint32_t MemHandle;

#define CORE_ERRMASK 0x3FFF
#define CORE_ERR(status) ((CoreStatus)((status) & CORE_ERRMASK))
/* Flag bit set on statuses that a remote server reported. */
#define CORE_STS_REMOTE 0x4000

/* Statuses of this library (texts in its string table). */
enum {
    CORE_ERR_NOMEMORY = 301,         /* "Insufficient memory" */
    CORE_ERR_BADHANDLE = 303,        /* "Invalid memory handle" */
    CORE_ERR_TOOBIG = 315,           /* "Memory block is too large" */
    CORE_ERR_POOL_FULL = 316,        /* "Insufficient memory - the pool is full" */
    CORE_ERR_POOL_EXISTS = 317,      /* "A memory pool with that id already exists" */
    CORE_ERR_BADARG = 330,           /* "Invalid argument" */
    CORE_STS_STATIC_CREATED = 401,   /* static block just created: initialise it (not a failure) */
    CORE_ERR_STATIC_SIZE = 402,      /* "Static memory block exists with another size" */
    CORE_ERR_NO_SERVER_BOOKS = 413,  /* "The server has no address books" */
    CORE_ERR_NO_ITEM = 546,          /* "Note item not found" */
    CORE_ERR_NOTE_MISSING = 549,     /* "Document has been deleted" */
    CORE_ERR_NO_ACCESS = 582,        /* "You are not authorized to access that database" */
    CORE_ERR_TD_CONV = 1037,         /* "Unable to interpret time or date" */
    CORE_ERR_TD_RANGE = 1038,        /* "Time or date is out of range" */
    CORE_ERR_TD_ANY = 1039,          /* "The time or date is not specific" */
    CORE_ERR_END_OF_LIST = 1060,     /* "No more entries" */
    CORE_ERR_ENV_WRITE = 1100,       /* "Cannot write the environment file" */
    CORE_ERR_NO_USER = 1101,         /* "No user ID is available" */
    CORE_ERR_NO_LOCATION_ITEM = 1102,/* "The current location has no such setting" */
    CORE_ERR_SERVER_DOWN = 2050      /* "Server not responding" */
};

/* ---- Start and stop (init.cpp) ---- */

/* Starts the library for one caller; calls nest (one OSTerm per OSInit). The
 * last OSTerm ends it: the database handles opened while it was started are
 * closed (CORE_ERR_BAD_DBHANDLE after). Calls made without any OSInit work. */
CoreStatus CORE_API OSInit(uint32_t zero);
void CORE_API OSTerm(void);

/* Data directory (no trailing separator): %OMBRA_DATA%, else the directory of
 * the process executable. Answers the length; the text is cut to size - 1. */
uint16_t CORE_API OSGetDataDirectory(char *buffer, uint16_t size);

/* Full path of the loaded module `moduleName` (e.g. "objext"), or of the
 * executable for null. Answers the length, 0 when the module is not loaded. */
uint16_t CORE_API OSGetExecutablePathName(const char *moduleName, char *buffer, uint16_t size);

/* ---- Memory handles (memory.cpp) ---- */

/* A movable block of `size` bytes, zeroed; `type` is the caller's block type. */
CoreStatus CORE_API OSMemAlloc(uint16_t type, uint32_t size, MemHandle *handle);
CoreStatus CORE_API OSMemRealloc(MemHandle handle, uint32_t size);
CoreStatus CORE_API OSMemGetSize(MemHandle handle, uint32_t *size);
CoreStatus CORE_API OSMemFree(MemHandle handle);
/* Pointer to the block while locked; null for an invalid handle. Locks nest. */
void *CORE_API OSLockObject(MemHandle handle);
BOOL CORE_API OSUnlockObject(MemHandle handle);

/* Fixed blocks of the caller's own, zeroed. */
CoreStatus CORE_API OSLocalAlloc(uint32_t size, void **block);
/* The same, answering null on failure and keeping the status for OSLocalGetLastError. */
void *CORE_API OSLocalAllocNoStatus(uint32_t size);
/* The status of this thread's last failed OSLocalAllocNoStatus (0 when none). */
CoreStatus CORE_API OSLocalGetLastError(void);
void CORE_API OSLocalFree(void *block);

/* ---- Static memory: process-wide blocks named by id (staticmem.cpp) ---- */

/* Finds or creates block `id` of `size` bytes (zeroed when created). Answers
 * CORE_STS_STATIC_CREATED to the one caller that created it, which initialises
 * the block and then calls OSStaticMemEndInit; callers of the same id on other
 * threads wait until then and answer 0. Any other status is a failure. */
CoreStatus CORE_API OSStaticMemBeginInit(uint32_t zero, uint16_t id, uint32_t size, void **block);
void CORE_API OSStaticMemEndInit(uint16_t id);
/* The block's address, null when it does not exist. */
void *CORE_API OSStaticMem(uint32_t zero, uint16_t id);
/* Destroys the block; later calls see it absent. */
void CORE_API OSStaticMemDestroy(uint32_t zero, uint16_t id);

/* ---- Semaphores living in the caller's memory (semaphore.cpp) ---- */

#pragma pack(push, 1)
/* Mutual-exclusion semaphore; at most 48 bytes. */
typedef struct OSSEM {
    CRITICAL_SECTION lock;
} OSSEM;
/* Read/write semaphore: many readers or one writer; at most 82 bytes. */
typedef struct OSRWSEM {
    CRITICAL_SECTION writer; /* held by a writer, and briefly by each reader's entry */
    volatile LONG readers;   /* readers inside */
} OSRWSEM;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(OSSEM) <= 48, "OSSEM fits a 48-byte block");
CORE_STATIC_ASSERT(sizeof(OSRWSEM) <= 82, "OSRWSEM fits an 82-byte block");

CoreStatus CORE_API OSInitSem(OSSEM *sem);
void CORE_API OSLockSem(OSSEM *sem);
void CORE_API OSUnlockSem(OSSEM *sem);
void CORE_API OSDestroySem(OSSEM *sem);

CoreStatus CORE_API OSInitRWSem(OSRWSEM *sem);
void CORE_API OSLockReadSem(OSRWSEM *sem);
void CORE_API OSUnlockReadSem(OSRWSEM *sem);
void CORE_API OSLockWriteSem(OSRWSEM *sem);
void CORE_API OSUnlockWriteSem(OSRWSEM *sem);
void CORE_API OSDestroyRWSem(OSRWSEM *sem);

/* ---- Virtual pools: bounded heaps of blocks named by 32-bit ids (vpool.cpp) ---- */

typedef uint32_t VPoolHandle;
typedef uint32_t VBlock; /* 0 = none */

#pragma pack(push, 1)
/* A pool locked for use; the caller owns the memory (at most 72 bytes). */
typedef struct VPOOLLOCK {
    VPoolHandle pool;
    uint8_t *base;
    uint32_t limit;
    uint32_t magic;
    void *state;        /* the core's own: the pool, while no pool has been deleted since */
    uint32_t deletions;
} VPOOLLOCK;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(VPOOLLOCK) <= 72, "VPOOLLOCK fits a 72-byte block");

/* A pool that holds at most `maxSize` bytes of blocks and their headers; no
 * allocation ever goes beyond that. `id` must not name a live pool of the process. */
CoreStatus CORE_API OSCreateVPool(uint16_t id, uint16_t blockType, uint32_t maxSize, uint32_t zero1,
                                  uint32_t zero2, VPoolHandle *pool);
/* Frees the pool and every block in it. */
CoreStatus CORE_API OSDeleteVPool(VPoolHandle pool);
CoreStatus CORE_API OSLockVPool(VPoolHandle pool, VPOOLLOCK *lock);
void CORE_API OSUnlockVPool(VPOOLLOCK *lock);
/* A zeroed block of `size` bytes; CORE_ERR_POOL_FULL when the pool has no room. */
CoreStatus CORE_API OSAllocVBlock(VPOOLLOCK *lock, uint32_t size, VBlock *block);
void CORE_API OSFreeVBlock(VPOOLLOCK *lock, VBlock block);
void *CORE_API OSVBlockAddr(VPOOLLOCK *lock, VBlock block);
/* The block that begins at `address`, 0 when the address is no live block of the pool. */
VBlock CORE_API OSVBlockHandle(VPOOLLOCK *lock, const void *address);

/* ---- Strings (strings.cpp) ---- */

/* Loads string `id` into `buffer` (at most size - 1 characters, terminated).
 * Module 0: the process executable's string table, then this library's status
 * texts. Answers the length, 0 when there is no such string. */
uint16_t CORE_API OSLoadString(HMODULE module, uint16_t id, char *buffer, uint16_t size);

enum { OS_TRANSLATE_LOWER = 2, OS_TRANSLATE_UPPER = 3 }; /* OSTranslate modes */
/* Translates `length` bytes of text (0xFFFF: NUL-terminated) into `out`
 * (terminated, cut to outSize - 1); answers the length written. */
uint16_t CORE_API OSTranslate(uint16_t mode, const char *in, uint16_t length, char *out, uint16_t outSize);

/* Item value types: the u16 word in front of each item value. */
enum {
    OMBRA_TYPE_COMPOSITE = 1,
    OMBRA_TYPE_OBJECT = 3,
    OMBRA_TYPE_NOTEREF_LIST = 4,
    OMBRA_TYPE_ICON = 6,
    OMBRA_TYPE_NOTELINK_LIST = 7,
    OMBRA_TYPE_SIGNATURE = 8,
    OMBRA_TYPE_NUMBER = 0x300,
    OMBRA_TYPE_NUMBER_RANGE = 0x301,
    OMBRA_TYPE_TIME = 0x400,
    OMBRA_TYPE_TIME_RANGE = 0x401,
    OMBRA_TYPE_TEXT = 0x500,
    OMBRA_TYPE_TEXT_LIST = 0x501,
    OMBRA_TYPE_FORMULA = 0x600,
    OMBRA_TYPE_USERID = 0x700
};

/* A number or time range value (after its type word): u16 count of single
 * entries, u16 count of range pairs, the single entries (8-byte numbers or
 * TIMEDATEs), then the pairs. */
#pragma pack(push, 1)
typedef struct RANGE {
    uint16_t listEntries;
    uint16_t rangeEntries;
} RANGE;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(RANGE) == 4, "RANGE");

/* ---- Text lists (lists.cpp) ---- */

/* A text list: [u16 type word when prefixed] u16 entry count, one u16 length
 * per entry, then the entries' bytes one after another (no terminators).
 * Lists live in memory handles; readers take the locked pointer. */
/* A list of `count` empty entries (with room for `quota` bytes of text),
 * prefixed by the type word OMBRA_TYPE_TEXT_LIST when asked; its byte size
 * goes to *size. `zero` is not used. */
CoreStatus CORE_API ListAllocate(uint16_t count, uint16_t quota, BOOL prefixed, MemHandle *list, void *zero,
                                 uint16_t *size);
/* Inserts an entry at `position` (0 to count); *size is the list's byte size
 * before and after. CORE_ERR_TOOBIG when the list would pass 65,535 bytes. */
CoreStatus CORE_API ListAddEntry(MemHandle list, BOOL prefixed, uint16_t *size, uint16_t position, const char *text,
                                 uint16_t length);
/* Removes the entry at `position` (below the count); *size is the list's byte
 * size after. CORE_ERR_BADARG for a position past the end. */
CoreStatus CORE_API ListRemoveEntry(MemHandle list, BOOL prefixed, uint16_t *size, uint16_t position);
/* Entry `index` of a locked list: a pointer into the list and its length.
 * CORE_ERR_BADARG for an index past the end. */
CoreStatus CORE_API ListGetText(const void *list, BOOL prefixed, uint16_t index, const char **text, uint16_t *length);
uint16_t CORE_API ListGetNumEntries(const void *list, BOOL prefixed);
/* Byte size of a locked list (its prefix included). */
uint16_t CORE_API ListGetSize(const void *list, BOOL prefixed);

/* ---- Network paths (paths.cpp) ---- */

/* "server!!file", or the file alone without a server, into `path` (at least
 * 256 bytes, cut to 255). `port` is not used. */
CoreStatus CORE_API OSPathNetConstruct(const char *port, const char *server, const char *file, char *path);
/* Splits a network path into its server (empty when none) and file, each into
 * a buffer of at least 256 bytes; `port` (may be null) gets "". */
CoreStatus CORE_API OSPathNetParse(const char *path, char *port, char *server, char *file);

/* ---- Environment, persisted in <data directory>\ombra.ini (environment.cpp) ---- */

/* Copies the variable's text (cut to size - 1); TRUE when the variable exists. */
BOOL CORE_API OSGetEnvironmentString(const char *name, char *buffer, uint16_t size);
/* The variable's leading decimal number; 0 when absent or not a number. */
int32_t CORE_API OSGetEnvironmentLong(const char *name);
/* Sets (or creates) the variable; names compare without case. */
CoreStatus CORE_API OSSetEnvironmentVariable(const char *name, const char *value);
CoreStatus CORE_API OSSetEnvironmentInt(const char *name, int32_t value);

/* ---- Time and date (timedate.cpp) ---- */

#pragma pack(push, 1)
/* A point in time. word[0] is the date: the day number (Julian day, GMT);
 * 0xFFFFFFFF = any date. word[1] is the time: bits 0-23 hundredths of a
 * second since midnight GMT, bits 24-30 the zone the value was made in (hours
 * west of GMT, signed 7-bit), bit 31 set when daylight saving was in effect
 * there; 0xFFFFFFFF = any time. A value without time has no zone. */
typedef struct TIMEDATE {
    uint32_t word[2];
} TIMEDATE;
typedef struct UNIVERSALNOTEID {
    TIMEDATE file;
    TIMEDATE note;
} UNIVERSALNOTEID;
typedef struct BLOCKID {
    uint32_t pool;
    uint16_t block;
} BLOCKID;
/* Text format: date 0 = year-month-day; time 0 = hours:minutes:seconds;
 * zone: TFMT_ZONE_*; structure: TFMT_*. */
typedef struct TFMT {
    uint8_t date;
    uint8_t time;
    uint8_t zone;
    uint8_t structure;
} TFMT;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(TIMEDATE) == 8, "TIMEDATE");
CORE_STATIC_ASSERT(sizeof(UNIVERSALNOTEID) == 16, "UNIVERSALNOTEID");
CORE_STATIC_ASSERT(sizeof(TFMT) == 4, "TFMT");

#define TIMEDATE_ANY 0xFFFFFFFFu
enum { TFMT_ZONE_NEVER = 0, TFMT_ZONE_NOT_LOCAL = 1, TFMT_ZONE_ALWAYS = 2 };
enum { TFMT_DATE = 0, TFMT_TIME = 1, TFMT_DATETIME = 2, TFMT_CDATETIME = 3 /* what the value holds */ };

/* A time broken into fields. A field of a value without date (year, month,
 * day, weekday) or without time (hour ... hundredth) is -1. */
typedef struct TIME {
    int32_t year, month, day, weekday; /* weekday 1 = Sunday */
    int32_t hour, minute, second, hundredth;
    int32_t dst;  /* 1 when daylight saving applies to the fields */
    int32_t zone; /* hours west of GMT */
    TIMEDATE GM;
} TIME;

enum { TIMECONST_MINIMUM = 0, TIMECONST_MAXIMUM = 1, TIMECONST_WILDCARD = 2 };
void CORE_API TimeConstant(uint16_t kind, TIMEDATE *value);
void CORE_API OSCurrentTIMEDATE(TIMEDATE *value);
/* The machine's standard zone (hours west of GMT) and whether daylight saving is in effect now. */
void CORE_API OSCurrentTimeZone(int32_t *zone, int32_t *dst);

/* Fields of GM in the zone the value was made in. TRUE on failure (any date and any time). */
BOOL CORE_API TimeGMToLocal(TIME *time);
/* Fields of GM in the zone and daylight flag given in the record. */
BOOL CORE_API TimeGMToLocalZone(TIME *time);
/* GM from the fields, their zone and daylight flag. TRUE when the fields are invalid. */
BOOL CORE_API TimeLocalToGM(TIME *time);

/* Reads `length` bytes of text (0xFFFF: NUL-terminated): "YYYY-MM-DD",
 * "HH:MM[:SS[.hh]]" or both separated by a blank, then optionally "GMT",
 * "GMT+h[h]" or "GMT-h[h]" (east of GMT is +). Without a zone the text is
 * local time of this machine. CORE_ERR_TD_CONV when it is no date or time. */
CoreStatus CORE_API ConvertTextToTIMEDATE(const void *intl, const TFMT *format, const char *text, uint16_t length,
                                          TIMEDATE *value);
/* Writes the value in the zone it was made in ("2026-12-18 21:05:00", zone
 * shown as " GMT+01" behind a time; a date alone has no zone). Null format:
 * date and/or time as the value holds them, zone shown when it is not this
 * machine's. The length goes to *length (may be null); the text is cut to
 * size - 1. */
CoreStatus CORE_API ConvertTIMEDATEToText(const void *intl, const TFMT *format, const TIMEDATE *value, char *buffer,
                                          uint16_t size, uint16_t *length);
/* Moves the value by the given units (calendar units in its own zone, keeping
 * the local time of day; a month move keeps the day, cut to the month's last).
 * CORE_ERR_TD_ANY when a unit touches a part the value lacks, CORE_ERR_TD_RANGE
 * when the result falls outside the calendar. */
CoreStatus CORE_API TimeDateAdjust(TIMEDATE *value, int32_t seconds, int32_t minutes, int32_t hours, int32_t days,
                                   int32_t months, int32_t years);
/* a minus b in seconds (a value without date or time counts those as 0). */
int32_t CORE_API TimeDateDifference(const TIMEDATE *a, const TIMEDATE *b);
/* -1, 0 or 1 as a is before, at or after b. */
int32_t CORE_API TimeDateCollate(const TIMEDATE *a, const TIMEDATE *b);

/* ---- User, location and process (user.cpp) ---- */

/* The current ID's user name (at most 255 characters): environment variable
 * "UserName", else the Windows user. CORE_ERR_NO_USER when there is neither. */
CoreStatus CORE_API SECKFMGetUserName(char *buffer);

enum { LOC_MAILSERVER = 2, LOC_MAILFILE = 22, LOC_PASSTHRU_SERVER = 25 };
/* A setting of the current location (environment variable "Location.<item>"),
 * into a buffer of at least 256 bytes. CORE_ERR_NO_LOCATION_ITEM when unset. */
CoreStatus CORE_API LocGetInfo(uint16_t item, char *buffer);

enum { STATIC_GLOBAL_SERVER = 2305 };
/* Nonzero when the process-wide switch `id` is on. STATIC_GLOBAL_SERVER is on
 * in a server process: the process environment variable OMBRA_ON_SERVER is "1". */
uint16_t CORE_API OSStaticGlobalIsInitialized(uint32_t zero, uint16_t id);

/* ---- Names (names.cpp) ---- */

/* The address books of `server` (null or empty: this machine) as NUL-separated
 * paths in a new memory handle that the caller frees. Local books are the
 * environment variable "NAMES" (comma-separated; absent: "names.qsf"); a
 * server's books are "NAMES@<server>" (absent: CORE_ERR_SERVER_DOWN; empty:
 * CORE_ERR_NO_SERVER_BOOKS | CORE_STS_REMOTE). */
CoreStatus CORE_API NAMEGetAddressBooks(const char *server, uint16_t flags, uint16_t *count, MemHandle *paths);
/* The value (type word and bytes) of item `item` of the person `name` (by
 * "FullName") of the first address book of `server` (null: this machine), in
 * a new memory handle the caller frees; `view` must be "$Users".
 * CORE_ERR_NO_RECIPIENT for a name not found, CORE_ERR_NO_ITEM. */
CoreStatus CORE_API NAMELookup(const char *server, uint16_t flags, const char *view, const char *name,
                               const char *item, MemHandle *value);

/* ---- Note-id tables (idtable.cpp) ---- */

/* A sorted set of NoteIds in a memory handle; `alignment` is kept for the caller. */
CoreStatus CORE_API IDCreateTable(uint16_t alignment, MemHandle *table);
CoreStatus CORE_API IDDestroyTable(MemHandle table);
/* Adds the id; *inserted (may be null) tells whether it was new. */
CoreStatus CORE_API IDInsert(MemHandle table, NoteId id, BOOL *inserted);
CoreStatus CORE_API IDDelete(MemHandle table, NoteId id, BOOL *deleted);
BOOL CORE_API IDIsPresent(MemHandle table, NoteId id);
uint32_t CORE_API IDEntries(MemHandle table);
/* First (first = TRUE) or next id after *id in ascending order; FALSE at the end. */
BOOL CORE_API IDScan(MemHandle table, BOOL first, NoteId *id);

/* ---- Add-in log and status line (addinlog.cpp) ---- */

/* Appends a line to the log (<data directory>\log.txt): the text of string
 * `id` of `module` (null: the core's) formatted with the arguments, then ": "
 * and the status's text when status is not 0. */
void __cdecl LogEvent(uint16_t id, HMODULE module, CoreStatus status, ...);
/* The same with the string table of the calling module. */
void __cdecl AddInLogMessage(uint16_t id, CoreStatus status, ...);
/* The same with one text argument for the message's "%s". */
void CORE_API AddInLogError(uint16_t id, CoreStatus status, const char *text);
/* Puts an event on the server's event queue (a line of <data directory>\events.txt:
 * time, queue, type, severity and the text). CORE_ERR_EVENT_WRITE. */
enum { CORE_ERR_EVENT_WRITE = 1104 /* "Cannot write the event" */ };
CoreStatus CORE_API EventQueuePut(const char *queue, uint16_t flags, uint16_t type, uint16_t severity,
                                  const TIMEDATE *time, uint16_t format, uint16_t length, const char *text);
/* Sets the add-in's status line to string `id` of the calling module. */
void CORE_API AddInSetStatus(uint16_t id);
/* The status line's text (cut to size - 1); answers its length. */
uint16_t CORE_API AddInGetStatus(char *buffer, uint16_t size);

/* ---- Client notifications (notify.cpp) ---- */

/* Queues a notification of `kind` with `length` bytes of text for the client;
 * the five leading arguments are reserved (0). The queue keeps the newest 256. */
CoreStatus CORE_API NetPostAsyncNotification(uint32_t r1, uint32_t r2, uint32_t r3, uint32_t r4, uint32_t r5,
                                             uint32_t kind, const char *text, uint16_t length);
/* Tells the client that notifications are waiting. */
void CORE_API NetChangeNotify(void);
/* Takes the oldest queued notification (text cut to size - 1); FALSE when none. */
BOOL CORE_API NetGetNotification(uint32_t *kind, char *buffer, uint16_t size);
/* How many times NetChangeNotify has been called in this process. */
uint32_t CORE_API NetChangeCount(void);

/* ---- C string helpers, internal checks, program directory (cstrings.cpp) ---- */

/* Appends src to dst (dst must have room); answers dst. */
char *CORE_API Cstrcat(char *dst, const char *src);
/* Writes the value in hexadecimal ("1a2b", lower case, no prefix); answers the length. */
uint16_t CORE_API Chtoa(uint32_t value, char *buffer);
/* Writes the value in decimal; answers the length. */
uint16_t CORE_API Cltoa(int32_t value, char *buffer);
/* The leading (signed) decimal number of the text; 0 when there is none. */
int32_t CORE_API Cstrnum(const char *text);
/* TRUE when the first `length` bytes are equal. */
BOOL CORE_API Cmemeql(const void *a, const void *b, uint32_t length);
/* Reports a failed internal check of `module`; the caller goes on. Each report
 * goes to the debugger output and is counted for OSAssertCount/OSAssertLast. */
void CORE_API AssertFailed(const char *text, const char *module);
uint32_t CORE_API OSAssertCount(void);
/* "text (module)" of the last report, cut to size - 1; empty when none. */
void CORE_API OSAssertLast(char *buffer, uint16_t size);
/* The directory of the process executable with a trailing separator (at most 256 bytes). */
void CORE_API OSGetExecutableDirectory(char *path);

/* ---- Databases (database.cpp; file format and locking in dbstore.cpp) ----
 *
 * A database is one file. A path is "server!!file" or a file alone: a file
 * without drive or leading separator lies in the data directory; a server's
 * files lie in <data directory>\servers\<server> (no such directory:
 * CORE_ERR_SERVER_DOWN). Every call on a file takes the file's named mutex
 * and rereads the file when another handle or process has changed it, so
 * several threads and processes may use one database at once. */

enum {
    CORE_ERR_NO_FILE = 259,        /* "File does not exist" */
    CORE_ERR_FILE_EXISTS = 260,    /* "File already exists" */
    CORE_ERR_NOT_DATABASE = 261,   /* "The file is not a database" */
    CORE_ERR_DB_WRITE = 262,       /* "Cannot write the database file" */
    CORE_ERR_BAD_DBHANDLE = 263,   /* "Invalid database handle" */
    CORE_ERR_BAD_NOTEHANDLE = 264, /* "Invalid note handle" */
    CORE_ERR_NOT_MODIFIED = 265    /* "The database has not been modified since then" */
};

/* Note classes (a bit each; masks combine them). */
enum {
    NOTE_CLASS_DOCUMENT = 0x0001,
    NOTE_CLASS_INFO = 0x0002,
    NOTE_CLASS_FORM = 0x0004,
    NOTE_CLASS_VIEW = 0x0008,
    NOTE_CLASS_ICON = 0x0010,
    NOTE_CLASS_DESIGN = 0x0020,
    NOTE_CLASS_ACL = 0x0040,
    NOTE_CLASS_HELP_INDEX = 0x0080,
    NOTE_CLASS_HELP = 0x0100,
    NOTE_CLASS_FILTER = 0x0200, /* agents */
    NOTE_CLASS_FIELD = 0x0400,
    NOTE_CLASS_REPLFORMULA = 0x0800,
    NOTE_CLASS_PRIVATE = 0x1000,
    NOTE_CLASS_ALL = 0x7FFF
};

/* The information text of a database: fields separated by '\n', at most
 * DBINFO_SIZE - 1 bytes. Field 0 title, 1 categories, 2 template name, 3
 * design template name. */
#define DBINFO_SIZE 128
enum { INFOPARSE_TITLE = 0, INFOPARSE_CATEGORIES = 1, INFOPARSE_CLASS = 2, INFOPARSE_DESIGN_CLASS = 3 };

#pragma pack(push, 1)
typedef struct DBREPLICAINFO {
    TIMEDATE ID;          /* shared by all replicas */
    uint16_t flags;
    uint16_t cutoffInterval;
    TIMEDATE cutoff;
} DBREPLICAINFO;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(DBREPLICAINFO) == 20, "DBREPLICAINFO");

/* Creates an empty database (a new database id, replica id and creation
 * time); `dbClass` is kept, `force` is not used. CORE_ERR_FILE_EXISTS. */
CoreStatus CORE_API QSFDbCreate(const char *path, uint16_t dbClass, BOOL force);
/* Opens a database; the caller closes the handle with QSFDbClose.
 * CORE_ERR_NO_FILE, CORE_ERR_NOT_DATABASE, CORE_ERR_SERVER_DOWN. */
CoreStatus CORE_API QSFDbOpen(const char *path, DatabaseHandle *handle);
/* The same with a names list (a MemHandle, may be 0) and a since time (may
 * be null): no handle and CORE_ERR_NOT_MODIFIED when the data have not
 * changed after it, CORE_ERR_NO_ACCESS when the access list lets none of the
 * names in. The modification times go to the last two arguments (each may
 * be null). A handle opened with names writes as those names (see the
 * access-control lists below). */
CoreStatus CORE_API QSFDbOpenExtended(const char *path, uint16_t options, MemHandle names, const TIMEDATE *since,
                                      DatabaseHandle *handle, TIMEDATE *dataModified, TIMEDATE *nonDataModified);
/* A names list: u16 count at byte 0, u32 1 at byte 10, the names from byte 14
 * (each NUL-terminated), the user's first. Appends the groups of the first
 * address book ("ListName" documents) whose "Members" name the first name
 * (the handle grows in place). */
enum { NAMES_LIST_HEADER = 14 };
CoreStatus CORE_API UAFGetAccessGroups(MemHandle names);
CoreStatus CORE_API QSFDbClose(DatabaseHandle handle);
/* Deletes the file. CORE_ERR_NO_FILE. */
CoreStatus CORE_API QSFDbDelete(const char *path);
/* The path the database was opened with and the file's full path (each at
 * least 256 bytes; either may be null). */
CoreStatus CORE_API QSFDbPathGet(DatabaseHandle handle, char *canonical, char *expanded);
/* The information text into a buffer of DBINFO_SIZE bytes / replaced by `info`. */
CoreStatus CORE_API QSFDbInfoGet(DatabaseHandle handle, char *info);
CoreStatus CORE_API QSFDbInfoSet(DatabaseHandle handle, const char *info);
/* Field `field` of an information text into `buffer` (cut to size - 1). */
void CORE_API QSFDbInfoParse(const char *info, uint16_t field, char *buffer, uint16_t size);
/* Replaces field `field` of the text in `info` (a DBINFO_SIZE buffer; the
 * result is cut to DBINFO_SIZE - 1). */
void CORE_API QSFDbInfoModify(char *info, uint16_t field, const char *text);
/* The database id: its creation time. */
CoreStatus CORE_API QSFDbIDGet(DatabaseHandle handle, TIMEDATE *id);
CoreStatus CORE_API QSFDbReplicaInfoGet(DatabaseHandle handle, DBREPLICAINFO *info);
CoreStatus CORE_API QSFDbReplicaInfoSet(DatabaseHandle handle, const DBREPLICAINFO *info);
/* When notes of class document / other classes last changed (either may be null). */
CoreStatus CORE_API QSFDbModifiedTime(DatabaseHandle handle, TIMEDATE *dataModified, TIMEDATE *nonDataModified);
/* The file's size in bytes. */
CoreStatus CORE_API QSFDbFileSize(DatabaseHandle handle, uint32_t *size);
/* Copies every note of a class in `classMask` changed after `since` (null:
 * all) from one database into another, as new notes with their universal ids
 * (a note of that universal id in the target is replaced). A target opened
 * with a names list takes the notes only when it may write each of them
 * (nothing is copied otherwise; see the access-control lists). */
CoreStatus CORE_API QSFDbCopy(DatabaseHandle source, DatabaseHandle target, const TIMEDATE *since, uint16_t classMask);

/* ---- Replication and compaction (replicate.cpp) ---- */
enum { CORE_ERR_NO_REPLICA = 270 /* "The server has no replica of the database" */ };
#pragma pack(push, 1)
typedef struct REPLSERVSTATS {
    uint32_t received; /* notes brought from the server */
    uint32_t sent;     /* notes taken to the server */
    uint32_t errors;   /* failures of the exchange */
    uint8_t reserved[66];
} REPLSERVSTATS;
typedef struct COMPACTSTATS {
    uint32_t sizeBefore, sizeAfter; /* file bytes */
} COMPACTSTATS;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(REPLSERVSTATS) == 78, "REPLSERVSTATS");
/* Exchanges notes with the replica on `server` (its data directory's database
 * of the same replica id) of the local database `path`: each side gets the
 * notes it lacks or holds in an older state. `stats` (zeroed by the caller,
 * may be null) counts the notes and errors. CORE_ERR_NO_REPLICA,
 * CORE_ERR_SERVER_DOWN. Options and the other arguments are not used. */
CoreStatus CORE_API ReplicateWithServer(uint16_t port, const char *server, uint32_t options, uint16_t count,
                                        const char *path, void *reserved, REPLSERVSTATS *stats);
/* Writes the database file again from its notes; the sizes before and after
 * go to `stats` (may be null). */
CoreStatus CORE_API QSFDbCompact(const char *path, uint16_t options, COMPACTSTATS *stats);
/* Calls `found` for each note of a class in `classMask` changed after `since`
 * (null: all), in note-id order; a nonzero answer stops the scan and is
 * returned. The database is not locked during the calls. */
typedef CoreStatus(CORE_API *NOTESCANPROC)(void *param, NoteId id, uint16_t noteClass);
CoreStatus CORE_API QSFDbScanNotes(DatabaseHandle handle, uint16_t classMask, const TIMEDATE *since, NOTESCANPROC found,
                                   void *param);

/* ---- Notes and items (notes.cpp) ----
 *
 * An open note is a process-local copy of a note record: QSFNoteUpdate writes
 * it back, QSFNoteClose frees it. Its items and their values live in blocks
 * of the note, named by a BLOCKID whose pool is the NoteHandle; a block's
 * address (OSLockBlock) stays valid until the block is resized or freed or
 * the note closed.
 *
 * An item's descriptor block (ITEMDESC) is followed by the name's bytes; its
 * value block holds the u16 type word and the value's bytes. */

#pragma pack(push, 1)
typedef struct ITEMDESC {
    uint16_t nameLength; /* @0 */
    uint8_t reserved1[10];
    uint16_t flags;      /* @12: ITEM_* */
    uint8_t reserved2[6];
    BLOCKID value;       /* @20: the value block (type word and bytes) */
} ITEMDESC;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(ITEMDESC) == 26, "ITEMDESC");

enum {
    ITEM_SIGN = 0x0001,
    ITEM_SEAL = 0x0002,
    ITEM_SUMMARY = 0x0004,
    ITEM_READWRITERS = 0x0020,
    ITEM_NAMES = 0x0040,
    ITEM_PROTECTED = 0x0200,
    ITEM_READERS = 0x0400
};

/* What QSFNoteGetInfo / QSFNoteSetInfo read or write. */
enum {
    NOTE_INFO_ID = 0,       /* NoteId, 0 before the first update */
    NOTE_INFO_OID = 1,      /* UNIVERSALNOTEID */
    NOTE_INFO_CLASS = 2,    /* u16 */
    NOTE_INFO_MODIFIED = 3, /* TIMEDATE of the last update */
    NOTE_INFO_DB = 4,       /* DatabaseHandle */
    NOTE_INFO_CREATED = 5,  /* TIMEDATE */
    NOTE_INFO_ACCESSED = 8  /* TIMEDATE: when this copy was opened */
};
/* QSFNoteUpdate flags: write even over a newer stored note. */
enum { UPDATE_FORCE = 0x0001 };
/* Statuses of documents, mail, signatures and encryption (texts in the string table). */
enum {
    CORE_ERR_CONFLICT = 517,         /* "Someone else modified this document since it was opened" */
    CORE_ERR_REQUIRED_FIELD = 4400,  /* "A field the form requires is empty" */
    CORE_ERR_NO_RECIPIENT = 4401,    /* "The recipient is not in the address book" */
    CORE_ERR_NO_MAIL_FILE = 4402,    /* "The recipient has no mail database" */
    CORE_ERR_NOT_SIGNED = 4403,      /* "The document is not signed" */
    CORE_ERR_BAD_SIGNATURE = 4404,   /* "The document has been changed since it was signed" */
    CORE_ERR_NO_KEY = 4405,          /* "None of your keys can open this document" */
    CORE_ERR_NO_SEND_TO = 4406,      /* "The document has no recipients" */
    CORE_ERR_KEY_FILE = 4407         /* "Cannot read or write the keys of the ID file" */
};

/* A new note of class document in the database (an id when first updated). */
CoreStatus CORE_API QSFNoteCreate(DatabaseHandle db, NoteHandle *note);
/* Opens note `id`; CORE_ERR_NOTE_MISSING when there is none. `flags` is not used. */
CoreStatus CORE_API QSFNoteOpen(DatabaseHandle db, NoteId id, uint16_t flags, NoteHandle *note);
/* Writes the note into its database. CORE_ERR_NOTE_MISSING when an opened
 * note has been deleted since; CORE_ERR_CONFLICT when it was written since it
 * was opened, unless `flags` has UPDATE_FORCE. A document is stored with its
 * editors in "$UpdatedBy" (a names list), the current user at its end. */
CoreStatus CORE_API QSFNoteUpdate(NoteHandle note, uint16_t flags);
CoreStatus CORE_API QSFNoteClose(NoteHandle note);
/* Deletes note `id`. CORE_ERR_NOTE_MISSING. */
CoreStatus CORE_API QSFNoteDelete(DatabaseHandle db, NoteId id, uint16_t flags);
CoreStatus CORE_API QSFNoteGetInfo(NoteHandle note, uint16_t what, void *value);
/* Only NOTE_INFO_CLASS, NOTE_INFO_OID and NOTE_INFO_ID can be set (a universal
 * id given before the first update is kept by it; id 0 makes the next update
 * store a new note). */
CoreStatus CORE_API QSFNoteSetInfo(NoteHandle note, uint16_t what, const void *value);
/* The note id of a universal id; its modification time and class (each may be null). */
CoreStatus CORE_API QSFDbGetNoteInfoByUNID(DatabaseHandle db, const UNIVERSALNOTEID *unid, NoteId *id,
                                           TIMEDATE *modified, uint16_t *noteClass);

/* A block of `size` zeroed bytes in the note; `type` is not used. */
CoreStatus CORE_API QSFNoteMemAlloc(NoteHandle note, uint16_t type, uint32_t size, BLOCKID *block);
CoreStatus CORE_API QSFNoteMemFree(BLOCKID block);
/* The block's address, null for an unknown block; its size to *size (may be null). */
void *CORE_API OSLockBlock(BLOCKID block, uint32_t *size);
void CORE_API OSUnlockBlock(BLOCKID block);

/* Appends an item: `value` holds `valueLength` bytes without the type word
 * (may be null with length 0). */
CoreStatus CORE_API QSFItemAppend(NoteHandle note, uint16_t flags, const char *name, uint16_t nameLength, uint16_t type,
                                  const void *value, uint32_t valueLength);
/* Appends a copy of the item `source` (of any open note) under `name`. */
CoreStatus CORE_API QSFItemAppendByBLOCKID(NoteHandle note, uint16_t flags, BLOCKID source, const char *name,
                                           uint16_t nameLength);
/* The first item of the name (compared without case; null name: the first
 * item), or with QSFItemInfoNext the next one after `previous`. Each out
 * argument may be null; the value length counts the type word.
 * CORE_ERR_NO_ITEM when there is none. */
CoreStatus CORE_API QSFItemInfo(NoteHandle note, const char *name, uint16_t nameLength, BLOCKID *item, uint16_t *type,
                                BLOCKID *value, uint32_t *valueLength);
CoreStatus CORE_API QSFItemInfoNext(NoteHandle note, BLOCKID previous, const char *name, uint16_t nameLength,
                                    BLOCKID *item, uint16_t *type, BLOCKID *value, uint32_t *valueLength);
/* An item's name (cut to nameSize - 1, terminated), flags, type and value. */
CoreStatus CORE_API QSFItemQuery(BLOCKID item, char *name, uint16_t nameSize, uint16_t *nameLength, uint16_t *flags,
                                 uint16_t *type, BLOCKID *value, uint32_t *valueLength);
/* Resizes the item's value to `length` bytes (type word included; new bytes
 * zeroed); the value's block id to *value. */
CoreStatus CORE_API QSFItemRealloc(BLOCKID item, BLOCKID *value, uint32_t length);
/* Removes the item and its value block. */
CoreStatus CORE_API QSFItemDelete(BLOCKID item);
/* The value as text: numbers, times, texts and text lists (entries joined by
 * `separator`); other types give "". Cut to size - 1; answers the length. */
uint16_t CORE_API QSFItemConvertValueToText(uint16_t type, BLOCKID value, uint32_t valueLength, char *buffer,
                                            uint16_t size, char separator);


/* ---- Note items by value, design lookup, new ids (noteitems.cpp) ---- */

/* Replaces the item `name` (every item of that name) by a text item; the
 * summary flag is set with `summary` TRUE. */
CoreStatus CORE_API QSFItemSetText(NoteHandle note, const char *name, const char *text, uint16_t length);
CoreStatus CORE_API QSFItemSetTextSummary(NoteHandle note, const char *name, const char *text, uint16_t length,
                                          BOOL summary);
/* Replaces the item `name` by a time item. */
CoreStatus CORE_API QSFItemSetTime(NoteHandle note, const char *name, const TIMEDATE *value);
/* Appends an item whose value (type word first, `length` bytes) is the memory
 * block `value`; the note takes the block over and frees it, also on failure. */
CoreStatus CORE_API QSFItemAppendByHANDLE(NoteHandle note, uint16_t flags, const char *name, uint16_t nameLength,
                                          MemHandle value, uint32_t length);
/* Deletes every item of the name; CORE_ERR_NO_ITEM when there is none. */
CoreStatus CORE_API QSFItemDeleteByName(NoteHandle note, const char *name);
/* The item as text (text lists joined by ';'), cut to size - 1; the length. */
uint16_t CORE_API QSFItemGetText(NoteHandle note, const char *name, char *buffer, uint16_t size);
/* A fresh universal id for a note not yet in the database (never all zero). */
CoreStatus CORE_API QSFDbGenerateOID(DatabaseHandle db, UNIVERSALNOTEID *oid);
/* The design note of a class in `classMask` whose "$TITLE" item is `name`
 * (compared without case). CORE_ERR_NOTE_MISSING when there is none. */
CoreStatus CORE_API QIFFindDesignNote(DatabaseHandle db, const char *name, uint16_t classMask, NoteId *id);

/* ---- Extension manager (extmgr.cpp) ----
 *
 * Extensions register callbacks for core events. Before an operation the
 * core calls each callback registered with EM_REG_BEFORE with notification
 * EM_BEFORE; an answer other than CORE_STS_EM_CONTINUE stops the operation
 * with that status. After it, those with EM_REG_AFTER get EM_AFTER and the
 * operation's status. A callback is not entered again, for its recursion id,
 * while a call of it is running on the same thread. */

enum {
    EM_NOTEOPENBYUNID = 30, /* args: DatabaseHandle, UNIVERSALNOTEID*, u16 flags, NoteHandle* */
    EM_REG_BEFORE = 1,
    EM_REG_AFTER = 2,
    EM_BEFORE = 0,
    EM_AFTER = 1,
    CORE_STS_EM_CONTINUE = 725, /* a before-callback lets the operation go on */
    CORE_ERR_EM_FULL = 726      /* "Too many extension registrations" */
};

#pragma pack(push, 1)
/* What a callback receives. `args` points at the event's arguments, each
 * pointer-sized, in the order the event names them. */
typedef struct EMRECORD {
    uint16_t eventId;
    uint16_t notificationType;
    CoreStatus status;
    void **args;
} EMRECORD;
#pragma pack(pop)

typedef CoreStatus(CORE_API *EMHANDLER)(EMRECORD *record);
typedef uint32_t HEMREGISTRATION;

CoreStatus CORE_API EMCreateRecursionID(uint16_t *id);
CoreStatus CORE_API EMRegister(uint16_t eventId, uint32_t flags, EMHANDLER handler, uint16_t recursionId,
                               HEMREGISTRATION *registration);
CoreStatus CORE_API EMDeregister(HEMREGISTRATION registration);
/* Opens the note of a universal id, telling the extensions before and after.
 * CORE_ERR_NOTE_MISSING. `flags` is passed to the callbacks. */
CoreStatus CORE_API QSFNoteOpenByUNID(DatabaseHandle db, const UNIVERSALNOTEID *unid, uint16_t flags,
                                      NoteHandle *note);

/* ---- Rich text: compound text written into a note item (richtext.cpp) ----
 *
 * A rich-text item (type OMBRA_TYPE_COMPOSITE) is a run of CD records, each a
 * CDHEADER (signature and whole length, at most 65,535 bytes) and its body:
 *   CDSIG_STYLE     u16 style id, COMPOUNDSTYLE, the name's bytes
 *   CDSIG_PARAGRAPH u16 style id: a new paragraph begins
 *   CDSIG_TEXT      u32 font id, the text's bytes (no terminator)
 *   CDSIG_LINKBEGIN NOTELINK, u32 hotspot flags, the comment's bytes
 *   CDSIG_LINKEND   (no body): the hotspot of the last LINKBEGIN ends
 *   CDSIG_GRAPHIC   u16 width, u16 height (pixels), the picture's GIF bytes
 * A rich-text file (CompoundTextAssimilateFile) holds such records. */

enum { CDSIG_STYLE = 1, CDSIG_PARAGRAPH = 2, CDSIG_TEXT = 3, CDSIG_LINKBEGIN = 4, CDSIG_LINKEND = 5, CDSIG_GRAPHIC = 6 };
/* CompoundTextAddText flags: each line delimiter begins a paragraph / only a
 * blank line (two delimiters) does; otherwise delimiters stay in the text. */
enum { COMP_PARA_LINE = 0x2, COMP_PARA_BLANK_LINE = 0x4 };
enum { CORE_ERR_BAD_COMPOUND = 727 /* "Invalid compound text handle" */ };

#pragma pack(push, 1)
typedef struct CDHEADER {
    uint16_t signature;
    uint16_t length;
} CDHEADER;
/* A doc link: the database's replica id, a view's and a note's universal ids. */
typedef struct NOTELINK {
    TIMEDATE replicaId;
    UNIVERSALNOTEID view;
    UNIVERSALNOTEID note;
} NOTELINK;
/* A paragraph style; margins in twips. */
typedef struct COMPOUNDSTYLE {
    uint16_t justifyMode; /* 0 left, 1 right, 2 block, 3 centred */
    uint16_t lineSpacing;
    uint16_t spacingBefore;
    uint16_t spacingAfter;
    uint16_t leftMargin;
    uint16_t rightMargin;
    uint16_t firstLineLeftMargin;
    uint16_t tabs;
    uint16_t flags;
} COMPOUNDSTYLE;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(CDHEADER) == 4, "CDHEADER");
CORE_STATIC_ASSERT(sizeof(NOTELINK) == 40, "NOTELINK");
CORE_STATIC_ASSERT(sizeof(COMPOUNDSTYLE) == 18, "COMPOUNDSTYLE");

typedef uint32_t HCOMPOUND;

/* Starts rich text for the item `itemName` of an open note. */
CoreStatus CORE_API CompoundTextCreate(NoteHandle note, const char *itemName, HCOMPOUND *compound);
/* The default style: left aligned, one-inch margins. */
void CORE_API CompoundTextInitStyle(COMPOUNDSTYLE *style);
/* Defines a style (its name may be empty); its id to *styleId. */
CoreStatus CORE_API CompoundTextDefineStyle(HCOMPOUND compound, const char *name, const COMPOUNDSTYLE *style,
                                            uint32_t *styleId);
/* Begins a paragraph of the style and writes the text into it. */
CoreStatus CORE_API CompoundTextAddParagraph(HCOMPOUND compound, uint32_t styleId, uint32_t font, const char *text,
                                             uint32_t length, const char *lineDelim);
/* Writes text into the current paragraph (a new one when the style changes),
 * splitting it at `lineDelim` as `flags` say. */
CoreStatus CORE_API CompoundTextAddText(HCOMPOUND compound, uint32_t styleId, uint32_t font, const char *text,
                                        uint32_t length, const char *lineDelim, uint32_t flags, void *reserved);
/* A doc link whose hotspot is the text. */
CoreStatus CORE_API CompoundTextAddHotDocLink(HCOMPOUND compound, const TIMEDATE *replicaId,
                                              const UNIVERSALNOTEID *view, const UNIVERSALNOTEID *note,
                                              const char *comment, uint32_t hotspotFlags, uint32_t reserved,
                                              uint32_t styleId, uint32_t font, const char *text, uint32_t length,
                                              const char *lineDelim, uint32_t flags, void *reserved2);
/* A doc link whose hotspot is the rich text of a file. */
CoreStatus CORE_API CompoundTextAddFileHotDocLink(HCOMPOUND compound, const TIMEDATE *replicaId,
                                                  const UNIVERSALNOTEID *view, const UNIVERSALNOTEID *note,
                                                  const char *comment, uint32_t hotspotFlags, const char *file);
/* Appends the CD records of a rich-text file, or of an RTF file (one that
 * begins "{\rtf") as the RTF import filter rtfimport.dll converts it.
 * CORE_ERR_NO_FILE; a file that is no run of whole records, or RTF the
 * filter refuses: CORE_ERR_BADARG. */
CoreStatus CORE_API CompoundTextAssimilateFile(HCOMPOUND compound, const char *file, void *reserved);
/* Appends the records of every rich-text item of the name in the note. CORE_ERR_NO_ITEM. */
CoreStatus CORE_API CompoundTextAssimilateItem(HCOMPOUND compound, NoteHandle note, const char *itemName,
                                               void *reserved);
/* Appends a rendering of the note: a paragraph "Name: text" per item whose
 * name does not begin with "$", the records of its rich-text items as they stand. */
CoreStatus CORE_API CompoundTextAddRenderedNote(HCOMPOUND compound, NoteHandle note, void *reserved);
/* Writes the item into the note (replacing nothing: delete first) and ends. */
CoreStatus CORE_API CompoundTextClose(HCOMPOUND compound);
/* Ends without writing. */
void CORE_API CompoundTextDiscard(HCOMPOUND compound);
/* Appends CD records as they stand (a run of whole records). CORE_ERR_BADARG. */
CoreStatus CORE_API CompoundTextAddCDRecords(HCOMPOUND compound, const void *records, uint32_t length);
/* Makes `destination` a copy of the rich text `source` holds so far (its
 * records, styles and open paragraph; what `destination` held is dropped),
 * to be written into *note (the destination's own note when null); `source`
 * stays open. `db` is the database of *note. CORE_ERR_BAD_COMPOUND;
 * CORE_ERR_BAD_NOTEHANDLE for a note that is not open. */
CoreStatus CORE_API CompoundTextCopy(HCOMPOUND destination, HCOMPOUND source, NoteHandle *note, DatabaseHandle db);

/* ---- Whole notes (notecopy.cpp) ---- */

/* TRUE when the open note has an object item (attachment or OLE object); the
 * first one's item to *first (may be null). */
BOOL CORE_API QSFNoteHasObjects(NoteHandle note, BLOCKID *first);
/* Stores a copy of note `id` of `source` as a new note of `target`; its id and
 * class to *newId and *noteClass (each may be null). */
CoreStatus CORE_API QSFDbCopyNote(DatabaseHandle source, NoteId id, DatabaseHandle target, NoteId *newId,
                                  uint16_t *noteClass);
/* Checks the note against the form its "Form" item names: every item the
 * form lists in "$Required" must be present and, for text, not empty
 * (CORE_ERR_REQUIRED_FIELD). A note without a form, or whose form is not in
 * the database, passes. */
CoreStatus CORE_API QSFNoteComputeWithForm(NoteHandle note, uint16_t computeTypes, void *reserved1, void *reserved2);

/* ---- Mail (mail.cpp) ---- */

enum { MAIL_SIGN = 0x2, MAIL_ENCRYPT = 0x4 };
/* Mails the open note to the names of its "SendTo", "CopyTo" and
 * "BlindCopyTo" items: each is looked up by "FullName" (abbreviated or not,
 * without case) in the first address book, and a copy of the note, with
 * "PostedDate" and (when absent) "From" set, is stored in the database its
 * "MailFile" names. Nothing is delivered unless every recipient is found:
 * CORE_ERR_NO_SEND_TO, CORE_ERR_NO_RECIPIENT, CORE_ERR_NO_MAIL_FILE. MAIL_SIGN
 * signs and MAIL_ENCRYPT seals the message as stored (see the sealed notes). */
CoreStatus CORE_API MailNote(NoteHandle note, uint16_t flags);

/* ---- Item values as plain text (textconvert.cpp) ---- */

/* The text of a rich-text value (type word included): one line per paragraph,
 * lines broken at `lineLength` characters (0: 80) with `lineDelim` between
 * them, tabs removed when `stripTabs`. *text is a new OSMemAlloc block
 * (terminated) the caller frees; CORE_ERR_BADARG for a value of another type. */
CoreStatus CORE_API ConvertItemToText(BLOCKID value, uint32_t valueLength, const char *lineDelim, uint16_t lineLength,
                                      MemHandle *text, uint32_t *textLength, BOOL stripTabs);
/* An abstract of the text of at most `maximum` characters into `output`
 * (maximum + 1 bytes). Keywords: ab-trimwhite (runs of white space become one
 * blank), ab-trimpunct (repeated punctuation once), ab-dropvowels (vowels
 * after a word's first letter), ab-usedict (words replaced by the
 * abbreviations of "noteabbr.txt" on the search path: "word abbreviation"
 * lines); the text is cut at a blank where it can. */
CoreStatus CORE_API Abstract(const char *keywords, const char *text, uint32_t length, char *output, uint16_t maximum,
                             uint16_t *written);

/* ---- File objects (fileobjects.cpp): OLE storage kept in a note ----
 * A file object's bytes are the file of the object item of its name (an
 * attached-file record with host HOST_OLE, see FILEOBJECT); they reach the
 * note when the lock bytes are flushed (a storage's commit) and the note is
 * updated. */
typedef struct ILockBytes ILockBytes;
/* Lock bytes over the file object `name` of an open note, holding its bytes
 * (empty for a new one); the caller releases them. CORE_ERR_BADARG. */
CoreStatus CORE_API QSFCreateILockBytesOnFileObject(NoteHandle note, const char *name, ILockBytes **lockBytes);
/* A new file-object name, unique in the process's notes (at least 13 bytes). */
CoreStatus CORE_API QSFGenExtFileObjName(char *buffer, uint16_t size);

/* ---- Views and collections (views.cpp, design.cpp) ----
 *
 * A view is a note of class NOTE_CLASS_VIEW named by its "$TITLE" item. Its
 * collection holds the database's documents that its selection formula
 * "$FORMULA" (compiled, OMBRA_TYPE_FORMULA, or its text) selects; without
 * one, those whose "Form" equals "$SelectForm" when it has that item, else
 * all. With a "$ViewFormat" item the columns give each entry its values and
 * the order: leading category columns open category rows (NoteId with the
 * high bit set) under which the documents sit, one level deeper; sorted
 * columns order the documents within (numbers and times as such, texts
 * without case; then by note id). Without a format, "$SortItem" names the
 * item to order by. A position's level and tumblers name an entry: tumbler
 * [i] is the 1-based place among its siblings at level i; level 0 with
 * tumbler[0] 0 is the origin before the first entry. After FTSearch
 * on the collection, the hit navigators walk the hits in relevance order and
 * a position of theirs is level 0 with tumbler[0] the 1-based rank.
 * A collection is a snapshot, rebuilt by QIFUpdateCollection; a read
 * signals SIGNAL_COLLECTION_CHANGED when the documents changed since. The
 * view NoteId VIEW_DESIGN_COLLECTION opens a flat collection of every design
 * note instead. */

#pragma pack(push, 1)
typedef struct COLLECTIONPOSITION {
    uint16_t level;
    uint8_t minLevel;
    uint8_t maxLevel;
    uint32_t tumbler[32];
} COLLECTIONPOSITION;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(COLLECTIONPOSITION) == 132, "COLLECTIONPOSITION");

enum {
    NAVIGATE_CURRENT = 0,
    NAVIGATE_NEXT = 1,
    NAVIGATE_PARENT = 3,
    NAVIGATE_CHILD = 4,
    NAVIGATE_NEXT_PEER = 5,
    NAVIGATE_PREV_PEER = 6,
    NAVIGATE_FIRST_PEER = 7, /* also from the origin: the first / last entry of the top level */
    NAVIGATE_LAST_PEER = 8,
    NAVIGATE_PREV = 9,
    NAVIGATE_NEXT_HIT = 29,
    NAVIGATE_PREV_HIT = 30,
    NAVIGATE_CURRENT_HIT = 31,
    NAVIGATE_CONTINUE = 0x8000 /* flag: move as far as the count allows */
};
enum { VIEW_DESIGN_COLLECTION = 0xFFFF0020u };
enum { CORE_ERR_VIEW_FORMAT = 1029 /* "The view format is damaged" */ };

/* The "$ViewFormat" item (type OMBRA_TYPE_VIEW_FORMAT): a table header, one
 * column descriptor per column, then per column its item name, title,
 * compiled formula and constant value bytes (sizes in the descriptor). */
#define VIEW_FORMAT_ITEM "$ViewFormat"
enum { OMBRA_TYPE_VIEW_FORMAT = 0x0D00, VIEW_FORMAT_VERSION = 1, VIEW_STYLE_TABLE = 0 };
enum { VIEW_COL_SORTED = 0x0001, VIEW_COL_CATEGORY = 0x0002, VIEW_COL_HIDDEN = 0x0008, VIEW_COL_RESPONSE = 0x0010 };
#pragma pack(push, 1)
typedef struct VIEW_TABLE_FORMAT {
    uint8_t version;
    uint8_t style; /* 16 and above: no table */
    uint16_t columns;
    uint16_t flags;
    uint16_t flags2;
    uint16_t reserved;
} VIEW_TABLE_FORMAT;
typedef struct VIEW_COLUMN_FORMAT {
    uint16_t width;
    uint16_t flags; /* VIEW_COL_* */
    uint16_t itemNameSize;
    uint16_t titleSize;
    uint16_t formulaSize;
    uint16_t constantSize;
    uint8_t reserved[20];
} VIEW_COLUMN_FORMAT;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(VIEW_TABLE_FORMAT) == 10, "VIEW_TABLE_FORMAT");
CORE_STATIC_ASSERT(sizeof(VIEW_COLUMN_FORMAT) == 32, "VIEW_COLUMN_FORMAT");
/* Fields of each entry read, in this order: the u32 NoteId; with
 * READ_MASK_NOTECLASS its u16 note class; with READ_MASK_UNREAD a u16, 1
 * when the user has not read the document; with READ_MASK_ITEM_TABLE the
 * design entry's named summary ("$TITLE" and "$Flags"; see
 * QSFLocateSummaryValue; an empty table for a document); with
 * READ_MASK_SUMMARY the column values; with READ_MASK_SCORE the score. */
enum {
    READ_MASK_NOTEID = 0x0001,
    READ_MASK_NOTECLASS = 0x0004,
    READ_MASK_UNREAD = 0x0040,
    READ_MASK_SCORE = 0x0200,
    READ_MASK_SUMMARY = 0x2000,
    READ_MASK_ITEM_TABLE = 0x8000
};
enum { SIGNAL_COLLECTION_CHANGED = 0x0001 };
enum { CORE_ERR_NO_DESIGN_NOTE = 551 /* "The design element was not found" */ };

/* The design note of a class in `classMask` whose "$TITLE" is the first
 * `length` bytes of `name` (0xFFFF: NUL-terminated), compared without case.
 * `flags`, `options` and `reserved` are not used. CORE_ERR_NO_DESIGN_NOTE. */
CoreStatus CORE_API DesignLookupNameBE(DatabaseHandle db, uint16_t classMask, uint32_t flags, const char *name,
                                       uint16_t length, uint32_t options, NoteId *id, void *reserved);
/* Opens the collection of view `view` (a view note of `viewDb`; the documents
 * are `dataDb`'s, the same handle as a rule). The other arguments may be 0
 * or null; the view's UNID goes to `viewUnid`. With OPEN_KEEP_UNREAD in
 * `flags` the note-id table `unread` is kept filled with the collection's
 * documents the user has not read (see QIFUpdateFilters). */
enum { OPEN_NOT_UP_TO_DATE = 0x02, OPEN_KEEP_UNREAD = 0x40 };
CoreStatus CORE_API QIFOpenCollection(DatabaseHandle viewDb, DatabaseHandle dataDb, NoteId view, uint16_t flags,
                                      MemHandle unread, CollectionHandle *collection, NoteHandle *viewNote,
                                      UNIVERSALNOTEID *viewUnid, MemHandle *collapsed, MemHandle *selected);
CoreStatus CORE_API QIFCloseCollection(CollectionHandle collection);
CoreStatus CORE_API QIFUpdateCollection(CollectionHandle collection);
/* Moves `position` `skipCount` times by `skipNavigator`, then reads up to
 * `returnCount` entries moving by `returnNavigator` between them; the
 * position ends at the last entry read. Each entry in the new *buffer (the
 * caller frees it; 0 when none was read): the u32 NoteId, with
 * READ_MASK_SUMMARY the column values (u16 total length, u16 count n, n u16
 * lengths, n values each with its type word; a category row has only its
 * category's value), with READ_MASK_SCORE the u16 full-text score (0 when
 * none). A move past either end reads nothing (no error). */
CoreStatus CORE_API QIFReadEntries(CollectionHandle collection, COLLECTIONPOSITION *position, uint16_t skipNavigator,
                                   uint32_t skipCount, uint16_t returnNavigator, uint32_t returnCount, uint32_t mask,
                                   MemHandle *buffer, uint16_t *bufferLength, uint32_t *skipped, uint32_t *returned,
                                   uint16_t *signal);
/* The position of the first document whose sort item (any of its entries;
 * in a view with columns, its first sorted column) is `name`, compared
 * without case, and the number of such documents.
 * CORE_ERR_NOT_IN_VIEW when there is none or the view is not sorted.
 * `flags` is not used. */
enum { CORE_ERR_NOT_IN_VIEW = 1028 /* "Entry not found in index" */ };
CoreStatus CORE_API QIFFindByName(CollectionHandle collection, const char *name, uint16_t flags,
                                  COLLECTIONPOSITION *position, uint32_t *count);
/* The position of the note in the collection (its hit position while the
 * collection is searched). CORE_ERR_NOTE_MISSING. */
CoreStatus CORE_API QIFLocateNote(CollectionHandle collection, COLLECTIONPOSITION *position, NoteId id);
/* The number of documents of the collection (category rows not counted). */
CoreStatus CORE_API QIFFolderCount(CollectionHandle collection, uint32_t *count);

/* The first document whose leading sorted columns equal the keys (compared
 * without case): the key buffer is u16 total length, u16 key count n, n
 * pairs {u16 0, u16 value length}, then n values, each a TEXT type word and
 * the text. Its position and the number of matching documents.
 * CORE_ERR_NOT_IN_VIEW. `flags` is not used. */
CoreStatus CORE_API QIFFindByKey(CollectionHandle collection, const void *keys, uint16_t flags,
                                 COLLECTIONPOSITION *position, uint32_t *matches);
/* Ends a full-text narrowing of the collection (`results` is not used). */
CoreStatus CORE_API QIFSetSearchResults(CollectionHandle collection, MemHandle results);
/* Deletes / updates a note through a collection, which is rebuilt. */
CoreStatus CORE_API QIFDeleteNote(CollectionHandle collection, NoteId id, uint16_t flags);
CoreStatus CORE_API QIFUpdateNote(CollectionHandle collection, NoteHandle note, uint16_t flags);

/* ---- Folders (folders.cpp) ----
 *
 * A folder is a view note ("$Flags" holding DESIGN_FLAG_FOLDER) whose
 * documents are those put in it, whatever its selection; its collection
 * walks them with the folder's columns. FolderCreate makes one named `name`
 * (`nameLength` bytes, 0xFFFF: up to its NUL) in `folderDb` (0: `dataDb`),
 * with the columns of view `formatNote` of `formatDb` (0: none);
 * CORE_ERR_DESIGN_EXISTS when a view or folder has the name. `type` and
 * `flags` are not used. QIFUpdateUNIDTable puts the documents of the id
 * table into the collection's folder, or takes out those whose id carries
 * FOLDER_REMOVE_BIT, and rebuilds the collection; CORE_ERR_NOT_FOLDER for a
 * view's collection. */
enum { DESIGN_FLAG_FOLDER = 'F' };
enum { FOLDER_REMOVE_BIT = 0x80000000u };
enum {
    CORE_ERR_DESIGN_EXISTS = 552, /* "A view or folder of that name already exists" */
    CORE_ERR_NOT_FOLDER = 553     /* "The view is not a folder" */
};
CoreStatus CORE_API FolderCreate(DatabaseHandle dataDb, DatabaseHandle folderDb, NoteId formatNote,
                                 DatabaseHandle formatDb, const char *name, uint16_t nameLength, uint32_t type,
                                 uint32_t flags, NoteId *folder);
CoreStatus CORE_API QIFUpdateUNIDTable(CollectionHandle collection, MemHandle table);
/* A folder's place is its title: the parent's title, a backslash, its name.
 * A note that is not a folder gives CORE_ERR_NOT_FOLDER. The second
 * database and the flag arguments are not used. */
/* Puts the folder (and every folder under it) under `parent` (0: the top). */
CoreStatus CORE_API FolderMove(DatabaseHandle db, DatabaseHandle unused, NoteId id, DatabaseHandle unused2,
                               NoteId parent, uint32_t flags);
/* A new top-level folder (CORE_ERR_DESIGN_EXISTS when one has the name)
 * holding the same documents, named `name` (none: the
 * folder's own name). Folders under the copied one are not copied. */
CoreStatus CORE_API FolderCopy(DatabaseHandle db, DatabaseHandle unused, NoteId id, const char *name,
                               uint16_t length, uint32_t flags, NoteId *copy);
/* Deletes the folder note alone; its documents stay. */
CoreStatus CORE_API FolderDeleteIndividual(DatabaseHandle db, DatabaseHandle unused, NoteId id, uint32_t flags);
/* The documents of a note-id table join / leave the folder. */
CoreStatus CORE_API FolderDocAdd(DatabaseHandle db, DatabaseHandle unused, NoteId id, MemHandle table, uint32_t flags);
CoreStatus CORE_API FolderDocRemove(DatabaseHandle db, DatabaseHandle unused, NoteId id, MemHandle table,
                                    uint32_t flags);
CoreStatus CORE_API FolderDocRemoveAll(DatabaseHandle db, DatabaseHandle unused, NoteId id, uint32_t flags);
/* The number of the folder's documents that still exist. */
CoreStatus CORE_API FolderDocCount(DatabaseHandle db, DatabaseHandle unused, NoteId id, uint32_t flags,
                                   uint32_t *count);
/* Whether design flags (`length` bytes) fit a pattern of flag letters and
 * digits: a pattern that begins with '-' fits flags holding none of them,
 * any other fits flags holding one of them (its other characters are the
 * pattern's own). "(+-4*F" asks for a folder, "-G4" for a folder or view
 * (design notes of kinds 'G' and '4' are neither). */
BOOL CORE_API CmemflagTestMultiple(const char *flags, uint16_t length, const char *pattern);
/* Finds `name` (without case) in a named summary: u16 total length, u16
 * count n, n pairs {u16 name length, u16 value length}, then each name and
 * its value (type word first). The value after its type word, its length and
 * the type word; FALSE when absent. */
BOOL CORE_API QSFLocateSummaryValue(const void *table, const char *name, const void **value, uint16_t *length,
                                    uint16_t *type);


/* A table of the notes of a class (the caller destroys it). */
CoreStatus CORE_API DesignGetNoteTable(DatabaseHandle db, uint16_t noteClass, MemHandle *table);
/* Calls `found` for each note of the table (0: of the class) in note-id
 * order; a nonzero answer stops and is returned. `flags` is not used. */
typedef CoreStatus(CORE_API *DESIGNENUMPROC)(void *param, DatabaseHandle db, NoteId id, uint16_t noteClass);
CoreStatus CORE_API DesignEnum2(DatabaseHandle db, MemHandle table, uint16_t noteClass, uint16_t flags,
                                DESIGNENUMPROC found, void *param);
/* SPECIAL_ID_DEFAULT_VIEW: the view with a "$DefaultView" item, else the
 * first view. CORE_ERR_NOTE_MISSING when the database has no view. */
enum { SPECIAL_ID_DEFAULT_VIEW = 0x8008 };
CoreStatus CORE_API QSFDbGetSpecialNoteID(DatabaseHandle db, uint16_t which, NoteId *id);


/* ---- Formulas and searches (formula.cpp, compute.cpp, search.cpp) ----
 *
 * The formula language: statements separated by ';' -- SELECT expr, FIELD
 * name := expr (writes the item), name := expr (a temporary variable), or an
 * expression (the last value is the result). Operators, loosest first: |, &,
 * comparisons (= != <> < > <= >=, true when any pair of list entries
 * compares so, texts without case; != is the negation of =; a number or
 * time compared with the empty text is unequal, with any other text an error), + - (also joins texts), * /, unary
 * ! and -, and the list operator ':'. Constants: "text" (\" escapes) or
 * {text}, numbers, [date-time] as ConvertTextToTIMEDATE reads it, NULL (the
 * empty text). A name is
 * an item of the note (its value as a list; "" when absent) or a variable.
 * Functions: @All @True @False @Contains @Begins @Ends @UpperCase @LowerCase
 * @Trim @Text @TextToNumber @Length @Elements @IsAvailable(name)
 * @IsUnavailable(name) @If(c; v; ... ; else) @Created @Modified @Now @Today
 * @Year @Month @Day @Left @Right @Subset @Implode @Sum @NoteID
 * @DocumentUniqueID @IsResponseDoc @IsMember. True is the number 1. */
enum {
    CORE_ERR_FORMULA_SYNTAX = 1281,    /* "Formula syntax error" */
    CORE_ERR_FORMULA_FUNCTION = 1282,  /* "Unknown @function in formula" */
    CORE_ERR_FORMULA_ARGUMENTS = 1283, /* "Wrong number of arguments for an @function" */
    CORE_ERR_FORMULA_TYPE = 1284,      /* "Incorrect data type for operator or @function" */
    CORE_ERR_FORMULA_DIVIDE = 1285,    /* "Division by zero in formula" */
    CORE_ERR_FORMULA_BAD = 1286        /* "Invalid compiled formula" */
};
typedef uint16_t HCOMPUTE;
/* The text of a compiled formula (locked) in a new memory handle (no terminator). */
CoreStatus CORE_API QSFFormulaDecompile(const void *formula, BOOL selection, MemHandle *text, uint16_t *length);
/* A computation over a compiled formula (copied; `flags` is not used). */
CoreStatus CORE_API QSFComputeStart(uint16_t flags, const void *formula, HCOMPUTE *compute);
CoreStatus CORE_API QSFComputeStop(HCOMPUTE compute);
/* Evaluates against an open note (0: none): the result (type word and value)
 * in a new memory handle, whether the note is selected (the SELECT value, else
 * the result's truth) and whether FIELD statements changed it (each may be
 * null). An evaluation error is the answer. */
CoreStatus CORE_API QSFComputeEvaluate(HCOMPUTE compute, NoteHandle note, MemHandle *result, uint16_t *resultLength,
                                       BOOL *matches, BOOL *modified);

/* ---- Full-text index and search (ftindex.cpp) ----
 * The index of a database lies beside its file; FTIndex (re)builds it from
 * the words of the documents' text, text-list and rich-text items. A query:
 * words that must all occur (AND or juxtaposition), alternatives separated
 * by OR or '|', NOT or '!' before a word that must not occur, a trailing '*'
 * for a prefix. A hit's score is its occurrences of the query's words, the
 * best hit 100. */
enum {
    CORE_ERR_FT_NO_HITS = 3874,    /* "No documents found" */
    CORE_ERR_FT_NOT_INDEXED = 3875, /* "The database is not full text indexed" */
    CORE_ERR_FT_QUERY = 3876        /* "Query is not understandable" */
};
enum { FT_SEARCH_SET_COLL = 0x0001, FT_SEARCH_SCORES = 0x0008, FT_SEARCH_SORT_RELEVANCE = 0x0080 };
enum { FT_INDEX_CREATE = 0x0100 };
typedef uint32_t FTSearchHandle;
typedef struct FT_INDEX_STATS {
    uint32_t docsAdded, docsUpdated, docsDeleted, bytesIndexed;
} FT_INDEX_STATS;
/* Builds the index; its statistics to *stats (may be null). */
CoreStatus CORE_API FTIndex(DatabaseHandle db, uint16_t options, const char *stopFile, FT_INDEX_STATS *stats);
/* When the index was built; all zero when there is none. */
CoreStatus CORE_API FTGetLastIndexTime(DatabaseHandle db, TIMEDATE *indexed);
CoreStatus CORE_API FTDeleteIndex(DatabaseHandle db);
CoreStatus CORE_API FTOpenSearch(FTSearchHandle *search);
CoreStatus CORE_API FTCloseSearch(FTSearchHandle search);
/* Runs a query, at most `limit` hits (0: all), only documents of `restrict`
 * when given. With FT_SEARCH_SET_COLL the hits narrow `collection` and
 * *results is a note-id table of them; otherwise *results is a block of 8
 * header bytes (u32 count first), count u32 NoteIds in relevance order and
 * count u8 scores. CORE_ERR_FT_NO_HITS, CORE_ERR_FT_NOT_INDEXED. */
CoreStatus CORE_API FTSearch(DatabaseHandle db, FTSearchHandle *search, CollectionHandle collection, const char *query,
                             uint32_t options, uint16_t limit, MemHandle restrict, uint32_t *count, void *reserved,
                             MemHandle *results);

/* ---- Directory searches (dirsearch.cpp) ----
 * QSFDbOpen of a directory (the data directory, "server!!" for a server's,
 * or a directory below them) gives a handle for QSFSearchStart, which lists
 * the databases below it into a queue: blocks of DIRSEARCH_BLOCK_HEAD bytes
 * (u16 entry count at byte 12, u16 end mark at byte 14) and their entries,
 * each a DIRSEARCH_MATCH and its summary (items of u16 name length, u16 value
 * length, the name, the value with its type word; a zero name length ends
 * them): "$Path" (below the directory), "$Info", "$Length", "$Modified". The
 * last block holds no entries and carries CORE_STS_SEARCH_DONE. A database
 * whose template name (information field 2) is set is a template. */
typedef uint16_t QueueHandle;
typedef uint32_t SearchHandle;
enum { CORE_STS_SEARCH_DONE = 528 /* "No more entries" */, CORE_ERR_QUEUE_EMPTY = 530 /* "The queue is empty" */ };
enum {
    DIRSEARCH_REPLICA_CANDIDATE = 1, /* every database */
    DIRSEARCH_TEMPLATE_CANDIDATE = 2,
    DIRSEARCH_DATABASE = 4, /* not templates */
    DIRSEARCH_TEMPLATE = 5,
    DIRSEARCH_FILETYPE_FLAG = 0x2000,
    DIRSEARCH_BLOCK_HEAD = 18
};
#pragma pack(push, 1)
typedef struct DIRSEARCH_MATCH {
    TIMEDATE dbid;
    TIMEDATE replicaId;
    TIMEDATE modified;
    uint8_t reserved[28];
    uint16_t summaryLength; /* @52 */
} DIRSEARCH_MATCH;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(DIRSEARCH_MATCH) == 54, "DIRSEARCH_MATCH");
CoreStatus CORE_API QueueCreate(QueueHandle *queue);
/* The oldest block of the queue (the caller frees it). CORE_ERR_QUEUE_EMPTY. */
CoreStatus CORE_API QueueGet(QueueHandle queue, MemHandle *block);
/* Deletes the queue and the blocks left in it. */
CoreStatus CORE_API QueueDelete(QueueHandle queue);
/* Lists the directory's databases of kind `fileType` (low byte, DIRSEARCH_*)
 * changed after `since` (null, zero or the wildcard: all) into the queue,
 * in blocks of about `bufferSize` bytes. `formula` and `flags` are not used. */
CoreStatus CORE_API QSFSearchStart(DatabaseHandle directory, MemHandle formula, QueueHandle queue, uint32_t flags,
                                   uint16_t fileType, uint32_t bufferSize, const TIMEDATE *since,
                                   SearchHandle *search);
CoreStatus CORE_API QSFSearchStop(SearchHandle search);
/* The value of a summary item as text (numbers in decimal, times as
 * ConvertTIMEDATEToText writes them), cut to size - 1; FALSE when absent. */
BOOL CORE_API QSFGetSummaryValue(const void *summary, const char *name, char *buffer, uint16_t size);

/* ---- Temporary files and extension libraries (tempfiles.cpp) ---- */

enum { CORE_ERR_NO_ENTRY = 728 /* "The library has no main entry" */ };
/* Creates an empty file of a fresh name beginning with `prefix` in the
 * temporary directory; its path into `path` (CORE_ERR_TOOBIG when it does not
 * fit `size` bytes). */
CoreStatus CORE_API OSCreateTempFile(const char *prefix, char *path, uint16_t size);
/* The file is deleted when the process ends. */
CoreStatus CORE_API OSRegisterTempFile(const char *path);
/* Loads a library and finds its main entry (ordinal 1); the caller frees the
 * module. CORE_ERR_NO_FILE, CORE_ERR_NO_ENTRY (the library is not kept). */
CoreStatus CORE_API OSLoadLibrary(const char *name, uint32_t flags, HMODULE *module, FARPROC *entry);

/* ---- Plain files (osfiles.cpp) ---- */

/* A file handle of the calls below; 0 is none. */
typedef uint32_t FileHandle;
enum {
    CORE_ERR_FILE_OPEN = 266,   /* "Cannot open the file" */
    CORE_ERR_FILE_WRITE = 267,  /* "Cannot write the file" */
    CORE_ERR_IS_DIRECTORY = 268 /* "The path names a directory" */
};
/* 0 when the path exists, *isDirectory (may be null) telling whether it is a
 * directory; CORE_ERR_NO_FILE when it does not. */
CoreStatus CORE_API OSFileExistCheck(const char *path, BOOL *isDirectory);
/* Creates the file or empties an existing one; `mode` 1 opens it for writing
 * too. The caller closes the handle with OSFileClose. CORE_ERR_NO_FILE (no
 * such directory), CORE_ERR_FILE_OPEN. */
CoreStatus CORE_API OSFileCreate(const char *path, uint16_t mode, FileHandle *file);
/* Opens an existing file at its start, as OSFileCreate. */
CoreStatus CORE_API OSFileOpen(const char *path, uint16_t mode, FileHandle *file);
CoreStatus CORE_API OSFileSize(FileHandle file, uint32_t *size);
/* Moves the position to `position` bytes from the start. */
CoreStatus CORE_API OSFileSeek(FileHandle file, uint32_t position);
/* Writes all `length` bytes at the position; CORE_ERR_FILE_WRITE. */
CoreStatus CORE_API OSFileWrite(FileHandle file, const void *data, uint32_t length);
/* Reads up to `length` bytes at the position; the count read to *read (0 at the end). */
CoreStatus CORE_API OSFileRead(FileHandle file, void *buffer, uint32_t length, uint32_t *read);
CoreStatus CORE_API OSFileClose(FileHandle file);

/* ---- Access-control lists (acl.cpp) ----
 *
 * A list is a movable block (MemHandle) of this layout, u16 little-endian
 * unless said: +0 signature 0x4143, +2 version 2, +4 u32 total size, +12
 * number of role slots, +14 offset of the role-name table (16 bytes a slot,
 * NUL-terminated, an empty slot starts with 0), +16 u8 number of hash
 * buckets, +18 offset of the bucket table (a u16 entry offset per bucket, 0 =
 * empty), +20 offset of the list's role bitmap less 6. An entry: +0 offset of
 * the next entry of its bucket (0 = end), +2 tag 0x4145, +4 access level, +6
 * role bitmap (bit n of byte n/8 = role slot n), +16 access flags, +18 name
 * length, +20 the name. A name's bucket is ACLHashName; names compare without
 * case. The calls below check the block and answer CORE_ERR_ACL_INVALID for
 * one of another layout. */
enum {
    ACL_ROLE_SLOTS = 80,
    ACL_ROLE_NAME_SIZE = 16,
    ACL_PRIVILEGES_SIZE = 10,
    ACL_BUCKETS = 32,
    ACL_NAME_MAX = 255,
    ACL_LEVEL_NOACCESS = 0,
    ACL_LEVEL_DEPOSITOR = 1,
    ACL_LEVEL_READER = 2,
    ACL_LEVEL_AUTHOR = 3,
    ACL_LEVEL_EDITOR = 4,
    ACL_LEVEL_DESIGNER = 5,
    ACL_LEVEL_MANAGER = 6,
    OMBRA_TYPE_ACL = 0x0B00 /* the item a database keeps its list in */
};
enum { CORE_ERR_ACL_INVALID = 570, CORE_ERR_ACL_EXISTS = 571, CORE_ERR_ACL_NO_ENTRY = 572 };
/* An entry's access flags. */
enum {
    ACL_FLAG_AUTHOR_NOCREATE = 0x0001, /* an author who may not create documents */
    ACL_FLAG_NODELETE = 0x0004,        /* may not delete documents */
    ACL_FLAG_NOCREATE_AGENT = 0x0008,
    ACL_FLAG_NOCREATE_FOLDER = 0x0010
};
/* A handle opened with a names list (QSFDbOpenExtended) writes only what the
 * access list lets those names write, checked at each write: documents are
 * created by depositors, authors (without ACL_FLAG_AUTHOR_NOCREATE) and
 * editors up; changed by editors up, and by authors named in one of the
 * document's Authors items (ITEM_READWRITERS); deleted by those who may
 * change them, unless ACL_FLAG_NODELETE. Private notes are written by
 * readers up; shared folders made and deleted by designers up and editors
 * (without ACL_FLAG_NOCREATE_FOLDER), documents put in them by editors up;
 * the access list is written by managers, other design notes and the
 * database's information by designers up. A level without the right gives
 * one of these (no access at all: CORE_ERR_NO_ACCESS). A document with
 * entries in its Readers items (ITEM_READERS) is read through such a handle
 * (opened, scanned, searched, in views) only by the names those items or its
 * Authors items give, directly, through a group or as a role ("[Role]") of
 * the access list; opening it otherwise gives CORE_ERR_NOT_AUTHORIZED_READ,
 * deleting it CORE_ERR_NOT_AUTHORIZED_DELETE. */
enum {
    CORE_ERR_NOT_AUTHORIZED_CREATE = 4430, /* "You are not authorized to create documents in this database" */
    CORE_ERR_NOT_AUTHORIZED_EDIT = 4431,   /* "You are not authorized to edit this document" */
    CORE_ERR_NOT_AUTHORIZED_DELETE = 4432, /* "You are not authorized to delete this document" */
    CORE_ERR_NOT_AUTHORIZED_DESIGN = 4433, /* "You are not authorized to change the design of this database" */
    CORE_ERR_NOT_AUTHORIZED_READ = 4434    /* "You are not authorized to read this document" */
};
/* What ACLUpdateEntry changes. */
enum { ACL_UPDATE_NAME = 1, ACL_UPDATE_LEVEL = 2, ACL_UPDATE_ROLES = 4, ACL_UPDATE_FLAGS = 8 };
typedef struct ACL_PRIVILEGES {
    uint8_t bits[ACL_PRIVILEGES_SIZE];
} ACL_PRIVILEGES;
/* The bucket of a name: the 8-bit sum of its first 8 characters in capitals,
 * modulo the bucket count (capitals, so that every case of a name meets it). */
uint16_t CORE_API ACLHashName(const char *name);
/* An empty list; the caller frees it with OSMemFree. */
CoreStatus CORE_API ACLCreate(MemHandle *acl);
/* Adds an entry (name of 1 to 255 characters, level 0 to 6, roles may be
 * null). CORE_ERR_BADARG, CORE_ERR_ACL_EXISTS. */
CoreStatus CORE_API ACLAddEntry(MemHandle acl, const char *name, uint16_t level, const ACL_PRIVILEGES *roles,
                                uint16_t flags);
/* Changes what `what` names of the entry `name`: its name, level (0 to 6),
 * roles or flags. CORE_ERR_BADARG, CORE_ERR_ACL_NO_ENTRY, CORE_ERR_ACL_EXISTS. */
CoreStatus CORE_API ACLUpdateEntry(MemHandle acl, const char *name, uint16_t what, const char *newName,
                                   uint16_t level, const ACL_PRIVILEGES *roles, uint16_t flags);
CoreStatus CORE_API ACLDeleteEntry(MemHandle acl, const char *name);
/* The role name of a slot into `name` (16 bytes; "" for an empty slot). */
CoreStatus CORE_API ACLGetPrivName(MemHandle acl, uint16_t slot, char *name);
/* Names a slot (at most 15 characters; "" empties it). */
CoreStatus CORE_API ACLSetPrivName(MemHandle acl, uint16_t slot, const char *name);
/* A copy of the database's list (an empty one when it has none); the caller
 * frees it with OSMemFree. */
CoreStatus CORE_API QSFDbReadACL(DatabaseHandle db, MemHandle *acl);
/* Writes the list into the database. `reserved` and `method` are not used. */
CoreStatus CORE_API QSFDbStoreACL(DatabaseHandle db, MemHandle acl, uint32_t reserved, uint16_t method);
#define ACL_DEFAULT_NAME "-Default-"
/* Calls `found` for each entry in bucket order; a nonzero answer stops and is returned. */
typedef CoreStatus(CORE_API *ACLENTRYPROC)(void *param, const char *name, uint16_t level,
                                           const ACL_PRIVILEGES *roles, uint16_t flags);
CoreStatus CORE_API ACLEnumEntries(MemHandle acl, ACLENTRYPROC found, void *param);
/* The level of a name: its entry's, else the ACL_DEFAULT_NAME entry's, else
 * no access; a list without entries gives every name manager. */
CoreStatus CORE_API ACLLookupAccess(MemHandle acl, const char *name, uint16_t *level);
/* The level of a names list (UAFGetAccessGroups): the user's own entry's;
 * else the best entry of the user's groups; else the ACL_DEFAULT_NAME
 * entry's, else no access; a list without entries gives manager. */
CoreStatus CORE_API ACLLookupNamesAccess(MemHandle acl, MemHandle names, uint16_t *level);
/* The current ID's level in the database. */
CoreStatus CORE_API QSFDbAccessGet(DatabaseHandle db, uint16_t *level);
/* Copies the access list of one database into another. */
CoreStatus CORE_API QSFDbCopyACL(DatabaseHandle source, DatabaseHandle target);
/* A template's list for a database made from it: its entries, `manager` at
 * level manager and the default entry at `defaultLevel`. */
CoreStatus CORE_API QSFDbCopyTemplateACL(DatabaseHandle source, DatabaseHandle target, const char *manager,
                                         uint16_t defaultLevel);

/* ---- Mail store support (mailsupport.cpp) ---- */

/* A second handle of the database `handle` is open on, for another thread;
 * the caller closes it with QSFDbClose. CORE_ERR_BAD_DBHANDLE. */
CoreStatus CORE_API QSFDbReopen(DatabaseHandle handle, DatabaseHandle *reopened);
/* A thread other than the one that started the core announces its use of the
 * core before its first call and its end after the last. */
CoreStatus CORE_API OSInitThread(void);
void CORE_API OSTermThread(void);
/* Hierarchical user names: "CN=Ann Lee/OU=Sales/O=Acme" (canonical) and
 * "Ann Lee/Sales/Acme" (abbreviated). Abbreviating drops each component's
 * "XX=" label; canonicalising labels the first component CN, the last O and
 * those between OU, and leaves flat and already canonical names as they are.
 * `flags` and `templateName` are not used. The NUL-terminated result and its
 * length; CORE_ERR_TOOBIG (output emptied) when it needs more than `size` bytes. */
CoreStatus CORE_API DNAbbreviate(uint32_t flags, const char *templateName, const char *name, char *output,
                                 uint16_t size, uint16_t *length);
CoreStatus CORE_API DNCanonicalize(uint32_t flags, const char *templateName, const char *name, char *output,
                                   uint16_t size, uint16_t *length);

/* The current ID file, read by the mail store. A context from SECKFMFileRead
 * (CORE_ERR_NO_USER without an ID) is given up with SECKFMKfcTearDown.
 * SECKFMAccess: SECKFM_ACCESS_USER_NAME copies the ID's user into 256 bytes;
 * SECKFM_ACCESS_INFO fills SECKFM_INFO_SIZE bytes whose second 32-bit word is
 * non-zero when the ID has a password; SECKFM_ACCESS_FORGET (no context)
 * drops a taken ID. SECKFMUserInfo(SECKFM_INFO_TAKE) takes the ID, asking the
 * signal-9 handler for its password (CORE_ERR_BAD_PASSWORD when it gives no
 * right one); SECKFM_INFO_RELEASE gives it back. */
enum { SECKFM_ACCESS_USER_NAME = 0x20, SECKFM_ACCESS_INFO = 0x21, SECKFM_ACCESS_FORGET = 0x32 };
enum { SECKFM_INFO_RELEASE = 0, SECKFM_INFO_TAKE = 7, SECKFM_INFO_SIZE = 744 };
enum { CORE_ERR_BAD_PASSWORD = 1103 /* "Wrong password" */ };
CoreStatus CORE_API SECKFMFileRead(uint32_t *context, uint32_t zero1, uint32_t zero2, uint32_t zero3,
                                   uint32_t flags);
CoreStatus CORE_API SECKFMAccess(uint16_t request, uint32_t context, void *record, uint32_t zero);
CoreStatus CORE_API SECKFMKfcTearDown(uint32_t *context);
CoreStatus CORE_API SECKFMUserInfo(uint16_t request, void *zero1, void *zero2);
/* The record a password request (signal 9) hands its handler: the handler
 * answers with KFMSetPasswordFromPrompt and stores 0 in `result` when that
 * accepted the password. */
typedef struct KFMPROMPT {
    uint16_t result;
    uint16_t reserved;
} KFMPROMPT;
enum { OS_SIGNAL_GET_PASSWORD = 9, OS_SIGNAL_COUNT = 16 };
typedef void(CORE_API *OSSIGNALPROC)(KFMPROMPT *record);
/* Installs a process-wide handler and returns the one it replaces. */
OSSIGNALPROC CORE_API OSSetSignalHandler(uint16_t signal, OSSIGNALPROC handler);
/* CORE_ERR_BAD_PASSWORD unless `password` is the ID's. */
CoreStatus CORE_API KFMSetPasswordFromPrompt(KFMPROMPT *prompt, const char *password, uint16_t length);
/* Character-set tables. The product character set is Windows-1252; a table
 * ("v_cp1252.cls", "v_cp437.cls", "v_cp850.cls", "v_cp1200.cls" (UTF-16),
 * "v_cp932.cls", "v_cpbig5.cls", "v_cpks.cls", "v_cpgb.cls", "v_cp866.cls",
 * "v_cp852.cls"; CORE_ERR_NO_FILE for others) translates between it and one
 * native set; the caller frees it with OSMemFree. CLSTranslate translates
 * `length` bytes with the locked table, direction 0 from the product set and
 * 1 into it, writing whole characters only, at most `room` bytes; it returns
 * the bytes written. A character the target set lacks becomes its default;
 * the table of Windows-1252 itself copies. */
CoreStatus CORE_API CLSRead(const char *name, MemHandle *table, uint32_t flags);
uint16_t CORE_API CLSTranslate(const char *source, uint16_t length, char *destination, uint16_t room,
                               const void *table, uint16_t direction);
/* The product set's table, locked and owned by the core. */
const void *CORE_API OSGetVMBCSCLS(void);
/* Where a cut at byte `length` of text in the set of the locked `table`
 * (null: the product set) must go back to so that no character is split:
 * a double-byte character whose second byte lies beyond the cut is left
 * out whole; UTF-16 is cut at whole units. */
uint16_t CORE_API VNL_align_on_char_boundary(const void *table, const char *text, uint16_t length);
/* Deletes a file (a temporary file of an item). CORE_ERR_NO_FILE. */
CoreStatus CORE_API OSFileDelete(const char *path);

/* ---- Mail notes (mailnotes.cpp) ---- */

/* Replaces the item `name` by an 8-byte number item. */
CoreStatus CORE_API QSFItemSetNumber(NoteHandle note, const char *name, const double *value);
/* Entry `index` of a text-list item (a text item has entry 0) into `buffer`
 * (cut to size - 1, terminated); answers its length, 0 (empty buffer) for a
 * missing item or entry. */
uint16_t CORE_API QSFItemGetTextListEntry(NoteHandle note, const char *name, uint16_t index, char *buffer,
                                          uint16_t size);

/* Whether the note carries a signature (an item of OMBRA_TYPE_SIGNATURE or
 * one flagged ITEM_SIGN) and sealed items (ITEM_SEAL); either may be null. */
CoreStatus CORE_API QSFNoteIsSignedOrSealed(NoteHandle note, BOOL *isSigned, BOOL *isSealed);
/* Sealed notes (sealing.cpp). The values of a note's encryptable items
 * (ITEM_SEAL; when no item is flagged, the "Body" and "$FILE" items, which
 * then are) are
 * stored as OMBRA_TYPE_SEALED values: AES-256 cipher text of the value with
 * the note's own key, which the "$Seal" item keeps once for each reader.
 * QSFNoteCopyAndEncrypt gives a copy of the open note sealed for the
 * current user (ENCRYPT_WITH_USER_PUBLIC_KEY) or for the holders of the
 * secret keys its "SecretEncryptionKeys" item names; the copy is written
 * sealed whenever it is updated. CORE_ERR_NOTHING_TO_SEAL,
 * CORE_ERR_NO_SECRET_KEY when the user's ID lacks a named key.
 * QSFNoteDecrypt opens a sealed note with the current user's keys (0 for a
 * note not sealed; CORE_ERR_NO_KEY): the open note is readable and is sealed
 * again, with its own key and readers, when it is written.
 * The user's keys: an RSA key pair in the user's CryptoAPI key container
 * (made on first use) whose public half SECKFMPublishPublicKey enters in
 * the user's person document of the address book ("PublicKey", hex), and
 * named secret keys that SECKFMCreateSecretKey makes, kept in the ID
 * (environment file) encrypted with the user's public key.
 * The private keys serve only once the ID is taken: an ID with a password
 * is taken on first use, asking the signal-9 handler (CORE_ERR_BAD_PASSWORD).
 * MailNote with MAIL_ENCRYPT seals each message for its recipients' public
 * keys (CORE_ERR_NO_PUBLIC_KEY when one has none); with MAIL_SIGN it signs
 * the message as posted. */
enum { OMBRA_TYPE_SEALED = 0x000A };
enum { ENCRYPT_WITH_USER_PUBLIC_KEY = 0x0001 };
enum {
    CORE_ERR_NO_PUBLIC_KEY = 4408,    /* "The recipient has no public key in the address book" */
    CORE_ERR_NOTHING_TO_SEAL = 4409,  /* "The document has no encryptable items" */
    CORE_ERR_NO_SECRET_KEY = 4410,    /* "Your ID has no encryption key of that name" */
    CORE_ERR_SECRET_KEY_EXISTS = 4411 /* "Your ID already has an encryption key of that name" */
};
CoreStatus CORE_API QSFNoteCopyAndEncrypt(NoteHandle note, uint16_t flags, NoteHandle *copy);
CoreStatus CORE_API QSFNoteDecrypt(NoteHandle note, uint16_t flags, void *reserved);
CoreStatus CORE_API SECKFMCreateSecretKey(const char *name);
CoreStatus CORE_API SECKFMPublishPublicKey(void);
/* Signs the note as the current user: a SHA-256 digest of its items (but
 * "$Signature" and "$Seal") signed with the user's RSA key (kept by CryptoAPI
 * in the user's key container, made on first use) into a "$Signature" item
 * that names the signer and carries the public key. CORE_ERR_KEY_FILE when
 * no key can be had. */
CoreStatus CORE_API QSFNoteSign(NoteHandle note);
/* Verifies the note's signature against its items as they are now: the
 * signer's name and the verifying user (each 256 bytes, may be null).
 * CORE_ERR_NOT_SIGNED, CORE_ERR_BAD_SIGNATURE for a note changed since. */
CoreStatus CORE_API QSFNoteVerifySignature(NoteHandle note, char *signer, char *verifier);
/* An attached file: an item (by custom "$FILE") of type OMBRA_TYPE_OBJECT
 * whose value, after the type word, is this record, the stored name
 * (nameLength bytes, from byte 36 of the record) and the file's bytes
 * (fileSize). The file objects that hold OLE storage are object items of
 * the same form with host HOST_OLE, named after the file object. */
enum { ODS_FILEOBJECT = 58 };
enum { OBJECT_FILE = 0, OBJECT_TYPE_MASK = 0x3FFF };
enum { HOST_MSDOS = 0x0000, HOST_OLE = 0x0100, HOST_MAC = 0x0200, HOST_UNKNOWN = 0x0300, HOST_OLELIB = 0x0500,
       HOST_MASK = 0x0F00 };
#pragma pack(push, 1)
typedef struct FILEOBJECT {
    uint16_t objectType; /* OBJECT_FILE in the low 14 bits */
    uint32_t reserved;
    uint16_t nameLength;
    uint16_t hostType;
    uint16_t compression; /* the encoding given when attaching */
    uint16_t attributes;
    uint16_t flags;
    uint32_t fileSize;
    TIMEDATE created;
    TIMEDATE modified;
} FILEOBJECT;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(FILEOBJECT) == 36, "FILEOBJECT");
/* Reads an on-disk record of type `odsType` (ODS_FILEOBJECT only) at `pointer`. CORE_ERR_BADARG. */
CoreStatus CORE_API ODSReadItem(const void *pointer, uint16_t odsType, void *record);
/* Splits a path at its last '\\', '/' or ':' into directory (without the
 * separator; empty when none) and file name, each into 256 bytes (either may
 * be null). CORE_ERR_TOOBIG when a part passes 255 bytes. */
CoreStatus CORE_API OSPathFileName(const char *path, char *directory, char *file);
/* Attaches the file at `path` to the note as a new item `itemName` under
 * `storedName` (null or empty: the file's own name). CORE_ERR_NO_FILE. */
CoreStatus CORE_API QSFNoteAttachFile(NoteHandle note, const char *itemName, uint16_t itemNameLength, const char *path,
                                      const char *storedName, uint16_t encoding);
/* Writes the attached file of item `item` to `path`. CORE_ERR_BADARG for an
 * item that is no attached file. */
CoreStatus CORE_API QSFNoteExtractFile(NoteHandle note, BLOCKID item, const char *path, uint32_t flags);
/* The body (every rich-text item `itemName`, null: "Body", each as
 * ConvertItemToText renders it, joined by `lineDelim`; without one the
 * item's plain text) as plain text into a new file at `path`; its byte size
 * to *size (may be null). */
CoreStatus CORE_API MailGetMessageBodyText(NoteHandle note, const char *itemName, const char *lineDelim,
                                           uint16_t lineLength, BOOL stripTabs, const char *path, uint32_t *size);
/* The body's CD records (every rich-text item, one after another) into a new
 * rich-text file at `path`; its size to *size (may be null). */
CoreStatus CORE_API MailGetMessageBodyComposite(NoteHandle note, const char *itemName, const char *path,
                                                uint32_t *size);

/* ---- Mail submission (mailrouter.cpp) ----
 *
 * A client gathers recipients in two records of the caller's memory,
 * zero-filled: a name-lookup record (MAIL_LOOKUP_SIZE bytes) and a router
 * record (MAIL_ROUTER_SIZE bytes). The fields named here are the ones a
 * caller may read or set; the rest are the core's. Routing arrays are
 * prefixed text lists (OSDArrayAlloc). */
enum {
    MAIL_LOOKUP_SIZE = 24,
    MAIL_LOOKUP_UNRESOLVED = 6,     /* u16: names wait for MailLookupNames */
    MAIL_ROUTER_SIZE = 826,
    MAIL_ROUTER_ARRAY_COUNT = 4,    /* u16: routing arrays in use */
    MAIL_ROUTER_ARRAYS = 10,        /* u32 handles: the routing arrays */
    MAIL_ROUTER_EXPANDED = 812,     /* u32: text list of the groups expanded (0: none) */
    MAIL_ROUTER_EXPANDED_SIZE = 816,/* u16: its size */
    MAIL_ROUTER_SECURE = 818        /* u32: deliver encrypted */
};
/* An empty routing array (the sizes asked for are not used); its locked
 * address to *pointer (may be null). The caller frees it with OSMemFree. */
CoreStatus CORE_API OSDArrayAlloc(uint16_t a, uint16_t b, uint16_t c, uint16_t d, MemHandle *array, void **pointer);
/* A copy of a text list. */
CoreStatus CORE_API ListDuplicate(MemHandle list, BOOL prefixed, MemHandle *copy);
/* Enters the names of a text list (after its type word) or of a text in the
 * router record's first routing array and marks them for lookup. */
CoreStatus CORE_API AddRecipients(void *lookup, void *router, const void *list, uint16_t size, uint16_t type);
/* Enters an address that needs no lookup in the first routing array. */
CoreStatus CORE_API AddAddress(void *router, const char *text, uint16_t length, uint32_t zero1, uint32_t zero2);
/* Resolves the names of `count` prefixed text lists through the first address
 * book of `server` (null or empty: this machine): a person's name becomes its
 * first "FullName", a group ("ListName") its "Members", recorded in the
 * router record's expanded list; a name not found stays as it is. The lists
 * are replaced (new handles and sizes), and so is the first routing array. */
CoreStatus CORE_API MailLookupNames(void *lookup, void *router, const char *server, const char *user,
                                    uint16_t count, const char *const *items, MemHandle *lists, uint16_t *sizes,
                                    uint32_t flags, uint16_t *cancel, uint32_t r1, uint32_t r2, uint32_t r3,
                                    uint32_t r4);
/* Deposits a copy of the note in the router's "mail.box" (of `server`, or of
 * this machine), its "Recipients" the names of the routing array. Signed or
 * sealed mail is refused with CORE_ERR_BADARG; an empty array gives
 * CORE_ERR_NO_SEND_TO. */
CoreStatus CORE_API MailSubmitMessage(NoteHandle note, BOOL sign, BOOL seal, uint32_t zero, MemHandle routing,
                                      const char *server, uint32_t r1, uint32_t r2, uint32_t r3, uint32_t r4);

/* ---- Selection formulas, searches and read marks (mailsearch.cpp) ---- */

enum { CORE_ERR_FORMULA = 1200 /* "Formula error" */ };
/* Compiles a formula (the language above; NULL stands for the empty text,
 * which no number or time equals) into a memory handle the caller frees,
 * and its length. A text that does not compile answers CORE_ERR_FORMULA with
 * the particular error (CORE_ERR_FORMULA_SYNTAX ...) in *compileError and
 * its offset into the text in *errorOffset (the outputs may be null).
 * `selector` and its length, line, column and error length are not used. */
CoreStatus CORE_API QSFFormulaCompile(const char *selector, uint16_t selectorLength, const char *text,
                                      uint16_t length, MemHandle *formula, uint16_t *formulaLength,
                                      uint16_t *compileError, uint16_t *errorLine, uint16_t *errorColumn,
                                      uint16_t *errorOffset, uint16_t *errorLength);
#pragma pack(push, 1)
/* What a search hands its routine for each note. */
typedef struct SEARCH_MATCH {
    UNIVERSALNOTEID unid; /* @0 */
    NoteId id;            /* @16 */
    uint16_t noteClass;   /* @20 */
    TIMEDATE modified;    /* @22 */
    uint8_t reserved[19];
    uint8_t seFlags;      /* @49: SE_DELETED */
    uint8_t matchFlags;   /* @50: SEARCH_MATCH_FORMULA */
} SEARCH_MATCH;
#pragma pack(pop)
CORE_STATIC_ASSERT(sizeof(SEARCH_MATCH) == 51, "SEARCH_MATCH");
enum { SE_DELETED = 0x80, SEARCH_MATCH_FORMULA = 0x01 };
typedef CoreStatus(CORE_API *SEARCHPROC)(void *context, const SEARCH_MATCH *match, const void *summary);
/* Calls `routine` once for each note of a class in `classMask` (0: documents)
 * changed after *since (null, zero or the wildcard: every note), telling
 * whether the compiled formula (0: none, every note matches) selects it; a
 * routine's nonzero answer stops the search and is returned. Since a time,
 * the notes deleted after it come too, with SE_DELETED and no formula match
 * (a database keeps what it needs of its deleted notes for this). *until
 * (may be null) becomes the mark for the next search. `viewTitle` and
 * `flags` are not used. */
CoreStatus CORE_API QSFSearch(DatabaseHandle db, MemHandle formula, const char *viewTitle, uint16_t flags,
                              uint16_t classMask, const TIMEDATE *since, SEARCHPROC routine, void *context,
                              TIMEDATE *until);
/* Each user (the current ID's) has read marks in a database. A collection
 * opened with an unread table (QIFOpenCollection) fills it with the ids of
 * its documents the user has not read; QIFUpdateFilters writes the table
 * back (a document of the collection missing from it is read, one in it
 * unread) and fills it afresh, new documents included. */
CoreStatus CORE_API QIFUpdateFilters(CollectionHandle collection, uint16_t flags);
/* Kept for callers that tie a table to a database; the stand-in needs nothing. */
CoreStatus CORE_API QSFDbAssociateUnreadList(DatabaseHandle db, MemHandle table);

#ifdef __cplusplus
}
#endif

#endif
