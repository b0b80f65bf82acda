// URL parsing and resolution, escapes.
#include "www.h"

#include "../src/navlog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The parts of one address, as views into its text. `path` holds an absolute
// path without its leading "/" when `absolute` is set, else the relative path
// as written.
struct UrlParts {
    std::string_view access, host, path, anchor;
    bool hasAccess = false, hasHost = false, absolute = false, hasAnchor = false;
};

bool IsSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

UrlParts Split(const char* name)
{
    UrlParts parts;
    std::string_view text = name ? name : "";
    size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        parts.anchor = text.substr(hash + 1);
        parts.hasAnchor = true;
        text = text.substr(0, hash);
    }
    // A scheme is a run of name characters ended by ":" before any "/" or "?".
    size_t i = 0;
    while (i < text.size() && IsSchemeChar(text[i]))
        i++;
    // A leading ":" names no scheme, and a run that ends in "/" or at the end of the text is left
    // as part of the path.
    if (i > 0 && i < text.size() && text[i] == ':') {
        parts.access = text.substr(0, i);
        parts.hasAccess = true;
        text = text.substr(i + 1);
    }
    if (text.compare(0, 2, "//") == 0) {
        // The search starts behind the "//". With no further "/" the whole rest is the host and
        // the path stays empty.
        size_t slash = text.find('/', 2);
        parts.host = text.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
        parts.hasHost = true;
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    if (!text.empty() && text[0] == '/') {
        parts.absolute = true;
        parts.path = text.substr(1);
    } else {
        parts.path = text;
    }
    return parts;
}

bool CaselessEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The C locale's case: ASCII letters only, without a library call per byte.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? (char)(c + ('a' - 'A')) : c; };
    for (size_t i = 0; i < a.size(); i++)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool EndsWith(std::string_view text, const char* tail)
{
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The copy comes from malloc and is the caller's to free; operation only names the caller in the
// out-of-memory log.
char* NewText(const std::string& text, const char* operation)
{
    char* copy = (char*)malloc(text.size() + 1);
    if (!copy) {
        NAVLogOutOfMemory("wwwlib\\parse", operation);
        return nullptr;
    }
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Characters that stay as they are, by escape mask: letters and digits for
// every mask; the rest as listed.
bool Acceptable(unsigned char c, unsigned char mask)
{
    if (isalnum(c) && c < 0x80)
        return true;
    // strchr also finds the terminating zero, hence the extra test of c.
    if (strchr("*-._@", c) && c)
        return true;
    if ((mask & (URL_XPALPHAS | URL_PATH)) && c == '+')
        return true;
    if ((mask & URL_PATH) && c && strchr("/:~=&;,$!'()", c))
        return true;
    return false;
}

// Gives -1 for anything else, including the terminating zero, which HTUnEscape relies on at the
// end of its text.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = (char)tolower((unsigned char)c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

char* HTParse(const char* name, const char* related, int wanted)
{
    UrlParts given = Split(name);
    UrlParts base = Split(related);
    bool punct = (wanted & PARSE_PUNCTUATION) != 0;
    // Every part comes from one of the two texts, plus at most "://", "/" and "#".
    size_t capacity = (name ? strlen(name) : 0) + (related ? strlen(related) : 0) + 8;
    // put does not check the room, so new punctuation has to fit in the 8 spare bytes. At most 5
    // go to ":", "//", "/" and "#", and one to the ending zero.
    char* result = (char*)malloc(capacity);
    if (!result) {
        NAVLogOutOfMemory("wwwlib\\parse", "HTParse");
        return nullptr;
    }
    size_t length = 0;
    auto put = [&](std::string_view part) {
        memcpy(result + length, part.data(), part.size());
        length += part.size();
    };

    std::string_view access = given.hasAccess ? given.access : base.access;
    bool hasAccess = given.hasAccess || base.hasAccess;
    if ((wanted & PARSE_ACCESS) && hasAccess) {
        put(access);
        if (punct)
            put(":");
    }

    // The base's host and path count only when both name the same scheme.
    bool sameAccess = !given.hasAccess || CaselessEqual(given.access, base.access);
    bool hostFromName = given.hasHost;
    if (wanted & PARSE_HOST) {
        bool have = hostFromName || (sameAccess && base.hasHost);
        if (have) {
            std::string_view host = hostFromName ? given.host : base.host;
            // A scheme's default port is left out, so "h:80" becomes "h" for http but stays as it
            // is for gopher.
            if (CaselessEqual(access, "http") && EndsWith(host, ":80"))
                host.remove_suffix(3);
            else if (CaselessEqual(access, "gopher") && EndsWith(host, ":70"))
                host.remove_suffix(3);
            else if (CaselessEqual(access, "gopher") && EndsWith(host, "+"))
                host.remove_suffix(1);
            if (punct)
                put("//");
            put(host);
        }
    }

    if (wanted & PARSE_PATH) {
        std::string_view head, tail;  // the path is head + tail
        bool absolute = false;
        if (given.absolute) {
            tail = given.path;
            absolute = true;
        } else if (!given.path.empty() && !hostFromName) {
            if (sameAccess && base.absolute) {
                // The + 1 keeps the "/" in head. A base path without one, such as "b.html", leaves
                // head empty, and name's path simply replaces it.
                size_t slash = base.path.rfind('/');
                head = slash == std::string_view::npos ? std::string_view() : base.path.substr(0, slash + 1);
                tail = given.path;
                absolute = true;
            } else {
                tail = given.path;
            }
        } else if (!hostFromName && sameAccess && base.absolute) {
            // name has neither path nor host, as in "#top", so the base's path stands whole.
            tail = base.path;
            absolute = true;
        }
        if (absolute) {
            char* full = result + length;
            put("/");
            put(head);
            put(tail);
            // HTSimplify needs the ending zero. It edits in place and can only shorten the text,
            // so the room still suffices.
            result[length] = 0;
            HTSimplify(full);
            size_t simplified = strlen(full);
            // Without punctuation the leading "/" goes too. HTSimplify keeps that first byte, so
            // simplified is at least 1 here.
            if (!punct) {
                memmove(full, full + 1, simplified - 1);
                simplified--;
            }
            // Count from the shortened path, or the anchor would land behind leftover bytes.
            length = (size_t)(full - result) + simplified;
        } else {
            put(head);
            put(tail);
        }
    }

    // Only name's own anchor counts; the base's is not inherited.
    if ((wanted & PARSE_ANCHOR) && given.hasAnchor) {
        if (punct)
            put("#");
        put(given.anchor);
    }
    result[length] = 0;

    NAVLOG_IF(NAVTRACE_URL, 13307, 0, "HTParse", "name", HTWithoutPassword(name).c_str(), "related",
              HTWithoutPassword(related).c_str());
    return result;
}

namespace {

// The first "/../" from `p` on, or null (a loop of our own: it is asked of
// every link of a page, and the C library's strstr is slow here).
char* FindStepBack(char* p)
{
    for (; *p; p++)
        if (p[0] == '/' && p[1] == '.' && p[2] == '.' && p[3] == '/')
            return p;
    return nullptr;
}

}  // namespace

// Removes each step that a following "/../" takes back, in place: "/a/b/../../c" becomes
// "/a/../c", then "/c". A "/../" with no step before it stays, as in "/../a". Pass only the path:
// in a full address the host would look like a step.
char* HTSimplify(char* path)
{
    if (!path)
        return path;
    // Each pass either returns or drops at least five bytes, so the loop ends. It starts over from
    // path because a removal can bring another "/../" up against a real step.
    for (;;) {
        char* dots = FindStepBack(path);
        // Find a "/../" that follows a real step (not the start, not another "..").
        while (dots) {
            char* step = dots;
            while (step > path && step[-1] != '/')
                step--;
            // In "/../../a" the second match has ".." before it, which is no step that could be
            // dropped.
            bool real = step > path && step < dots && !(dots - step == 2 && step[0] == '.' && step[1] == '.');
            if (real) {
                // step[-1] is the "/" before the step: keep it, drop "step/../".
                memmove(step, dots + 4, strlen(dots + 4) + 1);
                break;
            }
            // dots + 3 is the closing "/", which may itself open the next "/../".
            dots = FindStepBack(dots + 3);
        }
        if (!dots)
            return path;
    }
}

char* HTRelative(const char* name, const char* base)
{
    if (!name)
        return nullptr;
    if (!base)
        base = "";
    char* nameSite = HTParse(name, "", PARSE_ACCESS | PARSE_HOST | PARSE_PUNCTUATION);
    char* baseSite = HTParse(base, "", PARSE_ACCESS | PARSE_HOST | PARSE_PUNCTUATION);
    // A failed HTParse counts as a different site, which leaves the full address in use.
    bool sameSite = nameSite && baseSite && strcasecomp(nameSite, baseSite) == 0;
    free(nameSite);
    free(baseSite);
    if (!sameSite)
        return NewText(name, "HTRelative");
    // The common part up to and including its last "/".
    size_t common = 0, lastSlash = 0;
    // Remember the last common "/", not the last equal byte: "/ab" and "/ac" share "/a", but a
    // name cannot be split.
    while (name[common] && name[common] == base[common]) {
        if (name[common] == '/')
            lastSlash = common + 1;
        common++;
    }
    std::string result;
    for (const char* p = base + lastSlash; *p; p++)
        if (*p == '/')
            result += "../";
    result += name + lastSlash;
    return NewText(result, "HTRelative");
}

std::string HTWithoutPassword(const char* address)
{
    std::string text = address ? address : "";
    if (text.find('@') == std::string::npos)
        return text;
    size_t slashes = text.find("//");
    if (slashes == std::string::npos)
        return text;
    size_t hostStart = slashes + 2;
    size_t hostEnd = text.find_first_of("/?#", hostStart);
    // Searching backwards from the end of the host lets a password contain an "@" itself, and
    // ignores an "@" later in the path.
    size_t at = text.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
    if (at == std::string::npos || at < hostStart)
        return text;
    size_t colon = text.find(':', hostStart);
    // A first colon behind the "@" starts a port, not a password.
    if (colon == std::string::npos || colon > at)
        return text;
    return text.erase(colon, at - colon);
}

// A space, 0x20, becomes "%20". No mask lets "%" through, so escaping a second time turns "%20"
// into "%2520". The result is malloc'd, and null text gives an empty one.
char* HTEscape(const char* text, unsigned char mask)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; p++) {
        if (Acceptable(*p, mask)) {
            result += (char)*p;
        } else {
            result += '%';
            result += hex[*p >> 4];
            result += hex[*p & 15];
        }
    }
    char* copy = (char*)malloc(result.size() + 1);
    if (!copy) {
        NAVLogOutOfMemory("wwwlib\\parse", "HTEscape");
        return nullptr;
    }
    memcpy(copy, result.c_str(), result.size() + 1);
    return copy;
}

// Decodes in place, which works because three bytes become one and out never gets ahead of in.
char* HTUnEscape(char* text)
{
    if (!text)
        return text;
    char* out = text;
    for (char* in = text; *in;) {
        int high, low;
        // The order of the tests matters: in[2] is read only once in[1] has proved to be a hex
        // digit, not the ending zero. "%41" gives 4 * 16 + 1 = 65, an "A"; a "%" without two hex
        // digits is copied as it is.
        if (in[0] == '%' && (high = HexValue(in[1])) >= 0 && (low = HexValue(in[2])) >= 0) {
            *out++ = (char)(high * 16 + low);
            in += 3;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
    return text;
}

char* HTStrip(char* text)
{
    if (!text)
        return text;
    char* start = text;
    while (*start && isspace((unsigned char)*start))
        start++;
    size_t length = strlen(start);
    while (length && isspace((unsigned char)start[length - 1]))
        length--;
    // Moving the text to the front, rather than returning start, keeps the caller's pointer the
    // one to free. The two ranges can overlap, hence memmove. Text of blanks alone ends up empty.
    memmove(text, start, length);
    text[length] = 0;
    return text;
}
