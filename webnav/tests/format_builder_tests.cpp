// The element builder: fonts, line feeds, lists, links, images, titles.
#include "libhtml/HTMLFormat.h"

#include "src/navglobals.h"
#include "wwwlib/www.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Seen {
    int type;
    uint32_t font;
    int indent;
    int alignment;
    std::string text;
    std::string link;
    std::string alt;
};

std::vector<Seen> seen;
std::string seenTitle;

void Capture(HTMLPage* page)
{
    seen.clear();
    seenTitle = page->title ? page->title : "";
    for (ElementInfo* e = page->elements; e; e = e->next)
        seen.push_back(Seen{e->type, e->font, e->indent, e->alignment, e->text ? e->text : "",
                            e->link ? e->link : "", e->image && e->image->alt ? e->image->alt : ""});
}

// Converts a page with the fonts the page loader passes.
std::vector<Seen> Build(const char* html_text)
{
    HTSACopy(&cached_url, "http://site/dir/page.html");
    HTMLInitialize("http://site/dir/page.html", 0x0A000000, 0x0A000004, 0x0A000000, 0x0A000000, 0x0A000000,
                   0x0A000000, 0x0A000000, 0x0A000000, 0x0A000004, 0x0A000004, 0x0A000004);
    html_writer = Capture;
    char* text = nullptr;
    HTSACopy(&text, html_text);
    seen.clear();
    HTMLSetText(text, nullptr, nullptr);
    return seen;
}

// The element kinds as one text: T(text) B L I R.
std::string Kinds(const std::vector<Seen>& elements)
{
    std::string out;
    for (const Seen& e : elements) {
        if (!out.empty())
            out += ' ';
        switch (e.type) {
        case E_TEXT: out += "T(" + e.text + ")"; break;
        case E_BULLET: out += "B"; break;
        case E_LINEFEED: out += "L"; break;
        case E_IMAGE: out += "I"; break;
        case E_HRULE: out += "R"; break;
        }
    }
    return out;
}

TEST(ElementBuilder, HeadingFontsAndNestedStyles)
{
    std::vector<Seen> e = Build("before<h1>Big <b>bold</b></h1>after");
    ASSERT_EQ("T(before) L L T(Big ) T(bold) L L T(after) L", Kinds(e));
    EXPECT_EQ(0x0B000000u, e[0].font) << "plain: face 0, 11 pt";
    EXPECT_EQ(0x18000000u, e[3].font) << "h1: 24 pt";
    EXPECT_EQ(0x18000000u | FONT_BOLD, e[4].font);
    EXPECT_EQ(0x0B000000u, e[7].font) << "after the heading the font before it";
}

TEST(ElementBuilder, LineFeedsInAndOutOfPre)
{
    EXPECT_EQ("T(a) L L L T(b) L", Kinds(Build("a<br><br><br>b")));
    // Inside PRE a line feed only brings the count to one after text.
    EXPECT_EQ("T(x) L T(y\n)", Kinds(Build("<pre>x<br><br>y\n</pre>")));
    EXPECT_EQ("T(x) L", Kinds(Build("<pre>x<br></pre>")));
    // A page's leading line feeds go, except inside preformatted text.
    EXPECT_EQ("T(text) L", Kinds(Build("<p><p>text")));
}

TEST(ElementBuilder, NumberedAndBulletedLists)
{
    std::vector<Seen> e = Build("<ol><li>one<li>two<li>three</ol><ul><li>dot</ul>");
    std::vector<std::string> numbers;
    for (const Seen& s : e)
        if (s.type == E_TEXT && s.text.find('.') != std::string::npos)
            numbers.push_back(s.text);
    EXPECT_EQ((std::vector<std::string>{"  1. ", "  2. ", "  3. "}), numbers);
    int bullets = 0;
    for (const Seen& s : e)
        if (s.type == E_BULLET) {
            bullets++;
            EXPECT_EQ(1, s.indent);
        }
    EXPECT_EQ(1, bullets);
}

TEST(ElementBuilder, LinksResolveAndInPageReferencesStayText)
{
    std::vector<Seen> e = Build("see <a href=\"next.html\" name=n>next</a> or <a href=\"#top\">top</a>");
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ("next", e[1].text);
    EXPECT_EQ("http://site/dir/next.html", e[1].link);
    EXPECT_EQ(4u, (e[1].font >> 16) & 0xFF) << "links are coloured";
    EXPECT_TRUE(e[1].font & FONT_UNDERLINE);
    EXPECT_EQ("top", e[3].text);
    EXPECT_EQ("", e[3].link);
    EXPECT_EQ(e[2].font, e[3].font) << "the font from before the anchor";
}

TEST(ElementBuilder, TitlesAndImages)
{
    std::vector<Seen> e = Build("<title>Two </title>text<img src=pic.gif align=top alt=\"A pic\">");
    EXPECT_EQ("Two ", seenTitle);
    ASSERT_EQ("T(text) I L", Kinds(e));
    EXPECT_EQ(2, e[1].alignment);
    EXPECT_EQ("A pic", e[1].alt) << "a placeholder record still carries the text";
    Build("<title>Joined</title><title>x</title>");
    EXPECT_EQ("x", seenTitle);
    std::vector<Seen> rule = Build("a<hr>b");
    EXPECT_EQ("T(a) L R L T(b) L", Kinds(rule));
    EXPECT_EQ(4, rule[2].alignment);
}

}  // namespace
