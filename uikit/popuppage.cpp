/*
 * Stands between the controls of a pop-up page and the pop-up's owner: with a button set, requests
 * go to that button, otherwise value and refresh requests take the ordinary property route.
 */
#include "popuppage.h"

#include "popbutton.h"
#include "popupview.h"

void FCPopupClient::ValueChanged(FCControl* c) {
    if (!button) {
        FCPropertyClient::ValueChanged(c);
        if (view && !view->IsOpening()) view->Close();
        return;
    }
    if (view && !view->IsOpening()) {
        unsigned long pf = view->PopupFlags();
        if (pf & FCPF_DRAGGEDIN) {
            // The mark serves one choice, so a pop-up without FCPF_CLOSEONCHOICE stays open at the
            // next.
            view->SetPopupFlag(FCPF_DRAGGEDIN, 0);
            button->Unpop(0);
        } else if (pf & FCPF_CLOSEONCHOICE) {
            button->Unpop(0);
        }
    }
    static_cast<FCControlClient*>(button)->ValueChanged(c);
}

void FCPopupClient::ValueChanging(FCControl* c) {
    if (button) static_cast<FCControlClient*>(button)->ValueChanging(c);
}

void FCPopupClient::RefreshRequest(FCControl* c) {
    if (button) static_cast<FCControlClient*>(button)->RefreshRequest(c);
    else FCPropertyClient::RefreshRequest(c);
}

void FCPopupClient::DoubleClicked(FCControl*) {
    if (button) button->Unpop(0);
}
