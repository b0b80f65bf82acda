// Loading a page into a text, the URL forms and page titles.
#include "page.h"

#include "cache.h"
#include "cdwriter.h"
#include "htext.h"
#include "image.h"
#include "navlog.h"

#include "../wwwlib/www.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int interrupted;

char* url_canonicalize(const char* url, const char* base)
{
    return HTParse(url, base ? base : "", PARSE_CANONICAL);
}

char* url_canonicalize_keep_anchor(const char* url, const char* base)
{
    char* canonicalBase = url_canonicalize(base ? base : "", "");
    char* result = canonicalBase ? HTParse(url, canonicalBase, PARSE_ALL) : nullptr;
    free(canonicalBase);
    return result;
}

char* url_extract_anchor(const char* url)
{
    return HTParse(url, "", PARSE_ANCHOR);
}

char* url_extract_access(const char* url, const char* base)
{
    return HTParse(url, base ? base : "", PARSE_ACCESS);
}

static char* NewText(const std::string& text, const char* module, const char* operation)
{
    char* copy = (char*)malloc(text.size() + 1);
    if (!copy) {
        NAVLogOutOfMemory(module, operation);
        return nullptr;
    }
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char* url_canonicalize_local(const char* path)
{
    if (!path)
        return nullptr;
    if (path[0] == '/')
        return NewText(std::string("file://localhost") + path, "src\\www", "url_canonicalize_local");
    // "C:\dir" becomes "/C:/dir": a URL path, whatever the directory's length.
    char dir[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof dir, dir);
    std::string base = length == 0 || length >= sizeof dir ? std::string() : std::string(dir, length);
    for (char& c : base)
        c = c == '\\' ? '/' : c;
    if (!base.empty() && base[0] != '/')
        base.insert(0, "/");
    if (!base.empty() && base.back() == '/')
        base.pop_back();
    return NewText("file://localhost" + base + "/" + path, "src\\www", "url_canonicalize_local");
}

int LoadURLToBuffer(const char* url, char** text)
{
    *text = nullptr;
    // The previous record's bytes belong to whoever took them.
    free(HTMainText);
    HTMainText = nullptr;
    int status = HTLoadAbsolute(url);
    switch (status) {
    case HT_LOADED:
    case HT_NO_DATA:  // its text is the marker that the page is to stay as it is
    case HT_BAD_REQUEST:
    case HT_UNAUTHORIZED:
    case HT_PAYMENT:
    case HT_FORBIDDEN:
    case HT_NOT_FOUND:
    case HT_INTERNAL_ERROR:
    case HT_NOT_IMPLEMENTED:
        *text = HText_takeText(HTMainText);
        return status;
    case HT_INTERRUPTED:
        interrupted = 1;
        return status;
    default: {
        // Sized for the URL that is shown, which after a redirect is the target.
        const char* shown = AlternateURL ? AlternateURL : url;
        static const char kFormat[] =
            "<H1>ERROR</H1> Requested document (URL %s) could not be accessed.<p>The information server either is "
            "not accessible or is refusing to serve the document to you.<p>";
        size_t size = strlen(shown) + sizeof kFormat;
        *text = (char*)malloc(size);
        if (!*text) {
            NAVLogOutOfMemory("src\\www", "LoadURLToBuffer");
            return status;
        }
        snprintf(*text, size, kFormat, shown);
        return status;
    }
    }
}

int LoadURLToFile(const char* url, const char* path)
{
    std::string target = path ? path : "";
    DumpToFilename = &target[0];
    DumpToFile = 1;
    int status = HTLoadAbsolute(url);
    DumpToFile = 0;
    DumpToFilename = nullptr;
    if (status == HT_INTERRUPTED)
        interrupted = 1;
    return status == HT_LOADED ? 1 : 0;
}

char* MakeTitle(const char* url)
{
    std::string u = url ? url : "";
    auto begins = [&u](const char* head) { return u.compare(0, strlen(head), head) == 0; };
    auto rest = [&u](size_t from) { return from < u.size() ? u.substr(from) : std::string(); };
    std::string title;
    if (begins("news:") && u.find('@') != std::string::npos)
        title = "USENET article " + rest(5);
    else if (begins("news:"))
        title = "USENET newsgroup " + rest(5);
    else if (begins("nntp:") && u.find('/') != std::string::npos)
        title = "USENET article " + rest(5);
    else if (begins("nntp:"))
        title = "USENET newsgroup " + rest(5);
    else if (begins("file:///"))
        title = "Local file " + rest(8);
    else if (begins("file://localhost/"))
        title = "Local file " + rest(16);
    else if (begins("file:"))
        title = "Remote file " + rest(u.compare(0, 7, "file://") == 0 ? 7 : 5);
    else if (begins("ftp:"))
        title = "Remote file " + rest(6);
    else if (begins("http:"))
        title = "HTTP file " + rest(6);
    else
        title = "Untitled URL " + u;
    return NewText(title, "src\\www", "MakeTitle");
}

char* startup_document;
char* target_anchor;

int open_initial_document()
{
    if (!startup_document)
        return 0;
    if (strchr(startup_document, ':'))
        return load_document_text(startup_document, nullptr);
    char* local = url_canonicalize_local(startup_document);
    int status = local ? load_document_text(local, nullptr) : 0;
    free(local);
    return status;
}

int load_document_text(const char* url, const char* base)
{
    free(target_anchor);
    target_anchor = url_extract_anchor(url);
    if (url[0] == '#') {
        NAVLogMessage(13277, 0, url);
        return 0;
    }
    interrupted = 0;
    char* canonical = url_canonicalize(url, "");
    if (!canonical)
        return 0;
    char* text = nullptr;
    int status = LoadURLToBuffer(canonical, &text);
    std::string page = canonical, linkBase = canonical;
    if (AlternateURL) {
        // The URL asked for keeps the page (its stub is the one being opened);
        // the redirect's target is where its links lead from, and the target's
        // reply decides whether the page is permanent.
        linkBase = AlternateURL;
        free(target_anchor);
        target_anchor = url_extract_anchor(AlternateURL);
        HTParentAnchor* asked = HTAnchor_parent(HTAnchor_findAddress(canonical));
        HTParentAnchor* reached = HTAnchor_parent(HTAnchor_findAddress(AlternateURL));
        if (asked && reached)
            HTAnchor_setStatus(asked, HTAnchor_status(reached));
    }
    free(canonical);
    // Only a page loaded whole becomes permanent: an error page after a 2xx
    // status line (a cut reply, an unknown 2xx code) is retried next time.
    if (status != HT_LOADED) {
        HTParentAnchor* anchor = HTAnchor_parent(HTAnchor_findAddress(page.c_str()));
        if (anchor && HTAnchor_status(anchor) == 2)
            HTAnchor_setStatus(anchor, 4);
    }
    static const char* const kRejected[] = {"telnet:", "tn3270:", "rlogin:"};
    bool rejected = text && strncmp(text, "<access-override>", 17) == 0;
    for (const char* access : kRejected)
        rejected = rejected || strncmp(page.c_str(), access, 7) == 0;
    if (rejected) {
        NAVLogMessage(13115, 0, page.c_str());
        free(text);
    } else if (text) {
        convert_document(page.c_str(), text, linkBase.c_str());
    } else {
        NAVLOG_IF(NAVTRACE_STARTUP, 13276, 0);
    }
    return status;
}

int convert_document(const char* url, char* text, const char* base)
{
    const uint32_t plain = FONT_DEFAULT, fixed = 0x0A000004;
    HTMLInitialize(url, plain, fixed, plain, plain, plain, plain, plain, plain, fixed, fixed, fixed);
    AddURLToCache(url);
    free(cached_url);
    cached_url = url_canonicalize(base && *base ? base : url, "");
    free(url_base_override);
    url_base_override = nullptr;
    // The page's HTML as it came, stored beside its rich text: the parser
    // reads the text in place and leaves it as it was, and frees it only
    // after the note is written (an empty text sooner: its HTML is "").
    raw_html_text = text && *text ? text : "";
    if (!text)
        text = NewText("", "src\\www", "convert_document");
    html_writer = ConvertToCD;
    html_image_loader = LoadImage;
    loading_inlined_images = 1;
    interrupted = 0;
    SetImageCacheFlushWatermark();
    HTMLSetText(text, nullptr, nullptr);
    loading_inlined_images = 0;
    interrupted = 0;
    raw_html_text = nullptr;
    free(target_anchor);
    target_anchor = nullptr;
    if (url_base_override)
        AddURLToCache(url_base_override);
    return 1;
}
