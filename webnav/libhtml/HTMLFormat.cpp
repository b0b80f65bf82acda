// The element builder.
#include "HTMLFormat.h"

#include "HTMLLegal.h"
#include "HTMLScan.h"

#include "../src/navlog.h"
#include "../src/page.h"
#include "../wwwlib/www.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The one page being converted, shared by all functions here: HTMLInitialize sets its fonts,
// HTMLSetText its marker lists, and Builder its title and elements. Only one page can be in work
// at a time.
HTMLPage html;
// May be null; every image then gets an empty record.
HTMLImageLoader html_image_loader;
HTMLWriter html_writer;

namespace {

// The top byte of a font is its size in points: 11 gives 0x0B in that byte, and the other three
// stay.
uint32_t WithSize(uint32_t font, uint32_t points)
{
    return (font & 0x00FFFFFF) | (points << 24);
}

// A style switch keeps the current attributes and colour.
uint32_t Switch(uint32_t current, uint32_t to)
{
    // Only the low byte and the size come from the new font; the two middle bytes stay. Current
    // 0x0B040100 switched to 0x18000002 gives 0x18040102. Attributes set in the target font
    // therefore have no effect here.
    return (current & 0x00FFFF00) | (to & 0xFF0000FF);
}

struct ListState {
    int kind;      // 3 numbered, 4 bulleted
    // The number of the next item. Each open list has its own, so an outer list goes on counting
    // after an inner one ends.
    int counter;
};

// The walk over one page's markers.
class Builder {
public:
    // The elements outlive the builder. Ending the cutting lets the last region go once
    // FreeElements has freed its last block.
    ~Builder() { EndCutting(&cutter_); }

    void Walk(MarkInfo* list)
    {
        for (MarkInfo* m = list; m; m = m->next)
            Element(m);
    }

    // The font is set back afterwards, so a style left open in the header does not run on into the
    // main text, which starts on a new line.
    void Header()
    {
        font_ = html.plain;
        Walk(html.header);
        font_ = html.plain;
        Ensure(1);
    }

    // With mode 0 and a count of 0 the line feed is sure to be appended, whatever state the main
    // text ended in, for example inside an open PRE.
    void Footer()
    {
        font_ = html.plain;
        mode_ = 0;
        count_ = 0;
        AddLineFeed();
        Walk(html.footer);
    }

    void Start() { font_ = html.plain; }
    void Finish() { Ensure(1); }

private:
    void Element(MarkInfo* m)
    {
        int type = m->type;
        bool end = m->is_end != 0;
        // While a title is open only its text and its end marker count; other markers leave no
        // element and do not change the font.
        if (title_ && type != M_TEXT && type != M_TITLE)
            return;
        switch (type) {
        case M_TEXT:
            // A title may come in several runs, so they are collected and stored when the title
            // ends. With more than one title, the last one wins.
            if (title_) {
                titleText_ += m->text ? m->text : "";
            } else if (m->text && *m->text) {  // an empty run (inside PRE) shows nothing
                Append(E_TEXT, m->text ? m->text : "");
                // Preformatted text that ends in a newline counts as two line feeds, so a block
                // after it adds none. Other text sets the count back to 0.
                count_ = pre_ && m->text && *m->text && m->text[strlen(m->text) - 1] == '\n' ? 2 : 0;
            }
            break;
        case M_TITLE:
            title_ = !end;
            if (end) {
                free(html.title);
                html.title = nullptr;
                HTSACopy(&html.title, titleText_.c_str());
            } else {
                titleText_.clear();
            }
            break;
        case M_HEADER_1: case M_HEADER_2: case M_HEADER_3: case M_HEADER_4: case M_HEADER_5: case M_HEADER_6:
            if (!end) {
                Ensure(1), Ensure(2);
                PushFont();
                font_ = Switch(font_, html.heading[type - M_HEADER_1]);
            } else {
                // The font is restored before the line feeds, so these carry the font of the
                // surrounding text.
                font_ = PopFont();
                Ensure(1), Ensure(2);
            }
            break;
        case M_ANCHOR:
            if (!end) {
                // Kept as the tag's own text, not as an address: Link reads href and name from it
                // for each element until the anchor ends, so the marker list must stay alive
                // during the walk.
                anchor_ = m->start;
                PushFont();
                // Clears the colour byte, puts colour 4 there and underlines. The font pushed just
                // before is what Link falls back to for in-page references.
                font_ = (font_ & 0xFF00FFFF) | (4u << 16) | FONT_UNDERLINE;
            } else {
                anchor_ = nullptr;
                font_ = PopFont();
            }
            break;
        case M_PARAGRAPH:
            Ensure(1), Ensure(2);
            break;
        case M_ADDRESS:
            if (!end) {
                Ensure(1);
                PushFont();
                font_ = Switch(font_, html.address_font);
            } else {
                font_ = PopFont();
                Ensure(1);
            }
            break;
        case M_PLAIN_FILE: case M_PLAIN_TEXT: case M_LISTING_TEXT:
            if (!end) {
                Ensure(1), Ensure(2);
                pre_ = true;
                mode_ = 0;
                PushFont();
                font_ = Switch(font_, type == M_LISTING_TEXT ? html.listing : html.preformatted);
            } else {
                pre_ = false;
                mode_ = mode_ == 2 ? 1 : 0;
                Ensure(1);
                font_ = PopFont();
                Ensure(2);
            }
            break;
        case M_PREFORMAT:
            if (!end) {
                Ensure(1), Ensure(2);
                pre_ = true;
                mode_ = 2;
                // While PRE is open its font also stands in for the plain one, which PopFont
                // returns when the stack is empty. An end without a start finds 0 here and leaves
                // html.plain alone.
                savedPlain_ = html.plain;
                html.plain = html.preformatted;
                PushFont();
                font_ = Switch(font_, html.preformatted);
            } else {
                pre_ = false;
                mode_ = 1;
                Ensure(1);
                html.plain = savedPlain_ ? savedPlain_ : html.plain;
                font_ = PopFont();
                Ensure(2);
            }
            break;
        case M_UNUM_LIST: case M_MENU: case M_DIRECTORY: case M_NUM_LIST:
            if (!end) {
                Ensure(1);
                lists_.push_back(ListState{type == M_NUM_LIST ? 3 : 4, 1});
                indent_++;
            } else {
                // These line feeds are appended before the indent goes down, so they still have
                // the list's indent. CleanTokenList later removes the last one if the next
                // element's indent differs.
                Ensure(1), Ensure(2);
                // The guards let a stray end marker pass without a negative indent or a pop from
                // an empty stack.
                if (indent_ > 0)
                    indent_--;
                if (!lists_.empty())
                    lists_.pop_back();
            }
            break;
        case M_LIST_ITEM:
            if (!end) {
                Ensure(1);
                if (!lists_.empty() && lists_.back().kind == 3) {
                    char number[16];
                    // The number is padded to three places: 1 gives "  1. " and 12 gives " 12. ".
                    // The final zero character ends the text there.
                    snprintf(number, sizeof number, "%3d. %c", lists_.back().counter++, 0);
                    Append(E_TEXT, number);
                    count_ = 0;
                } else {
                    // Unlike a number, a bullet leaves count_ as it is, so an Ensure(1) right
                    // after it adds no line feed and the text stays beside the bullet.
                    Append(E_BULLET, nullptr);
                }
            }
            break;
        case M_DESC_LIST:
            Ensure(1), Ensure(2);
            if (!end) {
                // Each open definition list is 1 at title level or 2 when its text has taken an
                // indent. A title, text, text, title sequence gives indents 0, 1, 1, 0.
                definitions_.push_back(1);
            } else if (!definitions_.empty()) {
                // Only a list left in state 2 still holds an indent, so only then is one given
                // back.
                if (definitions_.back() == 2 && indent_ > 0)
                    indent_--;
                definitions_.pop_back();
            }
            break;
        case M_DESC_TITLE:
            Ensure(1);
            if (!definitions_.empty()) {
                if (definitions_.back() == 2 && indent_ > 0)
                    indent_--;
                definitions_.back() = 1;
            }
            break;
        case M_DESC_TEXT:
            Ensure(1);
            if (!definitions_.empty()) {
                if (definitions_.back() == 1)
                    indent_++;
                definitions_.back() = 2;
            }
            break;
        case M_BLOCKQUOTE:
            Ensure(1), Ensure(2);
            if (!end)
                indent_++;
            else if (indent_ > 0)
                indent_--;
            break;
        case M_FIXED: case M_CODE: case M_SAMPLE: case M_KEYBOARD:
            if (!end) {
                PushFont();
                font_ = Switch(font_, html.fixed);
            } else {
                font_ = PopFont();
            }
            break;
        case M_BOLD: case M_EMPHASIZED: case M_STRONG:
            // Set and cleared directly, without the font stack, so nesting is not counted: the
            // first end marker of this group switches bold off.
            font_ = end ? font_ & ~FONT_BOLD : font_ | FONT_BOLD;
            break;
        case M_ITALIC: case M_VARIABLE: case M_CITATION:
            font_ = end ? font_ & ~FONT_ITALIC : font_ | FONT_ITALIC;
            break;
        case M_STRIKEOUT:
            font_ = end ? font_ & ~FONT_STRIKE : font_ | FONT_STRIKE;
            break;
        case M_IMAGE:
            if (!end)
                Image(m);
            break;
        case M_HRULE:
            Ensure(1);
            // Append does not return null, so the result can be used unchecked. Setting the count
            // to 0 then makes sure that a line feed follows the rule.
            Append(E_HRULE, nullptr)->alignment = 4;
            count_ = 0;
            Ensure(1);
            break;
        case M_LINEBREAK:
            AddLineFeed();
            break;
        default:
            break;
        }
    }

    void PushFont() { fonts_.push_back(font_); }

    uint32_t PopFont()
    {
        // An end marker without its start arrives here with an empty stack and gets the plain
        // font.
        if (fonts_.empty()) {
            NAVTRACE(NAVTRACE_CONVERT, "PopFont: Attempted to pop an empty font stack!\n");
            return html.plain ? html.plain : FONT_DEFAULT;
        }
        uint32_t font = fonts_.back();
        fonts_.pop_back();
        return font;
    }

    uint32_t PeekFont() const { return fonts_.empty() ? FONT_DEFAULT : fonts_.back(); }

    // In mode 0 every call appends a line feed, and the count stops at 2. In the other modes one
    // is appended only when the count is 0, so repeated breaks collapse into one.
    void AddLineFeed()
    {
        if (mode_ == 0) {
            if (count_ < 2)
                count_++;
        } else {
            if (count_ == 1 || count_ == 2)
                return;
            count_ = 1;
        }
        Append(E_LINEFEED, nullptr);
    }

    // Adds at most one line feed per call, which is why callers write Ensure(1), Ensure(2) for a
    // blank line. From count 0 the pair gives two line feeds in mode 0 but one in the other modes.
    void Ensure(int n)
    {
        if (count_ < n)
            AddLineFeed();
    }

    ElementInfo* Append(int type, const char* text)
    {
        // The text is kept in the element's own block (FreeElements knows it
        // by its place).
        size_t length = text ? (size_t)(FindByteOrEnd(text, 0) - text) + 1 : 0;
        // The block comes zeroed, so fields not set below are null or 0. The length counts the
        // closing zero.
        ElementInfo* e = (ElementInfo*)CutBlock(&cutter_, sizeof(ElementInfo) + length);
        if (!e) {
            NAVLogOutOfMemory("libhtml\\format", "CreateElement: Cannot allocate space for element buffer\n");
            // Lets callers write to the result without a check when memory is out. It never joins
            // the list and is cleared before each use.
            static ElementInfo discard;
            memset(&discard, 0, sizeof discard);
            return &discard;
        }
        e->type = type;
        e->indent = indent_;
        // Only text keeps underline and strikeout, so they do not run on through line feeds,
        // bullets or pictures.
        e->font = type == E_TEXT ? font_ : font_ & ~(FONT_UNDERLINE | FONT_STRIKE);
        if (text) {
            e->length = (int32_t)length;
            e->text = (char*)(e + 1);
            memcpy(e->text, text, length);
        }
        // Has to come before the element joins the list: Link compares with last_, which must
        // still be the element before this one.
        if (anchor_ && type != E_BULLET && type != E_HRULE)
            Link(e);
        if (last_) {
            last_->next = e;
            e->prev = last_;
        } else {
            html.elements = e;
        }
        last_ = e;
        return e;
    }

    void Link(ElementInfo* e)
    {
        size_t hrefLength = 0;
        const char* hrefAt = FindMarkTag(anchor_, "a", "href", &hrefLength);
        // Each element gets its own copy of the name and the link, which FreeElements frees.
        e->anchor_name = ParseMarkTag(anchor_, "a", "name");
        // The value is read where it stands; a short one is made a text on
        // the stack (every link of a page passes here).
        char shortHref[256];
        char* href = nullptr;
        // The strict comparison leaves room for the closing zero: 255 bytes fit the stack buffer,
        // and 256 go through ParseMarkTag to the heap.
        if (hrefAt && hrefLength < sizeof shortHref) {
            memcpy(shortHref, hrefAt, hrefLength);
            shortHref[hrefLength] = 0;
            href = shortHref;
        } else if (hrefAt) {
            href = ParseMarkTag(anchor_, "a", "href");
        }
        if (href && href[0] == '#') {
            // An in-page reference reads as ordinary text.
            if (e->type == E_TEXT)
                e->font = PeekFont();
        } else if (href) {
            char* link = url_canonicalize(href, cached_url ? cached_url : "");
            // A line feed belongs to the link only between two of its pieces.
            bool continues = last_ && last_->link && link && strcmp(last_->link, link) == 0;
            if (e->type == E_LINEFEED && !continues)
                free(link);
            else
                e->link = link;
        }
        if (href != shortHref)
            free(href);
    }

    void Image(MarkInfo* m)
    {
        char* src = ParseMarkTag(m->start, "img", "src");
        char* url = nullptr;
        // Such names are taken as they stand; other sources are resolved against the page's
        // address.
        if (src && strncmp(src, "internal-NAV-", 13) == 0)
            HTSACopy(&url, src);
        else if (src)
            url = url_canonicalize(src, cached_url ? cached_url : "");
        // A missing loader, a missing source and a loader that returns null all lead to the same
        // empty record. It is marked as owned by the element so that FreeElements frees it; the
        // loader's records are not marked here.
        ImageRecord* record = html_image_loader && url ? html_image_loader(url, 0) : nullptr;
        if (!record) {
            record = (ImageRecord*)calloc(1, sizeof(ImageRecord));
            if (!record)
                NAVLogOutOfMemory("libhtml\\images", "NoImageData: unable to create new copy\n");
            else
                record->element_owned = 1;
        }
        ElementInfo* e = Append(E_IMAGE, nullptr);
        e->image = record;
        count_ = 0;
        if (record) {
            // A name attribute goes before alt. The record takes over the string, and the text it
            // had before is freed first.
            char* alt = ParseMarkTag(m->start, "img", "name");
            if (!alt)
                alt = ParseMarkTag(m->start, "img", "alt");
            free(record->alt);
            record->alt = alt;
            char* ismap = ParseMarkTag(m->start, "img", "ismap");
            if (ismap)
                record->ismap = 1;
            free(ismap);
            if (record->file)
                record->in_use = 1;
        }
        char* align = ParseMarkTag(m->start, "img", "align");
        // 2 is top and 1 is middle; any other value, or no align at all, gives 0.
        e->alignment = align && caseless_equal(align, "top") ? 2 : align && caseless_equal(align, "middle") ? 1 : 0;
        free(align);
        free(src);
        free(url);
    }

    uint32_t font_ = FONT_DEFAULT;
    uint32_t savedPlain_ = 0;
    std::vector<uint32_t> fonts_;
    const char* anchor_ = nullptr;
    bool title_ = false;
    std::string titleText_;
    bool pre_ = false;
    // 0 lets each line feed through, 2 is inside PRE, and 1 is after it. It stays 1 for the rest
    // of the main text unless another preformatted block changes it.
    int mode_ = 0;
    // Line feeds since the last content, 2 at most. It starts at 0, so a page that opens with a
    // heading gets leading line feeds, which CleanTokenList removes.
    int count_ = 0;
    int indent_ = 0;
    std::vector<ListState> lists_;
    std::vector<int> definitions_;
    ElementInfo* last_ = nullptr;
    BlockCutter cutter_ = {nullptr};  // the elements
};

void Unlink(ElementInfo* e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        html.elements = e->next;
    if (e->next)
        e->next->prev = e->prev;
    // FreeElements frees everything reachable through next, so the element has to be cut loose
    // first or the rest of the list would go with it.
    e->next = e->prev = nullptr;
    FreeElements(e);
}

}  // namespace

void FreeElements(ElementInfo* list)
{
    while (list) {
        ElementInfo* next = list->next;
        // Pictures that belong to the image loader are left alone.
        if (list->image && list->image->element_owned)
            free_image_data(list->image);
        // Most elements own nothing beside their block: no call for them.
        if (list->anchor_name)
            free(list->anchor_name);
        if (list->link)
            free(list->link);
        // Text placed right behind the element goes with its block; only text stored elsewhere is
        // freed by itself.
        if (list->text && list->text != (char*)(list + 1))
            free(list->text);
        FreeBlock(list);
        list = next;
    }
}

void HTMLInitialize(const char* address, uint32_t plain, uint32_t fixed, uint32_t h1, uint32_t h2, uint32_t h3,
                    uint32_t h4, uint32_t h5, uint32_t h6, uint32_t address_font, uint32_t preformatted,
                    uint32_t listing)
{
    free(html.address);
    free(html.title);
    FreeObjList(html.header);
    FreeObjList(html.main);
    FreeObjList(html.footer);
    FreeElements(html.elements);
    memset(&html, 0, sizeof html);
    HTSACopy(&html.address, address);
    html.plain = WithSize(plain & ~(FONT_BOLD | FONT_UNDERLINE), 11);
    html.fixed = WithSize(fixed, 11);
    // The sizes here replace those in the fonts passed in: a first-level heading is 24 points
    // whatever h1 says.
    const uint32_t sizes[6] = {24, 22, 18, 16, 14, 13};
    const uint32_t given[6] = {h1, h2, h3, h4, h5, h6};
    for (int i = 0; i < 6; i++)
        html.heading[i] = WithSize(given[i], sizes[i]);
    html.address_font = WithSize((address_font & ~FONT_UNDERLINE) | FONT_ITALIC, 11);
    html.preformatted = WithSize(preformatted, 10);
    html.listing = WithSize(listing, 12);
    HTParentAnchor* anchor = address ? HTAnchor_parent(HTAnchor_findAddress(address)) : nullptr;
    html.status = HTAnchor_status(anchor);
}

void TokenizeAll()
{
    free(html.title);
    html.title = nullptr;
    FreeElements(html.elements);
    html.elements = nullptr;
    // One builder walks all three parts, so header, main text and footer form a single list and
    // the line feed count carries over from header to main text.
    Builder builder;
    builder.Start();
    if (html.header)
        builder.Header();
    builder.Walk(html.main);
    if (html.footer)
        builder.Footer();
    builder.Finish();
}

void CleanTokenList()
{
    // Line feeds at the very start would show as empty lines; those whose font has 4 in its low
    // byte are kept, and the first of them stops the loop.
    while (html.elements && html.elements->type == E_LINEFEED && (html.elements->font & 0xFF) != 4)
        Unlink(html.elements);
    for (ElementInfo* e = html.elements; e;) {
        ElementInfo* next = e->next;
        // A change of indent already starts a new line, so the line feed just before it would be
        // one too many. Only the last of several is removed.
        if (e->type == E_LINEFEED && next && next->indent != e->indent)
            Unlink(e);
        e = next;
    }
}

// Takes over the three texts, which must come from malloc or be null, and the caller must not use
// them afterwards. If all are empty, nothing is parsed and the writer is not called.
void HTMLSetText(char* main, char* header, char* footer)
{
    auto present = [](char*& text) {
        if (text && !*text) {
            free(text);
            text = nullptr;
        }
        return text != nullptr;
    };
    // The single | matters: || would stop at the first text present and leave empty later ones
    // neither freed nor set to null.
    bool any = present(main) | present(header) | present(footer);
    if (!any)
        return;
    html.header = HTMLParse(html.header, header);
    html.main = HTMLParse(html.main, main);
    html.footer = HTMLParse(html.footer, footer);
    LegalizeHTML(&html.main);
    TokenizeAll();
    CleanTokenList();
    // The writer must copy whatever it wants to keep, as markers, elements and title are freed as
    // soon as it returns.
    if (html_writer)
        html_writer(&html);
    FreeObjList(html.header);
    FreeObjList(html.main);
    FreeObjList(html.footer);
    // The pointers are cleared because the next HTMLInitialize or HTMLSetText passes them on
    // again.
    html.header = html.main = html.footer = nullptr;
    FreeElements(html.elements);
    html.elements = nullptr;
    free(html.title);
    html.title = nullptr;
    free(main);
    free(header);
    free(footer);
}
