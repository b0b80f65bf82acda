// Frequent-word table and word cache: the two lookups that answer most words
// of running text before the blocks are touched.
//
// Frequent-word table: arrays A, B, C of n bytes (A bits 0-4 length; English
// files bit 5 the mark of a word taking "an", others bits 6-7 varieties; B the
// low byte of the hash; C bit 7 capitalised form, bits 0-6 the high bits of the
// hash). Word cache: 4-byte entries (length and class, last character, the
// "an" mark and high hash bits, low hash byte); an entry of length 0 is empty.
#include <cstring>

#include "spell.h"
#include "userdict.h"

int FreqLookup(const ICBuff* icb, const char* low, int len, int cls, uint16_t* flags) {
    const EngineRec* e = icb->engine;
    unsigned n = e->freqCount;
    if (!n || len < 1 || len > 32) return -1;
    const uint8_t* a = e->section[SEC_FREQ];
    const uint8_t* b = a + n;
    const uint8_t* c = b + n;
    unsigned h, x;
    SLfun(low, len, &h, &x);
    unsigned slot = x & (n - 1);
    for (int probe = 0; probe < 2; ++probe) {
        bool variety = icb->settings->english || (a[slot] & 0xC0 & icb->work->variety);
        if ((a[slot] & 0x1F) == len && b[slot] == (h & 0xFF) && (c[slot] & 0x7F) == (h >> 8) && variety) {
            int entry = (c[slot] & 0x80) ? 1 : 0;
            *flags = (icb->settings->english && (a[slot] & 0x20)) ? EF_TAKES_AN : 0;
            return entry <= cls ? entry : -1;
        }
        slot = (slot + 3 + (h & 0xFF)) & (n - 1);
    }
    return -1;
}

namespace {
uint8_t* CacheSlot(const ICBuff* icb, const char* low, int len, unsigned* h) {
    unsigned x;
    SLfun(low, len, h, &x);
    return icb->engine->cache + 4 * (x & icb->engine->cacheMask);
}
}  // namespace

int CacheLookup(const ICBuff* icb, const char* low, int len, int cls, uint16_t* flags) {
    if (len < 1 || len > 31) return -1;
    unsigned h;
    const uint8_t* s = CacheSlot(icb, low, len, &h);
    int entry = (s[0] >> 5) & 3;
    bool hit = (s[0] & 0x1F) == len && s[1] == static_cast<uint8_t>(low[len - 1]) &&
               (s[2] & 0x7F) == (h >> 8) && s[3] == (h & 0xFF) && entry <= cls;
    *flags = (s[2] & 0x80) ? EF_TAKES_AN : 0;
    return hit ? entry : -1;
}

void CacheStore(ICBuff* icb, const char* low, int len, int cls, uint16_t flags) {
    if (len < 1 || len > 31 || cls >= 3) return;
    unsigned h;
    uint8_t* s = CacheSlot(icb, low, len, &h);
    s[0] = static_cast<uint8_t>(len | cls << 5);
    s[1] = static_cast<uint8_t>(low[len - 1]);
    s[2] = static_cast<uint8_t>((h >> 8) | ((flags & EF_TAKES_AN) ? 0x80 : 0));
    s[3] = static_cast<uint8_t>(h & 0xFF);
    icb->engine->wordStatus |= WS_CACHED;
}

void CacheClear(ICBuff* icb) {
    memset(icb->engine->cache, 0, 4u * (icb->engine->cacheMask + 1u));
}
