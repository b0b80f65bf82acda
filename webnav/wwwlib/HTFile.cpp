// The "file" access method (fetched over FTP from the URL's host) and the
// suffix map from file names to formats and encodings.
#include "www.h"

#include "../src/navlog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// 12 bytes: the suffix, its format, its encoding (lower case).
struct HTSuffix {
    // Owned by the entry: HTSetSuffix allocates the copy and HTFileClear frees it, while the two
    // atoms below are only referenced.
    char* suffix;
    HTAtom* rep;
    HTAtom* encoding;
};
static_assert(sizeof(HTSuffix) == 12, "HTSuffix is 12 bytes");

HTList* suffixes;            // newest first
bool initialised;            // the built-in entries and the suffix file are in
HTSuffix noSuffix;           // "*": files without a suffix
HTSuffix unknownSuffix;      // "*.*": files with an unknown suffix

// Compares the last strlen(tail) characters, ignoring case. For "PAGE.HTML" and ".html" the
// lengths are 9 and 5, so the comparison starts at offset 4. The length test comes first, so the
// offset cannot go below the start of the name.
bool EndsWithNoCase(const char* name, const char* tail)
{
    size_t n = strlen(name), t = strlen(tail);
    return n >= t && strcasecomp(name + n - t, tail) == 0;
}

}  // namespace

// Adds a mapping without removing an earlier one for the same suffix. Lookups walk the list from
// the newest entry, so the later call wins. The two wildcard names overwrite their fixed records
// instead and never enter the list.
void HTSetSuffix(const char* suffix, const char* format, const char* encoding)
{
    HTSuffix* entry;
    if (strcmp(suffix, "*") == 0) {
        entry = &noSuffix;
    } else if (strcmp(suffix, "*.*") == 0) {
        entry = &unknownSuffix;
    } else {
        if (!suffixes && !(suffixes = HTList_new()))
            return;
        entry = (HTSuffix*)calloc(1, sizeof(HTSuffix));
        // The entry is linked only after its suffix has been copied, because the lookups pass
        // entry->suffix to strlen without a null check.
        if (!entry || !HTSACopy(&entry->suffix, suffix)) {
            free(entry);
            NAVLogOutOfMemory("wwwlib\\file", "HTSetSuffix");
            return;
        }
        HTList_addObject(suffixes, entry);
    }
    entry->rep = format ? HTNodeCreate(format) : nullptr;
    char lower[64];
    // Lower case gives encodings that differ only in case the same atom. Names are cut at 63
    // characters, and a null encoding becomes "binary".
    snprintf(lower, sizeof lower, "%s", encoding ? encoding : "binary");
    for (char* p = lower; *p; p++)
        *p = (char)tolower((unsigned char)*p);
    entry->encoding = HTNodeCreate(lower);
}

// Frees the entries but keeps the empty list for reuse. Resetting the flag makes the next lookup
// rebuild the map. Strings returned by HTFileSuffix point into these entries and are invalid
// afterwards.
void HTFileClear()
{
    if (suffixes) {
        while (HTSuffix* entry = (HTSuffix*)HTList_removeLastObject(suffixes)) {
            free(entry->suffix);
            free(entry);
        }
    }
    noSuffix.rep = noSuffix.encoding = nullptr;
    unknownSuffix.rep = unknownSuffix.encoding = nullptr;
    initialised = false;
}

// The map builds itself on first use.
static void EnsureInit()
{
    if (!initialised)
        HTFileInit();
}

// Strips a query or a compression suffix, then takes the first entry whose suffix ends the name.
// "page.html.gz" is cut to "page.html", reports 2 through compressed and yields text/html.
// *encoding is written only on a match, so the caller must preset it.
HTFormat HTFileFormat(const char* filename, HTAtom** encoding, HTFormat deflt, int* compressed)
{
    EnsureInit();
    char* name = nullptr;
    if (!HTSACopy(&name, filename ? filename : ""))
        return deflt;
    int packed = 0;
    // A query and a compression suffix are alternatives: "a.gz?x" loses "?x" but keeps ".gz",
    // reports 0 and then matches the ".gz" entry of the map.
    if (char* query = strrchr(name, '?')) {
        *query = 0;
    } else {
        size_t n = strlen(name);
        if (n >= 2 && strcmp(name + n - 2, ".Z") == 0) {
            packed = 1;
            name[n - 2] = 0;
            NAVLOG_IF(NAVTRACE_URL, 13347, 0, filename);
        } else if (n >= 2 && strcmp(name + n - 2, ".z") == 0) {
            packed = 2;
            name[n - 2] = 0;
            NAVLOG_IF(NAVTRACE_URL, 13348, 0, filename);
        } else if (n >= 3 && strcmp(name + n - 3, ".gz") == 0) {
            packed = 2;
            name[n - 3] = 0;
            NAVLOG_IF(NAVTRACE_URL, 13348, 0, filename);
        }
    }
    if (compressed)
        *compressed = packed;
    HTFormat format = nullptr;
    for (int i = 0; HTSuffix* entry = (HTSuffix*)HTList_objectAt(suffixes, i); i++)
        if (EndsWithNoCase(name, entry->suffix)) {
            if (encoding)
                *encoding = entry->encoding;
            format = entry->rep;
            break;
        }
    free(name);
    return format ? format : deflt;
}

// Reverse lookup, where the newest suffix of a format wins. With the built-in entries alone,
// text/html gives ".html", since it is added after ".htm". The result belongs to the map, and
// callers must not free it.
const char* HTFileSuffix(HTFormat format)
{
    EnsureInit();
    for (int i = 0; HTSuffix* entry = (HTSuffix*)HTList_objectAt(suffixes, i); i++)
        if (entry->rep == format)
            return entry->suffix;
    return "";
}

const char* HTFileMimeType(const char* filename, const char* deflt)
{
    // The null default lets a missing match be told apart from a found format, so that deflt is
    // returned as a plain string.
    HTFormat format = HTFileFormat(filename, nullptr, nullptr, nullptr);
    return format ? format->name : deflt;
}

// Each line holds a type followed by its suffixes without dots: "text/html htm HTML" adds ".htm"
// and ".html" and counts 2. Returns the number of suffixes passed to HTSetSuffix, or -1 when the
// file cannot be opened.
int HTLoadExtensionsConfigFile(const char* filename)
{
    NAVTRACE(NAVTRACE_URL, "NAV: Loading extension map/config file %s\n", filename);
    FILE* file = fopen(filename, "r");
    if (!file) {
        NAVTRACE(NAVTRACE_NET, "NAV: No extension map file %s\n", filename);
        return -1;
    }
    int count = 0;
    char line[258];
    while (fgets(line, sizeof line, file)) {
        size_t n = strlen(line);
        // A line longer than the limit: its rest is skipped, not read as a line.
        bool whole = n > 0 && line[n - 1] == '\n';
        char* cursor = line;
        char* type = HTNextField(&cursor);
        if (type && *type != '#') {
            while (char* field = HTNextField(&cursor)) {
                // A suffix ends up in temporary file names: letters and digits only.
                bool plain = *field != 0;
                for (const char* p = field; *p; p++)
                    plain = plain && isalnum((unsigned char)*p) && (unsigned char)*p < 0x80;
                if (!plain) {
                    NAVTRACE(NAVTRACE_URL, "HTLoadExtensions: Suffix %s refused\n", field);
                    continue;
                }
                // A field has at most 257 characters, the most fgets puts into line, so the dot
                // and the terminator still fit.
                char suffix[260];
                snprintf(suffix, sizeof suffix, ".%s", field);
                for (char* p = suffix; *p; p++)
                    *p = (char)tolower((unsigned char)*p);
                NAVTRACE(NAVTRACE_URL, "HTLoadExtensions: Setting suffix %s to %s\n", suffix, type);
                HTSetSuffix(suffix, type, "binary");
                count++;
            }
        }
        // A last line without a newline also comes here, and the loop then stops at once on EOF.
        if (!whole) {
            int c;
            while ((c = fgetc(file)) != EOF && c != '\n')
                ;
        }
    }
    fclose(file);
    return count;
}

// Adds to whatever is in the list, so a rebuild must call HTFileClear first, as HTReInit does, or
// the entries are doubled.
void HTFileInit()
{
    initialised = true;
    NAVLOG_IF(NAVTRACE_URL, MSG_TRACE_TWO, 0, "HTFileInit", "Initing the default extension map");
    static const char* const kBuiltIn[][2] = {
        {".z", "application/octet-stream"}, {".gz", "application/octet-stream"}, {".zip", "application/zip"},
        {".gif", "image/gif"},              {".jpg", "image/jpeg"},               {".jpeg", "image/jpeg"},
        {".xbm", "image/x-xbitmap"},        {".htm", "text/html"},                {".html", "text/html"},
        {".text", "text/plain"},            {".txt", "text/plain"},               {".mime", "message/rfc822"},
    };
    for (const auto& entry : kBuiltIn)
        HTSetSuffix(entry[0], entry[1], "binary");
    // Loaded after the built-in table so that its entries are newer and override it. The result is
    // ignored: without the file, the built-in entries stand alone.
    HTLoadExtensionsConfigFile(global_extension_map);
}

// The format worked out here serves the trace only; the transfer gets the unchanged address.
int HTLoadFile(const char* address, HTParentAnchor* anchor, HTFormat output, HTStream* sink)
{
    char* path = HTParse(address, "", PARSE_PATH | PARSE_PUNCTUATION);
    NAVTRACE(NAVTRACE_URL, "HTLoadFile: %s is %s\n", address,
             HTAtom_name(HTFileFormat(path, nullptr, HTNodeCreate("text/plain"), nullptr)));
    free(path);
    return HTFTPLoad(address, anchor, output, sink);
}

char* HTLocalName(const char* address)
{
    char* access = HTParse(address, "", PARSE_ACCESS);
    char* host = HTParse(address, "", PARSE_HOST);
    char* path = nullptr;
    if (access && host && strcmp(access, "file") == 0 &&
        (!*host || strcasecomp(host, "localhost") == 0 || strcasecomp(host, HTHostName()) == 0)) {
        path = HTParse(address, "", PARSE_PATH | PARSE_PUNCTUATION);
        HTUnEscape(path);
    }
    free(access);
    free(host);
    return path;
}

int HTEditable(const char* path)
{
    // The conditional covers the whole && chain, so a null path or a failed stat gives 0.
    struct stat info;
    return path && stat(path, &info) == 0 && (info.st_mode & S_IWRITE) ? 1 : 0;
}
