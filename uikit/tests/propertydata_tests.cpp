// PropertyData as a host sees it: every method reached through its table slot.
#include <gtest/gtest.h>

#include "propertydata.h"

namespace {

// Hosts call the table with the object in ECX (member calling convention).
typedef long(__attribute__((thiscall)) * Getter)(PropertyData*);
typedef void(__attribute__((thiscall)) * Setter)(PropertyData*, long);

void* Slot(PropertyData* d, int slot) { return (*reinterpret_cast<void***>(d))[slot]; }
long Get(PropertyData* d, int slot) { return reinterpret_cast<Getter>(Slot(d, slot))(d); }
void Set(PropertyData* d, int slot, long v) { reinterpret_cast<Setter>(Slot(d, slot))(d, v); }
void Call(PropertyData* d, int slot) { reinterpret_cast<Getter>(Slot(d, slot))(d); }

PropertyData Fresh() {
    PropertyData d;
    d.status = 0;
    d.attributes = 0;
    return d;
}

TEST(PropertyData, SettersAndGettersByTableSlot) {
    struct Case {
        int set, get;
        long value;
    } cases[] = {
        {28, 0, 4711},  // property id
        {29, 1, 1},     // include options
        {30, 2, 3},     // value type
        {3, 4, 12},     // text size
        {7, 5, -9},     // value as a long
        {8, 6, 0x1234}, // value as a pointer
        {9, 10, 0x5678},  // target
        {18, 17, 5},    // status
    };
    for (auto c : cases) {
        PropertyData d = Fresh();
        Set(&d, c.set, c.value);
        EXPECT_EQ(Get(&d, c.get), c.value) << "slots " << c.set << "/" << c.get;
    }
}

TEST(PropertyData, StatusSlotsAndTheirTests) {
    struct Case {
        int returnSlot, isSlot;
        long status;
    } cases[] = {{19, 31, 1}, {20, 32, 2}, {21, 33, 3}, {22, 34, 4}, {23, 35, 5},
                 {24, 36, 6}, {25, 37, 7}, {26, 38, 9}, {27, 39, 11}};
    for (auto c : cases) {
        PropertyData d = Fresh();
        Call(&d, c.returnSlot);
        EXPECT_EQ(d.status, c.status) << "slot " << c.returnSlot;
        for (auto other : cases) EXPECT_EQ(Get(&d, other.isSlot), other.status == c.status ? 1 : 0);
    }
}

TEST(PropertyData, PresentationSlots) {
    struct Case {
        int present, is;
        unsigned long bit;
    } cases[] = {{11, 41, 0x1}, {12, 44, 0x2}, {13, 42, 0x4}, {14, 45, 0x8}, {15, 43, 0x10}, {16, 46, 0x20}};
    for (auto c : cases) {
        PropertyData d = Fresh();
        EXPECT_EQ(Get(&d, 47), 1) << "no attribute: keep the current ones";
        Call(&d, c.present);
        EXPECT_EQ(d.attributes, c.bit);
        EXPECT_NE(Get(&d, c.is), 0);
        EXPECT_EQ(Get(&d, 47), 0);
        Call(&d, 40);
        EXPECT_EQ(d.attributes, 0u);
    }
}

// Unknown and Ok present the control through the table, so a host's own
// presentation methods see them.
class Watching : public PropertyData {
public:
    int disabled = 0, enabled = 0;
    void PresentAsDisabled() override { disabled++; }
    void PresentAsEnabled() override { enabled++; }
};

TEST(PropertyData, UnknownAndOkPresentThroughTheTable) {
    Watching w;
    w.ReturnUnknown();
    w.ReturnOk();
    EXPECT_EQ(w.disabled, 1);
    EXPECT_EQ(w.enabled, 1);
    EXPECT_EQ(w.status, PD_OK);
    PropertyData plain = Fresh();
    Call(&plain, 19);
    EXPECT_EQ(plain.attributes, (unsigned long)PD_DISABLED);
}

}  // namespace
