// String managers and their buffer pool.
#include "strmgr.h"

#include <cstring>

#include "facet.h"
#include "unistr.h"
#include "win/platform.h"

namespace {

using Hidden = GLOBSTRMGR::Hidden;
const DWORD kLentMark = 0x4C4D5453;  // "STML"
// The holders are counted in a WORD, so at 65535 Share makes a copy instead of letting the count
// wrap to 0.
const WORD kMostUses = 0xFFFF;

// The data starts 8 bytes into the allocation, after the hidden part. The heap zeroes it, so a new
// buffer already reads as an empty string.
void* AllocHidden(long size, int kind) {
    auto* h = static_cast<Hidden*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size + sizeof(Hidden)));
    if (!h) return nullptr;
    h->mark = kLentMark;
    h->uses = 1;
    h->kind = (BYTE)kind;
    return h + 1;
}

void FreeHidden(void* buf) {
    Hidden* h = static_cast<Hidden*>(buf) - 1;
    h->mark = 0;  // a stale pointer is no lent buffer any more
    HeapFree(GetProcessHeap(), 0, h);
}

// Runs a set method with the set object's current set switched to `set`.
class CurrentSet {
public:
    CurrentSet(RVSCLS* cls, int set) : cls_(cls) {
        previous_ = VXSCall<int>(cls_, RVSCLS_CURRENT);
        if (previous_ != set) VXSCall<int>(cls_, RVSCLS_SETCURRENT, set);
        else cls_ = nullptr;
    }
    ~CurrentSet() {
        if (cls_) VXSCall<int>(cls_, RVSCLS_SETCURRENT, previous_);
    }

private:
    RVSCLS* cls_;
    int previous_;
};

}  // namespace

long SMMaxCharBytes(int set) {
    switch (set) {
    case RVS_CS_UNICODE: return 2;
    case RVS_CS_MULTIBYTE: return 3;
    case RVS_CS_ASCII: return 1;
    default: {
        CPINFO info;
        return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1 ? 2 : 1;
    }
    }
}

long SMTermSize(int set) { return (set == RVS_CS_UNICODE || set == RVS_CS_MULTIBYTE) ? 2 : 1; }

GLOBSTRMGR::GLOBSTRMGR(RVSCLS* set) : cls(set) { InitTempBuffers(); }

GLOBSTRMGR::~GLOBSTRMGR() { FreePool(); }

// Frees pool buffers whatever their use count, so no pool string may outlive its manager. Own
// allocations are not tracked here and live until their last Release.
void GLOBSTRMGR::FreePool() {
    for (Slot& s : slots) {
        if (s.buffer) FreeHidden(s.buffer);
        s.buffer = nullptr;
        s.size = 0;
    }
}

// Forgets the slots without freeing them, so it fits only a pool that holds no buffers, as in the
// constructor.
void GLOBSTRMGR::InitTempBuffers() {
    for (Slot& s : slots) {
        s.buffer = nullptr;
        s.size = 0;
    }
}

void* GLOBSTRMGR::CreateBuf(int index, long size, int kind) {
    void* buf = AllocHidden(size, kind);
    FC_ASSERT(buf != nullptr, "pBuf != NULL");
    if (kind == SMBUF_POOL) {
        FC_ASSERT(index < PCI_TEMP_BUF_CNT, "index < 3");
        slots[index].buffer = buf;
        slots[index].size = size;
    }
    return buf;
}

// Slots fill in order, and an empty one is taken before a too small one is replaced: with slot 0
// idle at 1000 bytes and slot 1 empty, a request for 1500 makes slot 1 and leaves slot 0 alone.
// Once all three are filled, the last idle one that is too small gives way; with all in use the
// loan becomes an own allocation.
void* GLOBSTRMGR::Lend(long size, SMStorageHint hint) {
    if (hint != SM_TEMP) return CreateBuf(0, size, SMBUF_OWN);
    int tooSmall = PCI_TEMP_BUF_CNT;
    for (int i = 0; i < PCI_TEMP_BUF_CNT; i++) {
        Slot& s = slots[i];
        if (!s.buffer) return CreateBuf(i, size > 1000 ? size : 1000, SMBUF_POOL);
        if (UseCount(s.buffer) == 0) {
            if (s.size >= size) {
                HiddenOf(s.buffer)->uses = 1;
                // New buffers come zeroed from the heap; clearing the whole slot gives a reused
                // one the same start.
                memset(s.buffer, 0, s.size);
                return s.buffer;
            }
            tooSmall = i;
        }
    }
    if (tooSmall == PCI_TEMP_BUF_CNT) return CreateBuf(0, size, SMBUF_OWN);
    FC_ASSERT(tooSmall != PCI_TEMP_BUF_CNT, "index != PCI_TEMP_BUF_CNT");
    FreeHidden(slots[tooSmall].buffer);
    slots[tooSmall].buffer = nullptr;
    // The 1000 byte minimum needs no test here, as the size exceeds that of the slot being
    // replaced.
    return CreateBuf(tooSmall, size, SMBUF_POOL);
}

GLOBSTRMGR::Hidden* GLOBSTRMGR::HiddenOf(const void* buf) {
    if (!buf) return nullptr;
    Hidden* h = const_cast<Hidden*>(static_cast<const Hidden*>(buf) - 1);
    return h->mark == kLentMark ? h : nullptr;
}

void GLOBSTRMGR::Release(void* buf) {
    // Strings the managers did not lend are their owners' business.
    Hidden* h = HiddenOf(buf);
    if (!h) return;
    // The test keeps one Release too many on an idle pool buffer from wrapping its count to 65535,
    // which would block the slot.
    if (h->uses > 0) h->uses--;
    if (h->uses == 0 && h->kind == SMBUF_OWN) FreeHidden(buf);
}

// The byte count must include the terminator, as it is the copy's whole length. When the buffer is
// shared instead, the hint has no effect and the holders see each other's changes.
void* GLOBSTRMGR::Share(const void* buf, long bytes, SMStorageHint hint) {
    Hidden* h = HiddenOf(buf);
    if (h && h->uses < kMostUses) {
        h->uses++;
        return const_cast<void*>(buf);
    }
    void* copy = Lend(bytes, hint);
    if (copy) memcpy(copy, buf, bytes);
    return copy;
}

char* GLOBSTRMGR::GetPlatBuf(long chars, SMStorageHint hint) {
    return static_cast<char*>(Lend(chars + 1, hint));
}

WCHAR* GLOBSTRMGR::GetIntBuf(long chars, SMStorageHint hint) {
    return static_cast<WCHAR*>(Lend(2 * chars + 2, hint));
}

WCHAR* GLOBSTRMGR::GetIntCopy(WCHAR* s) {
    if (!s) return nullptr;
    return static_cast<WCHAR*>(Share(s, IntByteCount(s) + 2, SM_OWN));
}

void* GLOBSTRMGR::Convert(const void* src, long chars, int from, int to, SMStorageHint hint) {
    // Sized for the worst case, since the translation is given no buffer length: 10 characters to
    // the multibyte set take 10 * 3 + 2 = 32 bytes.
    void* buf = Lend(chars * SMMaxCharBytes(to) + SMTermSize(to), hint);
    VXSCall<long>(cls, RVSCLS_XLATE, src, buf, from, to);
    return buf;
}

char* GLOBSTRMGR::GetPlatFromInt(const WCHAR* s, SMStorageHint hint) {
    if (!s) return nullptr;
    return static_cast<char*>(Convert(s, IntCharCount(s), RVS_CS_UNICODE, RVS_CS_PLATFORM, hint));
}

WCHAR* GLOBSTRMGR::GetIntFromPlat(const char* p, SMStorageHint hint) {
    if (!p) return nullptr;
    return static_cast<WCHAR*>(Convert(p, PlatCharCount(p), RVS_CS_PLATFORM, RVS_CS_UNICODE, hint));
}

void GLOBSTRMGR::XlatePlatToInt(const char* p, WCHAR* out) {
    FC_ASSERT(p != nullptr, "pPlatStr != NULL");
    VXSCall<long>(cls, RVSCLS_XLATE, (const void*)p, (void*)out, (int)RVS_CS_PLATFORM, (int)RVS_CS_UNICODE);
}

long GLOBSTRMGR::IntCharCount(const WCHAR* s) {
    FC_ASSERT(s != nullptr, "pIntStr != NULL");
    return UNIstrlen(s);
}

long GLOBSTRMGR::IntByteCount(const WCHAR* s) {
    FC_ASSERT(s != nullptr, "pIntStr != NULL");
    return VXSCall<long>(cls, RVSCLS_BYTECOUNT, (const void*)s, (int)RVS_CS_UNICODE);
}

long GLOBSTRMGR::PlatCharCount(const char* p) {
    FC_ASSERT(p != nullptr, "pPlatStr != NULL");
    return VXSCall<long>(cls, RVSCLS_CHARCOUNT, (const void*)p, (int)RVS_CS_PLATFORM);
}

long GLOBSTRMGR::PlatByteCount(const char* p) {
    FC_ASSERT(p != nullptr, "pPlatStr != NULL");
    return VXSCall<long>(cls, RVSCLS_BYTECOUNT, (const void*)p, (int)RVS_CS_PLATFORM);
}

// ---- STRMGR

namespace {
RVSCLS* PanelCharSet() { return fc ? fc->CharSetObject() : nullptr; }
}  // namespace

STRMGR::STRMGR(int set) : GLOBSTRMGR(PanelCharSet()) {
    FC_ASSERT(cls != nullptr, "pCLS != NULL");
    clientSet = (set == RVS_CS_UNICODE || set == RVS_CS_MULTIBYTE || set == RVS_CS_ASCII) ? set : RVS_CS_PLATFORM;
    // This stays in force in the shared set object until something switches it again, so a manager
    // made later changes the current set for this one too.
    VXSCall<int>(cls, RVSCLS_SETCURRENT, clientSet);
}

STRMGR::~STRMGR() {}

void* STRMGR::GetCliFromInt(WCHAR* s, SMStorageHint hint) {
    if (!s) return nullptr;
    // Needs no translation, so a lent string comes back itself with one more holder; the hint is
    // not used.
    if (clientSet == RVS_CS_UNICODE) return GetIntCopy(s);
    return Convert(s, IntCharCount(s), RVS_CS_UNICODE, clientSet, hint);
}

WCHAR* STRMGR::GetIntFromCli(const void* c, SMStorageHint hint) {
    if (!c) return nullptr;
    long chars = CliCharCount(c);
    if (clientSet == RVS_CS_UNICODE) {
        // The characters are copied even if the client string is a lent buffer, so the result
        // never shares memory with it.
        WCHAR* buf = static_cast<WCHAR*>(Lend(2 * chars + 2, hint));
        memcpy(buf, c, 2 * chars + 2);
        return buf;
    }
    return static_cast<WCHAR*>(Convert(c, chars, clientSet, RVS_CS_UNICODE, hint));
}

char* STRMGR::GetPlatFromCli(const void* c, SMStorageHint hint) {
    if (!c) return nullptr;
    return static_cast<char*>(Convert(c, CliCharCount(c), clientSet, RVS_CS_PLATFORM, hint));
}

void* STRMGR::GetCliFromPlat(char* p, SMStorageHint hint) {
    if (!p) return nullptr;
    if (clientSet == RVS_CS_PLATFORM) return Share(p, PlatByteCount(p) + 1, hint);
    return Convert(p, PlatCharCount(p), RVS_CS_PLATFORM, clientSet, hint);
}

void STRMGR::XlateIntToCli(const WCHAR* s, void* out) {
    FC_ASSERT(s != nullptr, "pIntStr != NULL");
    VXSCall<long>(cls, RVSCLS_XLATE, (const void*)s, out, (int)RVS_CS_UNICODE, clientSet);
}

void* STRMGR::GetCliBuf(long bytes, SMStorageHint hint) { return Lend(bytes + CliNullTermSize(), hint); }

long STRMGR::CliNullTermSize() const { return SMTermSize(clientSet); }

long STRMGR::CliCharCount(const void* c) {
    FC_ASSERT(c != nullptr, "pCliStr != NULL");
    return VXSCall<long>(cls, RVSCLS_CHARCOUNT, c, clientSet);
}

long STRMGR::CliByteCount(const void* c) {
    FC_ASSERT(c != nullptr, "pCliStr != NULL");
    return VXSCall<long>(cls, RVSCLS_BYTECOUNT, c, clientSet);
}

// The set object is shared by every manager, so the copy runs in this client's set.
void STRMGR::CliStrcpy(void* dst, const void* src) {
    // The copy call carries no set, so it depends on the object's current one; the count and
    // translate calls name theirs.
    CurrentSet in(cls, clientSet);
    VXSCall<void*>(cls, RVSCLS_STRCPY, dst, src);
}

void STRMGR::CliStrncpy(void* dst, const void* src, long bytes) {
    CurrentSet in(cls, clientSet);
    VXSCall<void*>(cls, RVSCLS_STRNCPY, dst, src, bytes);
}

// Takes a platform character count in size and turns it into bytes for the client: 10 becomes 22
// for Unicode, 32 for multibyte and 11 otherwise.
void STRMGR::CalcCliBufSizeFromPlat(long* size) const {
    if (clientSet == RVS_CS_UNICODE) *size *= 2;
    else if (clientSet == RVS_CS_MULTIBYTE) *size *= 3;
    *size += CliNullTermSize();
}

// Reads a run of strings when each answer is passed as the next dst: a two-letter string moves
// both cursor and answer by 3 bytes, an empty one by 1. The source must be terminated and dst must
// have room, as no length is passed.
char* TPCReadString(const BYTE** cursor, char* dst) {
    const BYTE* p = *cursor;
    size_t n = strlen(reinterpret_cast<const char*>(p)) + 1;
    memcpy(dst, p, n);
    *cursor = p + n;
    return dst + n;
}
