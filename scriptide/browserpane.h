// The browser pane: the language's and the product's classes, functions and
// constants by category, pasted into the script editor on request.
#pragma once

#include "scriptide.h"

class COmbraOutlineList;
class CBrowserSubprogram;

// The pane's selectable object: it pastes on the common Paste command.
class CBrowserSelection : public CSelectableObject, public LocalAllocated {
public:
    explicit CBrowserSelection(CBrowserSubprogram *pane);
    ~CBrowserSelection() override;
    CSelectableObject *GetParent() override;
    uint16_t CommonCommand(uint16_t id) override;
    uint16_t IsCommonCommandEnabled(uint16_t id, int *second) override;

    CBrowserSubprogram *pane;
};

class CBrowserSubprogram : public CSubprogram, public LocalAllocated {
public:
    CBrowserSubprogram();
    ~CBrowserSubprogram() override;
    int QueryQuit() override;
    LRESULT SubMessageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    int TranslateChildMessage(MSG *message) override;
    void FocusNotification(int got, int save, void *record) override;
    void FillInHelpContext(void *context) override;
    void GetInitialWindowRect(RECT *rect) override;
    uint16_t Init() override;
    uint16_t InstanceInit() override;
    void InstanceTerm() override;
    uint16_t Term() override;
    uint16_t PreInstanceInit() override;

    int ItemSelected();
    uint16_t PasteToEditor();
    void Notify(uint16_t control, uint16_t code);

    OmbraDocManager *manager;
    CBrowserSelection *selection;
    COmbraOutlineList *outline;

private:
    void UpdatePasteButton();
    void Layout();
    // Tab and F1 in a client key record from a child; 1 when taken.
    int ChildKey(const QEMKEYRECORD *key);
};

enum { BROWSER_CATEGORIES = 100, BROWSER_CATEGORY_DATA = 101, BROWSER_OUTLINE = 102, BROWSER_PASTE = 103 };
enum { COMMAND_NOT_HANDLED = 1891, COMMON_PASTE = 31747 };

SCRIPTIDE_API uint16_t WINAPI BrowserNewSubprogram(HWND parent, uint16_t id, CSubprogram *parentSubprogram, int x,
                                                  int y, int width, int height, CBrowserSubprogram **pane);
