// PageView: one page of a panel, built from its compiled page description (the
// resource of type 300 whose id is the page id, in the page module). The page
// holds the controls the description makes, in record order, chained for the
// focus, and the control client of its kind that every control reports to.
#pragma once

#include "control.h"
#include "pcode.h"

class PageView : public FCView {
public:
    // A missing description makes an empty page.
    PageView(const _FCRect* frame, long pageId, HINSTANCE pageModule, HINSTANCE bitmapModule, int clientKind);
    ~PageView() override;

    // Every control asks its client for its value.
    void SelChanged();
    // A shaded edge along the right and bottom, a light one on the left.
    void Draw(const _FCRect* r) override;
    // Keys the controls leave go on to the settings view (the page keys).
    int ExtKeyDown(FCKeyCode key, short keys) override;
    // The control with `id` along the focus chain; null when none.
    FCControl* GetControl(unsigned long id);

    long GetPageId() const { return pageId; }
    long GetHelpId() const { return helpId; }
    void SetHelpId(long id) { helpId = id; }
    FCControl* GetFirstControl() const { return firstControl; }
    FCControl* GetLastControl() const { return lastControl; }
    // Takes a copy of the title (internal string); null clears it.
    void SetText(const WCHAR* title);
    const WCHAR* GetText() const { return title; }
    _FCPoint GetPosition() const { return position; }
    void SetPosition(const _FCPoint& p) { position = p; }
    FCControlClient* Client() const { return client; }
    // How the description read (PC_OK, PC_EMPTY or PC_TRUNCATED).
    PCStatus LoadStatus() const { return loadStatus; }

    // The page's application object, appended to the current record when its
    // id is nonzero; null when memory fails.
    KELDObject* CreateKELDObject(long id, FCtoAppProc callback);
    // Unlinks the object from every record and deletes it.
    void DeleteKELDObject();

    // Chains a control made from the description after the last one.
    void AppendControl(FCControl* c);

private:
    long pageId;
    long helpId = 0;
    FCControl* firstControl = nullptr;
    FCControl* lastControl = nullptr;
    WCHAR* title = nullptr;
    _FCPoint position = {};
    FCControlClient* client = nullptr;
    PCStatus loadStatus = PC_EMPTY;
};

// Builds the page's controls from a description (the page's constructor calls
// it with the page's own resource): status as ReadControlPCODE.
PCStatus ReadPageControls(const void* data, long size, PageView* page, HINSTANCE bitmapModule);
