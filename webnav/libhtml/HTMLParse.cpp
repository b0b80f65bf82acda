// The HTML marker parser.
#include "HTMLParse.h"

#include "HTMLScan.h"

#include "../src/navlog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Names must be in lower case: ParseMarkType lowers only the page's letters before comparing the
// first one.
const struct {
    const char* name;
    int type;
} kTags[] = {
    {"a", M_ANCHOR},        {"title", M_TITLE},       {"tt", M_FIXED},          {"b", M_BOLD},
    {"i", M_ITALIC},        {"em", M_EMPHASIZED},     {"strong", M_STRONG},     {"code", M_CODE},
    {"samp", M_SAMPLE},     {"kbd", M_KEYBOARD},      {"var", M_VARIABLE},      {"cite", M_CITATION},
    {"strike", M_STRIKEOUT}, {"h1", M_HEADER_1},      {"h2", M_HEADER_2},       {"h3", M_HEADER_3},
    {"h4", M_HEADER_4},     {"h5", M_HEADER_5},       {"h6", M_HEADER_6},       {"address", M_ADDRESS},
    {"xmp", M_PLAIN_FILE},  {"listing", M_LISTING_TEXT}, {"plaintext", M_PLAIN_TEXT}, {"p", M_PARAGRAPH},
    {"ul", M_UNUM_LIST},    {"ol", M_NUM_LIST},       {"menu", M_MENU},         {"dir", M_DIRECTORY},
    {"li", M_LIST_ITEM},    {"dl", M_DESC_LIST},      {"dt", M_DESC_TITLE},     {"dd", M_DESC_TEXT},
    {"pre", M_PREFORMAT},   {"blockquote", M_BLOCKQUOTE}, {"isindex", M_INDEX}, {"hr", M_HRULE},
    {"base", M_BASE},       {"br", M_LINEBREAK},      {"img", M_IMAGE},         {"select", M_SELECT},
    {"option", M_OPTION},   {"input", M_INPUT},       {"textarea", M_TEXTAREA}, {"form", M_FORM},
};

// Entities, tried in order; the first whose name is a prefix of the entity wins.
const struct {
    const char* name;
    // The character as a single Latin-1 byte, for example 233 for eacute.
    unsigned char code;
} kEntities[] = {
    {"lt", 60}, {"LT", 60}, {"gt", 62}, {"GT", 62}, {"amp", 38}, {"AMP", 38}, {"quot", 34}, {"QUOT", 34},
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196}, {"Aring", 197},
    {"AElig", 198}, {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203},
    {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209},
    {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"?", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220}, {"Yacute", 221},
    {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225}, {"acirc", 226}, {"atilde", 227},
    {"auml", 228}, {"aring", 229}, {"aelig", 230}, {"ccedil", 231}, {"egrave", 232}, {"eacute", 233},
    {"ecirc", 234}, {"euml", 235}, {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239},
    {"eth", 240}, {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245},
    {"ouml", 246}, {"?", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},
    {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},
};
static_assert(sizeof kEntities / sizeof kEntities[0] == 72, "72 entities");

// The C locale's classes, without a library call per character: pages are
// read a byte at a time.
char Lower(char c)
{
    // Bytes outside A to Z, accented letters included, come back unchanged.
    return c >= 'A' && c <= 'Z' ? (char)(c + ('a' - 'A')) : c;
}

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Does not stop at a NUL, so both texts need n readable bytes. The callers compare the lengths
// first.
bool strncasecmp_safe(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool IsSpace(char c)
{
    // The range covers tab, line feed, vertical tab, form feed and carriage return. NUL is not in
    // it, so loops that skip white space stop at the end of the text.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The caller owns the copy and releases it with free.
char* Copy(const char* from, size_t length, const char* operation)
{
    char* copy = (char*)malloc(length + 1);
    if (!copy) {
        NAVLogOutOfMemory("libhtml\\parse", operation);
        return nullptr;
    }
    memcpy(copy, from, length);
    copy[length] = 0;
    return copy;
}

// A "<" that opens a tag: followed by a letter, "/" and a letter, or "!".
bool OpensTag(const char* p)
{
    // Reads p[2] only after a "/", so it never looks past the NUL. In "a < b" or "<3" the sign
    // stays text.
    return p[0] == '<' && (IsAlpha(p[1]) || p[1] == '!' || (p[1] == '/' && IsAlpha(p[2])));
}

// A run of text outside PRE made as it shows, in one pass: line breaks
// inside become a blank and at either end go; after the first character
// every run of white space becomes one blank; a run that had a line break
// and is left with white space only (layout between two tags) is emptied.
void TidyRun(char* text)
{
    // Works in place: out never overtakes in, because nothing written is longer than what was
    // read.
    const char* in = text;
    bool lineBreak = false;
    while (*in == '\r' || *in == '\n') {
        in++;
        lineBreak = true;
    }
    char* out = text;
    bool onlySpace = true;
    if (*in) {
        // The first character is kept as it is, even if it is a blank, so a space between a tag
        // and a word survives.
        onlySpace = IsSpace(*in);
        *out++ = *in++;
    }
    while (*in) {
        if (!IsSpace(*in)) {
            onlySpace = false;
            *out++ = *in++;
            continue;
        }
        // A run of white space: one blank, unless it is line breaks that end the text.
        bool blank = false;
        for (; IsSpace(*in); in++) {
            if (*in == '\r' || *in == '\n')
                lineBreak = true;
            else
                blank = true;
        }
        // At the end of the text a blank is written only if the run held more than line breaks:
        // "abc\n" gives "abc", but "abc \n" gives "abc ".
        if (*in || blank)
            *out++ = ' ';
    }
    *out = 0;
    // LayoutOnly catches most such runs earlier, but it sees the raw page. A run like "&#32;\n"
    // turns into white space only after its entities are expanded, and is emptied here.
    if (lineBreak && onlySpace)
        *text = 0;
}

// The end of a run that stops at the first end tag of xmp or listing.
const char* PlainEnd(const char* p)
{
    // Passes on the text from the "/", which ParseMarkType skips. Whole names are compared, so
    // "</xmpx>" ends nothing. Without an end tag the run reaches to the end of the page.
    for (; *p; p++)
        if (p[0] == '<' && p[1] == '/' &&
            (ParseMarkType(p + 1) == M_PLAIN_FILE || ParseMarkType(p + 1) == M_LISTING_TEXT)) {
            return p;
        }
    return p;
}

}  // namespace

MarkInfo* NewMarkInfo(BlockCutter* cutter, const char* from, size_t length)
{
    // Struct and text share one block. The start, text and end pointers are not set here: the
    // caller points the fitting one at the bytes behind the struct.
    MarkInfo* mark = (MarkInfo*)CutBlock(cutter, sizeof(MarkInfo) + length + 1);
    if (!mark)
        return nullptr;
    char* text = (char*)(mark + 1);
    memcpy(text, from, length);
    text[length] = 0;
    return mark;
}

namespace {

MarkInfo* NewMark(BlockCutter* cutter, const char* from, size_t length, const char* operation)
{
    MarkInfo* mark = NewMarkInfo(cutter, from, length);
    if (!mark)
        NAVLogOutOfMemory("libhtml\\parse", operation);
    return mark;
}

// The one place where a marker's own text can be. FreeObjList compares against it to tell this
// text from one allocated separately.
char* OwnText(MarkInfo* mark)
{
    return (char*)(mark + 1);
}

// A run of layout only (blanks with a line break) outside PRE: it would be
// trimmed to nothing and dropped.
bool LayoutOnly(const char* from, const char* to)
{
    // A run without a line break gives false: the single space between two bold words shows on the
    // page and must stay.
    bool lineBreak = false;
    for (const char* p = from; p < to; p++) {
        if (!IsSpace(*p))
            return false;
        lineBreak = lineBreak || *p == '\r' || *p == '\n';
    }
    return lineBreak;
}

// Skips at most one line break, written as CR LF or LF; a CR alone is left in place.
void SkipLineFeed(char** cursor)
{
    char* p = *cursor;
    if (p[0] == '\r' && p[1] == '\n')
        p += 2;
    else if (p[0] == '\n')
        p++;
    *cursor = p;
}

}  // namespace

int caseless_equal(const char* a, const char* b)
{
    // Null equals nothing, not even another null.
    if (!a || !b)
        return 0;
    for (; *a && *b; a++, b++)
        if (Lower(*a) != Lower(*b))
            return 0;
    // True only if both texts ended together; "ab" against "abc" compares NUL with "c" and gives
    // 0.
    return *a == *b;
}

// Takes a tag's cut-out text as well as a place in the raw page, which is why ">" ends the name
// too. A leading "/" is skipped, so begin and end tags give the same type; comments and unknown
// names give M_NONE.
int ParseMarkType(const char* text)
{
    if (!text)
        return M_NONE;
    if (*text == '/')
        text++;
    size_t length = 0;
    while (text[length] && !IsSpace(text[length]) && text[length] != '>')
        length++;
    for (const auto& tag : kTags)
        if (tag.name[0] == Lower(text[0]) && strlen(tag.name) == length && strncasecmp_safe(tag.name, text, length))
            return tag.type;
    return M_NONE;
}

// Expands in a single pass, so "&amp;lt;" becomes "&lt;" and is not expanded again. The text can
// only get shorter, which makes it possible to write in place.
void clean_text(char* text)
{
    if (!text || !*FindByteOrEnd(text, '&'))
        return;
    char* out = text;
    const char* in = text;
    while (*in) {
        if (in[0] != '&' || !(IsAlpha(in[1]) || in[1] == '#')) {
            *out++ = *in++;
            continue;
        }
        const char* name = in + 1;
        size_t length = 0;
        // The name runs to ";", white space or the end of the text, and may therefore be longer
        // than the entity it begins with.
        while (name[length] && name[length] != ';' && !IsSpace(name[length]))
            length++;
        bool semicolon = name[length] == ';';
        int code = -1;
        size_t used = 0;
        if (name[0] == '#') {
            size_t digits = 1;
            int value = 0;
            // Stopping once the value reaches 1000 keeps a long row of digits from overflowing the
            // int; a value that large is refused below anyway.
            while (digits < length && IsDigit(name[digits]) && value < 1000)
                value = value * 10 + (name[digits++] - '0');
            // A NUL would cut the text; codes beyond one byte are not characters here.
            if (digits > 1 && value > 0 && value < 256) {
                code = value;
                // Counts the "#" as well: "&#65;" has used and length both 3, so the ";" is
                // swallowed and "A" remains.
                used = digits;
            }
        } else {
            for (const auto& e : kEntities) {
                size_t n = strlen(e.name);
                if (n <= length && strncmp(e.name, name, n) == 0) {
                    code = e.code;
                    used = n;
                    break;
                }
            }
        }
        // Not an entity: only the "&" is copied and the rest follows as plain text, so "AT&T"
        // stays as it is.
        if (code < 0) {
            *out++ = *in++;
            continue;
        }
        *out++ = (char)code;
        // The rest of a longer name stays; the ";" goes with a whole match.
        memmove(out, name + used, length - used);
        // For "&ltx;" the length is 3 and used is 2: "<" is written, "x" is moved up behind it and
        // the ";" stays, giving "<x;". For "&lt;" both are 2 and the ";" goes.
        out += length - used;
        in = name + length + (semicolon && used == length ? 1 : 0);
    }
    *out = 0;
}

void FreeObjList(MarkInfo* list)
{
    while (list) {
        // Read before the block is released, since the link lies inside it.
        MarkInfo* next = list->next;
        // A text inside the marker's own block goes with the block; only one that was put
        // elsewhere is freed by itself.
        for (char* text : {list->start, list->text, list->end})
            if (text && text != OwnText(list))
                free(text);
        FreeBlock(list);
        list = next;
    }
}

// Takes the marker over: it may be freed here, so the caller must not use it afterwards unless it
// is sure to be kept. `last` must be the tail, or null for an empty list.
MarkInfo* AddObj(MarkInfo** list, MarkInfo* last, MarkInfo* mark, int inside_pre)
{
    if (!mark)
        return last;
    if (mark->type == M_TEXT && !inside_pre && (!mark->text || !*mark->text)) {
        // Frees everything linked behind the marker too, so it has to arrive unlinked.
        FreeObjList(mark);
        return last;
    }
    mark->next = nullptr;
    if (last)
        last->next = mark;
    else
        *list = mark;
    return mark;
}

// Each turn of the loop takes the text up to the next tag and then the tag itself. Two states
// carry over between turns: pre keeps white space and empty runs, verbatim turns off the search
// for tags. When memory runs out, the markers made so far are returned.
MarkInfo* HTMLParse(MarkInfo* old, char* text)
{
    FreeObjList(old);
    if (!text)
        return nullptr;
    MarkInfo* list = nullptr;
    MarkInfo* last = nullptr;
    BlockCutter cutter = {nullptr};
    bool pre = false;
    int verbatim = 0;  // M_PLAIN_TEXT, or M_PLAIN_FILE for xmp and listing
    char* cursor = text;
    for (;;) {
        char* from = cursor;
        const char* to;
        // Nothing ends plaintext: the rest of the page is one run, and the loop stops after it.
        if (verbatim == M_PLAIN_TEXT)
            to = cursor + strlen(cursor);
        else if (verbatim)
            to = PlainEnd(cursor);
        else {
            to = FindByteOrEnd(cursor, '<');
            // A "<" that opens no tag belongs to the text, so the search goes on behind it.
            while (*to && !OpensTag(to))
                to = FindByteOrEnd(to + 1, '<');
        }
        // Skips the run without cutting a block for it; indented source has many of these between
        // its tags.
        if (to > from && !pre && !verbatim && LayoutOnly(from, to)) {
            cursor = (char*)to;
        } else if (to > from) {
            MarkInfo* mark = NewMark(&cutter, from, (size_t)(to - from), verbatim ? "get_plain_text: Cannot malloc space for text"
                                                                        : "get_text: Cannot malloc space for text");
            if (!mark)
                break;
            char* run = OwnText(mark);
            // Entities are expanded in xmp and listing too, but not in plaintext. This has to come
            // before TidyRun, which must see the blanks they may produce.
            if (verbatim != M_PLAIN_TEXT)
                clean_text(run);
            if (!pre && !verbatim)
                TidyRun(run);
            mark->type = M_TEXT;
            mark->text = run;
            // AddObj may free the marker if tidying left its text empty, so neither mark nor run
            // is used after this.
            last = AddObj(&list, last, mark, pre);
            cursor = (char*)to;
        } else if (pre && *to == '<') {
            // Inside PRE an empty run between two tags is still a marker.
            MarkInfo* mark = NewMark(&cutter, "", 0, "HTMLParse: Cannot malloc for marker_node struct");
            if (mark) {
                mark->type = M_TEXT;
                mark->text = OwnText(mark);
                last = AddObj(&list, last, mark, pre);
            }
        } else if (cursor > text && cursor[-1] == '>' && *cursor == '<') {
            NAVLOG_IF(NAVTRACE_LOAD, 13147, 0);
        }
        if (verbatim == M_PLAIN_TEXT || !*cursor)
            break;

        // A tag: from "<" to the first ">".
        char* close = FindByteOrEnd(cursor, '>');
        // A tag without ">" is logged and ends the parse; its text is not kept.
        if (!*close) {
            NAVLogMessage(13146, 0);
            break;
        }
        MarkInfo* mark = NewMark(&cutter, cursor + 1, (size_t)(close - cursor - 1),
                                 "get_mark: Cannot malloc space for marker_node struct");
        if (!mark)
            break;
        char* inner = OwnText(mark);
        // Entities in attribute values are expanded here once, so readers of the start text get
        // plain characters.
        clean_text(inner);
        mark->type = ParseMarkType(inner);
        mark->is_end = inner[0] == '/';
        if (mark->is_end)
            mark->end = inner;
        else
            mark->start = inner;
        int type = mark->type;
        bool isEnd = mark->is_end != 0;
        // Only empty text markers are freed by AddObj, so a tag is always linked in, unknown ones
        // included.
        last = AddObj(&list, last, mark, pre);
        cursor = close + 1;
        if (!isEnd && (type == M_PLAIN_FILE || type == M_LISTING_TEXT || type == M_PLAIN_TEXT)) {
            SkipLineFeed(&cursor);
            // listing shares the state of xmp, which is why the end tag of either one leaves it.
            verbatim = type == M_PLAIN_TEXT ? M_PLAIN_TEXT : M_PLAIN_FILE;
        } else if (isEnd && (type == M_PLAIN_FILE || type == M_LISTING_TEXT)) {
            verbatim = 0;
        } else if (type == M_PREFORMAT) {
            // A flag and not a count: the first "/pre" ends it, however many were opened.
            pre = !isEnd;
            if (pre) {
                // Called twice, so up to two line breaks right after the tag are left out.
                SkipLineFeed(&cursor);
                SkipLineFeed(&cursor);
            }
        }
    }
    EndCutting(&cutter);
    return list;
}

const char* FindMarkTag(const char* start, const char* tag, const char* attribute, size_t* length)
{
    if (!start || !tag || !attribute)
        return nullptr;
    // The tag name is skipped by its length alone and not compared, so `tag` must be the name the
    // text begins with.
    size_t skip = strlen(tag), attributeLength = strlen(attribute);
    const char* p = start;
    while (skip-- && *p)
        p++;
    for (;;) {
        while (IsSpace(*p))
            p++;
        if (!*p)
            return nullptr;
        const char* name = p;
        while (*p && !IsSpace(*p) && *p != '=')
            p++;
        size_t nameLength = (size_t)(p - name);
        // Looks ahead over white space, so "href = x" is read like "href=x".
        const char* q = p;
        while (IsSpace(*q))
            q++;
        const char* value;
        size_t valueLength;
        if (*q != '=') {
            // A constant and not part of the tag's text, so the result must not be taken for an
            // offset into start.
            value = "1";
            valueLength = 1;
            p = q;
        } else {
            q++;
            while (IsSpace(*q))
                q++;
            if (*q == '"') {
                const char* endQuote = strchr(q + 1, '"');
                // A missing closing quote ends the whole search, even if another attribute was
                // being read.
                if (!endQuote)
                    return nullptr;
                value = q + 1;
                valueLength = (size_t)(endQuote - value);
                p = endQuote + 1;
            } else {
                value = q;
                while (*q && !IsSpace(*q))
                    q++;
                valueLength = (size_t)(q - value);
                // Drops a quote left over at the end of an unquoted value: href=x" gives x.
                if (valueLength && value[valueLength - 1] == '"')
                    valueLength--;
                p = q;
            }
        }
        // The whole name has to match, ignoring case, and the first match wins if an attribute is
        // repeated.
        if (nameLength == attributeLength && strncasecmp_safe(name, attribute, nameLength)) {
            *length = valueLength;
            return value;
        }
        if (nameLength == 0 && p == name)
            p++;  // a stray "=" or quote: step over it
    }
}

char* ParseMarkTag(const char* start, const char* tag, const char* attribute)
{
    size_t length;
    // An empty quoted value gives an empty text and not null. Null can mean an absent attribute or
    // a failed allocation.
    const char* value = FindMarkTag(start, tag, attribute, &length);
    return value ? Copy(value, length, "AnchorTag: Cannot malloc space for tag value") : nullptr;
}
