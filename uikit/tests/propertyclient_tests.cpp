// Property requests as a host answers them: values by type, presentation from
// the status and attributes, mixed state, Ignore, BadValue, and the caption and
// dialog refinements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "facet.h"
#include "panelprotocol.h"
#include "propertyclient.h"
#include "propertydata.h"
#include "sample.h"

extern "C" long WINAPI ApptoFC(long message, long data);

namespace {

// The host: answers callback 5 with the scripted reply, records 5 and 6.
struct Reply {
    long status = PD_OK;
    unsigned long attributes = 0;
    long value = 0;
    std::string text;  // string values (host set 0: platform text)
    bool noTerminator = false;
    // 0 means the true size is given; another value lets a test claim a size that does not fit the
    // text.
    long forcedSize = 0;  // the size answered instead of the text's
};
// One request as it arrived. value and textSize are read before the reply is written, so they show
// what the client sent and not what the host answered.
struct Seen {
    int message;
    long propertyId;
    long value;
    std::string text;
    long textSize;
    int mixedAtCall;
};
// Script and record are globals because the host is a plain function pointer with no link to the
// fixture.
Reply reply;
std::vector<Seen> seen;
FCControl* watched = nullptr;
long setStatus = PD_OK;

int WINAPI HostCallback(long, int message, void* data) {
    if (message != FCA_GETPROPERTY && message != FCA_SETPROPERTY) return 1;
    PropertyData* d = static_cast<PropertyData*>(data);
    EXPECT_EQ(d[1].GetPropertyId(), 0) << "requests end with property id 0";
    // watched may be null between tests; its mixed state is taken during the call, because
    // afterwards it could have changed.
    Seen s{message, d->GetPropertyId(), d->GetValueLong(), "", d->GetValueTextSize(), watched ? watched->IsMixed() : 0};
    if (message == FCA_SETPROPERTY) {
        // The text is copied, as its buffer belongs to the client and need not outlive the call.
        if (d->GetValuePntr() && d->GetValueTextSize()) s.text = static_cast<const char*>(d->GetValuePntr());
        d->SetReturnStatus(setStatus);
    } else if (!reply.text.empty()) {
        // A string takes two requests. Without a buffer the host only tells the size; with one it
        // writes the text. For "Tab stops" it tells 9, then writes 10 bytes with the terminator,
        // or 9 when noTerminator is set.
        if (!d->GetValuePntr()) {
            d->SetValueTextSize(reply.forcedSize ? reply.forcedSize : (long)reply.text.size());
        } else {
            memcpy(d->GetValuePntr(), reply.text.c_str(), reply.text.size() + (reply.noTerminator ? 0 : 1));
        }
        d->SetReturnStatus(reply.status);
    } else {
        d->SetReturnStatus(reply.status);
        d->SetValueLong(reply.value);
        // Attributes are added to those already in the request, not put in their place.
        d->attributes |= reply.attributes;
    }
    seen.push_back(s);
    return 1;
}

class PropertyClient : public ::testing::Test {
protected:
    // The host is registered before the controls are made. Both controls become subviews of page,
    // which TearDown deletes in their stead.
    void SetUp() override {
        reply = Reply();
        seen.clear();
        setStatus = PD_OK;
        Register(HostCallback);
        _FCRect r = {0, 0, 100, 20};
        check = new FCCheckButton(&r);
        check->SetPropertyId(131);
        check->SetValueType(FCVT_LONG);
        check->SetSupportsMixed(1);
        text = new FCText(&r);
        text->SetPropertyId(7);
        text->SetValueType(FCVT_STRING);
        // Visibility changes need a superview, as on a page.
        _FCRect pr = {0, 0, 300, 200};
        page = new FCView(&pr);
        page->AddSubview(check);
        page->AddSubview(text);
        watched = check;
    }
    // watched is dropped first, so a callback during the teardown cannot read a deleted control.
    // The applications go last, after the views.
    void TearDown() override {
        watched = nullptr;
        delete page;
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
    }
    // Earlier registrations are destroyed first, so the new host is the only one and becomes the
    // current context. A null callback stands for a host that cannot answer.
    void Register(FCtoAppProc callback) {
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
        fcRegisterMsgData_tag m = {nullptr, callback, 1, 0, 0};
        // The registration data travels as a long, which on Windows holds a pointer only in a
        // 32-bit build.
        ApptoFC(FCM_REGISTER, reinterpret_cast<long>(&m));
        fc->SetAppFCcontext(fc->Apps());
    }
    FCPropertyClient client;
    FCCheckButton* check = nullptr;
    FCText* text = nullptr;
    FCView* page = nullptr;
};

// An id of 0 also ends a request list, so it cannot name a property; both directions have to stay
// silent.
TEST_F(PropertyClient, PropertyIdZeroNeverReachesTheHost) {
    check->SetPropertyId(0);
    client.RefreshRequest(check);
    client.ValueChanged(check);
    EXPECT_TRUE(seen.empty());
}

TEST_F(PropertyClient, PresentationFollowsStatusAndAttributes) {
    struct Case {
        const char* name;
        long status;
        unsigned long attributes;
        int startEnabled, startVisible;
        int enabled, visible, mixed;
        long value;  // value taken (Ignore keeps 0)
    } cases[] = {
        {"unknown disables", PD_UNKNOWN, 0, 1, 1, 0, 1, 0, 1},
        {"ok without attributes keeps", PD_OK, 0, 0, 1, 0, 1, 0, 1},
        {"ok disabled", PD_OK, PD_DISABLED | PD_ENABLED, 1, 1, 0, 1, 0, 1},
        {"ok enabled and hidden", PD_OK, PD_ENABLED | PD_HIDDEN, 0, 1, 1, 0, 0, 1},
        {"ok visible", PD_OK, PD_VISIBLE, 1, 0, 1, 1, 0, 1},
        {"ambiguous is mixed", PD_AMBIGUOUS, PD_DISABLED, 1, 1, 1, 1, 1, 1},
        {"empty takes the value only", PD_EMPTY, PD_HIDDEN, 1, 1, 1, 1, 0, 1},
        {"ignore keeps everything", PD_IGNORE, PD_DISABLED, 1, 1, 1, 1, 0, 0},
    };
    for (auto c : cases) {
        // Each case starts from a known state. The reply always carries 1, so a value still 0
        // afterwards shows that it was not taken.
        check->SetValue(0, 0);
        check->SetEnabled(c.startEnabled);
        check->SetVisible(c.startVisible);
        check->SetMixed(0);
        reply.status = c.status;
        reply.attributes = c.attributes;
        reply.value = 1;
        client.RefreshRequest(check);
        EXPECT_EQ(check->IsEnabled() != 0, c.enabled != 0) << c.name;
        EXPECT_EQ(check->IsVisible() != 0, c.visible != 0) << c.name;
        EXPECT_EQ(check->IsMixed() != 0, c.mixed != 0) << c.name;
        EXPECT_EQ(check->GetValue(), c.value) << c.name;
    }
}

TEST_F(PropertyClient, HostWithoutCallbackLeavesTheControlDisabled) {
    // Replaces the fixture's host with one that has no callback, so nobody overwrites the status
    // the client set before asking.
    Register(nullptr);
    check->SetEnabled(1);
    client.RefreshRequest(check);
    EXPECT_FALSE(check->IsEnabled()) << "ourFCtoApp leaves the preset Unknown";
    EXPECT_FALSE(check->IsMixed());
}

TEST_F(PropertyClient, MixedStateIsClearedBeforeTheHostHearsOfAChange) {
    reply.status = PD_AMBIGUOUS;
    client.RefreshRequest(check);
    ASSERT_TRUE(check->IsMixed());
    // Drops the refresh that made the control mixed, leaving exactly one request to look at.
    seen.clear();
    client.ValueChanged(check);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, FCA_SETPROPERTY);
    EXPECT_EQ(seen[0].propertyId, 131);
    // Read inside the callback, so this proves the order: the mark was cleared before the call,
    // not after it.
    EXPECT_EQ(seen[0].mixedAtCall, 0);
}

TEST_F(PropertyClient, BadValueMarksTheControlUntilTheNextAnswer) {
    // Only a change is answered with this status. The control stays marked until a later change is
    // accepted.
    setStatus = PD_BADVALUE;
    client.ValueChanged(check);
    EXPECT_TRUE(check->IsRejected());
    setStatus = PD_OK;
    client.ValueChanged(check);
    EXPECT_FALSE(check->IsRejected());
}

TEST_F(PropertyClient, PresetOnlyControlsKeepTheirChanges) {
    check->SetPresetOnly(1);
    client.ValueChanged(check);
    // The dialog client has to respect the preset-only flag just as the plain one does.
    FCDialogClient dialog;
    dialog.ValueChanged(check);
    EXPECT_TRUE(seen.empty());
}

TEST_F(PropertyClient, StringValuesTravelInTheHostsCharacterSet) {
    reply.text = "Tab stops";
    client.RefreshRequest(text);
    // The first request has no buffer and asks for the size; the second brings one for the text.
    ASSERT_EQ(seen.size(), 2u) << "size first, then the text";
    EXPECT_EQ(seen[0].value, 0);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text->GetStringValue())), L"Tab stops");

    reply.text = "Unterminated";
    // The host writes exactly 12 bytes, so the client has to end the text itself.
    reply.noTerminator = true;
    client.RefreshRequest(text);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text->GetStringValue())), L"Unterminated");

    seen.clear();
    client.ValueChanged(text);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Unterminated");
    EXPECT_EQ(seen[0].textSize, 12) << "the text's bytes, without terminator";
}

TEST_F(PropertyClient, ATextSizeNoBufferCanHoldIsNoText) {
    WCHAR kept[] = L"kept";
    // A known text is set first, to show that a refused size leaves the old value as it was.
    text->SetStringValue(kept, 0);
    // The first size is so near the largest long that doubling it for wide characters overflows;
    // the second is negative. Both must be refused before a buffer is made, so the second request
    // never comes.
    for (long size : {0x7FFFFFF0L, -5L}) {
        reply.text = "x";
        reply.forcedSize = size;
        seen.clear();
        client.RefreshRequest(text);
        EXPECT_EQ(seen.size(), 1u) << size << ": the text is not asked for";
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text->GetStringValue())), L"kept") << size;
    }
}

// An options block: the head claims `count` entries, `entries` follow.
std::string OptionsBlock(long count, std::initializer_list<const char*> entries) {
    FCOptionsHeader head = {};
    head.count = count;
    std::string b(reinterpret_cast<const char*>(&head), sizeof head);
    long value = 0;
    for (const char* t : entries) {
        b += std::string(t, strlen(t) + 1);
        long fields[5] = {++value * 10, 0, 0, 0, 1};
        b += std::string(reinterpret_cast<const char*>(fields), sizeof fields);
    }
    return b;
}

TEST_F(PropertyClient, OptionsAreReadOnlyWithinTheBytesTheHostHandedOver) {
    _FCRect r = {0, 0, 100, 20};
    FCSample* sample = new FCSample(&r);
    page->AddSubview(sample);
    sample->SetPropertyId(55);
    sample->SetNeedsOptions(1);
    struct Case {
        long claimed;
        std::vector<const char*> entries;
        long cut;  // bytes dropped from the end of the block
        unsigned long expected;
    } cases[] = {
        {2, {"one", "two"}, 0, 2},
        {5, {"one", "two"}, 0, 2},      // more claimed than sent
        {2, {"one", "two"}, 3, 1},      // the last entry cut short
        {1, {"a-longer-text"}, 24, 0},  // its fields missing
    };
    for (const Case& k : cases) {
        // An initializer list cannot be built from a vector, so the one and two entry cases are
        // spelled out.
        std::string built = k.entries.size() == 1 ? OptionsBlock(k.claimed, {k.entries[0]})
                                                    : OptionsBlock(k.claimed, {k.entries[0], k.entries[1]});
        built.resize(built.size() - k.cut);
        reply.text = built;
        reply.forcedSize = (long)built.size();
        client.RefreshRequest(sample);
        // No item list at all counts as zero entries, as in the last case.
        unsigned long got = sample->Items() ? sample->Items()->count : 0;
        EXPECT_EQ(got, k.expected) << k.claimed << " claimed, " << k.cut << " cut";
    }
}

long helpAsked = 0;
int WINAPI HelpCallback(long, int message, void* data) {
    // For help the data parameter is the id itself, not a pointer to a request, so it is converted
    // back to a number and never followed.
    if (message == FCA_HELP) helpAsked = reinterpret_cast<long>(data);
    return 1;
}

TEST_F(PropertyClient, CaptionHelpButtonSendsTheHelpId) {
    Register(HelpCallback);
    // Set after Register, which destroys the old application and anything stored in it.
    fc->CurrentApp()->helpId = 4242;
    check->SetId(FCCAPTION_HELP);
    FCCaptionClient caption;
    caption.ValueChanged(check);
    EXPECT_EQ(helpAsked, 4242);
    check->SetId(FCCAPTION_SYSMENU);
    // A value other than 0 is needed here, or the reset by the refresh could not be seen.
    check->SetValue(1, 0);
    caption.RefreshRequest(check);
    EXPECT_EQ(check->GetValue(), 0) << "the system-menu control is reset without asking";
}

}  // namespace
