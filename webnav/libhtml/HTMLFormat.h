// The element builder: one page's markers turned into a flat list of styled
// elements (text runs, bullets, line feeds, images, rules) for the rich-text
// writer.
#pragma once

#include "HTMLParse.h"

#include "../src/cache.h"

#include <stdint.h>

// Font ids: byte 0 face, byte 1 attributes, byte 2 colour, byte 3 size in points.
enum : uint32_t {
    FONT_BOLD = 0x100, FONT_ITALIC = 0x200, FONT_UNDERLINE = 0x400, FONT_STRIKE = 0x800,
    FONT_DEFAULT = 0x0A000000
};

enum { E_TEXT = 1, E_BULLET = 2, E_LINEFEED = 3, E_IMAGE = 4, E_HRULE = 6 };

typedef struct ElementInfo {
    int32_t type;
    uint32_t font;          // bullets, line feeds, images, rules: no underline or strike-through
    int32_t alignment;      // images: 2 top, 1 middle, else 0; rules: 4
    int32_t indent;
    int32_t reserved[3];
    ImageRecord* image;     // images
    char* anchor_name;      // "name" of the enclosing anchor
    char* link;             // canonical "href" of the enclosing anchor
    char* text;
    int32_t length;         // of the text, NUL included
    struct ElementInfo* next;
    struct ElementInfo* prev;
} ElementInfo;

// The page being converted (one per process).
typedef struct HTMLPage {
    char* address;
    char* title;
    int status;             // reply class of the address's last HTTP load
    uint32_t plain, fixed, heading[6], address_font, preformatted, listing;
    MarkInfo* header;
    MarkInfo* main;
    MarkInfo* footer;
    ElementInfo* elements;
} HTMLPage;

extern HTMLPage html;

// The image loader the builder calls for img tags (null: every image is a
// placeholder); the writer that receives the finished element list.
typedef ImageRecord* (*HTMLImageLoader)(const char* url, int dont_load);
typedef void (*HTMLWriter)(HTMLPage* page);
extern HTMLImageLoader html_image_loader;
extern HTMLWriter html_writer;

// Starts a page: frees the previous one, stores the address and the fonts.
void HTMLInitialize(const char* address, uint32_t plain, uint32_t fixed, uint32_t h1, uint32_t h2, uint32_t h3,
                    uint32_t h4, uint32_t h5, uint32_t h6, uint32_t address_font, uint32_t preformatted,
                    uint32_t listing);
// Converts the page's texts (taken over and freed; empty texts are absent):
// parse, legalise, build, clean, write.
void HTMLSetText(char* main, char* header, char* footer);
void TokenizeAll();
void CleanTokenList();
void FreeElements(ElementInfo* list);
