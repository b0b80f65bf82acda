// The HTML marker parser and the legaliser.
#include "libhtml/HTMLLegal.h"
#include "libhtml/HTMLParse.h"

#include "src/navglobals.h"
#include "wwwlib/www.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The marker list as text: "T[text]" for text, "<start>" and "</end>" for tags,
// "x" before a dropped marker.
std::string Show(const MarkInfo* list)
{
    std::string out;
    for (const MarkInfo* m = list; m; m = m->next) {
        if (!out.empty())
            out += ' ';
        // ParseMarkType gives comments M_NONE as well, the same type a dropped marker has, so the
        // leading '!' tells them apart. Without this check "<!-- note -->" would print as "x<!--
        // note -->".
        bool comment = m->start && m->start[0] == '!';
        if (m->type == M_NONE && !comment)
            out += 'x';
        // Text is tested for being null, not for being empty, so an empty text marker still shows
        // as "T[]". Only a marker without text goes on to is_end, which decides whether the end or
        // the start string is the one to print.
        if (m->text)
            out += "T[" + std::string(m->text) + "]";
        else if (m->is_end)
            out += "<" + std::string(m->end) + ">";
        else
            out += "<" + std::string(m->start) + ">";
    }
    return out;
}

// HTMLParse wants writable characters, so it works on a copy, and the comparison with the original
// demands that any change made while parsing is undone by the time it returns. The list is turned
// into a string before it is freed, so callers have nothing to release.
std::string Parsed(const char* html)
{
    std::string text = html;
    MarkInfo* list = HTMLParse(nullptr, &text[0]);
    EXPECT_EQ(html, text) << "the text is left as it was";
    std::string shown = Show(list);
    FreeObjList(list);
    return shown;
}

TEST(MarkerParser, CutsTextAndTags)
{
    // White space between tags yields no marker, and elsewhere a run of it shrinks to one blank,
    // even at the end: "one\r\n  two   three " gives "one two three ". In pre the leading line
    // breaks go but the rest stays, and empty text between tags is kept. A '<' followed by a blank
    // or a digit is plain text. Content of xmp is not read as tags until its end tag, matched in
    // either case; after plaintext nothing is, and its entities stay unexpanded.
    const struct {
        const char* html;
        const char* markers;
    } cases[] = {
        {"<h1>Title</h1>\n  \n<p>Body text", "<h1> T[Title] </h1> <p> T[Body text]"},
        {"a < b and 1<2", "T[a < b and 1<2]"},
        {"x<b>bold</B>", "T[x] <b> T[bold] </B>"},
        {"<!-- note -->after", "<!-- note --> T[after]"},
        {"one\r\n  two   three ", "T[one two three ]"},
        {"<pre>\n\n  kept\n\n  </pre>", "<pre> T[  kept\n\n  ] </pre>"},
        {"<pre><b></b></pre>", "<pre> T[] <b> T[] </b> T[] </pre>"},
        {"<xmp>\n<b>word</b></XMP>tail", "<xmp> T[<b>word</b>] </XMP> T[tail]"},
        {"<plaintext>\n<i>all</i> &amp; rest", "<plaintext> T[<i>all</i> &amp; rest]"},
        {"<a href=\"x?a=1&amp;b=2\">l</a>", "<a href=\"x?a=1&b=2\"> T[l] </a>"},
        {"text <unclosed", "T[text ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.markers, Parsed(c.html)) << c.html;
}

TEST(MarkerParser, ClassifiesTagNamesWithoutRegardToCase)
{
    // The input is the tag without its angle brackets. A leading '/' does not change the type, so
    // "/A" is M_ANCHOR like "a". The whole name has to match: "abbr" and "address" both begin with
    // "a", yet neither is an anchor.
    const struct {
        const char* text;
        int type;
    } cases[] = {
        {"a href=x", M_ANCHOR}, {"/A", M_ANCHOR}, {"TITLE", M_TITLE}, {"h6", M_HEADER_6}, {"address", M_ADDRESS},
        {"Img src=x", M_IMAGE}, {"textarea", M_TEXTAREA}, {"abbr", M_NONE}, {"!--", M_NONE}, {"br", M_LINEBREAK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type, ParseMarkType(c.text)) << c.text;
}

TEST(MarkerParser, ExpandsEntities)
{
    // The semicolon is optional, so "&#66" gives "B" and "&ampersand" gives "&ersand", because
    // "&amp" already matches. Named letters become single bytes such as E9. References 0 and 300
    // stay as written: 0 would end the C string and 300 does not fit in one byte.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a &amp; b", "a & b"},
        {"&ampersand", "&ersand"},
        {"&#65;&#66", "AB"},
        {"&lt;tag&gt;", "<tag>"},
        {"&eacute;t&eacute;", "\xE9t\xE9"},
        {"&yuml;", "\xFF"},
        {"&unknown; &", "&unknown; &"},
        {"&#0; &#300;", "&#0; &#300;"},
        {"no entities", "no entities"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        // The text is rewritten in place and may get shorter while the std::string keeps its old
        // size, so the result is compared as a C string, up to its terminator.
        clean_text(&text[0]);
        EXPECT_STREQ(c.out, text.c_str()) << c.in;
    }
}

TEST(MarkerParser, ReadsAttributes)
{
    // An attribute without a value reads as "1", which keeps it apart from an absent one, which is
    // null. Blanks around '=' are allowed, and a stray quote after an unquoted value is cut off. A
    // quote that is never closed makes the attribute count as absent.
    const struct {
        const char* start;
        const char* attribute;
        const char* value;  // null: absent
    } cases[] = {
        {"a href=page.html name", "href", "page.html"},
        {"a href=page.html name", "name", "1"},
        {"A HREF = \"with blank.html\" NAME=n", "href", "with blank.html"},
        {"a href=x NAME=n", "Name", "n"},
        {"a href=quoted\"", "href", "quoted"},
        {"a name=\"open", "name", nullptr},
        {"a href=x", "title", nullptr},
        {"img src=pic.gif alt=\"A picture\"", "alt", "A picture"},
    };
    for (const auto& c : cases) {
        // The tag name is picked from the first letter of the case: 'i' means "img", everything
        // else, 'A' included, means "a".
        char* value = ParseMarkTag(c.start, c.start[0] == 'i' ? "img" : "a", c.attribute);
        if (c.value)
            EXPECT_STREQ(c.value, value) << c.start;
        else
            EXPECT_EQ(nullptr, value) << c.start;
        // The value is the caller's to free; for an absent attribute this is free(nullptr), which
        // does nothing.
        free(value);
    }
    EXPECT_EQ(1, caseless_equal("HREF", "href"));
    EXPECT_EQ(0, caseless_equal("href", "hre"));
}

// The address of the list head is passed because the legaliser may insert a marker in front of the
// first one, as it does when "<li>item</li>" gains a leading "<ul>". Dropped markers stay in the
// list, so Show can still print them with their "x".
std::string Legalised(const char* html)
{
    std::string text = html;
    MarkInfo* list = HTMLParse(nullptr, &text[0]);
    LegalizeHTML(&list);
    std::string shown = Show(list);
    FreeObjList(list);
    return shown;
}

TEST(Legaliser, RepairsNesting)
{
    // Read the expected strings as input plus insertions, with "x" on what was taken out. In
    // "<ol><li>a</li> <li>b</li></ol>" the written </li> is dropped, the blank is kept because the
    // item is still open, and the second <li> makes the legaliser insert a </li> before it. A dt
    // outside a list is dropped, while a dd there gets a <dl> in front, unless it stands inside a
    // ul item.
    const struct {
        const char* html;
        const char* markers;
    } cases[] = {
        // A stray list item gets a list, closed before the next text outside it.
        {"<li>item</li>", "<ul> <li> T[item] x</li>"},
        {"<li>item<p>", "<ul> <li> T[item] <p>"},
        // A new ol right inside a ul closes the ul.
        {"<ul><ol><li>x</ol>", "<ul> </ul> <ol> <li> T[x] </li> </ol>"},
        // Headings left open are closed by the next one.
        {"<h1>one<h1>two</h1>", "<h1> T[one] <h1> T[two] </h1>"},
        {"<h1>one<h2>two</h2>", "<h1> T[one] </h1> <h2> T[two] </h2>"},
        // A named anchor is closed at once.
        {"<a name=here>text", "<a name=here> </a> T[text]"},
        {"<a href=x>one<a href=y>two</a>", "<a href=x> T[one] </a> <a href=y> T[two] </a>"},
        // A blank right in an ol is dropped; other text closes the list. An end
        // li closes nothing: the next item closes the open one.
        {"<ol> <li>a</ol>", "<ol> xT[ ] <li> T[a] </li> </ol>"},
        {"<ol><li>a</li> <li>b</li></ol>", "<ol> <li> T[a] x</li> T[ ] </li> <li> T[b] x</li> </li> </ol>"},
        {"<ol>stray", "<ol> </ol> T[stray]"},
        // End tags that close nothing go.
        {"</p>text</h2>", "x</p> T[text] x</h2>"},
        {"<h1>x<p>y</h1>", "<h1> T[x] x<p> T[y] </h1>"},
        {"text<br></br>", "T[text] <br> x</br>"},
        // Definition lists.
        {"<dt>term<dd>def</dl>", "x<dt> T[term] <dl> <dd> T[def] </dd> </dl>"},
        {"<dl><dt>term<dd>def</dl>", "<dl> <dt> T[term] </dt> <dd> T[def] </dd> </dl>"},
        {"<ul><li>a<dd>def", "<ul> <li> T[a] <dd> T[def]"},
        // Unmatched end tags stop the walk: the rest stays as written.
        {"<i>x</b></h1>", "<i> T[x] </b> </h1>"},
        {"<ol></li>z", "<ol> </li> T[z]"},
        // Empty elements open nothing.
        {"<b><input name=q></b>", "<b> <input name=q> </b>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.markers, Legalised(c.html)) << c.html;
}

TEST(Legaliser, TakesTheBaseTag)
{
    // cached_url is the page address that a relative base is resolved against, so it has to be set
    // before the first call. Both globals outlive the test; clearing url_base_override makes the
    // null check below independent of earlier tests.
    HTSACopy(&cached_url, "http://site/dir/page.html");
    free(url_base_override);
    url_base_override = nullptr;
    Legalised("<base href=\"#top\">");
    EXPECT_EQ(nullptr, url_base_override) << "a fragment changes nothing";
    // With two base tags the last one decides. The ".." climbs to the root from /other/ as it
    // would from /dir/, which gives /elsewhere/index.html. The result replaces cached_url as well
    // as url_base_override.
    Legalised("<base href=\"/other/\"><base href=\"../elsewhere/index.html\">");
    ASSERT_NE(nullptr, url_base_override);
    EXPECT_STREQ("http://site/elsewhere/index.html", url_base_override);
    EXPECT_STREQ("http://site/elsewhere/index.html", cached_url);
}

}  // namespace
