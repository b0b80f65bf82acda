// Behaviours made from a page description and run by the page's controls: an
// object page whose check boxes enable and set each other and whose push button
// sends a command to the host; the target of property requests.
#include <gtest/gtest.h>

#include <vector>

#include "actions.h"
#include "buttons.h"
#include "facet.h"
#include "pageview.h"
#include "panelprotocol.h"
#include "propertyclient.h"

// Drives a page's behaviours from both ends: through the controls that own them, and by building
// single actions and calling Perform. The fixture registers Host as the application's callback,
// builds the page from dialog 604 and makes it the current object's page, which has to happen
// before an action can look up a control by id. Host writes what it receives to the file-level
// vectors and takes its answers from the file-level variables. The tests then compare those
// records with the state of the controls.
extern "C" long WINAPI ApptoFC(long message, long data);

namespace {

struct Command {
    unsigned long command;
    int count;
    long first, second;
    long firstSize;
};
std::vector<Command> commands;
std::vector<long> targetsAsked;
long executeAnswer = 2;
long focusAnswer = 0;

int WINAPI Host(long, int message, void* data) {
    if (message == 9) {
        auto* r = static_cast<_KELDExecCommandData*>(data);
        // The second parameter is read only when count exceeds 1; a command with a single
        // parameter records 0 in its place. For a text parameter the value is a pointer kept as a
        // number, so tests may compare it with 0 but must not read through it later.
        commands.push_back({r->command, r->count, r->params[0].value, r->count > 1 ? r->params[1].value : 0,
                            r->params[0].textSize});
        r->status = executeAnswer;
        r->controlId = focusAnswer;
    } else if (message == FCA_GETPROPERTY) {
        auto* d = static_cast<PropertyData*>(data);
        // The target is noted before the next line replaces it, so the vector holds what the
        // caller sent. The answer encodes the property asked for: property 5 yields 1005.
        targetsAsked.push_back(reinterpret_cast<long>(d->GetTargetObject()));
        d->SetTargetObject(reinterpret_cast<void*>(1000 + d->GetPropertyId()));
    }
    return 1;
}

class PageBehaviours : public ::testing::Test {
protected:
    void SetUp() override {
        commands.clear();
        targetsAsked.clear();
        // Put back before each test, because the Execute test changes it to stop a chain.
        executeAnswer = 2;
        fcRegisterMsgData_tag m = {nullptr, Host, 1, 0, 0};
        ApptoFC(FCM_REGISTER, reinterpret_cast<long>(&m));
        fc->SetAppFCcontext(fc->Apps());
        _FCRect r = {0, 0, 800, 600}, small = {0, 0, 10, 10};
        root = new FCView(&r);
        HINSTANCE self = GetModuleHandleA(nullptr);
        page = new PageView(&small, 604, self, self, FCCC_DIALOG);
        root->AddSubview(page);
        // An object page with a panel of its own: the actions find their controls there.
        object.page = page;
        object.id = 3;
        object.state = 1;
        fc->CurrentApp()->currentObject = &object;
        master = page->GetControl(5);
        follower = page->GetControl(6);
        run = static_cast<FCPushButton*>(page->GetControl(7));
    }
    void TearDown() override {
        // The object is a member of the fixture and points at the page, so the application has to
        // let go of it before the views are deleted. The applications are destroyed last, until
        // the list is empty.
        fc->CurrentApp()->currentObject = nullptr;
        delete root;
        while (fc->Apps()) AppFacetDestroy(fc->Apps());
    }
    FCView* root = nullptr;
    PageView* page = nullptr;
    KELDObject object;
    FCControl* master = nullptr;
    FCControl* follower = nullptr;
    FCPushButton* run = nullptr;
};

TEST_F(PageBehaviours, CheckingRunsTheCheckedBehavioursAndUncheckingTheOthers) {
    ASSERT_NE(master, nullptr);
    ASSERT_NE(follower, nullptr);
    ASSERT_NE(master->GetBehaviorClient(), nullptr);
    EXPECT_EQ(follower->GetBehaviorClient(), nullptr);
    master->SetValue(1, 1);
    EXPECT_FALSE(follower->IsEnabled()) << "Enable 0 on the follower";
    EXPECT_EQ(follower->GetValue(), 42) << "then SetValue 42";
    // The chain for unchecking enables the follower again but leaves its value alone, hence 42
    // both times.
    master->SetValue(0, 1);
    EXPECT_TRUE(follower->IsEnabled());
    EXPECT_EQ(follower->GetValue(), 42);
}

TEST_F(PageBehaviours, ExecuteSendsItsParametersAndItsStatusDecidesTheChain) {
    ASSERT_NE(run, nullptr);
    // Both values are set with notify 0. With notify 1 the master would run its own checked
    // behaviours here, disabling the follower and setting it to 42 before the button is tried.
    follower->SetValue(1, 0);
    master->SetValue(1, 0);
    run->ButtonClicked();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 9u);
    EXPECT_EQ(commands[0].count, 2);
    EXPECT_EQ(commands[0].first, 3) << "a literal";
    EXPECT_EQ(commands[0].second, 1) << "the value of control 5";
    EXPECT_EQ(follower->GetValue(), 0) << "status 2: the Check 0 behind it ran";

    // Starts from 1 again, so that a remaining 1 proves the Check 0 behind the command did not
    // run.
    follower->SetValue(1, 0);
    executeAnswer = 0;
    focusAnswer = 6;
    run->ButtonClicked();
    EXPECT_EQ(follower->GetValue(), 1) << "another status stops the chain";
}

TEST_F(PageBehaviours, AStringParameterGoesAsItsBytesAndNeverOutlivesItsRun) {
    _FCRect r = {0, 0, 50, 10};
    FCText* label = new FCText(&r);
    label->SetId(8);
    label->SetValueType(FCVT_STRING);
    page->AddSubview(label);
    page->AppendControl(label);
    WCHAR text[] = L"abcd";
    label->SetStringValue(text, 0);
    // The parameter refers to control 8, the label, rather than carrying a value. Each Perform
    // therefore reads the label's text afresh, and the same action can run twice with different
    // results. The four characters take eight bytes as WCHAR but reach the host as four.
    tagEXECPARAMS p[] = {{8, 0}};
    FCAExecute execute(7, 12, 1, p, nullptr);
    execute.Perform();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_NE(commands[0].first, 0);
    EXPECT_EQ(commands[0].firstSize, 4) << "the host's bytes, without terminator";
    label->SetStringValue(nullptr, 0);
    execute.Perform();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].first, 0) << "not the previous run's released text";
    EXPECT_EQ(commands[1].firstSize, 0);
}

TEST_F(PageBehaviours, TargetStepsRunFromTheLastToTheFirst) {
    tagTARGETINFO* steps = new tagTARGETINFO[2];
    steps[0] = {2, 5, nullptr};   // a property of the current target
    // Being last in the array, this step sets the target to -1 without asking the host. Step 0
    // then asks for property 5 of target -1 and receives 1005, which the follower keeps. In the
    // opposite order the host would not have been asked about -1.
    steps[1] = {-1, 0, nullptr};  // applied first
    FCASetTarget target(6, 2, steps);
    EXPECT_EQ(target.Perform(), FCB_CONTINUE);
    EXPECT_EQ(targetsAsked, (std::vector<long>{-1}));
    EXPECT_EQ(follower->GetPropertyTarget(), 1005) << "the target the host left";
}

TEST_F(PageBehaviours, ActionsWithoutTheirControlDoNothing) {
    FCACheck check(999, 1);
    FCAVisible visible(999, 0);
    FCARefresh refresh(0xFFFF);
    EXPECT_EQ(check.Perform(), FCB_CONTINUE);
    EXPECT_EQ(visible.Perform(), FCB_CONTINUE);
    EXPECT_EQ(refresh.Perform(), FCB_CONTINUE);
    // Enabled first, so that an Enable 0 that did find control 6 would show. The control still
    // exists; only the current object, through which it is looked up, is gone.
    follower->SetEnabled(1);
    fc->CurrentApp()->currentObject = nullptr;
    FCAEnable enable(6, 0);
    enable.Perform();
    EXPECT_TRUE(follower->IsEnabled()) << "no object page: nothing is found";
}

TEST_F(PageBehaviours, VisibleAlsoEnablesAndUpdateSendsOnceThenStaysPreset) {
    FCAVisible hide(6, 0);
    hide.Perform();
    EXPECT_FALSE(follower->IsVisible());
    EXPECT_FALSE(follower->IsEnabled());
    FCAVisible show(6, 1);
    show.Perform();
    EXPECT_TRUE(follower->IsVisible());
    EXPECT_TRUE(follower->IsEnabled());
    follower->SetPresetOnly(1);
    FCAUpdate update(6);
    update.Perform();
    EXPECT_TRUE(follower->PresetOnly());
}

}  // namespace
