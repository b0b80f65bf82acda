// The engine fixture of the objext tests.
#include "objext_fixture.h"

#include "corelib.h"
#include "testkit.h"

#include <cstring>

namespace objext_test {

// Order matters here: OMBRA_DATA has to name the fresh directory before SetEnvironment writes,
// because the environment file lives there. The "UserName" entry is in place before the library
// loads.
void ObjextTest::SetUp()
{
    dataDir_ = testkit::MakeTempDir("objext");
    SetEnvironmentVariableA("OMBRA_DATA", dataDir_.c_str());
    SetEnvironment("UserName", "Anna Berg/Sales");
    engine_ = RVECreateEngine();
    ASSERT_EQ(RVELoadLibrary(engine_, "objext.dll"), 0);
}

void ObjextTest::TearDown()
{
    RVEDestroyEngine(engine_);
    SetEnvironmentVariableA("OMBRA_DATA", nullptr);
}

RVsValue ObjextTest::Str(const char* text)
{
    RVsValue value;
    RVEStringValue(engine_, text, &value);
    return value;
}

// With no `status` an answer other than 0 fails the test; with one, the answer goes to the caller,
// so a test can expect an error. The object starts as RVEEmpty, which gives a defined value when
// creation fails. Call works the same way.
RVsValue ObjextTest::New(const char* className, std::vector<RVsValue> args, uint16_t* status)
{
    RVsValue object = RVEEmpty();
    uint16_t answer = RVENew(engine_, className, args.data(), (uint32_t)args.size(), &object);
    if (status)
        *status = answer;
    else
        EXPECT_EQ(answer, 0) << "New " << className;
    return object;
}

RVsValue ObjextTest::Get(const RVsValue& object, const char* property)
{
    RVsValue value = RVEEmpty();
    EXPECT_EQ(RVEGetProperty(engine_, &object, property, &value), 0) << property;
    return value;
}

RVsValue ObjextTest::Call(const RVsValue& object, const char* method, std::vector<RVsValue> args, uint16_t* status)
{
    RVsValue result = RVEEmpty();
    uint16_t answer = RVECallMethod(engine_, &object, method, args.data(), (uint32_t)args.size(), &result);
    if (status)
        *status = answer;
    else
        EXPECT_EQ(answer, 0) << method;
    return result;
}

// Hands the answer back unchecked, unlike Get, so the caller has to test it.
uint16_t ObjextTest::Set(const RVsValue& object, const char* property, const RVsValue& value)
{
    return RVESetProperty(engine_, &object, property, &value);
}

std::string ObjextTest::Text(const RVsValue& value)
{
    char text[600];
    int32_t length = RVEValueText(engine_, &value, text, sizeof text);
    return length < 0 ? "<not a string>" : text;
}

std::string ObjextTest::DateText(const RVsValue& value)
{
    // `v.d` is read only after the type check, since the value holds a date only then.
    if (RVEBaseType(&value) != RVTYPE_DATE)
        return "<not a date>";
    char text[64];
    RVEDateText(engine_, value.v.d, text, sizeof text);
    return text;
}

Raised ObjextTest::LastError()
{
    Raised raised;
    char text[600];
    raised.raised = RVELastError(engine_, &raised.number, text, sizeof text);
    // The buffer is not initialised, so it is copied only when an error was reported.
    if (raised.raised)
        raised.text = text;
    return raised;
}

namespace {

// `param` is the id vector that ItemTexts hands to the scan.
CoreStatus CORE_API CollectId(void* param, NoteId id, uint16_t)
{
    static_cast<std::vector<NoteId>*>(param)->push_back(id);
    return 0;
}

}  // namespace

std::vector<std::string> ObjextTest::ItemTexts(const char* file, const char* item)
{
    std::vector<std::string> texts;
    DatabaseHandle db = 0;
    if (QSFDbOpen(file, &db))
        return texts;
    // The ids are gathered first and the notes opened after the scan has ended.
    std::vector<NoteId> ids;
    QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectId, &ids);
    for (NoteId id : ids) {
        NoteHandle note = 0;
        // A note that cannot be opened adds no entry, so the result can be shorter than the list
        // of ids.
        if (QSFNoteOpen(db, id, 0, &note))
            continue;
        char text[256] = "";
        QSFItemGetText(note, item, text, sizeof text);
        std::string whole = text;
        // Rich text: every item of the name, as plain text.
        BLOCKID at, value;
        uint16_t type = 0;
        uint32_t length = 0;
        uint16_t nameLength = (uint16_t)strlen(item);
        // The status is the loop condition: 0 means another item was found, and `at` tells the
        // next call where to go on. Items that are not composite, or that fail to convert, add
        // nothing.
        for (CoreStatus more = QSFItemInfo(note, item, nameLength, &at, &type, &value, &length); !more;
             more = QSFItemInfoNext(note, at, item, nameLength, &at, &type, &value, &length)) {
            MemHandle plain = 0;
            uint32_t plainLength = 0;
            if (type == OMBRA_TYPE_COMPOSITE && ConvertItemToText(value, length, "\r\n", 80, &plain, &plainLength, FALSE) == 0) {
                // The plain text is taken by its length, while its memory is locked; the block is
                // then unlocked and freed for each item.
                whole.append((const char*)OSLockObject(plain), plainLength);
                OSUnlockObject(plain);
                OSMemFree(plain);
            }
        }
        texts.push_back(whole);
        QSFNoteClose(note);
    }
    QSFDbClose(db);
    return texts;
}

// ASSERT_EQ can only be used in a function that returns void, so a failure is reported here and
// not returned.
void ObjextTest::SetEnvironment(const char* name, const char* value)
{
    ASSERT_EQ(OSSetEnvironmentVariable(name, value), 0);
}

}  // namespace objext_test
