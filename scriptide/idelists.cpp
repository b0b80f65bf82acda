// Indexed lists of the IDE panels: item texts in a visible list or combo box,
// each item's data as decimal text at the same index of a hidden twin.
#include "internal.h"
#include "ideobjects.h"

#include <cstring>
#include <string>

// Until SetContext supplies a dialog, window is null and each operation quietly fails. New items
// are selected by default; lists that do not want that clear the flag.
OmbraIndexedItemList::OmbraIndexedItemList(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document),
      RVEIcClIndexedItemList(session, document), window(nullptr), visibleId(0), dataId(0),
      flags(LIST_SELECT_INSERTED)
{
}

OmbraIndexedItemList::~OmbraIndexedItemList() {}

LRESULT OmbraIndexedItemList::Send(uint16_t id, UINT listMessage, UINT comboMessage, WPARAM wparam, LPARAM lparam)
{
    // The same -1 that list and combo boxes return as their error value, so callers need one test
    // for both a missing window and a failed message.
    if (!window)
        return -1;
    return SendDlgItemMessageA(window, id, (flags & LIST_IS_LISTBOX) ? listMessage : comboMessage, wparam, lparam);
}

void OmbraIndexedItemList::SetContext(HWND dialog, uint16_t visible, uint16_t data, int listBox)
{
    window = dialog;
    visibleId = visible;
    dataId = data;
    // Only the list box bit is replaced; the selection and change-in-progress bits survive a new
    // binding.
    flags = (uint16_t)((flags & ~LIST_IS_LISTBOX) | (listBox ? LIST_IS_LISTBOX : 0));
}

void OmbraIndexedItemList::Clear()
{
    Send(visibleId, LB_RESETCONTENT, CB_RESETCONTENT, 0, 0);
    Send(dataId, LB_RESETCONTENT, CB_RESETCONTENT, 0, 0);
}

int OmbraIndexedItemList::InsertItem(const char *text, int index)
{
    if (!window)
        return -1;
    // Tabs are turned into spaces in a copy, so the caller's text is untouched. Null text gives an
    // empty item.
    std::string shown = text ? text : "";
    for (char &c : shown)
        if (c == '\t')
            c = ' ';
    auto insert = (flags & LIST_IS_LISTBOX) ? QEMListboxInsertItem : QEMComboboxInsertItem;
    // The data item goes in first, with "0" as a placeholder until SetItemData is called. If this
    // fails, the visible list has not been touched yet.
    int data = insert(window, dataId, index, "0");
    if (data < 0)
        return -1;
    int at = insert(window, visibleId, index, shown.c_str());
    if (at < 0) {
        // The two lists stay in step: the data item goes again.
        Send(dataId, LB_DELETESTRING, CB_DELETESTRING, (WPARAM)data, 0);
        return -1;
    }
    if (flags & LIST_SELECT_INSERTED)
        Send(visibleId, LB_SETCURSEL, CB_SETCURSEL, (WPARAM)at, 0);
    return at;
}

// Inserting at the current count puts the item last: with three items the index is 3.
int OmbraIndexedItemList::AppendItem(const char *text) { return InsertItem(text, Size()); }

void OmbraIndexedItemList::RemoveItem(int index)
{
    // Both lists lose the same index, or the data of all later items would shift by one against
    // their texts.
    Send(visibleId, LB_DELETESTRING, CB_DELETESTRING, (WPARAM)index, 0);
    Send(dataId, LB_DELETESTRING, CB_DELETESTRING, (WPARAM)index, 0);
}

// A new text for the item; its data stays.
void OmbraIndexedItemList::ChangeItem(const char *text, int index)
{
    // The data must be read before the item goes, because InsertItem starts the new one at "0". An
    // item with data 42 is removed, inserted with "0", then set back to "42".
    uint32_t data = ItemData(index);
    RemoveItem(index);
    int at = InsertItem(text, index);
    if (at >= 0)
        SetItemData(data, at);
}

short OmbraIndexedItemList::ChangeInProgress() { return (flags & LIST_CHANGING) ? 1 : 0; }

void OmbraIndexedItemList::SetChangeInProgress(short on)
{
    flags = (uint16_t)(on ? flags | LIST_CHANGING : flags & ~LIST_CHANGING);
}

int OmbraIndexedItemList::CurrentItem() { return (int)Send(visibleId, LB_GETCURSEL, CB_GETCURSEL, 0, 0); }

void OmbraIndexedItemList::SetCurrentItem(int index)
{
    Send(visibleId, LB_SETCURSEL, CB_SETCURSEL, (WPARAM)index, 0);
    // A list or combo box does not notify its parent of a selection made by message, so the event
    // is raised here. The selection made in InsertItem raises none.
    EvCurrentItemChanged();
}

int OmbraIndexedItemList::Size()
{
    LRESULT n = Send(visibleId, LB_GETCOUNT, CB_GETCOUNT, 0, 0);
    // The error value becomes 0, so an unbound list looks empty to loops and to AppendItem.
    return n < 0 ? 0 : (int)n;
}

void OmbraIndexedItemList::SetItemEnabled(int, short) {}

short OmbraIndexedItemList::FindItem(uint32_t data, int *index)
{
    char text[16];
    // The search works on text, so the number must be converted exactly as in SetItemData,
    // including the signed cast.
    Cltoa((int32_t)data, text);
    // An exact match: "12" must not find the item whose data is 123.
    LRESULT at = Send(dataId, LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    // The match is also selected in the hidden list, not in the visible one. If several items
    // share the data, the search from the top finds the first.
    if (at >= 0)
        Send(dataId, LB_SETCURSEL, CB_SETCURSEL, (WPARAM)at, 0);
    // When nothing matches, the caller's index is set to the negative error value, so the return
    // value should be checked before it is used.
    if (index)
        *index = (int)at;
    return at >= 0 ? 1 : 0;
}

void OmbraIndexedItemList::SetItemData(uint32_t data, int index)
{
    char text[16];
    Cltoa((int32_t)data, text);
    // List and combo boxes have no message to change an item's text in place, so the data item is
    // deleted and a new one inserted at the same index.
    Send(dataId, LB_DELETESTRING, CB_DELETESTRING, (WPARAM)index, 0);
    auto insert = (flags & LIST_IS_LISTBOX) ? QEMListboxInsertItem : QEMComboboxInsertItem;
    if (window)
        insert(window, dataId, index, text);
}

uint32_t OmbraIndexedItemList::ItemData(int index)
{
    char text[40] = "";
    LRESULT length = Send(dataId, LB_GETTEXTLEN, CB_GETLBTEXTLEN, (WPARAM)index, 0);
    // The buffer holds 39 characters and the terminator; anything longer is not read. A failure
    // also gives 0, which a caller cannot tell from real data of 0.
    if (length < 0 || length > 39)
        return 0;
    Send(dataId, LB_GETTEXT, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text);
    return (uint32_t)Cstrnum(text);
}

void OmbraIndexedItemList::GetItemText(int index, char *buffer, uint16_t size)
{
    if (!buffer || !size)
        return;
    // Emptied first, so a bad index or a failed read leaves the caller with a valid empty string.
    buffer[0] = 0;
    if (index < 0 || index >= Size())
        return;
    LRESULT length = Send(visibleId, LB_GETTEXTLEN, CB_GETLBTEXTLEN, (WPARAM)index, 0);
    if (length < 0)
        return;
    // The control writes the whole text and a terminator whatever the caller's size, so it goes
    // through a full-length copy. The snprintf below then cuts it to fit: a size of 8 keeps at
    // most 7 characters.
    std::string text((size_t)length + 1, '\0');
    Send(visibleId, LB_GETTEXT, CB_GETLBTEXT, (WPARAM)index, (LPARAM)&text[0]);
    snprintf(buffer, size, "%s", text.c_str());
}

// Builds the lists whose constructors only pass their arguments on to the bases. The stack list is
// written out because its constructor has to change a flag.
#define OMBRA_LIST(Name, Base)                                                      \
    Name::Name(RVEsIntMgrSess *session, uint32_t document)                          \
        : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document), \
          RVEIcClIndexedItemList(session, document), OmbraIndexedItemList(session, document), \
          Base(session, document)                                                   \
    {                                                                               \
    }                                                                               \
    Name::~Name() {}
OMBRA_LIST(OmbraErrorList, RVEIcClErrorList)
OMBRA_LIST(OmbraBrowserList, RVEIcClBrowserList)
OMBRA_LIST(OmbraBreakpointsList, RVEIcClBreakpointsList)

OmbraStackList::OmbraStackList(RVEsIntMgrSess *session, uint32_t document)
    : RVEIcClInterfaceObject(session), RVEIcClDocumentObject(session, document),
      RVEIcClIndexedItemList(session, document), OmbraIndexedItemList(session, document),
      RVEIcClStackList(session, document)
{
    // The base constructor has already set this flag, so it is cleared in the body. Frames added
    // to the stack list then leave the selection where it is.
    flags &= ~LIST_SELECT_INSERTED;
}
OmbraStackList::~OmbraStackList() {}
#undef OMBRA_LIST

// Each breakpoint is reported with state 1, whatever its index.
uint32_t OmbraBreakpointsList::GetState(int) { return 1; }

void OmbraBreakpointsList::SetContext(HWND dialog, uint16_t visible, uint16_t data, int listBox)
{
    OmbraIndexedItemList::SetContext(dialog, visible, data, listBox);
    // Cleared at binding, which is early enough: without a window InsertItem adds nothing, so no
    // item can have been selected before.
    flags &= ~LIST_SELECT_INSERTED;
}
