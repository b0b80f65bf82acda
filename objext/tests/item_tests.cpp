// OmbraItem through the engine: types and flags, values from arrays, time
// values, copies, membership, abstracts and text lists.
#include "objext_fixture.h"

#include "corelib.h"

#include <cstdio>
#include <cstring>

namespace objext_test {
namespace {

// Sets items from script values and checks what type, length and text they take on. Most tests
// make items on the unsaved document doc_ through NewItem or ReplaceItemValue, with Array building
// list values and Texts reading them back. StoredItem serves the forms a script cannot write: it
// stores raw bytes with core calls and fetches the item through db_. Many tests provoke an error
// and then check that the item kept its old value.
enum { TYPE_NAMES = 1074, TYPE_TEXT = 1280, TYPE_NUMBERS = 768, TYPE_DATETIMES = 1024 };

class Item : public ObjextTest {
protected:
    void SetUp() override
    {
        ObjextTest::SetUp();
        session_ = New("OmbraSession");
        ASSERT_EQ(QSFDbCreate("items.qsf", 0xFF01, FALSE), 0);
        db_ = New("OmbraDatabase", {Str(""), Str("items.qsf")});
        doc_ = New("OmbraDocument", {db_});
    }
    // Takes the elements by value, as RVEArrayValue is given a pointer to the vector's own
    // storage.
    RVsValue Array(uint32_t elementType, std::vector<RVsValue> elements)
    {
        RVsValue array = RVEEmpty();
        EXPECT_EQ(RVEArrayValue(engine_, elementType, elements.data(), (uint32_t)elements.size(), &array), 0);
        return array;
    }
    std::vector<std::string> Texts(const RVsValue& array)
    {
        std::vector<std::string> texts;
        int32_t lower = 0, upper = -1;
        RVEArrayBounds(engine_, &array, &lower, &upper);
        for (int32_t i = lower; i <= upper; i++) {
            RVsValue element = RVEEmpty();
            RVEArrayElement(engine_, &array, i, &element);
            // Elements that are no strings are read as doubles, so this suits arrays of numbers or
            // dates but not of integers or objects. A number comes out with six decimals, 2.5 as
            // "2.500000".
            texts.push_back(RVEBaseType(&element) == RVTYPE_STRING ? Text(element) : std::to_string(element.v.d));
        }
        return texts;
    }
    RVsValue NewItem(const char* name, const RVsValue& value)
    {
        return New("OmbraItem", {doc_, Str(name), value});
    }
    // The item object of a raw core item stored in a new document of the database.
    RVsValue StoredItem(const char* name, uint16_t type, const void* value, uint32_t length)
    {
        DatabaseHandle db = 0;
        NoteHandle note = 0;
        NoteId id = 0;
        // If either step fails the id stays 0, and the lookup at the end gives no usable item.
        if (QSFDbOpen("items.qsf", &db) == 0 && QSFNoteCreate(db, &note) == 0) {
            EXPECT_EQ(QSFItemAppend(note, 0, name, (uint16_t)std::strlen(name), type, value, length), 0);
            EXPECT_EQ(QSFNoteUpdate(note, 0), 0);
            // Asked for after the update, as the note has to be stored before it can be found by
            // its id.
            QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
            QSFNoteClose(note);
        }
        QSFDbClose(db);
        char hex[16];
        // GetDocumentByID expects the id as hexadecimal text.
        std::snprintf(hex, sizeof hex, "%lX", (unsigned long)id);
        return Call(Call(db_, "GetDocumentByID", {Str(hex)}), "GetFirstItem", {Str(name)});
    }
    RVsValue session_, db_, doc_;
};

TEST_F(Item, ArraysBecomeListsOfTheirKind)
{
    RVsValue names = Array(RVDECL_STRING, {Str("Ann"), Str("Bob")});
    RVsValue list = Call(doc_, "ReplaceItemValue", {Str("People"), names});
    EXPECT_EQ(Get(list, "Type").v.l, TYPE_TEXT) << "a text list reads as TEXT";
    EXPECT_EQ(Texts(Get(list, "Values")), (std::vector<std::string>{"Ann", "Bob"}));
    // The entries of a list are joined with a semicolon.
    EXPECT_EQ(Text(Get(list, "Text")), "Ann;Bob");

    // Integer, double and long count as one kind, so this is a list of numbers and not a mixed
    // array.
    RVsValue numbers = Array(RVDECL_VARIANT, {RVEInteger(2), RVEDouble(0.5), RVELong(7)});
    RVsValue range = Call(doc_, "ReplaceItemValue", {Str("Amounts"), numbers});
    EXPECT_EQ(Get(range, "Type").v.l, TYPE_NUMBERS);
    // 30 bytes: 2 that count with each value, 4 for the head of the list and 8 for each of the
    // three numbers.
    EXPECT_EQ(Get(range, "ValueLength").v.l, 2 + 4 + 3 * 8);

    RVsValue dates = Array(RVDECL_VARIANT, {RVEDate(45000.25), RVEDate(45001.5)});
    RVsValue times = Call(doc_, "ReplaceItemValue", {Str("Dates"), dates});
    EXPECT_EQ(Get(times, "Type").v.l, TYPE_DATETIMES);
    RVsValue stored = Get(times, "Values");
    RVsValue second = RVEEmpty();
    ASSERT_TRUE(RVEArrayElement(engine_, &stored, 1, &second));
    // The tolerance is in days: 1e-6 is less than a tenth of a second, which leaves room for the
    // conversion to the stored time and back.
    EXPECT_NEAR(second.v.d, 45001.5, 1e-6);
}

TEST_F(Item, MixedArraysAndValuesWithoutItemFormAreRefused)
{
    RVsValue item = NewItem("Subject", Str("kept"));
    // A number beside a text has no common list type. The array is refused as a whole, so its
    // first element is not stored either.
    RVsValue mixed = Array(RVDECL_VARIANT, {RVEInteger(1), Str("one")});
    Set(item, "Values", mixed);
    EXPECT_EQ(LastError().number, 4238);
    EXPECT_EQ(LastError().text, "OmbraItem cannot be set to an array of mixed data types");
    EXPECT_EQ(Text(Get(item, "Text")), "kept") << "the item stays as it was";

    // Single values that no item type can hold. They get another number than the mixed array.
    struct {
        RVsValue value;
        const char* what;
    } refused[] = {{RVEBoolean(1), "a Boolean"}, {doc_, "an object"}};
    for (const auto& c : refused) {
        Set(item, "Values", c.value);
        EXPECT_EQ(LastError().number, 4240) << c.what;
        EXPECT_EQ(Text(Get(item, "Text")), "kept") << c.what;
    }
}

TEST_F(Item, TextOfLargeNumbersIsWhole)
{
    RVsValue item = NewItem("Big", RVEDouble(-1.2345678901234567e+300));
    // The text keeps 15 significant digits, so the 17 digits given end rounded in 46, and the
    // exponent is not cut off.
    EXPECT_EQ(Text(Get(item, "Text")), "-1.23456789012346e+300");
}

TEST_F(Item, SpecialTypesMarkTextItems)
{
    // The fourth argument is the special type. It marks a text as names and leaves the readers
    // flag alone.
    RVsValue names = New("OmbraItem", {doc_, Str("Readers"), Str("CN=Ann/O=Acme"), RVEInteger(TYPE_NAMES)});
    EXPECT_EQ(Get(names, "Type").v.l, TYPE_NAMES);
    EXPECT_NE(Get(names, "IsNames").v.i, 0);
    EXPECT_EQ(Get(names, "IsReaders").v.i, 0);
    EXPECT_NE(Call(names, "Contains", {Str("Ann/Acme")}).v.i, 0) << "names compare in their abbreviated form";

    // Special types apply to text only, so a number with one is refused. The next case has a text
    // but a type that is not known.
    New("OmbraItem", {doc_, Str("Count"), RVEInteger(3), RVEInteger(TYPE_NAMES)});
    EXPECT_EQ(LastError().text, "Item Count is not of type Text, special type not set");
    New("OmbraItem", {doc_, Str("Other"), Str("x"), RVEInteger(9)});
    EXPECT_EQ(LastError().text, "Unknown special item type for item Other");
}

TEST_F(Item, FlagsAreSetAndCleared)
{
    RVsValue item = NewItem("Secret", Str("x"));
    const char* flags[] = {"IsEncrypted", "IsSigned", "IsSummary", "IsProtected"};
    for (const char* flag : flags) {
        EXPECT_EQ(Set(item, flag, RVEBoolean(1)), 0) << flag;
        EXPECT_NE(Get(item, flag).v.i, 0) << flag;
        // Cleared before the next flag is tried, so each one is tested on its own.
        Set(item, flag, RVEBoolean(0));
        EXPECT_EQ(Get(item, flag).v.i, 0) << flag;
    }
}

TEST_F(Item, DateTimeValueReadsAndWritesTimes)
{
    RVsValue text = NewItem("Title", Str("no time"));
    EXPECT_EQ(Get(text, "DateTimeValue").v.obj.handle, nullptr) << "a text item holds no time";

    RVsValue dates = Array(RVDECL_VARIANT, {RVEDate(45000.5), RVEDate(45002.5)});
    RVsValue list = NewItem("When", dates);
    RVsValue first = Get(list, "DateTimeValue");
    RVsValue again = Get(list, "DateTimeValue");
    ASSERT_NE(first.v.obj.handle, nullptr);
    EXPECT_NE(first.v.obj.handle, again.v.obj.handle) << "every read makes a new object";
    // For a list of times the property gives the first entry only.
    EXPECT_NEAR(Get(first, "RVLocalTime").v.d, 45000.5, 1e-6);

    // Setting a time replaces the text and changes the item's type with it.
    Set(text, "DateTimeValue", first);
    EXPECT_EQ(Get(text, "Type").v.l, TYPE_DATETIMES);
    EXPECT_EQ(Get(text, "ValueLength").v.l, 10);
    RVsValue nothing = RVEEmpty();
    nothing.type = RVTYPE_OBJECT;
    Set(text, "DateTimeValue", nothing);
    EXPECT_EQ(Get(text, "ValueLength").v.l, 10) << "Nothing changes nothing";
}

TEST_F(Item, ATimeListOfPairsOnlyHoldsNoSingleTime)
{
    // The raw form of a time list: the head counts no single times and one pair, and the two times
    // of the pair follow.
    struct {
        RANGE head;
        TIMEDATE pair[2];
    } value = {{0, 1}, {}};
    // The pair holds a real time. Code that took the first bytes for a single time would return an
    // object here, and the test would notice.
    OSCurrentTIMEDATE(&value.pair[0]);
    value.pair[1] = value.pair[0];
    RVsValue span = StoredItem("Span", OMBRA_TYPE_TIME_RANGE, &value, sizeof value);
    EXPECT_EQ(Get(span, "Type").v.l, TYPE_DATETIMES);
    EXPECT_EQ(Get(span, "DateTimeValue").v.obj.handle, nullptr) << "the pair's bytes are no single time";
}

TEST_F(Item, ContainsMatchesByKind)
{
    RVsValue list = NewItem("Tags", Array(RVDECL_STRING, {Str("red"), Str("green")}));
    RVsValue numbers = NewItem("Sizes", Array(RVDECL_DOUBLE, {RVEDouble(1), RVEDouble(2.5)}));
    struct {
        RVsValue item;
        RVsValue value;
        bool found;
    } cases[] = {
        {list, Str("green"), true}, {list, Str("gre"), false}, {list, RVEDouble(1), false},
        {numbers, RVEDouble(2.5), true}, {numbers, RVEInteger(1), true}, {numbers, Str("1"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.item, "Contains", {c.value}).v.i != 0, c.found);
    // An array cannot be searched for, even with a single element that is in the list: the answer
    // is 0 and an error is raised.
    EXPECT_EQ(Call(list, "Contains", {Array(RVDECL_STRING, {Str("red")})}).v.i, 0);
    EXPECT_EQ(LastError().number, 4190);
}

TEST_F(Item, AbstractShortensTheText)
{
    RVsValue item = NewItem("Body", Str("The   quick brown fox jumps over the lazy dog!!!"));
    // Runs of spaces shrink to one, and so do repeated punctuation marks.
    EXPECT_EQ(Text(Call(item, "Abstract", {RVELong(200), RVEInteger(0), RVEInteger(0)})),
              "The quick brown fox jumps over the lazy dog!");
    // With the second argument set, vowels inside words are dropped: "quick" becomes "qck". A
    // vowel at the start stays, as in "ovr".
    EXPECT_EQ(Text(Call(item, "Abstract", {RVELong(200), RVEInteger(1), RVEInteger(0)})),
              "Th qck brwn fx jmps ovr th lzy dg!");
    // "The quick brown" is exactly 15 characters long, so the limit counts text only and no
    // terminator.
    EXPECT_EQ(Text(Call(item, "Abstract", {RVELong(15), RVEInteger(0), RVEInteger(0)})), "The quick brown");
    Call(item, "Abstract", {RVELong(0), RVEInteger(0), RVEInteger(0)});
    EXPECT_EQ(LastError().text, "Invalid buffer size for abstract");
}

TEST_F(Item, CopyItemToDocumentCopiesEveryItemOfTheName)
{
    Call(doc_, "AppendItemValue", {Str("Tag"), Str("a")});
    Call(doc_, "AppendItemValue", {Str("Tag"), Str("b")});
    RVsValue other = New("OmbraDocument", {db_});
    // The copy starts from the first item, yet the second "Tag" goes along. The call returns the
    // first copy, and GetNextItem leads to the other.
    RVsValue first = Call(doc_, "GetFirstItem", {Str("Tag")});
    RVsValue copy = Call(first, "CopyItemToDocument", {other, Str("")});
    EXPECT_EQ(Text(Get(copy, "Name")), "Tag") << "an empty name keeps the source's";
    EXPECT_EQ(Texts(Get(copy, "Values")), (std::vector<std::string>{"a"}));
    RVsValue next = Call(other, "GetNextItem", {copy});
    EXPECT_EQ(Texts(Get(next, "Values")), (std::vector<std::string>{"b"}));
    RVsValue renamed = Call(first, "CopyItemToDocument", {other, Str("Label")});
    EXPECT_EQ(Text(Get(renamed, "Name")), "Label");
    // Nothing as the target document raises an error, it is not ignored.
    RVsValue nothing = RVEEmpty();
    nothing.type = RVTYPE_OBJECT;
    Call(first, "CopyItemToDocument", {nothing, Str("x")});
    EXPECT_EQ(LastError().number, 4207);
}

TEST_F(Item, AppendToTextListAddsBehindTheOwnEntries)
{
    // The item starts as a single text, and the first append turns it into a list.
    RVsValue item = NewItem("List", Str("a"));
    Call(item, "AppendToTextList", {Str("b")});
    EXPECT_EQ(Texts(Get(item, "Values")), (std::vector<std::string>{"a", "b"}));
    Call(item, "AppendToTextList", {Str("")});
    EXPECT_EQ(Texts(Get(item, "Values")).size(), 2u) << "an empty text adds no entry";
    Call(item, "AppendToTextList", {Array(RVDECL_STRING, {Str("c"), Str("d")})});
    EXPECT_EQ(Texts(Get(item, "Values")), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A number is not converted to text. The call fails and the four entries remain.
    Call(item, "AppendToTextList", {RVEInteger(4)});
    EXPECT_EQ(LastError().text, "Item List is not of type Text, special type not set");
    EXPECT_EQ(Texts(Get(item, "Values")).size(), 4u);

    // Appending rebuilds the list, and that is when its own empty entry goes: x, empty, y and the
    // new z leave three entries.
    RVsValue withGap = NewItem("Gaps", Array(RVDECL_STRING, {Str("x"), Str(""), Str("y")}));
    Call(withGap, "AppendToTextList", {Str("z")});
    EXPECT_EQ(Texts(Get(withGap, "Values")), (std::vector<std::string>{"x", "y", "z"}))
        << "empty entries of the own list are dropped";
}

TEST_F(Item, UserIdValuesGiveTheTextAfterTheirPrefix)
{
    // Eight bytes stand before the name. The last is the octal escape \10, a single byte, which
    // ends at the C because that is no octal digit.
    const char value[] = "\1\2\3\4\5\6\7\10CN=Ann Lee/O=Acme";
    // One less than sizeof, as the terminator of the literal is not part of the value.
    RVsValue owner = StoredItem("Owner", OMBRA_TYPE_USERID, value, sizeof value - 1);
    EXPECT_EQ(Texts(Get(owner, "Values")), (std::vector<std::string>{"CN=Ann Lee/O=Acme"}));
    EXPECT_NE(Call(owner, "Contains", {Str("CN=Ann Lee/O=Acme")}).v.i, 0);
}

}  // namespace
}  // namespace objext_test
