// Greek written in capitals leaves out the accent and writes the final sigma
// as any other: "ΑΘΗΝΑ" is Αθήνα, "ΛΟΓΟΣ" λόγος.
#include <cstring>

#include "spell.h"

namespace {

constexpr char kSigma = static_cast<char>(0xF3), kFinalSigma = static_cast<char>(0xF2);

// The small vowel with tonos (internal codes), 0 for any other letter.
char WithTonos(char c) {
    static const unsigned char kTonos[][2] = {
        {0xE1, 0xA2}, {0xE5, 0xB8}, {0xE7, 0xB9}, {0xE9, 0xBA}, {0xEF, 0xBC},
        {0xF5, 0xBE}, {0xF9, 0xBF}, {0xFA, 0xC0}, {0xFB, 0xE0}};
    for (const auto& t : kTonos)
        if (static_cast<unsigned char>(c) == t[0]) return static_cast<char>(t[1]);
    return 0;
}

int Found(char* t, int len, ICBuff* icb) {
    return ICverify(t, len, icb) == RES_FOUND ? ICfndchk(t, icb) : RES_NOTFOUND;
}

}  // namespace

int ICgrcaps(char* word, int len, ICBuff* icb) {
    if (icb->work->typedClass != 2 || len < 2 || len > kMaxWord) return RES_NOTFOUND;
    const uint32_t* att = icb->settings->att;
    char t[kMaxWord + 1];
    memcpy(t, word, len);
    t[len] = 0;
    if (t[len - 1] == kSigma) {
        t[len - 1] = kFinalSigma;
        int r = Found(t, len, icb);
        if (r != RES_NOTFOUND) return r;
    }
    // A word typed with its accent has only the sigma to read otherwise.
    for (int i = 0; i < len; ++i)
        if (Att(att, t[i]) & AT_ACUTE) return RES_NOTFOUND;
    for (int i = 0; i < len; ++i) {
        char plain = t[i], tonos = WithTonos(plain);
        if (!tonos) continue;
        t[i] = tonos;
        int r = Found(t, len, icb);
        if (r != RES_NOTFOUND) return r;
        t[i] = plain;
    }
    return RES_NOTFOUND;
}
