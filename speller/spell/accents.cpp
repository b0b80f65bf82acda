// Accent removal: the unaccented forms the compound and correction passes try.
#include "spell.h"

// Strips accents in place, one character for one, so word length and positions do not change.
// ICremacc takes acute and grave off, in mode 2 only at the seam, and notes a change in the work
// flags. SFremacc treats only accented capital vowels and sets no flag. Both return the number of
// letters replaced.
int ICremacc(char* word, int mode, ICBuff* icb) {
    const uint32_t* att = icb->settings->att;
    int changed = 0;
    for (int i = 0; word[i]; ++i) {
        if (mode == 2 && i != icb->work->seam) continue;
        if (!(Att(att, word[i]) & (AT_ACUTE | AT_GRAVE))) continue;
        if (char base = SLbase(static_cast<unsigned char>(word[i]), att)) {
            word[i] = base;
            ++changed;
        }
    }
    if (changed) icb->work->workFlags |= WF_UNACCENTED;
    return changed;
}

int SFremacc(char* word, const uint32_t* att, int language) {
    int changed = 0;
    for (int i = 0; word[i]; ++i) {
        uint32_t a = Att(att, word[i]);
        if (!(a & AT_CAPITAL) || !(a & AT_VOWEL) || !(a & AT_ANY_ACCENT)) continue;
        if (language == 8 && (a & AT_DIAERESIS)) continue;   // Spanish keeps these
        if (char base = SLbase(static_cast<unsigned char>(word[i]), att)) {
            word[i] = base;
            ++changed;
        }
    }
    return changed;
}
