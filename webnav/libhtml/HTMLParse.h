// The HTML marker parser: a page's text cut into a list of markers, one per
// text run and one per tag, tags classified by the HTML 2.0 names.
#pragma once

#include "HTMLBlocks.h"

#include <stdint.h>

// Tag numbers; 0 is text, -1 an unknown tag or a marker the legaliser dropped.
enum {
    M_NONE = -1, M_TEXT = 0,
    M_TITLE = 1, M_HEADER_1, M_HEADER_2, M_HEADER_3, M_HEADER_4, M_HEADER_5, M_HEADER_6,
    M_ANCHOR = 8, M_PARAGRAPH = 9, M_ADDRESS = 10, M_PLAIN_FILE = 11 /* xmp */, M_UNUM_LIST = 12,
    M_NUM_LIST = 13, M_LIST_ITEM = 14, M_DESC_LIST = 15, M_DESC_TITLE = 16, M_DESC_TEXT = 17,
    M_PREFORMAT = 18, M_PLAIN_TEXT = 19, M_LISTING_TEXT = 20, M_INDEX = 21, M_MENU = 22, M_DIRECTORY = 23,
    M_IMAGE = 24, M_FIXED = 25, M_BOLD = 26, M_ITALIC = 27, M_EMPHASIZED = 28, M_STRONG = 29, M_CODE = 30,
    M_SAMPLE = 31, M_KEYBOARD = 32, M_VARIABLE = 33, M_CITATION = 34, M_BLOCKQUOTE = 35, M_STRIKEOUT = 36,
    M_INPUT = 37, M_FORM = 38, M_HRULE = 39, M_LINEBREAK = 40, M_BASE = 41, M_SELECT = 42, M_OPTION = 43,
    M_TEXTAREA = 44
};

// One marker, owned by its list: a block of a BlockCutter, its own text (if
// any) kept right behind it.
typedef struct MarkInfo {
    int32_t type;
    int32_t is_end;        // 1 for an end tag
    char* start;           // begin tag: the text between "<" and ">", entities expanded
    char* text;            // text marker: the text
    char* end;             // end tag: the text between "<" and ">", beginning with "/"
    struct MarkInfo* next;
} MarkInfo;

// Frees `old` and returns the markers of `text` (null for a null text). The
// text is read in place and left as it was.
MarkInfo* HTMLParse(MarkInfo* old, char* text);
// The value of `attribute` in a begin tag's text (`tag` is its name): a new
// text ("1" for an attribute written without a value), null when absent.
char* ParseMarkTag(const char* start, const char* tag, const char* attribute);
// The same value where it stands in the tag's text (not NUL-terminated:
// *length bytes), null when absent.
const char* FindMarkTag(const char* start, const char* tag, const char* attribute, size_t* length);
int ParseMarkType(const char* text);
// Expands character entities in place.
void clean_text(char* text);
int caseless_equal(const char* a, const char* b);
void FreeObjList(MarkInfo* list);
// A zeroed marker whose own text (right behind it) is a copy of `length` bytes
// of `from`; null when out of memory.
MarkInfo* NewMarkInfo(BlockCutter* cutter, const char* from, size_t length);
// Appends `mark` after `last` (or makes it the first of *list) and returns the
// new last marker; an empty text marker outside PRE is freed instead.
MarkInfo* AddObj(MarkInfo** list, MarkInfo* last, MarkInfo* mark, int inside_pre);
