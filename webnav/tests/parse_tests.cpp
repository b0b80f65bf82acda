// URL parsing, escapes, lists and string helpers.
#include "wwwlib/www.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Copies the result and frees it. A null result is shown as "<null>", so it cannot be mistaken for
// an empty part.
std::string Parse(const char* name, const char* related, int wanted)
{
    char* text = HTParse(name, related, wanted);
    std::string result = text ? text : "<null>";
    free(text);
    return result;
}

// One call of HTParse with its expected result. The related name is the base that supplies missing
// parts, "" stands for no base, and the wanted flags can be joined with '|'.
struct ParseCase {
    const char* name;
    const char* related;
    int wanted;
    const char* expected;
};

// The fixture adds nothing of its own; it only carries the parameter type for TEST_P.
class UrlParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParse, GivesTheSelectedParts)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(c.expected, Parse(c.name, c.related, c.wanted)) << c.name << " against " << c.related;
}

// Each value runs as a separate test. For "../up.html" the last step of /a/b/page.html is
// replaced, giving /a/b/../up.html, which simplifies to /a/up.html. A port is dropped only if it
// is the default of its own scheme: 80 goes for http but stays for ftp. The "+" after a Gopher
// host goes as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParse,
    ::testing::Values(
        // A relative path keeps the base's scheme and host and replaces its last step.
        ParseCase{"next.html", "http://host/dir/page.html", PARSE_CANONICAL, "http://host/dir/next.html"},
        ParseCase{"../up.html", "http://host/a/b/page.html", PARSE_CANONICAL, "http://host/a/up.html"},
        ParseCase{"/root.html", "http://host/a/b/page.html", PARSE_CANONICAL, "http://host/root.html"},
        ParseCase{"//other/x", "http://host/a/", PARSE_CANONICAL, "http://other/x"},
        ParseCase{"ftp://site/pub", "http://host/a/", PARSE_CANONICAL, "ftp://site/pub"},
        // Default ports go; others stay.
        ParseCase{"http://host:80/x", "", PARSE_CANONICAL, "http://host/x"},
        ParseCase{"http://host:8080/x", "", PARSE_CANONICAL, "http://host:8080/x"},
        ParseCase{"gopher://host:70/1", "", PARSE_CANONICAL, "gopher://host/1"},
        ParseCase{"gopher://host+/1", "", PARSE_CANONICAL, "gopher://host/1"},
        ParseCase{"ftp://host:80/x", "", PARSE_CANONICAL, "ftp://host:80/x"},
        // Fragments: dropped by the canonical form, alone with flag 2.
        ParseCase{"http://host/p#sec", "", PARSE_CANONICAL, "http://host/p"},
        ParseCase{"http://host/p#sec", "", PARSE_ALL, "http://host/p#sec"},
        ParseCase{"http://host/p#sec", "", PARSE_ANCHOR, "sec"},
        ParseCase{"#sec", "http://host/p", PARSE_ALL, "http://host/p#sec"},
        // Single parts.
        ParseCase{"http://host/a/b", "", PARSE_ACCESS, "http"},
        ParseCase{"http://host/a/b", "", PARSE_HOST, "host"},
        ParseCase{"http://host/a/b", "", PARSE_PATH, "a/b"},
        ParseCase{"http://host/a/b", "", PARSE_PATH | PARSE_PUNCTUATION, "/a/b"},
        // No scheme: taken from the related name.
        ParseCase{"/etc/page", "file:", PARSE_ACCESS, "file"},
        ParseCase{nullptr, "http://host/x", PARSE_CANONICAL, "http://host/x"}));

TEST(UrlSimplify, RemovesStepsThatDotDotCancels)
{
    // Each ".." removes the step before it. In "/a/b/c/../../d" the first takes away c and the
    // second b, which leaves "/a/d". With no step before it, as in "/../x", the ".." stays.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/b/c/../../d", "/a/d"},
        {"/a/../b/../c", "/c"},
        {"/../x", "/../x"},  // nothing to cancel
        {"/a/b", "/a/b"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        // The path is shortened in place, so the result is read up to its new terminator and not
        // by the size of the std::string.
        HTSimplify(&text[0]);
        EXPECT_STREQ(c.out, text.c_str()) << c.in;
    }
}

TEST(UrlRelative, GivesTheShortestForm)
{
    // The first address is written relative to the second. Both share /a/, so one ".." leaves d/
    // and "b/c.html" follows. In the same directory the bare file name is enough, and for another
    // host the full address comes back. Each result has to be freed.
    char* r = HTRelative("http://h/a/b/c.html", "http://h/a/d/e.html");
    EXPECT_STREQ("../b/c.html", r);
    free(r);
    r = HTRelative("http://h/a/x.html", "http://h/a/y.html");
    EXPECT_STREQ("x.html", r);
    free(r);
    r = HTRelative("http://other/a/x.html", "http://h/a/y.html");
    EXPECT_STREQ("http://other/a/x.html", r);
    free(r);
}

TEST(UrlEscape, EncodesAndDecodes)
{
    // The mask decides what may stay as it is: URL_XPALPHAS escapes '/' and '?' too, while
    // URL_PATH lets the slashes of a path through.
    char* e = HTEscape("a b/c?d\x01", URL_XPALPHAS);
    EXPECT_STREQ("a%20b%2Fc%3Fd%01", e);
    std::string round = e;
    free(e);
    // Decoding happens in place, so the escaped text is first copied into a string that can be
    // written to.
    HTUnEscape(&round[0]);
    EXPECT_STREQ("a b/c?d\x01", round.c_str());
    e = HTEscape("/dir/file name", URL_PATH);
    EXPECT_STREQ("/dir/file%20name", e);
    free(e);
    // "%zz" has no hex digits and "%4" has only one, so neither is decoded, and the characters
    // after the '%' are kept.
    std::string bad = "100%zz%4";
    HTUnEscape(&bad[0]);
    EXPECT_STREQ("100%zz%4", bad.c_str()) << "incomplete escapes stay";
}

TEST(Strings, StripCompareCopyAndFields)
{
    char text[] = "  \t padded \r\n";
    EXPECT_STREQ("padded", HTStrip(text));
    EXPECT_EQ(0, strcasecomp("HTTP", "http"));
    EXPECT_NE(0, strcasecomp("http", "https"));
    // Only the first 8 characters count, and "Content-" is the same in both apart from case.
    EXPECT_EQ(0, strncasecomp("Content-Type", "content-LENGTH", 8));
    char* s = nullptr;
    HTSACopy(&s, "one");
    HTSACat(&s, " two");
    EXPECT_STREQ("one two", s);
    // Copying null leaves the pointer null, so nothing remains to be freed at the end of the test.
    HTSACopy(&s, nullptr);
    EXPECT_EQ(nullptr, s);
    char line[] = "text/html  htm \"with blank\" html";
    // HTNextField moves the cursor on with each call and returns null at the end of the line.
    // Several blanks count as one separator, and a quoted field keeps its inner blank but loses
    // its quotes.
    char* cursor = line;
    std::vector<std::string> fields;
    while (char* f = HTNextField(&cursor))
        fields.push_back(f);
    EXPECT_EQ((std::vector<std::string>{"text/html", "htm", "with blank", "html"}), fields);
}

TEST(Lists, KeepOrderAndRemoveFromBothEnds)
{
    HTList* list = HTList_new();
    int a = 1, b = 2, c = 3;
    HTList_addObject(list, &a);
    HTList_addObject(list, &b);       // the last added comes first
    HTList_addObjectAtEnd(list, &c);
    EXPECT_EQ(3, HTList_count(list));
    EXPECT_EQ(&b, HTList_objectAt(list, 0));
    EXPECT_EQ(&a, HTList_objectAt(list, 1));
    EXPECT_EQ(&c, HTList_objectAt(list, 2));
    EXPECT_EQ(nullptr, HTList_objectAt(list, 3));
    EXPECT_EQ(1, HTList_indexOf(list, &a));
    // "Last" means the object most recently put in front, not the one at the end: with the order
    // b, a, c this takes b. Its counterpart takes c from the far end.
    EXPECT_EQ(&b, HTList_removeLastObject(list));
    EXPECT_EQ(&c, HTList_removeFirstObject(list));
    EXPECT_EQ(1, HTList_removeObject(list, &a));
    // The result tells whether something was removed, so a second try with the same object gives 0
    // and leaves the list as it was.
    EXPECT_EQ(0, HTList_removeObject(list, &a));
    EXPECT_EQ(0, HTList_count(list));
    EXPECT_EQ(nullptr, HTList_removeLastObject(list));
    HTList_delete(list);
    // A missing list is refused quietly.
    HTList_addObject(nullptr, &a);
    EXPECT_EQ(0, HTList_count(nullptr));
}

}  // namespace
