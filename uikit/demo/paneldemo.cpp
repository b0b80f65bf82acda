// usage: paneldemo.exe
// A host application and the property panel: the host registers through the
// panel protocol and shows the panel, which asks it for its pages, reads the
// compiled page list, opens a page from its compiled description, asks the host
// for each control's value, and tells it when the user changes one; pages handed
// over by the host run their behaviours and show pop lists; an object page opens
// in a pop-up. Pictures of the panel, an open pop list, the colour picker and
// the pop-up page are saved as PNG files in uikit-pictures.
#include <windows.h>

#include <cstdio>
#include <string>

#include "buttons.h"
#include "facet.h"
#include "pageview.h"
#include "panelprotocol.h"
#include "panelobjects.h"
#include "panelwindows.h"
#include "picture.h"
#include "colorview.h"
#include "poplist.h"
#include "popper.h"
#include "popupview.h"
#include "propertyclient.h"
#include "propertydata.h"
#include "settingsview.h"
#include "win/platform.h"

// The meaning of data depends on the message: nothing, a number or the address of a structure.
// Addresses and the window handle pass through a long, which holds them whole only where a long is
// as wide as a pointer, as in 32-bit Windows programs.
extern "C" long WINAPI ApptoFC(long message, long data);

namespace {

// Filled by main before it registers, because the callback copies it out when the panel asks for
// its ini file.
char iniPath[MAX_PATH];
// These two values stand for the application's own data. The callback answers from them; a change
// of property 131 is stored in the first, while the second keeps its value of 4 throughout.
bool smartIndenting = true;
long tabWidth = 4;

// Turns each 16-bit unit outside ASCII into a question mark, which keeps the output readable on
// any console code page. A null pointer gives an empty string, so a missing caption can be printed
// without a test.
std::string Narrow(const WCHAR* s) {
    std::string out;
    for (; s && *s; s++) out += (*s < 128) ? (char)*s : '?';
    return out;
}

// The host's side of the protocol.
int WINAPI Host(long context, int message, void* data) {
    // The message decides what data points to, so each case casts it to its own type: a character
    // buffer, a page request, a long or a property record.
    switch (message) {
    case FCA_INIFILE:
        printf("  host: the panel asks where to keep its position; answering %s\n", iniPath);
        // Copies at most 127 characters and always ends the text with a terminator, although
        // iniPath itself can be longer.
        lstrcpynA(static_cast<char*>(data), iniPath, 128);
        break;
    case FCA_GETPAGES: {
        auto* r = static_cast<appGetResInfoMsgData_tag*>(data);
        r->pageModule = GetModuleHandleA(nullptr);
        r->resourceId = 66;
        r->pageSetId = 111;
        printf("  host: the panel asks for pages; answering page list 66, page set 111, from this program\n");
        return 1;
    }
    case 2: {  // an edit field gains or loses the keyboard focus
        // Remembers the last state so that repeated notices print once. The start value -1 equals
        // neither state sent as 0 or 1, so the first notice is printed whichever it is.
        static long last = -1;
        long gained = *static_cast<long*>(data);
        if (gained != last) printf("  host: the edit field %s the keyboard focus\n", gained ? "gained" : "lost");
        last = gained;
        break;
    }
    case 8: {  // an edit field asks for its length limit
        // The limit already in the record is only read and printed, so the host leaves it as it
        // came.
        auto* d = static_cast<PropertyData*>(data);
        printf("  host: edit field %ld is created; its length limit is %ld characters\n", d->GetPropertyId(),
               d->GetValueLong());
        break;
    }
    case FCA_GETPROPERTY: {
        auto* d = static_cast<PropertyData*>(data);
        // Answers by property id, not by control. Ids the host does not know get 0, so every
        // request ends with a value and the same ReturnOk.
        if (d->GetPropertyId() == 130) {
            printf("  host: the panel asks for property 130 (tab width); answering %ld\n", tabWidth);
            d->SetValueLong(tabWidth);
        } else if (d->GetPropertyId() == 131) {
            printf("  host: the panel asks for property 131 (smart indenting); answering %s\n",
                   smartIndenting ? "1 (on)" : "0 (off)");
            d->SetValueLong(smartIndenting ? 1 : 0);
        } else {
            printf("  host: the panel asks for property %ld; answering 0\n", d->GetPropertyId());
            d->SetValueLong(0);
        }
        d->ReturnOk();
        break;
    }
    case FCA_SETPROPERTY: {
        auto* d = static_cast<PropertyData*>(data);
        // Storing the new state here is what makes the next request for 131 answer with the user's
        // choice. Changes of other properties are just printed.
        if (d->GetPropertyId() == 131) {
            smartIndenting = d->GetValueLong() != 0;
            printf("  host: property 131 changed to %ld; smart indenting is now %s\n", d->GetValueLong(),
                   smartIndenting ? "on" : "off");
        } else {
            printf("  host: property %ld changed to %ld\n", d->GetPropertyId(), d->GetValueLong());
        }
        d->ReturnOk();
        break;
    }
    default:
        printf("  host: callback %d (context %ld)\n", message, context);
        break;
    }
    return 1;
}

// Each round ends when the queue is empty. The second and third pick up messages that arrive after
// the round before them has ended.
void Pump() {
    MSG msg;
    for (int round = 0; round < 3; round++)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}

// Saves what a window shows as a PNG beside the program and says where.
void Picture(HWND window, const char* name, const char* what) {
    // Handles pending messages first, paint messages among them, so the picture shows the window's
    // present state.
    Pump();
    CreateDirectoryA("uikit-pictures", nullptr);
    std::string path = std::string("uikit-pictures\\") + name;
    char full[MAX_PATH];
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // The file is saved under the relative path; the full one is worked out just to tell the user
    // where to look.
    if (testkit::SaveWindowPng(window, path)) printf("   picture of %s: %s\n", what, full);
    else printf("   (no picture of %s)\n", what);
}

}  // namespace

int main() {
    fc = &_fc;
    fc->Init(GetModuleHandleA(nullptr));
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // GetTempPath ends its result with a backslash, so the name follows directly. The full path
    // matters: the profile functions look for a bare file name in the Windows directory.
    snprintf(iniPath, sizeof iniPath, "%spaneldemo.ini", dir);
    // The position is written before registration, because the panel reads it then. The line
    // printed after registering should show (40, 60).
    WritePrivateProfileStringA("Facet", "X Location", "40", iniPath);
    WritePrivateProfileStringA("Facet", "Y Location", "60", iniPath);

    printf("1. The host registers with the panel (message 0 of the panel protocol).\n");
    fcRegisterMsgData_tag reg = {nullptr, Host, 77, 0, 0};
    ApptoFC(FCM_REGISTER, reinterpret_cast<long>(&reg));
    AppFacet* app = fc->Apps();
    printf("   registered; the panel will open at (%ld, %ld), read from the host's ini file\n", app->position.x,
           app->position.y);
    fc->SetAppFCcontext(app);

    printf("2. The host shows the panel (message 1); the panel asks it for pages (callback 7),\n"
           "   reads the page list and opens the first page from its compiled description.\n");
    // The window handle comes back as the call's long result, and a null one is reported as a
    // missing window. The host's callback has to be registered by now, since showing the panel
    // makes it ask for pages.
    HWND window = reinterpret_cast<HWND>(ApptoFC(FCM_SHOW, 0));
    SettingsView* settings = app->frame->Settings();
    printf("   panel window %s, %ld x %ld pixels; %d pages, tab 1 \"%s\"\n", window ? "open" : "missing",
           app->panelWidth, app->panelHeight, settings->PageCount(),
           settings->Tabs()->TabCount() ? Narrow(settings->Tabs()->TabTitle(0)).c_str() : "");
    PageView* page = settings->ShownPage();
    if (!page) {
        printf("   no page is shown\n");
        return 1;
    }
    printf("3. Page %ld is shown; its controls asked the host for their values (callback 5):\n", page->GetPageId());
    // Follows the focus chain. The test for the last control at the end of the body stops the walk
    // even where the chain leads back to its first control; the null test covers a chain that
    // ends.
    for (FCControl* c = page->GetFirstControl(); c; c = c->GetNextControl()) {
        _FCRect r;
        c->GetFrame(&r);
        FCButton* b = dynamic_cast<FCButton*>(c);
        printf("   control %lu at (%ld, %ld), %ld x %ld pixels: %s\n", c->GetId(), r.x, r.y, r.width, r.height,
               b ? ("\"" + Narrow(b->GetText()) + "\"").c_str() : "an edit field with a spinner");
        if (c == page->GetLastControl()) break;
    }
    // The host starts with smart indenting on and answers 1 for property 131, so a tick is
    // expected here. The missing-control test keeps the line printable if the page has no such
    // control.
    FCControl* check = page->GetControl(131);
    printf("   the check box \"Smart &indenting\" shows %s\n", check && check->GetValue() ? "a tick" : "no tick");
    Picture(window, "panel-basics.png", "the panel on its page \"Basics\"");

    printf("4. The host's selection changes (message 2): the page asks for its values again.\n");
    ApptoFC(FCM_SELCHANGED, 0);

    printf("5. The user clears the check box: the host is told (callback 6).\n");
    // The second argument 1 marks a user's change, which is what makes the client tell the host.
    // With 0 the value would count as coming from the application.
    if (check) check->SetValue(0, 1);

    printf("6. The host hands the panel a page list of its own (message 2 with a list): a page of\n"
           "   check boxes whose behaviours tie them together, and a page of pop lists.\n");
    HINSTANCE self = GetModuleHandleA(nullptr);
    // Each entry names a page description in this program and, for the last two, a title. The
    // const_cast is there because the title field is not const. The array's size must agree with
    // the 3 given in the list below.
    fcPageEntry_tag entries[3] = {{self, self, 500, nullptr, 0, nullptr, 0, 0},
                                  {self, self, 604, const_cast<char*>("Switches"), 0, nullptr, 0, 0},
                                  {self, self, 605, const_cast<char*>("Lists"), 0, nullptr, 0, 0}};
    fcPageListMsgData_tag list = {3, 1, entries};
    // The same message as in step 4, but with a list instead of 0: now the panel takes new pages
    // rather than just asking for values again.
    ApptoFC(FCM_SELCHANGED, reinterpret_cast<long>(&list));
    if (FCControl* master = settings->GetControl(5)) {
        // Counts as a user's change, so the behaviours run within the call and the other control
        // can be read straight afterwards. The text prints -1 if that control is not found.
        master->SetValue(1, 1);
        FCControl* follower = settings->GetControl(6);
        printf("   the user ticks \"Master\": its behaviours disable \"Follower\" and set it to %ld\n",
               follower ? follower->GetValue() : -1);
    }
    Picture(window, "panel-switches.png", "the panel on its page \"Switches\"");
    // Pages count from 0, so 2 is the third entry, "Lists". Controls 72, 74 and 76 below are
    // looked up after this change.
    settings->SetPage(2);
    Picture(window, "panel-lists.png", "the panel on its page \"Lists\"");
    // The cast gives null both for a missing control and for one of another kind, and the whole
    // step is then skipped.
    if (auto* colours = dynamic_cast<FCPopList*>(settings->GetControl(72))) {
        colours->Pop();
        Pump();
        FCWindow* pw = colours->GetPopup() ? colours->GetPopup()->Window() : nullptr;
        if (pw) Picture(pw->WindowHandle(), "poplist-open.png", "the pop list open");
        // The key goes straight to the control, without a window message. It has to come while the
        // list is open; the text is read after Unpop has closed it.
        colours->ExtKeyDown(FCK_END, 0);
        colours->Unpop(1);
        printf("   the user chooses with the keys: the pop list shows \"%s\"\n", Narrow(colours->GetText()).c_str());
    }
    if (auto* picker = dynamic_cast<FCColorPicker*>(settings->GetControl(74))) {
        picker->Pop();
        Pump();
        FCWindow* pw = picker->GetPopup() ? picker->GetPopup()->Window() : nullptr;
        if (pw) Picture(pw->WindowHandle(), "colorpicker-open.png", "the colour picker open");
        if (FCColorView* view = picker->View()) {
            // The colour is chosen in the grid inside the open pop-up, again as a user's change,
            // and the picker's value is read before the pop-up closes.
            view->Grid(FCCV_PALETTE)->SetValue(37, 1);
            printf("   the user picks palette colour %ld; the picker's face shows it\n", picker->GetValue());
        }
        picker->Unpop(1);
        Picture(window, "panel-colour.png", "the panel with the chosen colour");
    }
    if (auto* popper = dynamic_cast<FCPopper*>(settings->GetControl(76))) {
        popper->Pop();
        Pump();
        FCWindow* pw = popper->GetPopup() ? popper->GetPopup()->Window() : nullptr;
        if (pw) Picture(pw->WindowHandle(), "popper-open.png", "the popper's grid open");
        // Grid values count from 1, so 3 is the third cell, whereas the page index above counts
        // from 0.
        if (FCGrid* grid = popper->GetPopupGrid()) grid->SetValue(3, 1);
        popper->Unpop(1);
        printf("   the user picks the third cell of the popper: its face shows \"%s\"\n",
               Narrow(popper->ChoiceText()).c_str());
        Picture(window, "panel-popper.png", "the panel with the popper's choice");
    }

    printf("7. The host opens an object page in a pop-up of its own (message 15 with style 4) and\n"
           "   shows it at (60, 260) (message 16); the page asks the object for its values.\n");
    // Page 604, already used in the panel as "Switches", is opened a second time for an object.
    // The number 21 names that object in the show, find and delete steps, so it must be the same
    // in all of them.
    fcAddObjectMsgData_tag add = {604, self, self, nullptr, 21, nullptr, 4};
    ApptoFC(FCM_ADDOBJECT, reinterpret_cast<long>(&add));
    fcShowObjectMsgData_tag show = {21, 1, 4, 60, 260};
    ApptoFC(FCM_SHOWOBJECT, reinterpret_cast<long>(&show));
    if (KELDObject* object = AppFacetFindObject(app, 21)) {
        FCView* popup = object->page->Superview();
        FCWindow* pw = popup ? popup->Window() : nullptr;
        if (pw) Picture(pw->WindowHandle(), "object-popup.png", "the object page in its pop-up");
        if (FCControl* master = static_cast<PageView*>(object->page)->GetControl(5)) {
            // A click on "Master", as the user makes it.
            _FCPoint at = {10, 10};
            // Converts the point in place, from the check box's own coordinates to those of the
            // window, which the mouse messages below expect.
            master->ConvertToWindow(&at);
            PostMessageA(pw->WindowHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            PostMessageA(pw->WindowHandle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            Pump();
            // The pop-up closes from the message loop, once the click is handled.
            Sleep(50);
            Pump();
        }
        // The pop-up view is asked about its state after the click, so the object may be deleted
        // only after this line.
        printf("   the user ticks \"Master\" in the pop-up: the choice closes it (%s)\n",
               popup && popup->IsRealized() ? "still open" : "closed");
    }
    // For this message data is the object's number itself, not an address.
    ApptoFC(FCM_DELETEOBJECT, 21);

    printf("8. The host unregisters (message 4); the panel keeps its position in the ini file.\n");
    // Differs from the position written at the start, so reading back 120 and 80 shows that the
    // panel saved its place. A result of -1 would mean that the key is missing.
    _FCRect moved = {120, 80, 10, 10};
    app->frame->SetFrame(&moved);
    ApptoFC(FCM_UNREGISTER, 0);
    printf("   saved position: X %d, Y %d\n", GetPrivateProfileIntA("Facet", "X Location", -1, iniPath),
           GetPrivateProfileIntA("Facet", "Y Location", -1, iniPath));
    DeleteFileA(iniPath);
    return 0;
}
