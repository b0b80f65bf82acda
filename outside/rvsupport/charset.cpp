// Character-set objects: translation between the four sets, counts, case,
// comparison and number reading. Every operation goes through 16-bit text, so
// each set needs only a decoder and an encoder.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "charset.h"

namespace {

struct CharSet {
    VXSObject base;  // first: the object pointer is the CharSet pointer
    // Set used by the string methods that take no set argument. It is RVS_CS_PLATFORM until
    // SetCurrent stores a number that KnownSet accepts.
    int current;
};

// Walk, Decode and Encode treat a number they do not recognise like platform text, so callers
// passing a set argument must check it here first.
int KnownSet(int set) { return set >= 0 && set <= 3; }

// RVS_CS_MULTIBYTE text also ends in two zero bytes, although Walk stops at the first. "abc"
// therefore needs 5 bytes of room in that set and 4 in RVS_CS_ASCII.
size_t TerminatorSize(int set) { return (set == RVS_CS_UNICODE || set == RVS_CS_MULTIBYTE) ? 2 : 1; }

// Walks the first `maxChars` characters of `s` (all when maxChars < 0); answers
// their bytes and, through `chars`, how many there were.
size_t Walk(const void* s, int set, long maxChars, long* chars) {
    long n = 0;
    size_t i = 0;
    if (set == RVS_CS_UNICODE) {
        const WCHAR* w = static_cast<const WCHAR*>(s);
        while (w[n] && (maxChars < 0 || n < maxChars)) n++;
        // A character here is one 16-bit unit, so a surrogate pair counts as two. "abc" gives n =
        // 3 and i = 6.
        i = 2 * n;
    } else {
        const unsigned char* b = static_cast<const unsigned char*>(s);
        // The terminator is tested before the limit, so a limit beyond the text simply ends at the
        // terminator.
        while (b[i] && (maxChars < 0 || n < maxChars)) {
            size_t step = 1;
            // A lead byte takes the next byte with it only when that is not the terminator. One
            // cut off at the end counts as a character by itself, and the walk cannot step past
            // the end.
            if (set == RVS_CS_PLATFORM && IsDBCSLeadByte(b[i]) && b[i + 1]) step = 2;
            // UTF-8 continuation bytes (10xxxxxx) belong to the character before them: C3 A9 41 is
            // three bytes but two characters.
            if (set == RVS_CS_MULTIBYTE)
                while (b[i + step] && (b[i + step] & 0xC0) == 0x80) step++;
            i += step;
            n++;
        }
    }
    if (chars) *chars = n;
    return i;
}

size_t ByteSpan(const void* s, int set, long maxChars) { return Walk(s, set, maxChars, nullptr); }

long CharsIn(const void* s, int set) {
    long n = 0;
    Walk(s, set, -1, &n);
    return n;
}

// maxChars counts characters of the set, not bytes, so Walk first turns it into a byte length that
// ends between two characters.
std::wstring Decode(const void* s, int set, long maxChars) {
    size_t bytes = ByteSpan(s, set, maxChars);
    if (set == RVS_CS_UNICODE) return std::wstring(static_cast<const WCHAR*>(s), bytes / 2);
    const char* b = static_cast<const char*>(s);
    if (set == RVS_CS_ASCII) {
        std::wstring w;
        // The unsigned cast matters: where char is signed, byte 0xE9 would be negative and pass
        // the < 0x80 test. Bytes from 0x80 up become '?'.
        for (size_t i = 0; i < bytes; i++) w += (unsigned char)b[i] < 0x80 ? (WCHAR)b[i] : L'?';
        return w;
    }
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (bytes == 0) return std::wstring();
    UINT cp = set == RVS_CS_MULTIBYTE ? CP_UTF8 : CP_ACP;
    // The first call only measures. Because the byte count is given, no terminator is converted
    // and w ends up exactly as long as the text; a failed call gives an empty string.
    int n = MultiByteToWideChar(cp, 0, b, (int)bytes, nullptr, 0);
    std::wstring w(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(cp, 0, b, (int)bytes, &w[0], n);
    return w;
}

// Encoded bytes of `w` in `set`, without the terminator.
std::string Encode(const std::wstring& w, int set) {
    // The length must be explicit, since 16-bit text normally contains zero bytes.
    if (set == RVS_CS_UNICODE) return std::string(reinterpret_cast<const char*>(w.data()), 2 * w.size());
    if (set == RVS_CS_ASCII) {
        std::string a;
        for (WCHAR c : w) a += c < 0x80 ? (char)c : '?';
        return a;
    }
    if (w.empty()) return std::string();
    UINT cp = set == RVS_CS_MULTIBYTE ? CP_UTF8 : CP_ACP;
    int n = WideCharToMultiByte(cp, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(cp, 0, w.data(), (int)w.size(), &out[0], n, nullptr, nullptr);
    return out;
}

// Writes `w` into `dst` in `set`, terminated; returns the characters written.
long Store(const std::wstring& w, void* dst, int set) {
    // The whole result is built before dst is touched, so dst may be the buffer the text came
    // from, as in ChangeCase. The caller must provide room for the encoded bytes plus
    // TerminatorSize(set).
    std::string bytes = Encode(w, set);
    memcpy(dst, bytes.data(), bytes.size());
    memset(static_cast<char*>(dst) + bytes.size(), 0, TerminatorSize(set));
    // Counted afresh because sets count differently: a surrogate pair is two units in w but one
    // character in UTF-8.
    return CharsIn(dst, set);
}

std::wstring Lower(std::wstring w) {
    if (!w.empty()) CharLowerBuffW(&w[0], (DWORD)w.size());
    return w;
}

// Orders by the numeric value of the 16-bit units, not by locale. When the common part is equal
// the shorter text comes first: "ab" against "abc" gives -1.
int Compare(const std::wstring& a, const std::wstring& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return (unsigned)a[i] < (unsigned)b[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Cur(VXSObject* o) { return reinterpret_cast<CharSet*>(o)->current; }

// ---- methods
DWORD WINAPI SetId(VXSObject*) { return VXS_CLS; }

// Declared early because MethodTable takes its address, while the body needs serviceObject, which
// is defined after the table.
DWORD WINAPI Release(VXSObject* o);

// Returns the previous set so that a caller can switch temporarily and put it back.
int WINAPI SetCurrent(VXSObject* o, int set) {
    CharSet* cs = reinterpret_cast<CharSet*>(o);
    int previous = cs->current;
    cs->current = KnownSet(set) ? set : RVS_CS_PLATFORM;
    return previous;
}
int WINAPI Current(VXSObject* o) { return Cur(o); }

// Uses only the sets passed in, not the object's current one. Returns the characters written
// without the terminator, or -1 for a null pointer or unknown set.
long WINAPI Xlate(VXSObject*, const void* src, void* dst, int from, int to) {
    if (!src || !dst || !KnownSet(from) || !KnownSet(to)) return -1;
    return Store(Decode(src, from, -1), dst, to);
}
long WINAPI XlateN(VXSObject*, const void* src, void* dst, long n, int from, int to) {
    if (!src || !dst || !KnownSet(from) || !KnownSet(to)) return -1;
    // A negative n becomes 0 because Walk reads a negative limit as "no limit". The result is then
    // an empty, terminated string.
    return Store(Decode(src, from, n < 0 ? 0 : n), dst, to);
}

// Folding to lower case affects the order: '_' (0x5F) sorts before "A", which is compared as 'a'
// (0x61).
int WINAPI StrICmp(VXSObject* o, const void* a, const void* b) {
    return Compare(Lower(Decode(a, Cur(o), -1)), Lower(Decode(b, Cur(o), -1)));
}
int WINAPI StrNICmp(VXSObject* o, const void* a, const void* b, long n) {
    // Zero characters compare as equal. Without this test a negative n would compare the whole
    // strings.
    if (n <= 0) return 0;
    return Compare(Lower(Decode(a, Cur(o), n)), Lower(Decode(b, Cur(o), n)));
}
// Answers 1 for equal text, the reverse of StrICmp, which answers 0.
int WINAPI StrEqual(VXSObject* o, const void* a, const void* b, int ignoreCase) {
    std::wstring x = Decode(a, Cur(o), -1), y = Decode(b, Cur(o), -1);
    return ignoreCase ? Lower(x) == Lower(y) : x == y;
}
int WINAPI StrNEqual(VXSObject* o, const void* a, const void* b, long n, int ignoreCase) {
    if (n <= 0) return 1;
    std::wstring x = Decode(a, Cur(o), n), y = Decode(b, Cur(o), n);
    return ignoreCase ? Lower(x) == Lower(y) : x == y;
}

void* ChangeCase(VXSObject* o, void* s, bool upper) {
    if (!s) return s;
    int set = Cur(o);
    // Changing case keeps the number of 16-bit units but not always the encoded size: in UTF-8,
    // U+0250 takes two bytes and its capital U+2C6F three.
    std::wstring w = Decode(s, set, -1);
    if (!w.empty()) {
        if (upper) CharUpperBuffW(&w[0], (DWORD)w.size());
        else CharLowerBuffW(&w[0], (DWORD)w.size());
    }
    // In place: a result that would outgrow the text keeps the text as it was.
    if (Encode(w, set).size() <= ByteSpan(s, set, -1)) Store(w, s, set);
    return s;
}
void* WINAPI StrLwr(VXSObject* o, void* s) { return ChangeCase(o, s, false); }
void* WINAPI StrUpr(VXSObject* o, void* s) { return ChangeCase(o, s, true); }

// Copies raw bytes without decoding, so nothing is replaced by '?'. ByteSpan leaves out the
// terminator, which is why it is written separately.
void* WINAPI StrCpy(VXSObject* o, void* dst, const void* src) {
    int set = Cur(o);
    size_t bytes = ByteSpan(src, set, -1);
    memmove(dst, src, bytes);
    memset(static_cast<char*>(dst) + bytes, 0, TerminatorSize(set));
    return dst;
}
// Here n limits bytes, not characters, and the terminator comes on top of it. For UTF-8 "aé" (1 +
// 2 bytes) and n = 2, the second character would reach 3 bytes, so only "a" is copied.
void* WINAPI StrNCpy(VXSObject* o, void* dst, const void* src, long n) {
    int set = Cur(o);
    size_t bytes = 0;
    for (long chars = 1;; chars++) {
        size_t next = ByteSpan(src, set, chars);
        // No growth means the source has ended; passing n means the next character does not fit
        // whole. Either way, bytes keeps the last length that fitted.
        if (next == bytes || (long)next > n) break;
        bytes = next;
    }
    memmove(dst, src, bytes);
    memset(static_cast<char*>(dst) + bytes, 0, TerminatorSize(set));
    return dst;
}

long WINAPI CharCount(VXSObject*, const void* s, int set) {
    return s && KnownSet(set) ? CharsIn(s, set) : 0;
}
long WINAPI ByteCount(VXSObject*, const void* s, int set) {
    return s && KnownSet(set) ? (long)ByteSpan(s, set, -1) : 0;
}

// Number characters are ASCII, so a character read is one unit of the set.
double WINAPI ToDouble(VXSObject* o, const void* s, const void** end) {
    int set = Cur(o);
    std::wstring w = Decode(s, set, -1);
    WCHAR* stop = nullptr;
    double v = wcstod(w.c_str(), &stop);
    // Turns the stop position in w back into a byte offset in s: "12.5kg" stops at index 4, so end
    // is s + 4, or s + 8 for 16-bit text. If no number is read, end is s itself.
    if (end) *end = static_cast<const char*>(s) + (stop - w.c_str()) * (set == RVS_CS_UNICODE ? 2 : 1);
    return v;
}
// Base 10 is fixed, so "010" gives 10 and "0x1F" gives 0. Values out of range are clamped to the
// limits of long.
long WINAPI ToLong(VXSObject* o, const void* s) { return wcstol(Decode(s, Cur(o), -1).c_str(), nullptr, 10); }
int WINAPI ToInt(VXSObject* o, const void* s) { return (int)ToLong(o, s); }

VXSObject* WINAPI NewSet(VXSObject*);

struct MethodTable {
    void* slots[RVSCLS_METHODS];
    MethodTable() {
        // Slots not assigned below stay null.
        memset(slots, 0, sizeof slots);
        slots[VXS_METHOD_ID] = (void*)SetId;
        slots[VXS_METHOD_RELEASE] = (void*)Release;
        slots[RVSCLS_SETCURRENT] = (void*)SetCurrent;
        slots[RVSCLS_CURRENT] = (void*)Current;
        slots[RVSCLS_XLATE] = (void*)Xlate;
        slots[RVSCLS_XLATEN] = (void*)XlateN;
        slots[RVSCLS_STRICMP] = (void*)StrICmp;
        slots[RVSCLS_STRNICMP] = (void*)StrNICmp;
        slots[RVSCLS_STREQUAL] = (void*)StrEqual;
        slots[RVSCLS_STRNEQUAL] = (void*)StrNEqual;
        slots[RVSCLS_STRLWR] = (void*)StrLwr;
        slots[RVSCLS_STRUPR] = (void*)StrUpr;
        slots[RVSCLS_STRCPY] = (void*)StrCpy;
        slots[RVSCLS_STRNCPY] = (void*)StrNCpy;
        slots[RVSCLS_CHARCOUNT] = (void*)CharCount;
        slots[RVSCLS_BYTECOUNT] = (void*)ByteCount;
        slots[RVSCLS_TODOUBLE] = (void*)ToDouble;
        slots[RVSCLS_TOLONG] = (void*)ToLong;
        slots[RVSCLS_TOINT] = (void*)ToInt;
        slots[RVSCLS_NEWSET] = (void*)NewSet;
    }
};
// One table serves serviceObject and the objects from NewSet; they differ only in their current
// set.
MethodTable methodTable;
CharSet serviceObject = {{methodTable.slots}, RVS_CS_PLATFORM};

// The new object starts at RVS_CS_PLATFORM, whatever set the object it is called on has. The
// caller owns it and gives it back through Release.
VXSObject* WINAPI NewSet(VXSObject*) {
    CharSet* cs = static_cast<CharSet*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CharSet)));
    if (!cs) return nullptr;
    cs->base.methods = methodTable.slots;
    cs->current = RVS_CS_PLATFORM;
    return &cs->base;
}

// The service object itself is never freed.
DWORD WINAPI Release(VXSObject* o) {
    // serviceObject is static storage, so HeapFree must not receive it. There is no reference
    // count: the first Release frees an object made by NewSet.
    if (o && o != &serviceObject.base) HeapFree(GetProcessHeap(), 0, o);
    return 0;
}

}  // namespace

VXSObject* ClsServiceObject() { return &serviceObject.base; }
