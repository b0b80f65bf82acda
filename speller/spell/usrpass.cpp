// The engine's use of the user dictionaries: verification and the four
// one-letter-edit correction passes.
#include <cstring>

#include "userdict.h"

namespace {

// Letters tried by the insertion and replacement passes (internal set):
// a-z, 0xDF-0xFF, apostrophe, hyphen and period.
int LetterTable(char* out) {
    int n = 0;
    for (char c = 'a'; c <= 'z'; ++c) out[n++] = c;
    for (int c = 0xDF; c <= 0xFF; ++c) out[n++] = static_cast<char>(c);
    out[n++] = '\'';
    out[n++] = '-';
    out[n++] = '.';
    return n;
}

UserDictRequest* OpenSlot(const ICBuff* icb, int i) {
    if (!icb->userDicts) return nullptr;
    UserDictRequest* r = icb->userDicts[i];
    return r && r->header ? r : nullptr;
}

// Typed form of the lower-case word: the capitals the user wrote.
void Typed(const ICBuff* icb, const char* word, int len, char* out) {
    memcpy(out, word, len);
    out[len] = 0;
    for (int i = 0; i < len; ++i)
        if (MaskHas(icb->work->typedMask, i)) out[i] = ToUpper(icb->settings->att, out[i]);
}

// Looks a candidate up in every open dictionary; adds each plain match,
// capitalised like the typed word. 10 when any was added.
int ICusrchk(const char* cand, int len, ICBuff* icb) {
    int added = RES_NOTFOUND;
    const uint32_t* att = icb->settings->att;
    for (int i = 0; i < 2; ++i) {
        UserDictRequest* r = OpenSlot(icb, i);
        if (!r || !r->wordCount) continue;
        r->request = UD_LOOKUP;
        r->att = att;
        if (IPusr(cand, len, icb->language, r)) continue;
        for (int m = 0; m < r->matchCount; ++m) {
            if (r->matches[m].change) continue;
            char out[kMaxWord + 1];
            memcpy(out, cand, len);
            out[len] = 0;
            for (int k = 0; k < len; ++k) out[k] = ToLower(att, out[k]);
            SLrecap(out, len, r->matches[m].cls, r->matches[m].mask, icb->work->typedClass, att);
            if (AddSuggestion(icb, out)) added = RES_FOUND;
        }
    }
    return added;
}

}  // namespace

int ICusrver(const char* word, int len, ICBuff* icb) {
    char typed[kMaxWord + 1];
    Typed(icb, word, len, typed);
    uint32_t mask[2];
    int cls = SLcap(typed, 0, len - 1, mask, icb->settings->att);
    for (int i = 0; i < 2; ++i) {
        UserDictRequest* r = OpenSlot(icb, i);
        if (!r || !r->wordCount) continue;
        UdEndListing(icb, i);
        r->request = UD_LOOKUP;
        r->att = icb->settings->att;
        if (IPusr(typed, len, icb->language, r)) continue;
        int best = -1;
        bool allChange = true;
        for (int m = 0; m < r->matchCount; ++m) {
            const UdMatch& um = r->matches[m];
            allChange &= um.change != 0;
            bool same = um.cls == cls && um.mask[0] == mask[0] && um.mask[1] == mask[1];
            if (same) {
                if (um.replOffset >= 0) {
                    ClearSuggestions(icb);
                    AddSuggestion(icb, r->replArea + um.replOffset);
                    icb->detail |= DT_USER_PROPOSED;
                    return RES_SUGGESTED;
                }
                if (um.change) {
                    icb->flags |= FL_EXCLUDED;
                    return RES_NOTFOUND;
                }
                icb->refMask[0] = um.mask[0];
                icb->refMask[1] = um.mask[1];
                icb->detail |= DT_USER_FOUND;
                return RES_FOUND;
            }
            if (!um.change && (best < 0 || um.cls > r->matches[best].cls)) best = m;
        }
        if (allChange || best < 0) continue;
        // Found in another capitalisation: the interface judges it when the
        // client asked for case-sensitive user dictionaries.
        icb->refMask[0] = r->matches[best].mask[0];
        icb->refMask[1] = r->matches[best].mask[1];
        icb->detail |= DT_USER_FOUND;
        return RES_FOUND;
    }
    return RES_NOTFOUND;
}

namespace {

// One pass of one-letter edits of word[0..len) against the user dictionaries.
int UserPass(int pass, const char* word, int len, ICBuff* icb) {
    char letters[64];
    int nl = LetterTable(letters);
    char cand[kMaxWord + 2];
    int added = RES_NOTFOUND;
    auto check = [&](int n) {
        cand[n] = 0;
        if (ICusrchk(cand, n, icb) == RES_FOUND) added = RES_FOUND;
    };
    switch (pass) {
    case 104:   // swap adjacent letters
        for (int i = 0; i + 1 < len; ++i) {
            if (word[i] == word[i + 1]) continue;
            memcpy(cand, word, len);
            cand[i] = word[i + 1];
            cand[i + 1] = word[i];
            check(len);
        }
        break;
    case 105:   // delete one letter
        for (int i = 0; i < len; ++i) {
            memcpy(cand, word, i);
            memcpy(cand + i, word + i + 1, len - i - 1);
            check(len - 1);
        }
        break;
    case 106:   // insert one letter, from the end to the start
        if (len >= kMaxWord) break;
        for (int i = len; i >= 0; --i)
            for (int k = 0; k < nl; ++k) {
                memcpy(cand, word, i);
                cand[i] = letters[k];
                memcpy(cand + i + 1, word + i, len - i);
                check(len + 1);
            }
        break;
    case 107:   // replace one letter, from the end to the start
        for (int i = len - 1; i >= 0; --i)
            for (int k = 0; k < nl; ++k) {
                if (letters[k] == word[i]) continue;
                memcpy(cand, word, len);
                cand[i] = letters[k];
                check(len);
            }
        break;
    default: break;
    }
    return added;
}

// French capitals are often typed without their accent ("Ecole"): the accented
// small letter a capitalised word may begin with, or 0.
char AccentedFirst(const ICBuff* icb, const char* word) {
    if (icb->settings->language != 5 || !MaskHas(icb->work->typedMask, 0) ||
        !(Att(icb->settings->att, word[0]) & AT_VOWEL))
        return 0;
    switch (word[0]) {
    case 'a': return '\xE2';
    case 'e': return '\xE9';
    case 'i': return '\xEE';
    case 'o': return '\xF4';
    default: return 0;
    }
}

}  // namespace

int ICusrcor(ICBuff* icb) {
    const char* word = icb->word;
    int len = icb->wordLen;
    if (len < 2 || !OpenSlot(icb, 0)) return RES_NOTFOUND;
    int pass = icb->work->request;
    int added = UserPass(pass, word, len, icb);
    if (char accented = AccentedFirst(icb, word)) {
        char again[kMaxWord + 1];
        memcpy(again, word, len + 1);
        again[0] = accented;
        if (UserPass(pass, again, len, icb) == RES_FOUND) added = RES_FOUND;
    }
    return added;
}
