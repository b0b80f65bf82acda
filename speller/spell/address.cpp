// Addresses in running text: web addresses, e-mail addresses and file paths
// are no words of any language. Manuals and licences are full of them, and
// users expect a speller to leave them alone rather than flag each one.
#include "chars.h"

namespace {

bool IsAlnum(const uint32_t* att, char c) { return IsLetter(att, c) || (Att(att, c) & AT_DIGIT); }

// A character of a host name or of an address's local part.
bool IsHostChar(const uint32_t* att, char c) { return IsAlnum(att, c) || c == '.' || c == '-' || c == '_'; }

bool StartsWith(const char* s, const char* prefix) {
    for (; *prefix; ++s, ++prefix)
        if (*s != *prefix) return false;
    return true;
}

// "scheme://" with a scheme of two letters or more ("http://", "file://").
bool IsWebAddress(const char* p, const uint32_t* att) {
    if (StartsWith(p, "www.") && IsAlnum(att, p[4])) return true;
    int letters = 0;
    while (IsLetter(att, p[letters])) ++letters;
    return letters >= 2 && StartsWith(p + letters, "://");
}

// local@host.domain: a local part, then a host with a period inside it.
bool IsMailAddress(const char* p, const uint32_t* att) {
    int local = 0;
    while (IsHostChar(att, p[local]) || p[local] == '+') ++local;
    if (!local || p[local] != '@') return false;
    const char* host = p + local + 1;
    int n = 0;
    bool dotted = false;
    while (IsHostChar(att, host[n])) {
        dotted |= host[n] == '.' && n > 0 && IsAlnum(att, host[n + 1]);
        ++n;
    }
    return dotted;
}

// "/usr/share", "~/.profile", "./configure", "../lib", "C:\TEMP".
bool IsPath(const char* p, const uint32_t* att) {
    const char* rest = nullptr;
    if (p[0] == '/') rest = p + 1;
    else if (StartsWith(p, "~/") || StartsWith(p, "./")) rest = p + 2;
    else if (StartsWith(p, "../")) rest = p + 3;
    else if (IsLetter(att, p[0]) && p[1] == ':' && p[2] == '\\') rest = p + 3;
    return rest && (IsAlnum(att, *rest) || *rest == '.' || *rest == '_');
}

}  // namespace

bool SLaddress(const char* token, const uint32_t* att) {
    const char* p = token;
    while (*p == '(' || *p == '[' || *p == '<' || *p == '"' || *p == '\'' || *p == '`' || *p == '\xAB') ++p;
    return IsWebAddress(p, att) || IsMailAddress(p, att) || IsPath(p, att);
}
