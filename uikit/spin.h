// FCSpin: the two-way spinner beside numeric edit fields. The bounds split along
// the diagonal from bottom left to top right: the upper-left triangle steps up,
// the lower-right one down; holding a half repeats the step on the drag timer.
#pragma once

#include "control.h"

enum : unsigned long {
    FCSS_OUTSIDE = 0x4,  // the pointer is off the pressed half, or no half is pressed
    FCSS_UP = 0x8,
    FCSS_DOWN = 0x10,
};

enum { IDB_SPIN = 76, IDB_SPIN_DISABLED = 77, IDB_SPIN_UP = 78, IDB_SPIN_DOWN = 79 };

class FCSpin : public FCControl {
public:
    explicit FCSpin(const _FCRect* frame);
    ~FCSpin() override;
    void Draw(const _FCRect* r) override;
    void ButtonDown(short button, const _FCPoint* p, short keys) override;
    void ButtonDoubleClick(short button, const _FCPoint* p, short keys) override { ButtonDown(button, p, keys); }
    void Timer() override;
    void UpdateFocusRect() override {}

    void CreateRegions();
    void DestroyRegions();
    // One step of the pressed half: refused when it would pass that half's limit
    // (a step of 0 never is); the owner gets IncrementValue or DecrementValue.
    void PositionChange();
    void SetSpinOwner(FCControl* c) { owner = c; }
    void SetLimits(long lower, long upper, long s) {
        lowerLimit = lower;
        upperLimit = upper;
        step = s;
    }
    void SetPosition(long p) { position = p; }
    long Position() const { return position; }
    unsigned long SpinState() const { return state; }
    void SetSpinState(unsigned long s) { state = s; }

protected:
    // Sets or clears the outside bit for p (own coordinates); 1 when it changed.
    int Track(const _FCPoint* p);

    HRGN upRegion{};
    HRGN downRegion{};
    HBITMAP bitmap{};
    HBITMAP dBitmap{};
    FCControl* owner{};
    unsigned long state{FCSS_OUTSIDE};
    long lowerLimit{};
    long upperLimit{};
    long position{};
    long step{};
};
