// Every member of every class that makes objects does its work: none
// answers that it is missing, whatever arguments it is given (here: all left
// out).
#include "objext_fixture.h"

#include "corelib.h"
#include "qsfgen.h"

#include <cstdio>
#include <map>
#include <set>

namespace objext_test {
namespace {

// Checks the engine's class table against live objects. A small database is built from this text
// and one object of each class under test is made from it; the sweep then walks the classes the
// engine lists, reads each property and calls the ordinary methods with their arguments left out.
// A member fails if it answers that it is missing, while other errors are accepted. A second test
// binds item names to ids by class messages and reads the items back through those ids.
const char kSweep[] = R"(
title Sweep
document
  Form = "Book"
  Subject = "Apples"
view Books
  select Form = "Book"
  column Subject | Subject | sorted
agent Mark
  $Owner = "Anna Berg/Sales"
acl Anna Berg/Sales | 6
)";

class Members : public ObjextTest {
protected:
    // Gives the first element whatever the lower bound is. For an empty array, or a value whose
    // bounds cannot be read, it gives an empty value: the starting bounds 0 and -1 also count as
    // empty.
    RVsValue First(const RVsValue& array)
    {
        RVsValue element = RVEEmpty();
        int32_t lower = 0, upper = -1;
        if (RVEArrayBounds(engine_, &array, &lower, &upper) && upper >= lower)
            RVEArrayElement(engine_, &array, lower, &element);
        return element;
    }
    // Calls the method with every argument left out, as the class control receives it.
    void CallBare(const RVsValue& object, const RVEMemberInfo& method)
    {
        // The array has a fixed 24 slots, so a method with a higher count than that would need it
        // enlarged.
        RVsValue values[24];
        for (RVsValue& value : values) {
            value = RVEEmpty();
            value.type = RVTYPE_OMITTED;
        }
        // When the first signature entry declares a type, slot 0 gets a plain empty value in place
        // of the omitted marker.
        if (method.signature[0] != RVDECL_NONE)
            values[0] = RVEEmpty();
        // The low 16 bits of kindAndCount hold the count and the high 16 bits the kind: 0x00020003
        // means kind 2 and count 3.
        tag_AdtMsgMethod record = {values, (uint16_t)(method.kindAndCount & 0xFFFF), method.id};
        tag_AdtMsgParam param;
        param.record = &record;
        // Just the missing-member status fails here. A method may well complain about its omitted
        // arguments, and that still proves it exists.
        EXPECT_NE(RVEClassMessage(engine_, &object, RVICMSG_METHOD, param), RVSTATUS_NO_MEMBER) << method.name;
    }
};

TEST_F(Members, NoneIsMissing)
{
    std::string error;
    ASSERT_TRUE(qsfgen::Make("sweep.qsf", kSweep, &error)) << error;
    // The keys have to be spelled as the engine reports its class names, since the sweep looks
    // objects up by them.
    std::map<std::string, RVsValue> objects;
    objects["OmbraSession"] = New("OmbraSession");
    RVsValue db = New("OmbraDatabase", {Str(""), Str("sweep.qsf")});
    objects["OmbraDatabase"] = db;
    RVsValue view = Call(db, "GetView", {Str("Books")});
    objects["OmbraView"] = view;
    objects["OmbraViewColumn"] = First(Get(view, "Columns"));
    objects["OmbraAgent"] = First(Get(db, "Agents"));
    objects["OmbraDbDirectory"] = New("OmbraDbDirectory", {Str("")});
    objects["OmbraDocumentCollection"] = Get(db, "AllDocuments");
    objects["OmbraLog"] = New("OmbraLog", {Str("Sweep")});
    RVsValue doc = New("OmbraDocument", {db});
    objects["OmbraDocument"] = doc;
    objects["OmbraItem"] = Call(doc, "ReplaceItemValue", {Str("Subject"), Str("Pears")});
    RVsValue body = New("OmbraRichTextItem", {doc, Str("Body")});
    objects["OmbraRichTextItem"] = body;
    // The file is written first because the embedded object is made from it.
    std::string attached = dataDir_ + "\\sweep.txt";
    if (FILE* file = std::fopen(attached.c_str(), "wb")) {
        std::fputs("swept", file);
        std::fclose(file);
    }
    objects["OmbraEmbeddedObject"] = Call(body, "EmbedObject", {RVEInteger(1454), Str(""), Str(attached.c_str()), Str("")});
    objects["OmbraNewsletter"] = New("OmbraNewsletter", {Get(db, "AllDocuments")});
    objects["OmbraDateTime"] = New("OmbraDateTime", {Str("2026-12-01")});
    RVsValue acl = Get(db, "ACL");
    objects["OmbraACL"] = acl;
    objects["OmbraACLEntry"] = Call(acl, "GetFirstEntry");
    // These end their objects (or their children) and come last in a script's life.
    const std::set<std::string> ending = {"Remove", "Close"};

    // Counts the classes that were matched with an object. The last check compares it with the
    // map, so a key that the engine does not know makes the test fail and does not go unnoticed.
    size_t swept = 0;
    for (uint32_t c = 0; c < RVEClassCount(engine_); c++) {
        RVEClassInfo info;
        ASSERT_TRUE(RVEGetClass(engine_, c, &info));
        auto found = objects.find(info.name);
        if (found == objects.end())
            continue;
        const RVsValue& object = found->second;
        // Without an object the sweep would prove nothing for this class, so the test stops here
        // and names it.
        ASSERT_NE(object.v.obj.handle, nullptr) << info.name;
        swept++;
        RVEMemberInfo member;
        // The loop ends when the engine has no member at that index, so the number of members need
        // not be known.
        for (uint32_t i = 0; RVEGetMember(engine_, c, RVE_PROPERTY, i, &member); i++) {
            RVsValue value = RVEEmpty();
            RVEGetProperty(engine_, &object, member.name, &value);
            // The value itself is not judged; the error text is searched because a property read
            // gives no status that is checked here.
            EXPECT_EQ(LastError().text.find("not available"), std::string::npos) << info.name << "." << member.name;
        }
        for (uint32_t i = 0; RVEGetMember(engine_, c, RVE_METHOD, i, &member); i++) {
            // Skips the kinds that are not ordinary methods and those that would end an object the
            // later calls still need.
            if ((member.kindAndCount >> 16) != RVMETHOD_ORDINARY || ending.count(member.name))
                continue;
            CallBare(object, member);
            EXPECT_EQ(LastError().text.find("not available"), std::string::npos) << info.name << "." << member.name;
        }
    }
    EXPECT_EQ(swept, objects.size());
}

// An engine may bind several item names before it reads them: each id still
// reaches the item it was bound for, on any document of the session.
TEST_F(Members, EachBoundItemNameHasItsOwnId)
{
    std::string error;
    ASSERT_TRUE(qsfgen::Make("sweep.qsf", kSweep, &error)) << error;
    New("OmbraSession");
    RVsValue db = New("OmbraDatabase", {Str(""), Str("sweep.qsf")});
    RVsValue first = Call(Get(db, "AllDocuments"), "GetFirstDocument");
    RVsValue other = New("OmbraDocument", {db});
    // The id is filled into the record by the message, so it is read from there after the call.
    auto bind = [&](const RVsValue& document, const char* name) {
        tag_AdtMsgBindMember record = {name, 0, 0, 0};
        tag_AdtMsgParam param;
        param.record = &record;
        EXPECT_EQ(RVEClassMessage(engine_, &document, RVICMSG_BINDMEMBER, param), 0) << name;
        return record.memberId;
    };
    // An item's value arrives as an array, so its first element is taken. If there is none, the
    // element stays empty and its text is "".
    auto read = [&](const RVsValue& document, uint32_t id) {
        RVsValue value = RVEEmpty();
        tag_AdtMsgProp record = {&value, id};
        tag_AdtMsgParam param;
        param.record = &record;
        RVEClassMessage(engine_, &document, RVICMSG_GETPROP, param);
        RVsValue element = RVEEmpty();
        RVEArrayElement(engine_, &value, 0, &element);
        return Text(element);
    };
    // Both names are bound before either is read. If the engine kept just the last name bound, the
    // first read would give "Book" where "Apples" is expected.
    uint32_t subject = bind(first, "Subject");
    uint32_t form = bind(first, "Form");
    EXPECT_NE(subject, form);
    EXPECT_EQ(read(first, subject), "Apples");
    EXPECT_EQ(read(first, form), "Book");
    EXPECT_EQ(bind(other, "SUBJECT"), subject) << "one id per name, whatever its case or document";
    EXPECT_EQ(read(other, subject), "") << "an absent item reads as an empty text";
}

}  // namespace
}  // namespace objext_test
