// The design-element classes: registration in both sessions, the resolver and
// the class controls' answer to the query-object message.
#include "fixture.h"

#include "rvsupport.h"

using idetest::Sessions;

namespace {

// Stands in as the callback of an engine instance that is opened without a session behind it.
uint32_t RVI_API NoCallback(void *, uint16_t, void *) { return 0; }

struct ClassRow {
    const char *name;
    const char *control;
    uint16_t ordinal;
    uint16_t events;
};

// Registration order is part of the contract: class i is compared with row i, so the four design
// elements must come before UIWorkspace. The view control has an ordinal in the resolver but is
// not registered here.
TEST_F(Sessions, BothSessionsRegisterTheDesignElementsThenTheUserInterface)
{
    const ClassRow expected[] = {{"Button", "QEBUTTONCLASSCONTROL", 1114, 1},
                                 {"Form", "QEFORMCLASSCONTROL", 1115, 2},
                                 {"Field", "QEFIELDCLASSCONTROL", 1116, 3},
                                 {"Navigator", "QENAVOBJCLASSCONTROL", 1119, 1},
                                 {"UIWorkspace", "UIWORKSPACECONTROL", 1001, 0}};
    for (RVISession *session : {static_cast<RVISession *>(RVUIGetRVISession()),
                                static_cast<RVISession *>(RVUIGetRVESession())}) {
        // The count is asserted first, so the loop never asks for a class that does not exist and
        // an extra class is noticed too.
        ASSERT_EQ(RVIClassCount(session->instance), 5u);
        for (uint32_t i = 0; i < 5; i++) {
            char name[64], library[64], control[64];
            uint16_t ordinal = 0, events = 0;
            ASSERT_TRUE(RVIClassInfo(session->instance, i, name, library, control, &ordinal, &events));
            EXPECT_STREQ(name, expected[i].name);
            EXPECT_STREQ(control, expected[i].control);
            // The first four classes name the design-element library, and only the fifth comes
            // from the user-interface library.
            EXPECT_STREQ(library, i < 4 ? "%RVIDE" : "%RVUI");
            EXPECT_EQ(ordinal, expected[i].ordinal);
            EXPECT_EQ(events, expected[i].events);
        }
    }
}

TEST_F(Sessions, EventIdsCarryTheLaunchersNames)
{
    // "Click" is listed under both 202 and 212, so code must tell events apart by id, not by name.
    struct {
        uint32_t id;
        const char *name;
    } cases[] = {{202, "Click"},    {203, "Opening"}, {204, "Closing"}, {205, "Entering"},
                 {206, "Exiting"},  {207, "Recalc"},  {212, "Click"}};
    for (auto &c : cases) {
        char name[16] = "";
        EXPECT_TRUE(RVIEventName(RVUIGetRVISession()->instance, c.id, name, sizeof name)) << c.id;
        EXPECT_STREQ(name, c.name);
    }
}

TEST(UIResolve, OrdinalsGiveTheClassControls)
{
    // Valid ordinals are not contiguous: 1117 lies between the field and view controls and still
    // gives null.
    struct {
        DWORD ordinal;
        void *proc;
    } cases[] = {{1114, (void *)QEBUTTONCLASSCONTROL}, {1115, (void *)QEFORMCLASSCONTROL},
                 {1116, (void *)QEFIELDCLASSCONTROL},  {1118, (void *)QEVIEWCLASSCONTROL},
                 {1119, (void *)QENAVOBJCLASSCONTROL}, {1117, nullptr},
                 {1113, nullptr},                      {2000, nullptr}};
    // Unknown ordinals return null silently, while ordinal 0 returns null and also raises one
    // assertion. Counting from here keeps earlier reports out of the comparison.
    uint32_t reports = OSAssertCount();
    for (auto &c : cases)
        EXPECT_EQ(reinterpret_cast<void *>(UIResolveProc(0, c.ordinal)), c.proc) << c.ordinal;
    EXPECT_EQ(OSAssertCount(), reports) << "unknown ordinals are not reported";
    EXPECT_EQ(UIResolveProc(0, 0), nullptr);
    EXPECT_EQ(OSAssertCount(), reports + 1);
    EXPECT_EQ(idetest::LastAssert(), "fsProcOrd != 0 (rviui)");
}

TEST_F(Sessions, TheStaticLibraryResolvesThroughTheSupportServices)
{
    // Goes by library name and ordinal, and must reach the same function that UIResolveProc gives
    // for 1116.
    EXPECT_EQ(reinterpret_cast<void *>(VXSLMResolve("%RVIDE", 1116)), (void *)QEFIELDCLASSCONTROL);
}

class ClassControls : public Sessions {
protected:
    // The zeroed descriptor leaves object null, so a test can see whether a control filled it in.
    // classNo becomes part of the class id that the control checks.
    tag_AdtInstDesc Descriptor(uint8_t classNo)
    {
        tag_AdtInstDesc desc;
        memset(&desc, 0, sizeof desc);
        GUID id = RV_CLASS_GUID(0x16, classNo);
        desc.classId = id;
        desc.instance = RVUIGetRVISession()->instance;
        return desc;
    }
};

TEST_F(ClassControls, QueryObjectAnswersTheObjectThatRaisedTheEvent)
{
    // The order matters: the control at index i is called with class number i + 1, so moving an
    // entry would cause a class mismatch report.
    RVClassControlFn controls[] = {QEBUTTONCLASSCONTROL, QEFORMCLASSCONTROL, QEFIELDCLASSCONTROL, QEVIEWCLASSCONTROL,
                                   QENAVOBJCLASSCONTROL};
    CProgrammableObject button("Button1", 0);
    // The answer comes from this process-wide slot. All five controls return the same button, so
    // the kind of the object is not compared with the class.
    RVUISetLastObjRaiseEvent(&button);
    uint32_t reports = OSAssertCount();
    for (uint8_t i = 0; i < 5; i++) {
        tag_AdtInstDesc desc = Descriptor(i + 1);
        tag_AdtMsgParam param = {nullptr};
        EXPECT_EQ(controls[i](desc.instance, RVICMSG_QUERYOBJECT, &desc, param), 0);
        EXPECT_EQ(desc.object, &button) << "class " << i + 1;
    }
    EXPECT_EQ(OSAssertCount(), reports);
    RVUISetLastObjRaiseEvent(nullptr);
}

TEST_F(ClassControls, OtherMessagesDoNothing)
{
    CProgrammableObject button("Button1", 0);
    RVUISetLastObjRaiseEvent(&button);
    // An object is waiting in the slot during these calls, so a null object afterwards shows that
    // the message was ignored.
    for (uint32_t message : {37u, 38u, 40u, 41u, 44u}) {
        tag_AdtInstDesc desc = Descriptor(1);
        tag_AdtMsgParam param = {nullptr};
        EXPECT_EQ(QEBUTTONCLASSCONTROL(desc.instance, message, &desc, param), 0);
        EXPECT_EQ(desc.object, nullptr) << message;
    }
    RVUISetLastObjRaiseEvent(nullptr);
}

TEST_F(ClassControls, WrongClassOrMissingSessionIsReportedAndStillAnswered)
{
    CProgrammableObject field("Field1", 0);
    RVUISetLastObjRaiseEvent(&field);
    // Class 1 is handed to the field control, which expects class 3. The mismatch adds one report
    // but does not stop the answer.
    tag_AdtInstDesc desc = Descriptor(1);
    tag_AdtMsgParam param = {nullptr};
    uint32_t reports = OSAssertCount();
    EXPECT_EQ(QEFIELDCLASSCONTROL(desc.instance, RVICMSG_QUERYOBJECT, &desc, param), 0);
    EXPECT_EQ(OSAssertCount(), reports + 1);
    EXPECT_EQ(desc.object, &field);

    // This instance has no session as its reference value. The descriptor now has the right class
    // and still names the run-time instance, so the report shows that the control takes the
    // session from its first argument.
    RVsApiInstance *bare = RVIOpen(NoCallback, nullptr);
    desc = Descriptor(3);
    EXPECT_EQ(QEFIELDCLASSCONTROL(bare, RVICMSG_QUERYOBJECT, &desc, param), 0);
    EXPECT_EQ(idetest::LastAssert(), "(pSession = (PRVISession)RVIRefConGet(hInst)) != 0L (uiclass)");
    RVIClose(bare);
    // The slot would otherwise keep pointing to the local field object after the test.
    RVUISetLastObjRaiseEvent(nullptr);
}

} // namespace
