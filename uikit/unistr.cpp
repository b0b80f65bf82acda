// String functions on internal strings.
#include "unistr.h"

#include <cctype>
#include <cstdlib>

#include "facet.h"

namespace {

// A given object wins; otherwise the service object is fetched through fc. With no fc either, the
// answer is null.
RVSCLS* SetObject(RVSCLS* cls) { return cls ? cls : (fc ? fc->ServiceGetPtr(VXS_CLS) : nullptr); }

// The set object in set 1 for the life of one call.
class InternalSet {
public:
    // Switches only when the object is in another set. If it is already in set 1, neither
    // constructor nor destructor changes it, so a nested use leaves the outer one's set alone.
    explicit InternalSet(RVSCLS* cls) : cls_(SetObject(cls)) {
        previous_ = VXSCall<int>(cls_, RVSCLS_CURRENT);
        if (previous_ != RVS_CS_UNICODE) VXSCall<int>(cls_, RVSCLS_SETCURRENT, (int)RVS_CS_UNICODE);
    }
    // Runs after the caller's return expression has been evaluated, so the result is still
    // computed in set 1.
    ~InternalSet() {
        if (previous_ != RVS_CS_UNICODE) VXSCall<int>(cls_, RVSCLS_SETCURRENT, previous_);
    }
    RVSCLS* operator->() const { return cls_; }
    RVSCLS* get() const { return cls_; }

private:
    RVSCLS* cls_;
    int previous_;
};

// The terminator is not a member of the set, so c = 0 answers false.
bool InSet(WCHAR c, const WCHAR* set) {
    for (; *set; set++)
        if (*set == c) return true;
    return false;
}

}  // namespace

// Counts 16-bit units, so a surrogate pair counts as two.
long WINAPI UNIstrlen(const WCHAR* s) {
    long n = 0;
    while (s[n]) n++;
    return n;
}

// Length in bytes without the terminator: "ab" gives 4.
long WINAPI UNIstrlenb(const WCHAR* s) { return 2 * UNIstrlen(s); }

WCHAR* WINAPI UNIstrcpy(WCHAR* d, const WCHAR* s) {
    WCHAR* p = d;
    while ((*p++ = *s++) != 0) {}
    return d;
}

WCHAR* WINAPI UNIstrncpy(WCHAR* d, const WCHAR* s, long n) {
    for (long i = 0; i < n; i++)
        if ((d[i] = s[i]) == 0) break;
    return d;
}

WCHAR* WINAPI UNIstrcpyASC(WCHAR* d, const char* a) {
    long i = 0;
    // Going through unsigned char keeps high bytes positive: 0xE9 becomes 0x00E9, not 0xFFE9. The
    // test looks at the character just copied, so the terminator is copied too.
    do d[i] = (unsigned char)a[i];
    while (a[i++]);
    return d;
}

WCHAR* WINAPI UNIstrncpyASC(WCHAR* d, const char* a, long n) {
    for (long i = 0; i < n; i++)
        if ((d[i] = (unsigned char)a[i]) == 0) break;
    return d;
}

WCHAR* WINAPI UNIstrcat(WCHAR* d, const WCHAR* s) {
    UNIstrcpy(d + UNIstrlen(d), s);
    return d;
}

// The result can be passed as d to the next append, which then measures an empty string instead of
// scanning the whole text again.
WCHAR* WINAPI UNIstrcatEnd(WCHAR* d, const WCHAR* s) {
    WCHAR* end = d + UNIstrlen(d);
    UNIstrcpy(end, s);
    return end + UNIstrlen(s);
}

// Orders by unsigned 16-bit value with no regard to language or case, and answers exactly -1, 0 or
// 1.
int WINAPI UNIstrcmp(const WCHAR* a, const WCHAR* b) {
    for (;; a++, b++) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

int WINAPI UNIstrncmp(const WCHAR* a, const WCHAR* b, long n) {
    for (long i = 0; i < n; i++) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (!a[i]) return 0;
    }
    return 0;
}

// The loop ends before the terminator is compared, so searching for 0 answers null.
WCHAR* WINAPI UNIstrchr(const WCHAR* s, WCHAR ch) {
    for (; *s; s++)
        if (*s == ch) return const_cast<WCHAR*>(s);
    return nullptr;
}

WCHAR* WINAPI UNIstrpbrk(const WCHAR* s, const WCHAR* set) {
    for (; *s; s++)
        if (InSet(*s, set)) return const_cast<WCHAR*>(s);
    return nullptr;
}

// The check of s[n] comes first because InSet answers false for 0, and the count would otherwise
// run past the terminator.
long WINAPI UNIstrcspn(const WCHAR* s, const WCHAR* set) {
    long n = 0;
    while (s[n] && !InSet(s[n], set)) n++;
    return n;
}

long WINAPI UNIstrspn(const WCHAR* s, const WCHAR* set) {
    long n = 0;
    while (s[n] && InSet(s[n], set)) n++;
    return n;
}

WCHAR* WINAPI UNIstrstr(const WCHAR* s, const WCHAR* t) {
    // An empty t matches at the start of s.
    if (!*t) return const_cast<WCHAR*>(s);
    long len = UNIstrlen(t);
    for (; *s; s++)
        if (UNIstrncmp(s, t, len) == 0) return const_cast<WCHAR*>(s);
    return nullptr;
}

// With s = ",a,b" and "," as delimiter the answer points at "a" and s becomes ",a", 0, "b". The
// caller has to work out where to continue, and must first know whether a delimiter was
// overwritten or the string ended there.
WCHAR* WINAPI UNIstrtok(WCHAR* s, const WCHAR* delimiters) {
    WCHAR* start = s + UNIstrspn(s, delimiters);
    if (!*start) return nullptr;
    WCHAR* end = start + UNIstrcspn(start, delimiters);
    if (*end) *end = 0;
    return start;
}

// Writes exactly n characters and adds no terminator.
void WINAPI UNIstrset(WCHAR* s, WCHAR ch, long n) {
    for (long i = 0; i < n; i++) s[i] = ch;
}

// The range check comes first because ispunct accepts only unsigned char values and EOF.
int WINAPI UNIispunct(WCHAR ch) { return ch <= 0x7F && ispunct(ch); }

int WINAPI UNIstrxlateASC(const char* a, WCHAR* d) {
    UNIstrcpyASC(d, a);
    return 0;
}

long WINAPI UNIstrxlate(const char* p, WCHAR* d, RVSCLS* cls) {
    return UNIstrxlate(p, d, RVS_CS_PLATFORM, RVS_CS_UNICODE, cls);
}

long WINAPI UNIstrxlate(const void* s, void* d, int from, int to, RVSCLS* cls) {
    return VXSCall<long>(SetObject(cls), RVSCLS_XLATE, s, d, from, to);
}

long WINAPI UNIstrnxlate(const char* p, WCHAR* d, long n, RVSCLS* cls) {
    return UNIstrnxlate(p, d, RVS_CS_PLATFORM, RVS_CS_UNICODE, n, cls);
}

long WINAPI UNIstrnxlate(const WCHAR* s, char* p, long n, RVSCLS* cls) {
    return UNIstrnxlate(s, p, RVS_CS_UNICODE, RVS_CS_PLATFORM, n, cls);
}

// The object's call takes n ahead of the two sets, unlike this function's own order.
long WINAPI UNIstrnxlate(const void* s, void* d, int from, int to, long n, RVSCLS* cls) {
    return VXSCall<long>(SetObject(cls), RVSCLS_XLATEN, s, d, n, from, to);
}

WCHAR* WINAPI UNIfcvt(WCHAR* d, double value, int digits, int* decimal, int* sign, RVSCLS* cls) {
    // The C library reuses this buffer on its next conversion, so the digits are translated into d
    // at once. For 3.14159 with 2 digits they are "314" and decimal is 1.
    const char* ascii = _fcvt(value, digits, decimal, sign);
    UNIstrxlate(ascii, d, RVS_CS_ASCII, RVS_CS_UNICODE, cls);
    return d;
}

double WINAPI UNIatof(const WCHAR* s, WCHAR** end, RVSCLS* cls) {
    InternalSet set(cls);
    return VXSCall<double>(set.get(), RVSCLS_TODOUBLE, (const void*)s, (const void**)end);
}

long WINAPI UNIatol(const WCHAR* s, RVSCLS* cls) {
    InternalSet set(cls);
    return VXSCall<long>(set.get(), RVSCLS_TOLONG, (const void*)s);
}

int WINAPI UNIatoi(const WCHAR* s, RVSCLS* cls) {
    InternalSet set(cls);
    return VXSCall<int>(set.get(), RVSCLS_TOINT, (const void*)s);
}

int WINAPI UNIstricmp(const WCHAR* a, const WCHAR* b, RVSCLS* cls) {
    InternalSet set(cls);
    return VXSCall<int>(set.get(), RVSCLS_STRICMP, (const void*)a, (const void*)b);
}

int WINAPI UNIstrnicmp(const WCHAR* a, const WCHAR* b, long n, RVSCLS* cls) {
    InternalSet set(cls);
    return VXSCall<int>(set.get(), RVSCLS_STRNICMP, (const void*)a, (const void*)b, n);
}

// Forwards with ignoreCase 0, so case counts.
int WINAPI UNIstrequal(const WCHAR* a, const WCHAR* b, RVSCLS* cls) { return UNIstrequal(a, b, 0, cls); }

int WINAPI UNIstrequal(const WCHAR* a, const WCHAR* b, int ignoreCase, RVSCLS* cls) {
    InternalSet set(cls);
    return VXSCall<int>(set.get(), RVSCLS_STREQUAL, (const void*)a, (const void*)b, ignoreCase);
}

int WINAPI UNIstrnequal(const WCHAR* a, const WCHAR* b, long n, int ignoreCase, RVSCLS* cls) {
    InternalSet set(cls);
    return VXSCall<int>(set.get(), RVSCLS_STRNEQUAL, (const void*)a, (const void*)b, n, ignoreCase);
}

WCHAR* WINAPI UNIstrlwr(WCHAR* s, RVSCLS* cls) {
    InternalSet set(cls);
    VXSCall<void*>(set.get(), RVSCLS_STRLWR, (void*)s);
    return s;
}

WCHAR* WINAPI UNIstrupr(WCHAR* s, RVSCLS* cls) {
    InternalSet set(cls);
    VXSCall<void*>(set.get(), RVSCLS_STRUPR, (void*)s);
    return s;
}

// Zeros inside the n characters are stepped over and kept, so a block of several strings can be
// passed.
WCHAR* WINAPI UNImemupr(WCHAR* s, long n, RVSCLS* cls) {
    InternalSet set(cls);
    // Holds 255 characters and a terminator. A run of 300 is handled as 255 and then 45.
    WCHAR run[256];
    for (long i = 0; i < n;) {
        if (!s[i]) {
            i++;
            continue;
        }
        // A run is upper-cased as a string of its own, in pieces that fit the copy.
        long len = 0;
        while (i + len < n && s[i + len] && len < 255) len++;
        for (long k = 0; k < len; k++) run[k] = s[i + k];
        run[len] = 0;
        VXSCall<void*>(set.get(), RVSCLS_STRUPR, (void*)run);
        // Copies back exactly len characters, without the added terminator, so what follows the
        // run is untouched. len is at least 1 here because s[i] is not zero, so the outer loop
        // moves on.
        for (long k = 0; k < len; k++) s[i + k] = run[k];
        i += len;
    }
    return s;
}

WCHAR WINAPI UNIchrupr(WCHAR ch, RVSCLS* cls) {
    InternalSet set(cls);
    // The object's call works on strings, so the character is wrapped in a string of length one.
    WCHAR one[2] = {ch, 0};
    VXSCall<void*>(set.get(), RVSCLS_STRUPR, (void*)one);
    return one[0];
}
