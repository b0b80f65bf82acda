/* A small native ODBC driver for unixODBC that answers SQLBrowseConnect level by
 * level, so that the query library's browse and login paths meet a real driver.
 * Built for i386 Linux (the side Wine's odbc32 reaches) and registered in the
 * tests' odbcinst.ini. Everything it does comes from its data source's odbc.ini
 * section:
 *   BrowseLevels  the answers of the levels, separated by "|", e.g.
 *                 "SERVER:Server=?|DATABASE:Database=?;UID:Login ID=?;PWD:Password=?"
 *   Password      the only password it accepts (any when absent)
 *   BrowseFail    the level (1-based) whose request it refuses with an error
 *   Catalogs      catalogue names SQLTables lists for the "%" pattern, "," between
 * A request must give the keyword its previous answer asked for first (else it is
 * refused), and the level after the last answer completes the connection. */
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* The ODBC types and codes are spelled out here rather than taken from the ODBC headers. They must
   match the sizes the driver manager uses, since its calls pass these types directly. */
typedef short SQLSMALLINT;
typedef unsigned short SQLUSMALLINT;
typedef short SQLRETURN;
typedef long SQLINTEGER; /* i386: 32 bits */
typedef unsigned long SQLUINTEGER;
typedef void* SQLPOINTER;
typedef unsigned char SQLCHAR;

#define SQL_SUCCESS 0
#define SQL_SUCCESS_WITH_INFO 1
#define SQL_NEED_DATA 99
#define SQL_NO_DATA 100
#define SQL_ERROR (-1)
#define SQL_INVALID_HANDLE (-2)
#define SQL_NTS (-3)
#define SQL_NULL_DATA (-1)

/* Keeps the entry points visible to the driver manager's symbol lookup even if the library is
   built with hidden visibility. */
#define EXPORT __attribute__((visibility("default")))

/* Shared by levels, catalogs, gathered, rows and the request and answer buffers. The plain strcpy
   calls between them rely on these sizes being equal, so they must change together. */
enum { TEXT_SIZE = 2048 };

/* The one error a handle can hold. Fail overwrites it and SQLError hands it out once, clearing
   pending. */
struct Diagnostic {
    char state[6];
    char message[256];
    int pending;
};

/* Nothing here records an error on an environment, so SQLError answers SQL_NO_DATA for one. */
struct Env {
    struct Diagnostic diag;
};

/* State of a connection across its browse calls. It is allocated zeroed, so it starts at level 0
   and unconnected; LoadSource fills the settings from odbc.ini at the start of each connect. */
struct Dbc {
    struct Diagnostic diag;
    char dsn[256];
    char levels[TEXT_SIZE];
    char password[256];
    char catalogs[TEXT_SIZE];
    /* Zero when there is no BrowseFail entry, which matches no level because counting starts at 1. */
    int failLevel;
    int level;               /* browse calls answered so far */
    char asked[64];          /* keyword the last answer asked for first */
    char gathered[TEXT_SIZE];/* what the requests gave, for the final answer */
    int connected;
};

/* A statement and its one kind of result, a list of names. The connection is borrowed, not owned,
   and must still exist when SQLTables reads its catalogues. */
struct Stmt {
    struct Diagnostic diag;
    struct Dbc* dbc;
    char rows[TEXT_SIZE];    /* catalogue names, "," between */
    /* Points into rows at the next name to fetch. Null means no open result; pointing at the
       terminating zero means that the rows are used up. */
    const char* next;
    char current[256];
};

typedef int (*ProfileFn)(const char*, const char*, const char*, char*, int, const char*);

/* Reads one odbc.ini entry through unixODBC's installer library, found at run time and kept in a
   static pointer. If the library or function cannot be found, out stays empty, so the entry looks
   absent; the lookup is tried again on the next call. */
static void Profile(const char* dsn, const char* key, char* out, int size)
{
    static ProfileFn get;
    out[0] = 0;
    if (!get) {
        void* lib = dlopen("libodbcinst.so.2", RTLD_NOW);
        get = lib ? (ProfileFn)dlsym(lib, "SQLGetPrivateProfileString") : 0;
    }
    if (get)
        get(dsn, key, "", out, size, "odbc.ini");
}

/* Records an error for a later SQLError, replacing an earlier one that was not fetched. Longer
   messages are cut to 255 characters. */
static void Fail(struct Diagnostic* d, const char* state, const char* message)
{
    strncpy(d->state, state, 5);
    /* strncpy adds no terminator when the source fills the count, and a five-character state such
       as 28000 does just that. */
    d->state[5] = 0;
    strncpy(d->message, message, sizeof(d->message) - 1);
    d->message[sizeof(d->message) - 1] = 0;
    d->pending = 1;
}

/* Copies a text given ODBC fashion, either with a byte count or with SQL_NTS for a zero-terminated
   one, and always terminates the result. Too long a text is cut: "north" into 4 bytes gives "nor".
   The size must be at least 1, because size - 1 would wrap at 0; callers pass a sizeof or check
   first. */
static void Copy(char* to, size_t size, const char* from, int length)
{
    size_t n = length == SQL_NTS ? strlen(from) : (size_t)length;
    if (n >= size)
        n = size - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

/* Value of the first `key` in a "K=V;K=V" text, into `out`; 0 when absent. A
 * value in braces may hold ";" ("}}" stands for "}"). */
static int Attribute(const char* text, const char* key, char* out, size_t size)
{
    size_t klen = strlen(key);
    const char* p = text;
    while (*p) {
        const char* equals = strchr(p, '=');
        /* Text without a further "=" holds no more attributes. */
        if (!equals)
            break;
        /* Comparing the lengths first keeps UID from matching a longer keyword that merely begins
           with it. Letter case does not matter. */
        int match = (size_t)(equals - p) == klen && strncasecmp(p, key, klen) == 0;
        const char* v = equals + 1;
        size_t n = 0;
        /* Values of other keywords are scanned by the same rules, so that separators inside them
           are not taken for attributes. Looking for PWD in UID={scott;PWD=x};PWD=wrong finds
           wrong, not x. */
        if (*v == '{') {
            /* Stops at a "}" that is not followed by another. For a pair, the first is skipped and
               the second stored, so {a}}b;c} gives a}b;c. */
            for (v++; *v && !(*v == '}' && v[1] != '}'); v++) {
                if (*v == '}')
                    v++;
                /* Leaves room for the terminator. A value that is too long is cut, but the scan
                   still runs to its end. */
                if (match && n + 1 < size)
                    out[n++] = *v;
            }
            if (*v == '}')
                v++;
        } else {
            for (; *v && *v != ';'; v++)
                if (match && n + 1 < size)
                    out[n++] = *v;
        }
        if (match) {
            out[n] = 0;
            return 1;
        }
        p = *v == ';' ? v + 1 : v;
    }
    return 0;
}

/* Must run before PasswordAccepted, which compares with the password read here. Each entry missing
   from the section overwrites the previous setting with an empty text. */
static void LoadSource(struct Dbc* c, const char* dsn)
{
    char fail[32];
    /* The copy leaves the last byte alone, and that byte is zero from the calloc of the
       connection. */
    strncpy(c->dsn, dsn, sizeof(c->dsn) - 1);
    Profile(dsn, "BrowseLevels", c->levels, sizeof(c->levels));
    Profile(dsn, "Password", c->password, sizeof(c->password));
    Profile(dsn, "Catalogs", c->catalogs, sizeof(c->catalogs));
    Profile(dsn, "BrowseFail", fail, sizeof(fail));
    /* An absent entry is read as empty text, for which atoi gives 0, the value that refuses no
       level. */
    c->failLevel = atoi(fail);
}

/* The answer of level `n` (0-based) into `out`; 0 past the last. */
static int LevelAnswer(const struct Dbc* c, int n, char* out, size_t size)
{
    const char* p = c->levels;
    /* A source without BrowseLevels has no levels, so its first request already completes the
       connection. */
    if (!*p)
        return 0;
    /* Steps over n separators. With "A|B", n = 1 ends at B, and n = 2 finds no second "|" and
       reports that the levels are used up. */
    for (; n > 0; n--) {
        p = strchr(p, '|');
        if (!p)
            return 0;
        p++;
    }
    const char* end = strchr(p, '|');
    size_t len = end ? (size_t)(end - p) : strlen(p);
    if (len >= size)
        len = size - 1;
    memcpy(out, p, len);
    out[len] = 0;
    return 1;
}

/* An exact, case-sensitive comparison. An empty stored password accepts whatever is given, and no
   password at all. */
static int PasswordAccepted(const struct Dbc* c, const char* given)
{
    return !c->password[0] || strcmp(c->password, given) == 0;
}

EXPORT SQLRETURN SQLAllocEnv(void** env)
{
    *env = calloc(1, sizeof(struct Env));
    return *env ? SQL_SUCCESS : SQL_ERROR;
}

EXPORT SQLRETURN SQLFreeEnv(void* env)
{
    free(env);
    return SQL_SUCCESS;
}

/* The zeroed block matters: level 0 makes the first SQLBrowseConnect expect a DSN, and pending 0
   means there is no error to report. */
EXPORT SQLRETURN SQLAllocConnect(void* env, void** dbc)
{
    (void)env;
    *dbc = calloc(1, sizeof(struct Dbc));
    return *dbc ? SQL_SUCCESS : SQL_ERROR;
}

EXPORT SQLRETURN SQLFreeConnect(void* dbc)
{
    free(dbc);
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLConnect(void* dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                            SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength)
{
    struct Dbc* c = dbc;
    char name[256], password[256];
    (void)uid;
    (void)uidLength;
    Copy(name, sizeof(name), (const char*)dsn, dsnLength);
    /* A null password counts as empty. The length is replaced by SQL_NTS along with it, so that
       the caller's length is not applied to the substitute text. */
    Copy(password, sizeof(password), pwd ? (const char*)pwd : "", pwd ? pwdLength : SQL_NTS);
    LoadSource(c, name);
    if (!PasswordAccepted(c, password)) {
        Fail(&c->diag, "28000", "[QtBrowse]password refused");
        return SQL_ERROR;
    }
    c->connected = 1;
    return SQL_SUCCESS;
}

/* Each call checks the request against the previous answer, counts a level and gives the next
   answer. With two levels, DSN=x is answered with the SERVER question, SERVER=alpha with the
   DATABASE and login question, both as SQL_NEED_DATA. The third request finds no level left, so
   the password is checked and SQL_SUCCESS returns everything gathered. */
EXPORT SQLRETURN SQLBrowseConnect(void* dbc, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                  SQLSMALLINT outSize, SQLSMALLINT* outLength)
{
    struct Dbc* c = dbc;
    char request[TEXT_SIZE], answer[TEXT_SIZE], value[256];
    Copy(request, sizeof(request), (const char*)in, inLength);
    if (c->level == 0) {
        if (!Attribute(request, "DSN", value, sizeof(value))) {
            Fail(&c->diag, "IM002", "[QtBrowse]no data source named");
            return SQL_ERROR;
        }
        LoadSource(c, value);
        strcpy(c->gathered, "DSN=");
        /* The 5 bytes set aside are "DSN=" and the terminator. */
        strncat(c->gathered, value, sizeof(c->gathered) - 5);
    } else if (!Attribute(request, c->asked, value, sizeof(value))) {
        Fail(&c->diag, "HY000", "[QtBrowse]the request lacks the keyword asked for");
        return SQL_ERROR;
    } else {
        size_t used = strlen(c->gathered);
        /* The 2 covers the ";" and the terminator. A request that does not fit is left out whole
           rather than cut. */
        if (used + strlen(request) + 2 < sizeof(c->gathered)) {
            strcat(c->gathered, ";");
            strcat(c->gathered, request);
        }
    }
    /* Counted before the comparison, which makes BrowseFail 1-based: 1 refuses the request with
       the DSN, 2 the one that answers the first level. */
    c->level++;
    if (c->failLevel == c->level) {
        Fail(&c->diag, "08001", "[QtBrowse]told to fail at this level");
        /* Back to the start, so the next browse must begin with a DSN again. */
        c->level = 0;
        return SQL_ERROR;
    }
    if (!LevelAnswer(c, c->level - 1, answer, sizeof(answer))) {
        /* Past the last level: the connection is made. */
        char given[256] = "";
        /* Searched in all that was gathered, so the password may have come at any level. Without
           one, given stays empty. */
        Attribute(c->gathered, "PWD", given, sizeof(given));
        /* Reset before the password check, so that a refused login also starts over from the DSN. */
        c->level = 0;
        if (!PasswordAccepted(c, given)) {
            Fail(&c->diag, "28000", "[QtBrowse]password refused");
            return SQL_ERROR;
        }
        c->connected = 1;
        strcpy(answer, c->gathered);
    } else {
        /* An answer looks like SERVER:Server=?, and the text before the colon is the keyword to
           expect next. A leading "*", with which ODBC marks an optional attribute, is not part of
           it, so *APP:App=? gives APP. */
        const char* colon = strchr(answer, ':');
        const char* start = answer[0] == '*' ? answer + 1 : answer;
        size_t n = colon ? (size_t)(colon - start) : 0;
        if (n >= sizeof(c->asked))
            n = sizeof(c->asked) - 1;
        memcpy(c->asked, start, n);
        c->asked[n] = 0;
    }
    /* The answer is cut to the caller's buffer, while the length below is that of the full answer,
       which lets the caller notice the cut. */
    if (out && outSize > 0)
        Copy((char*)out, (size_t)outSize, answer, SQL_NTS);
    if (outLength)
        *outLength = (SQLSMALLINT)strlen(answer);
    /* The flag is set only once the levels are used up and the password is accepted, so until then
       the caller is told to go on. */
    return c->connected ? SQL_SUCCESS : SQL_NEED_DATA;
}

/* Connects in one step from a complete request. It ignores the window and the completion mode, so
   it asks the user nothing, and returns the request itself as the completed connection string. */
EXPORT SQLRETURN SQLDriverConnect(void* dbc, void* window, SQLCHAR* in, SQLSMALLINT inLength,
                                  SQLCHAR* out, SQLSMALLINT outSize, SQLSMALLINT* outLength,
                                  SQLUSMALLINT completion)
{
    struct Dbc* c = dbc;
    char request[TEXT_SIZE], value[256], password[256] = "";
    (void)window;
    (void)completion;
    Copy(request, sizeof(request), (const char*)in, inLength);
    /* A request that names no DSN is refused, because the driver has no other source of settings. */
    if (!Attribute(request, "DSN", value, sizeof(value))) {
        Fail(&c->diag, "IM002", "[QtBrowse]no data source named");
        return SQL_ERROR;
    }
    LoadSource(c, value);
    Attribute(request, "PWD", password, sizeof(password));
    if (!PasswordAccepted(c, password)) {
        Fail(&c->diag, "28000", "[QtBrowse]password refused");
        return SQL_ERROR;
    }
    c->connected = 1;
    if (out && outSize > 0)
        Copy((char*)out, (size_t)outSize, request, SQL_NTS);
    if (outLength)
        *outLength = (SQLSMALLINT)strlen(request);
    return SQL_SUCCESS;
}

/* Resetting the level also abandons a browse that was only partly done, as ODBC lets SQLDisconnect
   do. */
EXPORT SQLRETURN SQLDisconnect(void* dbc)
{
    struct Dbc* c = dbc;
    c->connected = 0;
    c->level = 0;
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLError(void* env, void* dbc, void* stmt, SQLCHAR* state, SQLINTEGER* native,
                          SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length)
{
    /* The innermost handle given decides; the others are not consulted even when it has no error. */
    struct Diagnostic* d = stmt ? &((struct Stmt*)stmt)->diag
                         : dbc  ? &((struct Dbc*)dbc)->diag
                         : env  ? &((struct Env*)env)->diag : 0;
    if (!d || !d->pending)
        return SQL_NO_DATA;
    /* Cleared on reading, so a caller that loops until SQL_NO_DATA stops after one error. */
    d->pending = 0;
    /* Six bytes are the five-character state and its terminator. */
    if (state)
        memcpy(state, d->state, 6);
    if (native)
        *native = 1;
    if (message && size > 0)
        Copy((char*)message, (size_t)size, d->message, SQL_NTS);
    if (length)
        *length = (SQLSMALLINT)strlen(d->message);
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLGetInfo(void* dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                            SQLSMALLINT* length)
{
    /* The answer to each type not named below. The version given there, 02.50, fits the ODBC 2
       entry points this driver exports, such as SQLAllocEnv, SQLError and SQLTransact. */
    const char* text = "N";
    (void)dbc;
    if (type == 77) /* SQL_DRIVER_ODBC_VER */
        text = "02.50";
    else if (type == 6) /* SQL_DRIVER_NAME */
        text = "libqtbrowse.so";
    if (value && size > 0)
        Copy((char*)value, (size_t)size, text, SQL_NTS);
    if (length)
        *length = (SQLSMALLINT)strlen(text);
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLGetConnectOption(void* dbc, SQLUSMALLINT option, SQLPOINTER value)
{
    (void)dbc;
    (void)option;
    if (value)
        *(SQLUINTEGER*)value = option == 102 ? 1 : 0; /* autocommit on, read-write */
    return SQL_SUCCESS;
}

/* Accepts each option without storing it, so SQLGetConnectOption goes on giving its fixed values. */
EXPORT SQLRETURN SQLSetConnectOption(void* dbc, SQLUSMALLINT option, SQLUINTEGER value)
{
    (void)dbc;
    (void)option;
    (void)value;
    return SQL_SUCCESS;
}

/* Reports success because the driver keeps no data that could be committed or rolled back. */
EXPORT SQLRETURN SQLTransact(void* env, void* dbc, SQLUSMALLINT type)
{
    (void)env;
    (void)dbc;
    (void)type;
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLAllocStmt(void* dbc, void** stmt)
{
    struct Stmt* s = calloc(1, sizeof(struct Stmt));
    if (!s)
        return SQL_ERROR;
    /* The zeroed statement has a null next, so a fetch before SQLTables finds no rows. */
    s->dbc = dbc;
    *stmt = s;
    return SQL_SUCCESS;
}

EXPORT SQLRETURN SQLFreeStmt(void* stmt, SQLUSMALLINT option)
{
    /* Dropping releases the statement itself. The other options just end the result, after which
       SQLFetch gives SQL_NO_DATA until SQLTables runs again. */
    if (option == 1) /* SQL_DROP */
        free(stmt);
    else
        ((struct Stmt*)stmt)->next = 0;
    return SQL_SUCCESS;
}

/* Only the catalogue listing ("%" as the catalogue, nothing else given). */
EXPORT SQLRETURN SQLTables(void* stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                           SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength,
                           SQLCHAR* type, SQLSMALLINT typeLength)
{
    struct Stmt* s = stmt;
    (void)catalogLength;
    (void)schema;
    (void)schemaLength;
    (void)table;
    (void)tableLength;
    (void)type;
    (void)typeLength;
    /* Starts from an empty list, so a call that asks for something else succeeds with no rows
       instead of failing. */
    s->rows[0] = 0;
    if (catalog && catalog[0] == '%')
        strcpy(s->rows, s->dbc->catalogs);
    /* The rows are a copy, so loading another source into the connection does not disturb a
       listing being read. */
    s->next = s->rows;
    return SQL_SUCCESS;
}

/* SQLTables results have five columns in ODBC: catalogue, schema, table, type and remarks. */
EXPORT SQLRETURN SQLNumResultCols(void* stmt, SQLSMALLINT* count)
{
    (void)stmt;
    *count = 5;
    return SQL_SUCCESS;
}

/* Takes one name off the list. From "north,south" the first call copies north and moves next past
   the comma, the second copies south and moves next to the terminating zero, and the third returns
   SQL_NO_DATA. */
EXPORT SQLRETURN SQLFetch(void* stmt)
{
    struct Stmt* s = stmt;
    if (!s->next || !*s->next)
        return SQL_NO_DATA;
    const char* end = strchr(s->next, ',');
    size_t len = end ? (size_t)(end - s->next) : strlen(s->next);
    if (len >= sizeof(s->current))
        len = sizeof(s->current) - 1;
    memcpy(s->current, s->next, len);
    s->current[len] = 0;
    s->next = end ? end + 1 : s->next + strlen(s->next);
    return SQL_SUCCESS;
}

/* Gives the catalogue name for column 1 and null for the others, as text whatever type is asked
   for. Each call starts again at the beginning of the name, so a long value is not delivered in
   pieces. */
EXPORT SQLRETURN SQLGetData(void* stmt, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER value,
                            SQLINTEGER size, SQLINTEGER* indicator)
{
    struct Stmt* s = stmt;
    const char* text = column == 1 ? s->current : "";
    (void)type;
    /* A null is reported through the indicator alone; the value buffer is left untouched. */
    if (column != 1) {
        if (indicator)
            *indicator = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    if (value && size > 0)
        Copy((char*)value, (size_t)size, text, SQL_NTS);
    if (indicator)
        *indicator = (SQLINTEGER)strlen(text);
    return SQL_SUCCESS;
}
