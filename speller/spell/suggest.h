// Main-dictionary suggestions: the candidate tests and the ranking, exposed
// for the engine's internal tests. The driver is ICcorrect (spell.h).
#pragma once

#include <cstdint>

#include "spell.h"

// Edit budgets of one test: edits in all (E), of them vowel for vowel (V),
// other letters (C), substitution pairs (P), and the length difference (D).
struct EditBudget {
    int E, V, C, P, D;
};

// Substitution pairs of the file (from-part and to-part, space-padded).
struct PairTable {
    const uint8_t* rows = nullptr;   // 8 bytes a pair
    int count = 0;
};
PairTable SFpairs(const EngineRec* e);

// Candidate test: is candidate c within the budget of typed word t (both lower
// case)? `swaps` lets the first level take two swapped letters as equal.
bool SFcorbru(const uint32_t* att, const PairTable& pairs, const char* t, int tl, const char* c,
              int cl, EditBudget b, bool swaps);

// Quadgram test: may a word beginning with q (1-4 letters, a space ends it
// early) lie within the budget of t? D is not used.
bool SFcorqbr(const uint32_t* att, const PairTable& pairs, const char* q, int ql, const char* t,
              int tl, EditBudget b);

// Ranking score of suggestion s against the typed word w (lower score first).
int SFcorscore(const uint32_t* att, const char* w, const char* s);

// Ranks suggestions first..last of the suggestion area by ascending score
// against w; equal scores keep their order.
void SFcorsrt(const char* w, int first, int last, ICBuff* icb);
