// The interface tables as a caller compiled from the interface description sees
// them: the library loaded as a script engine loads it, KELDCONNECT found by
// name, and selected operations called by their slot number without the
// toolkit's declarations, so a slot that moved shows here.
#include <gtest/gtest.h>

#include <string>

#include "keld.h"
#include "pcicombobox.h"

namespace {

// Calls slot n of obj's table (member functions are thiscall here).
template <class R, class... A>
R Slot(void* obj, int n, A... a) {
    typedef R(__attribute__((thiscall)) * Fn)(void*, A...);
    return reinterpret_cast<Fn>((*static_cast<void***>(obj))[n])(obj, a...);
}

typedef void*(WINAPI* ConnectProc)(unsigned long, void*, int);

class Slots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = LoadLibraryA("uikit.dll");
        if (!library) return;
        connect = reinterpret_cast<ConnectProc>(reinterpret_cast<void*>(GetProcAddress(library, "KELDCONNECT")));
    }
    static void TearDownTestSuite() {
        if (library) FreeLibrary(library);
        library = nullptr;
        connect = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(connect, nullptr);
        connection = connect(1, nullptr, 0);
        ASSERT_NE(connection, nullptr);
        // iKELDConnection: 7 Disconnect, 8 CreateContainer, 9 CreateContainerProxy,
        // 10 DeleteContainer, 11 CreateList, 12 CreateOutlineList, 13 SetContext.
        Slot<void>(connection, 13);
        ASSERT_EQ((Slot<int, void**, int, HWND, int, long, long, long, long, unsigned long>(
                      connection, 8, (void**)&panel, (int)KW_PANEL, (HWND) nullptr, 1, 0L, 0L, 300L, 200L, 0ul)),
                  KELD_OK);
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override { Slot<int>(connection, 7); }
    // Window slot 9: CreateChild (out, type, interface, id, x, y, w, h, flags, data).
    void* Child(int type, int id, unsigned long flags = 0, const void* data = nullptr) {
        void* out = nullptr;
        int s = Slot<int, void**, int, int, int, long, long, long, long, unsigned long, const void*>(
            panel, 9, &out, type, (int)KI_CONTROL, id, 10L, 10L + 25 * id, 120L, 80L, flags, data);
        EXPECT_EQ(s, KELD_OK) << type;
        return out;
    }
    void* List(int slot, unsigned short flags = 0) { return Slot<void*, unsigned short>(connection, slot, flags); }
    std::string Text(void* w) {
        char buf[32];
        int size = sizeof buf;
        Slot<int, void*, int*>(w, 17, buf, &size);  // GetText
        return buf;
    }

    static HMODULE library;
    static ConnectProc connect;
    void* connection = nullptr;
    void* panel = nullptr;
};

HMODULE Slots::library = nullptr;
ConnectProc Slots::connect = nullptr;

TEST_F(Slots, WindowAndControlSlots) {
    void* b = Child(KW_PUSHBUTTON, 1, 0, "Go");
    EXPECT_EQ(Slot<int>(b, 1), KI_BUTTON);        // GetInterfaceType
    EXPECT_EQ(Slot<int>(b, 8), KW_PUSHBUTTON);    // GetWindowType
    EXPECT_EQ(Text(b), "Go");                     // 17 GetText
    EXPECT_EQ(Slot<void*>(b, 28), panel);         // GetParent
    long left = 0;
    Slot<int, long*>(b, 32, &left);               // GetLeft
    EXPECT_EQ(left, 10);
    Slot<int, int>(b, 54, 20);                    // SetFontSize
    int points = 0;
    Slot<int, int*>(b, 55, &points);              // GetFontSize
    EXPECT_EQ(points, 20);
    Slot<int, char>(b, 58, 1);                    // SetFontBold
    char bold = 0;
    Slot<int, char*>(b, 59, &bold);               // GetFontBold
    EXPECT_EQ(bold, 1);
    EXPECT_EQ((Slot<int, int, void*>(b, 68, 0, nullptr)), KELD_UNSUPPORTED);  // GetValue
    int n = 0;
    Slot<int, int*>(b, 70, &n);                   // GetTextByteCount (internal form)
    EXPECT_EQ(n, 4);
    Slot<int, int*>(b, 71, &n);                   // GetTextCharCount
    EXPECT_EQ(n, 2);
    void* c = Child(KW_CHECKBOX, 2, 0, "c");
    EXPECT_EQ((Slot<int, int>(c, 66, 0)), KELD_OK);  // SetTabIndex
}

TEST_F(Slots, ListSlots) {
    void* list = List(11);
    // iPCIList: 2 AddItem (index, text, value, flags), 3 AddItem (text, value, flags),
    // 15 GetCurrent, 16 GetItemValue, 14 SetCurrent.
    EXPECT_EQ((Slot<int, const void*, long, unsigned short>(list, 3, "b", 5L, 1)), KELD_OK);
    EXPECT_EQ((Slot<int, unsigned short, const void*, long, unsigned short>(list, 2, 0, "a", 7L, 1)), KELD_OK);
    unsigned short at = 9;
    Slot<int, unsigned short*>(list, 15, &at);
    EXPECT_EQ(at, 1);
    EXPECT_EQ((Slot<int, unsigned short>(list, 14, 0)), KELD_OK);
    long v = 0;
    Slot<int, long*>(list, 16, &v);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(Slot<char>(list, 19), 0);  // ItemIsSelected

    // iPCIListBox: 70 SetItems, 71 GetItems, 72 SetCurrent, 73 GetCurrent.
    void* box = Child(KW_LISTBOX, 3);
    EXPECT_EQ((Slot<int, void*>(box, 70, list)), KELD_OK);
    EXPECT_EQ(Slot<void*>(box, 71), list);
    EXPECT_EQ((Slot<int, unsigned short>(box, 72, 1)), KELD_OK);
    EXPECT_EQ(Text(box), "a");
    at = 9;
    Slot<int, unsigned short*>(box, 73, &at);
    EXPECT_EQ(at, 1);

    // iPCIComboBox: the button's four (70-73), then 74 SetItems .. 77 GetCurrent.
    void* combo = Child(KW_COMBOBOX, 4, PCIC_POPLIST);
    void* more = List(11);
    Slot<int, const void*, long, unsigned short>(more, 3, "x", 0L, 1);
    Slot<int, const void*, long, unsigned short>(more, 3, "y", 0L, 1);
    EXPECT_EQ((Slot<int, void*>(combo, 74, more)), KELD_OK);
    EXPECT_EQ(Slot<void*>(combo, 75), more);
    EXPECT_EQ((Slot<int, unsigned short>(combo, 76, 1)), KELD_OK);
    EXPECT_EQ(Text(combo), "y");
}

TEST_F(Slots, OutlineSlots) {
    void* tree = List(12);
    // iPCIOutlineList: 23 ExpandItem, 24 CollapseItem, 25 FirstOutline,
    // 26 LastOutline, 27 NextOutline, 28 PrevOutline, 29 SetCurrentOutline,
    // 30 GetCurrentOutline, 31 GetOutlineValue, 32 GetOutlineText.
    for (const char* t : {"a", "b"}) Slot<int, const void*, long, unsigned short>(tree, 3, t, 0L, 1);
    Slot<int, unsigned short, const void*, long, unsigned short>(tree, 2, 0, "a1", 10L, 1 | 8);
    EXPECT_EQ((Slot<int, unsigned short>(tree, 23, 0)), KELD_OK);
    EXPECT_EQ(Slot<int>(tree, 25), KELD_OK);
    EXPECT_EQ(Slot<int>(tree, 27), KELD_OK);
    long v = 0;
    Slot<int, long*>(tree, 31, &v);
    EXPECT_EQ(v, 10);
    char buf[8];
    unsigned short size = sizeof buf;
    Slot<int, void*, unsigned short*>(tree, 32, buf, &size);
    EXPECT_STREQ(buf, "a1");
    unsigned short at = 0;
    Slot<int, unsigned short*>(tree, 30, &at);
    EXPECT_EQ(at, 1);

    // iPCIOutline: the list box's 70-73, then 74 SetCurrentOutline,
    // 75 GetCurrentOutline, 76 ExpandOutline, 77 CollapseOutline, 78 SetTabStops.
    void* outline = Child(KW_OUTLINE, 5);
    EXPECT_EQ((Slot<int, void*>(outline, 70, tree)), KELD_OK);
    EXPECT_EQ((Slot<int, unsigned short>(outline, 74, 1)), KELD_OK);
    EXPECT_EQ(Text(outline), "a1");
    at = 9;
    Slot<int, unsigned short*>(outline, 75, &at);
    EXPECT_EQ(at, 1);
    EXPECT_EQ((Slot<int, unsigned short>(outline, 77, 0)), KELD_OK);
}

TEST_F(Slots, GroupTabsAndSampleSlots) {
    // iPCITabs: 70 AddItem, 71 RemoveItem, 72 SetCurrent, 73 SetTextWithIndex,
    // 74 GetCurrent, 75 GetCount.
    void* tabs = Child(KW_TABS, 1);
    Slot<int, const void*>(tabs, 70, "one");
    Slot<int, const void*>(tabs, 70, "two");
    EXPECT_EQ(Slot<unsigned short>(tabs, 75), 2);
    EXPECT_EQ((Slot<int, unsigned short>(tabs, 72, 1)), KELD_OK);
    EXPECT_EQ(Slot<unsigned short>(tabs, 74), 1);
    // iPCIGroup: 70 AddControl, 71 RemoveControl, 72 GetControlInterface.
    void* group = Child(KW_GROUP, 2);
    void* b = Child(KW_PUSHBUTTON, 3, 0, "b");
    EXPECT_EQ((Slot<int, void*>(group, 70, b)), KELD_OK);
    void* found = nullptr;
    EXPECT_EQ((Slot<int, int, void**>(group, 72, 3, &found)), KELD_OK);
    EXPECT_EQ(found, b);
    // iPCISample: 70 SetItems.
    void* sample = Child(KW_SAMPLE, 4);
    EXPECT_EQ((Slot<int, void*>(sample, 70, List(11))), KELD_OK);
}

TEST_F(Slots, EditSlots) {
    // iPCIEdit: 70 GetTextCharCount, 71 GetTextByteCount, 81 GetTextLine,
    // 83 GetLineCount, 107 GetLineCharCount, 108 GetLineByteCount.
    void* edit = Child(KW_EDIT, 1, 0x1000000, "ab\r\ncde");
    Slot<int>(panel, 22);  // Realize: the field's text lives in its native window
    int n = 0;
    Slot<int, int*>(edit, 70, &n);
    EXPECT_EQ(n, 7);
    Slot<int, int*>(edit, 83, &n);
    EXPECT_EQ(n, 2);
    char buf[8];
    int size = sizeof buf;
    EXPECT_EQ((Slot<int, int, void*, int*>(edit, 81, 1, buf, &size)), KELD_OK);
    EXPECT_STREQ(buf, "cde");
    Slot<int, int, int*>(edit, 107, 1, &n);
    EXPECT_EQ(n, 3);
    Slot<int, int, int*>(edit, 108, 0, &n);
    EXPECT_EQ(n, 2);
}

}  // namespace
