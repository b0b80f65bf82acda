// URL parsing and resolution, escapes.
#include "www.h"

#include "../src/navlog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The parts of one address. `path` holds an absolute path without its leading
// "/" when `absolute` is set, else the relative path as written.
struct UrlParts {
    std::string access, host, path, anchor;
    bool hasAccess = false, hasHost = false, absolute = false, hasAnchor = false;
};

UrlParts Split(const char* name)
{
    UrlParts parts;
    std::string text = name ? name : "";
    size_t hash = text.find('#');
    if (hash != std::string::npos) {
        parts.anchor = text.substr(hash + 1);
        parts.hasAnchor = true;
        text.resize(hash);
    }
    // A scheme is a run of name characters ended by ":" before any "/" or "?".
    size_t i = 0;
    while (i < text.size() && (isalnum((unsigned char)text[i]) || strchr("+-.", text[i])))
        i++;
    if (i > 0 && i < text.size() && text[i] == ':') {
        parts.access = text.substr(0, i);
        parts.hasAccess = true;
        text.erase(0, i + 1);
    }
    if (text.compare(0, 2, "//") == 0) {
        size_t slash = text.find('/', 2);
        parts.host = text.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        parts.hasHost = true;
        text = slash == std::string::npos ? std::string() : text.substr(slash);
    }
    if (!text.empty() && text[0] == '/') {
        parts.absolute = true;
        parts.path = text.substr(1);
    } else {
        parts.path = text;
    }
    return parts;
}

bool EndsWith(const std::string& text, const char* tail)
{
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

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
    if (strchr("*-._@", c) && c)
        return true;
    if ((mask & (URL_XPALPHAS | URL_PATH)) && c == '+')
        return true;
    if ((mask & URL_PATH) && c && strchr("/:~=&;,$!'()", c))
        return true;
    return false;
}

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
    std::string result;
    bool punct = (wanted & PARSE_PUNCTUATION) != 0;

    const std::string& access = given.hasAccess ? given.access : base.access;
    bool hasAccess = given.hasAccess || base.hasAccess;
    if ((wanted & PARSE_ACCESS) && hasAccess) {
        result += access;
        if (punct)
            result += ':';
    }

    // The base's host and path count only when both name the same scheme.
    bool sameAccess = !given.hasAccess || strcasecomp(given.access.c_str(), base.access.c_str()) == 0;
    bool hostFromName = given.hasHost;
    if (wanted & PARSE_HOST) {
        bool have = hostFromName || (sameAccess && base.hasHost);
        if (have) {
            std::string host = hostFromName ? given.host : base.host;
            if (strcasecomp(access.c_str(), "http") == 0 && EndsWith(host, ":80"))
                host.resize(host.size() - 3);
            else if (strcasecomp(access.c_str(), "gopher") == 0 && EndsWith(host, ":70"))
                host.resize(host.size() - 3);
            else if (strcasecomp(access.c_str(), "gopher") == 0 && EndsWith(host, "+"))
                host.resize(host.size() - 1);
            if (punct)
                result += "//";
            result += host;
        }
    }

    if (wanted & PARSE_PATH) {
        std::string path;
        bool absolute = false;
        if (given.absolute) {
            path = given.path;
            absolute = true;
        } else if (!given.path.empty() && !hostFromName) {
            if (sameAccess && base.absolute) {
                size_t slash = base.path.rfind('/');
                path = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + given.path;
                absolute = true;
            } else {
                path = given.path;
            }
        } else if (!hostFromName && sameAccess && base.absolute) {
            path = base.path;
            absolute = true;
        }
        if (absolute) {
            std::string full = "/" + path;
            std::string simplified(full);
            HTSimplify(&simplified[0]);
            simplified.resize(strlen(simplified.c_str()));
            result += punct ? simplified : simplified.substr(1);
        } else {
            result += path;
        }
    }

    if ((wanted & PARSE_ANCHOR) && given.hasAnchor) {
        if (punct)
            result += '#';
        result += given.anchor;
    }

    NAVLOG_IF(NAVTRACE_URL, 13307, 0, "HTParse", "name", HTWithoutPassword(name).c_str(), "related",
              HTWithoutPassword(related).c_str());
    return NewText(result, "HTParse");
}

char* HTSimplify(char* path)
{
    if (!path)
        return path;
    for (;;) {
        char* dots = strstr(path, "/../");
        // Find a "/../" that follows a real step (not the start, not another "..").
        while (dots) {
            char* step = dots;
            while (step > path && step[-1] != '/')
                step--;
            bool real = step > path && step < dots && !(dots - step == 2 && step[0] == '.' && step[1] == '.');
            if (real) {
                // step[-1] is the "/" before the step: keep it, drop "step/../".
                memmove(step, dots + 4, strlen(dots + 4) + 1);
                break;
            }
            dots = strstr(dots + 3, "/../");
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
    bool sameSite = nameSite && baseSite && strcasecomp(nameSite, baseSite) == 0;
    free(nameSite);
    free(baseSite);
    if (!sameSite)
        return NewText(name, "HTRelative");
    // The common part up to and including its last "/".
    size_t common = 0, lastSlash = 0;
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
    size_t slashes = text.find("//");
    if (slashes == std::string::npos)
        return text;
    size_t hostStart = slashes + 2;
    size_t hostEnd = text.find_first_of("/?#", hostStart);
    size_t at = text.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
    if (at == std::string::npos || at < hostStart)
        return text;
    size_t colon = text.find(':', hostStart);
    if (colon == std::string::npos || colon > at)
        return text;
    return text.erase(colon, at - colon);
}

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

char* HTUnEscape(char* text)
{
    if (!text)
        return text;
    char* out = text;
    for (char* in = text; *in;) {
        int high, low;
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
    memmove(text, start, length);
    text[length] = 0;
    return text;
}
