// The typed capitalisation of a word while one of its forms or parts is
// looked up in its place.
#pragma once

#include <cstring>

#include "spell.h"

// Keeps the typed capitalisation and puts it back when it goes out of scope.
struct TypedState {
    explicit TypedState(WorkRec* w) : w_(w), cls_(w->typedClass) {
        mask_[0] = w->typedMask[0];
        mask_[1] = w->typedMask[1];
    }
    ~TypedState() {
        w_->typedClass = cls_;
        w_->typedMask[0] = mask_[0];
        w_->typedMask[1] = mask_[1];
    }
    // The typed capitals for a form with one character fewer at `at` (by -1)
    // or one more (by 1).
    void Shift(int at, int by) {
        uint32_t m[2] = {0, 0};
        for (int i = 0; i < 64; ++i) {
            if (!MaskHas(mask_, i)) continue;
            int to = i < at ? i : i + by;
            if (to >= 0 && (i >= at || to < at)) MaskSet(m, to);
        }
        w_->typedMask[0] = m[0];
        w_->typedMask[1] = m[1];
    }
    WorkRec* w_;
    uint8_t cls_;
    uint32_t mask_[2];
};

// Typed capitalisation of word[from..from+len) taken from the whole word's mask.
inline void SubMask(const uint32_t* whole, int from, int len, uint32_t* out) {
    out[0] = out[1] = 0;
    for (int i = 0; i < len; ++i)
        if (MaskHas(whole, from + i)) MaskSet(out, i);
}

// Class of a lower-case word typed with the capitals of `mask`.
inline int ClassOf(const char* low, int len, const uint32_t* mask, const uint32_t* att) {
    char t[kMaxWord + 1];
    memcpy(t, low, len);
    t[len] = 0;
    for (int i = 0; i < len; ++i)
        if (MaskHas(mask, i)) t[i] = ToUpper(att, t[i]);
    uint32_t m[2];
    return len ? SLcap(t, 0, len - 1, m, att) : 0;
}
