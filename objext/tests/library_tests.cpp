// The library messages, what the library registers, and the life of its objects.
#include <cstring>

#include "objext_fixture.h"

namespace objext_test {
namespace {

// Every class id is this value with the class number ORed into Data1. The low byte of Data1 is
// zero, so a number up to 255 goes in without disturbing the rest: class 16 becomes 0x29131410.
const GUID kFamily = {0x29131400, 0x2EED, 0x1069, {0xBF, 0x5D, 0x00, 0xDD, 0x01, 0x11, 0x86, 0xB7}};

struct MessageCase {
    uint32_t message;
    uintptr_t arg1, arg2;
    int32_t answer;
};

class LibraryMessages : public ObjextTest, public ::testing::WithParamInterface<MessageCase> {};

// The flag starts as FALSE, so finding it true proves the call set it. That holds for the unknown
// messages 8, 99 and 262 as well: they are delivered and answered with -1, which is different from
// not being sent.
TEST_P(LibraryMessages, AnswerAsTheProtocolSays)
{
    const MessageCase& c = GetParam();
    BOOL sent = FALSE;
    EXPECT_EQ(RVELibraryMessage(engine_, "objext.dll", c.message, c.arg1, c.arg2, &sent), c.answer);
    EXPECT_TRUE(sent);
}

// The NEXTCLASS rows pin a ring: 1 gives 2, 15 gives 16, and 16 goes round to 1. A caller that
// walks the classes must therefore stop by the count of 16, since no answer marks the end.
INSTANTIATE_TEST_SUITE_P(Table, LibraryMessages,
    ::testing::Values(MessageCase{RVXMSG_QUERY, 8, 0, -1}, MessageCase{RVXMSG_QUERY, 7, 0, 0},
                      MessageCase{RVXMSG_FIRSTCLASS, 0, 0, 1}, MessageCase{RVXMSG_CLASSCOUNT, 0, 0, 16},
                      MessageCase{RVXMSG_NEXTCLASS, 1, 0, 2}, MessageCase{RVXMSG_NEXTCLASS, 15, 0, 16},
                      MessageCase{RVXMSG_NEXTCLASS, 16, 0, 1},
                      // An ordinal without procedure answers null, not 1 (which a caller would take for an address).
                      MessageCase{RVXMSG_GETPROC, 0, 3, 0}, MessageCase{8, 0, 0, -1}, MessageCase{99, 0, 0, -1},
                      MessageCase{262, 0, 0, -1}));

TEST_F(ObjextTest, EntryAndGetProcGiveTheExports)
{
    // The record is zeroed here, so the 0xE5E5E5E5 expected in its first word has to be put there
    // during the call, before the library fills in its part.
    RVsLibEntry entry = {};
    ASSERT_TRUE(RVELibraryEntry(engine_, "objext.dll", &entry));
    EXPECT_EQ(entry.reserved, 0xE5E5E5E5u) << "the first word stays untouched";
    EXPECT_EQ(entry.version, 0x10000u);
    // GetModuleHandleA neither loads the library nor takes a reference. The engine must already
    // have it loaded, and the handle must not be freed here.
    HMODULE module = GetModuleHandleA("objext.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), GetProcAddress(module, "MainEntryPoint"));
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), GetProcAddress(module, "AOClassControl"));
    // The ordinal travels in the second argument, as in the table row that asks for ordinal 3. A
    // caller that does not need to know whether the message was sent passes null for the last
    // pointer.
    auto address = [&](uintptr_t ordinal) {
        return (uintptr_t)RVELibraryMessage(engine_, "objext.dll", RVXMSG_GETPROC, 0, ordinal, nullptr);
    };
    EXPECT_EQ(address(1), (uintptr_t)GetProcAddress(module, "MainEntryPoint"));
    EXPECT_EQ(address(2), (uintptr_t)GetProcAddress(module, "AOClassControl"));
    uint32_t record[2] = {0, 0};
    EXPECT_EQ(RVELibraryMessage(engine_, "objext.dll", RVXMSG_VERSION, (uintptr_t)record, 0, nullptr), 0);
    EXPECT_EQ(record[1], 100u);
}

// One expected row per class. The position in the table is the registration index, which is not
// the class number: OmbraItem has index 0 but number 5. The parent field holds a number, with 0
// for none, so the 5 of OmbraRichTextItem means OmbraItem.
struct ClassCase {
    const char* name;
    uint16_t number, parent, flags;
    uint32_t props, methods;
};

// Registration order and shape of the sixteen classes.
const ClassCase kClasses[] = {
    {"OmbraItem", 5, 0, 0, 14, 6},           {"OmbraRichTextItem", 6, 5, 0, 1, 10},
    {"OmbraEmbeddedObject", 16, 0, 0, 8, 4}, {"OmbraDateTime", 8, 0, 0, 6, 11},
    {"OmbraDocument", 4, 0, 2, 25, 21},      {"OmbraDocumentCollection", 11, 0, 0, 4, 5},
    {"OmbraViewColumn", 15, 0, 0, 8, 0},     {"OmbraView", 3, 0, 0, 8, 14},
    {"OmbraAgent", 9, 0, 0, 9, 2},           {"OmbraDatabase", 2, 0, 0, 24, 23},
    {"OmbraDbDirectory", 10, 0, 0, 1, 3},    {"OmbraSession", 1, 0, 0, 11, 6},
    {"OmbraNewsletter", 7, 0, 0, 3, 3},      {"OmbraLog", 12, 0, 0, 6, 8},
    {"OmbraACL", 13, 0, 0, 2, 7},            {"OmbraACLEntry", 14, 0, 0, 8, 5}};

// Reads the registered classes back by index and compares them with the table, so a changed order
// fails just as a changed member count does. Adding a class means changing the table, the 16s in
// this file and the ring in the message table.
TEST_F(ObjextTest, RegistersSixteenClassesInOrder)
{
    ASSERT_EQ(RVEClassCount(engine_), 16u);
    for (uint32_t i = 0; i < 16; i++) {
        const ClassCase& c = kClasses[i];
        RVEClassInfo info;
        ASSERT_TRUE(RVEGetClass(engine_, i, &info));
        // Names the class in the failures of this pass, since the expectations below would
        // otherwise show bare numbers.
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.number, c.number);
        EXPECT_EQ(info.parent, c.parent);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.propCount, c.props);
        EXPECT_EQ(info.methodCount, c.methods);
        EXPECT_EQ(info.eventCount, 0u);
        EXPECT_EQ(info.version, 2u);
        EXPECT_EQ(info.hundred, 100u);
        EXPECT_STREQ(info.library, "*RVXBE");
        EXPECT_STREQ(info.procName, "AOCLASSCONTROL");
        EXPECT_EQ(info.nameType, (uint32_t)RVREGNAME_WITH_ORDINAL);
        EXPECT_EQ(info.ordinal, 2);
        GUID expected = kFamily;
        expected.Data1 |= c.number;
        EXPECT_TRUE(IsEqualGUID(info.classId, expected));
    }
}

// The index of a class in registration order.
uint32_t ClassIndex(const char* name)
{
    for (uint32_t i = 0; i < 16; i++)
        if (std::strcmp(kClasses[i].name, name) == 0)
            return i;
    // 99 lies outside the sixteen indexes, so a misspelt name cannot be taken for a real class.
    return 99;
}

TEST_F(ObjextTest, MembersCarryNamesTypesAndSignatures)
{
    // The record is reused for each lookup. The lookups are asserted, so a failed one ends the
    // test before the checks could read what the previous member left behind.
    RVEMemberInfo m;
    ASSERT_TRUE(RVEGetMember(engine_, ClassIndex("OmbraSession"), RVE_PROPERTY, 0, &m));
    EXPECT_STREQ(m.name, "UserName");
    EXPECT_EQ(m.id, 1190u);
    EXPECT_EQ(m.type, (uint32_t)RVDECL_STRING);
    EXPECT_EQ(m.flags, (uint32_t)RVPROP_READONLY);

    // A constructor counts the object among its parameters.
    ASSERT_TRUE(RVEGetMember(engine_, ClassIndex("OmbraDateTime"), RVE_METHOD, 0, &m));
    EXPECT_STREQ(m.name, "NewTime");
    // The upper half holds the kind and the lower half the parameter count: 0x300002 is kind 0x30
    // with 2 parameters. The signature has one word more, 3 here, because index 0 is the result
    // and the parameters start at 1.
    EXPECT_EQ(m.kindAndCount, 0x300002u);
    ASSERT_EQ(m.signatureCount, 3u);
    EXPECT_EQ(m.signature[1], 0xFFFF8209u);
    EXPECT_EQ(m.signature[2], 0x826u);

    ASSERT_TRUE(RVEGetMember(engine_, ClassIndex("OmbraDateTime"), RVE_METHOD, 10, &m));
    EXPECT_STREQ(m.name, "TimeDifference");
    EXPECT_EQ(m.kindAndCount, 0x200002u);
    EXPECT_EQ(m.signature[0], (uint32_t)RVDECL_LONG);
    EXPECT_EQ(m.signature[2], 0x88209u | 0x800u) << "an OmbraDateTime parameter";

    ASSERT_TRUE(RVEGetMember(engine_, ClassIndex("OmbraEmbeddedObject"), RVE_METHOD, 3, &m));
    EXPECT_STREQ(m.name, "DoVerb");
    // The shift drops the parameter count, so just the kind of DoVerb is pinned here.
    EXPECT_EQ(m.kindAndCount >> 16, 0x60u);

    ASSERT_TRUE(RVEGetMember(engine_, ClassIndex("OmbraDatabase"), RVE_PROPERTY, 1, &m));
    EXPECT_STREQ(m.name, "Title");
    EXPECT_EQ(m.flags, 0u) << "Title can be set";
}

struct ConstantCase {
    const char* name;
    int32_t value;
};

class Constants : public ObjextTest, public ::testing::WithParamInterface<ConstantCase> {};

TEST_P(Constants, AreRegisteredWithTheirValues)
{
    // Starts at a value that no row expects. Without it, a lookup that reported success but wrote
    // nothing could pass for ACLLEVEL_NOACCESS, whose value is 0.
    int32_t value = -12345;
    EXPECT_TRUE(RVEFindConstant(engine_, GetParam().name, &value));
    EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, Constants,
    ::testing::Values(ConstantCase{"ACLLEVEL_NOACCESS", 0}, ConstantCase{"ACLLEVEL_MANAGER", 6},
                      ConstantCase{"ERRORITEM", 256}, ConstantCase{"AUTHORS", 1076}, ConstantCase{"RICHTEXT", 1},
                      ConstantCase{"REPLICA_CANDIDATE", 1245}, ConstantCase{"TEMPLATE", 1248},
                      ConstantCase{"EV_UPDATE", 9}, ConstantCase{"SEV_NORMAL", 5},
                      ConstantCase{"EMBED_ATTACHMENT", 1454}));

TEST_F(ObjextTest, ConstantsFollowTheirClassesInRegistrationOrder)
{
    // With 48 constants the valid indexes run from 0 to 47. The checks below take the first, one
    // from the middle and the last, so a class that registers its constants earlier or later
    // shifts at least one of them.
    EXPECT_EQ(RVEConstantCount(engine_), 48u);
    char name[64];
    int32_t value;
    ASSERT_TRUE(RVEGetConstant(engine_, 0, name, sizeof name, &value));
    EXPECT_STREQ(name, "ERRORITEM") << "the item class registers first";
    ASSERT_TRUE(RVEGetConstant(engine_, 19, name, sizeof name, &value));
    EXPECT_STREQ(name, "EMBED_OBJECTLINK");
    ASSERT_TRUE(RVEGetConstant(engine_, 47, name, sizeof name, &value));
    EXPECT_STREQ(name, "SEV_NORMAL");
}

TEST_F(ObjextTest, ARefusedRegistrationEndsTheInitialisationWithItsStatus)
{
    // Sent without the library's module, the engine refuses the first class:
    // that stops the initialisation, and the refusal is the answer.
    uintptr_t instance = (uintptr_t)RVEInstanceOf(engine_);
    int32_t answer = RVELibraryMessage(engine_, "objext.dll", RVXMSG_INITIALIZE, instance, 0, nullptr);
    EXPECT_EQ(answer, RVE_ERR_BADREG);
    // The counts are the same as after the normal start, so the refused attempt added neither
    // classes nor constants.
    EXPECT_EQ(RVEClassCount(engine_), 16u);
    EXPECT_EQ(RVEConstantCount(engine_), 48u);
    // The termination goes out with the same instance and still answers 0, although the
    // initialisation before it was refused.
    EXPECT_EQ(RVELibraryMessage(engine_, "objext.dll", RVXMSG_TERMINATE, instance, 0, nullptr), 0);
}

// Both creations return the same handle and each adds a reference. The first release takes the
// count from 2 to 1 and leaves the session alive; the second takes it to 0 and deletes it.
TEST_F(ObjextTest, SessionIsOnePerInstanceAndCountsItsReferences)
{
    RVsValue first = New("OmbraSession");
    RVsValue second = New("OmbraSession");
    ASSERT_NE(first.v.obj.handle, nullptr);
    EXPECT_EQ(first.v.obj.handle, second.v.obj.handle);
    // Taken before the releases so that the last check measures a difference and does not depend
    // on what was deleted earlier. A difference of 1 also shows that the shared object is deleted
    // once, not once per value.
    uint32_t deleted = RVEDeletedCount(engine_);
    EXPECT_EQ(RVERelease(engine_, &first), 0);
    EXPECT_TRUE(RVEIsAlive(engine_, &first));
    EXPECT_EQ(RVERelease(engine_, &second), 0);
    EXPECT_FALSE(RVEIsAlive(engine_, &first));
    EXPECT_EQ(RVEDeletedCount(engine_), deleted + 1);
}

TEST_F(ObjextTest, DeleteAndReleaseAtZeroDeleteTheObject)
{
    RVsValue time = New("OmbraDateTime", {Str("2026-01-01")});
    EXPECT_EQ(RVEDelete(engine_, &time), 0);
    EXPECT_FALSE(RVEIsAlive(engine_, &time));

    // A database handed out by a private message carries no reference yet.
    struct {
        // Message 259 receives the address of this record, so the order and types of the fields
        // are the contract: instance, server, file. The new handle comes back through the second
        // argument.
        RVsApiInstance* instance;
        const char* server;
        const char* file;
    } record = {RVEInstanceOf(engine_), "", "orders.qsf"};
    void* handle = nullptr;
    EXPECT_EQ(RVELibraryMessage(engine_, "objext.dll", 259, (uintptr_t)&record, (uintptr_t)&handle, nullptr), 0);
    ASSERT_NE(handle, nullptr);
    // The message yields a bare handle, so the value is put together by hand: object type, handle
    // and class id are what the engine needs to reach the object's properties.
    RVsValue database = RVEEmpty();
    database.type = RVTYPE_OBJECT;
    database.v.obj.handle = handle;
    RVEClassInfo info;
    ASSERT_TRUE(RVEGetClass(engine_, ClassIndex("OmbraDatabase"), &info));
    // The value stores a pointer to the class id, not the id itself, so this copy has to live as
    // long as the value is used.
    GUID classId = info.classId;
    database.v.obj.classId = &classId;
    EXPECT_EQ(Text(Get(database, "FileName")), "orders.qsf");
    EXPECT_EQ(RVERelease(engine_, &database), 0);
    EXPECT_FALSE(RVEIsAlive(engine_, &database)) << "a release at count 0 deletes";
}

TEST_F(ObjextTest, ClassesThatMakeNothingAnswerZeroAndLeaveTheObjectEmpty)
{
    for (const char* name : {"OmbraView", "OmbraAgent", "OmbraDocumentCollection", "OmbraACL", "OmbraViewColumn",
                             "OmbraEmbeddedObject"}) {
        // Starts as 0xFFFF so that the 0 has to come from the creation. A status of 0 therefore
        // does not promise an object; callers have to look at the type of the value too.
        uint16_t status = 0xFFFF;
        RVsValue object = New(name, {}, &status);
        EXPECT_EQ(status, 0) << name;
        EXPECT_EQ(object.type, RVTYPE_EMPTY) << name;
        EXPECT_FALSE(LastError().raised) << name;
    }
}

struct ParentCase {
    const char* name;
    uint16_t error;
    const char* text;
};

class CreateWithoutParent : public ObjextTest, public ::testing::WithParamInterface<ParentCase> {};

TEST_P(CreateWithoutParent, RaisesAndAnswers0x17)
{
    const ParentCase& c = GetParam();
    // Builds the argument list that each class takes, with an empty parent in front: one argument
    // for OmbraDocument, two for OmbraRichTextItem and three for OmbraItem. The missing parent is
    // then what gets refused, not a wrong number of arguments.
    std::vector<RVsValue> args = {RVEEmpty()};
    if (std::strcmp(c.name, "OmbraDocument") != 0)
        args.push_back(Str("Body"));
    if (std::strcmp(c.name, "OmbraItem") == 0)
        args.push_back(RVEEmpty());
    uint16_t status = 0;
    RVsValue object = New(c.name, args, &status);
    EXPECT_EQ(status, 0x17);
    EXPECT_EQ(object.type, RVTYPE_EMPTY);
    Raised raised = LastError();
    EXPECT_TRUE(raised.raised);
    EXPECT_EQ(raised.number, c.error);
    EXPECT_EQ(raised.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, CreateWithoutParent,
    ::testing::Values(ParentCase{"OmbraDocument", 4250, "You must specify a parent database"},
                      ParentCase{"OmbraItem", 4251, "You must specify a parent document"},
                      ParentCase{"OmbraRichTextItem", 4251, "You must specify a parent document"}));

TEST_F(ObjextTest, OtherClassMessagesGoToTheObject)
{
    RVsValue time = New("OmbraDateTime", {Str("2026-01-01")});
    tag_AdtMsgParam none = {};
    // Two kinds of answer are told apart here: QUERYOBJECT and BINDMEMBER get 18 from a date
    // object, while EVENTADDED and the unknown message 40 get 0.
    EXPECT_EQ(RVEClassMessage(engine_, &time, RVICMSG_QUERYOBJECT, none), 18);
    EXPECT_EQ(RVEClassMessage(engine_, &time, RVICMSG_EVENTADDED, none), 0);
    EXPECT_EQ(RVEClassMessage(engine_, &time, 40, none), 0);
    tag_AdtMsgBindMember bind = {"Anything", 0, 0, 0};
    tag_AdtMsgParam param;
    param.record = &bind;
    EXPECT_EQ(RVEClassMessage(engine_, &time, RVICMSG_BINDMEMBER, param), 18) << "only documents bind names";
    // None of the messages may touch the object's life, whatever their answer was.
    EXPECT_TRUE(RVEIsAlive(engine_, &time));
}

TEST_F(ObjextTest, PropertyAnswersZeroEvenWhenTheClassRaised)
{
    RVsValue time = New("OmbraDateTime", {Str("")});
    // The 0 says nothing about success. The refused text shows up in the error state alone, so
    // code that sets a property has to ask for the last error.
    EXPECT_EQ(Set(time, "LocalTime", Str("no date")), 0);
    EXPECT_EQ(LastError().number, 4045);
}

}  // namespace
}  // namespace objext_test
