// usage: controlsdemo.exe
// Shows the toolkit's controls at work in a native window: a push button, a
// check box, a radio group, an edit field for a number and a tab strip, each
// driven by posted mouse and key messages as a user would, and tells what the
// controls reported to their client.
#include <windows.h>

#include <cstdio>

#include "buttons.h"
#include "edit.h"
#include "facet.h"
#include "tabs.h"
#include "unistr.h"
#include "win/window.h"

namespace {

// Empties the thread's message queue and returns at once when nothing is left, since PeekMessage
// does not wait as GetMessage would. A message that a handler posts during the loop is picked up
// too, so the effects of a step are printed before the next step starts.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Returns the buffer it fills, so a call can stand as an argument. No length is passed: the buffer
// must have room for the text and its terminator.
WCHAR* Text(const char* s, WCHAR* buffer) {
    UNIstrcpyASC(buffer, s);
    return buffer;
}

// The client every control reports its changes to; it names them.
class Reporter : public FCControlClient {
public:
    // An edit field's text is read even when its value type is a number, so the number field shows
    // both. For the other controls without a string value the text stays empty and the last two
    // fields print nothing.
    void ValueChanged(FCControl* c) override {
        char text[64] = "";
        if (c->GetValueType() == FCVT_STRING || dynamic_cast<FCEdit*>(c)) {
            if (WCHAR* s = c->GetStringValue()) WideCharToMultiByte(CP_ACP, 0, s, -1, text, sizeof text, 0, 0);
        }
        printf("  control %lu changed: value %ld%s%s\n", c->GetId(), c->GetValue(), text[0] ? ", text " : "", text);
    }
};

// Both messages are in the queue before the press is handled, so a handler that tracks the mouse
// until the release finds it there. The coordinates are those of the window's client area.
void Click(HWND w, int x, int y) {
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
}

}  // namespace

int main() {
    fc = &_fc;
    fc->Init(GetModuleHandleA(nullptr));
    if (!fc->StrMgr()) {
        printf("the panel object did not start (is rvsupport.dll beside the program?)\n");
        return 1;
    }
    Reporter reporter;
    WCHAR buf[64];
    _FCRect f = {100, 100, 320, 220}, c = {0, 0, 320, 220};
    FCFrameView* frame = new FCFrameView(&f, nullptr);
    FCView* content = new FCView(&c);
    frame->SetContentView(content);

    _FCRect r = {10, 10, 90, 24};
    FCPushButton* push = new FCPushButton(&r);
    push->SetId(1);
    push->SetText(Text("Apply", buf), 1);
    r = {110, 10, 120, 20};
    FCCheckButton* check = new FCCheckButton(&r);
    check->SetId(2);
    check->SetText(Text("Bold", buf), 1);
    r = {10, 44, 150, 70};
    FCRadioGroup* group = new FCRadioGroup(&r);
    group->SetId(3);
    const char* sizes[] = {"Small", "Medium", "Large"};
    for (int i = 0; i < 3; i++) {
        _FCRect b = {0, 22 * i, 150, 20};
        FCRadioButton* radio = new FCRadioButton(&b);
        radio->SetId(30 + i);
        radio->SetText(Text(sizes[i], buf), 1);
        group->AddSubview(radio);
    }
    r = {170, 44, 120, 24};
    FCEdit* number = new FCEdit(&r, 4);
    number->SetValueType(FCVT_LONG);
    r = {10, 130, 300, 20};
    FCTabs* tabs = new FCTabs(&r, 3);
    tabs->SetId(5);
    tabs->AddTab(Text("General", buf));
    tabs->AddTab(Text("Fonts", buf));
    tabs->AddTab(Text("Colours", buf));
    FCControl* all[] = {push, check, group, number, tabs};
    // SetClient keeps just the pointer, so the reporter must outlive the controls that call it.
    for (FCControl* x : all) {
        x->SetClient(&reporter);
        content->AddSubview(x);
    }
    if (!frame->Realize(FCWS_NORMAL)) {
        printf("the window could not be made\n");
        return 1;
    }
    HWND w = frame->Window()->WindowHandle();
    Pump();

    printf("A user clicks the push button \"Apply\":\n");
    Click(w, 40, 20);
    printf("A user clicks the check box \"Bold\" twice:\n");
    Click(w, 120, 20);
    Click(w, 120, 20);
    printf("A user clicks \"Large\" in the radio group, then presses Home:\n");
    // The radio buttons' frames count from the group's corner: the group's top 44, plus the third
    // button's top 22 * 2 = 44, plus 10 to land in the middle of its height of 20.
    Click(w, 30, 44 + 44 + 10);
    PostMessageA(w, WM_KEYDOWN, VK_HOME, 0);
    Pump();
    printf("A user types \"1,2x34\" into the number field and presses Enter\n"
           "(the letter is refused with a beep; the thousands separator goes):\n");
    number->MakeFirstResponder();
    Pump();
    // The characters go to the edit field's own window, not to the frame's. The BYTE cast keeps a
    // character above 127 from turning into a negative number.
    for (const char* s = "1,2x34\r"; *s; s++) PostMessageA(number->EditHandle(), WM_CHAR, (BYTE)*s, 1);
    Pump();
    printf("A user presses the right arrow twice on the tab strip, and once more at its end:\n");
    tabs->MakeFirstResponder();
    // From the first of three tabs two presses reach the last, so the third one tests the end of
    // the strip.
    for (int i = 0; i < 3; i++) PostMessageA(w, WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    printf("The tab strip now shows tab %ld of %d.\n", tabs->GetValue(), tabs->TabCount());
    delete frame;
    Pump();
    return 0;
}
