// The text buffer that a retrieved page is collected into before conversion.
#pragma once

#include <stdint.h>

#pragma pack(push, 1)
// 12 bytes: the bytes (kept NUL-terminated past `length` while appending), the
// allocated size, the used length. Grows by half its size at a time, so
// collecting a page costs time in proportion to its length.
typedef struct HText {
    char* data;
    uint32_t size;
    uint32_t length;
} HText;
#pragma pack(pop)
static_assert(sizeof(HText) == 12, "HText is 12 bytes");

// The buffer being filled (the last one made or begun).
extern HText* HTMainText;

// A new empty buffer, made current; the previous current record is freed (its
// bytes are not: they belong to whoever took them). Null when out of memory.
HText* HText_new();
void HText_beginAppend(HText* text);
void HText_appendCharacter(HText* text, char c);
void HText_appendText(HText* text, const char* str);
void HText_appendBlock(HText* text, const char* block, int length);
// Appends the closing NUL (counted in the length) and makes the buffer current.
void HText_endAppend(HText* text);
// Frees the bytes and zeroes the record.
void HText_doAbort(HText* text);
void HText_appendParagraph(HText* text);
void HText_beginAnchor(HText* text, const char* address);
void HText_endAnchor(HText* text);
const char* HText_getText(const HText* text);
// Hands the bytes to the caller (who frees them with free) and empties the record.
char* HText_takeText(HText* text);
void HText_free(HText* text);
