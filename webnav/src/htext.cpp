// The text buffer of a retrieved page.
#include "htext.h"

#include "navlog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Collects a page's bytes in a heap buffer that grows as they arrive. Single characters, strings,
// paragraph marks and anchors funnel into HText_appendBlock, which asks Reserve for room before it
// copies. HText_takeText detaches the finished bytes from the record, so the two can have
// different owners. HTMainText is shared state: making, beginning or ending a text points it at
// that text.
HText* HTMainText;

static const uint32_t kFirstSize = 8192;

// Makes room for `extra` more bytes and a NUL; false (logged) when out of memory.
static bool Reserve(HText* text, uint32_t extra)
{
    if (text->length + extra + 1 <= text->size && text->data)
        return true;
    uint64_t need = (uint64_t)text->length + extra + 1;
    uint64_t size = text->size ? text->size + text->size / 2 : kFirstSize;
    // From 8192 the growth steps are 12288 and 18432. A block too large for the next step gets
    // exactly what it needs: 20000 bytes into an emptied record allocate 20001.
    if (size < need)
        size = need;
    if (size > 0xFFFFFFFFu) {
        NAVLogOutOfMemory("src\\htext", "HText_appendBlock");
        return false;
    }
    // realloc of a null pointer allocates, so a record emptied by HText_takeText or HText_doAbort
    // can be filled again. The result gets its own variable because a failed realloc leaves the
    // old block valid.
    char* data = (char*)realloc(text->data, (size_t)size);
    if (!data) {
        NAVLogOutOfMemory("src\\htext", "HText_appendBlock");
        return false;
    }
    text->data = data;
    text->size = (uint32_t)size;
    return true;
}

HText* HText_new()
{
    HText* text = (HText*)calloc(1, sizeof(HText));
    if (!text || !Reserve(text, 0)) {
        free(text);
        fputs("Unable to create new HText object.\n", stderr);
        return nullptr;
    }
    text->data[0] = 0;
    free(HTMainText);
    HTMainText = text;
    return text;
}

void HText_beginAppend(HText* text)
{
    HTMainText = text;
}

void HText_appendBlock(HText* text, const char* block, int length)
{
    if (!text || !block || length <= 0 || !Reserve(text, (uint32_t)length))
        return;
    memcpy(text->data + text->length, block, (size_t)length);
    text->length += (uint32_t)length;
    text->data[text->length] = 0;
}

void HText_appendCharacter(HText* text, char c)
{
    HText_appendBlock(text, &c, 1);
}

void HText_appendText(HText* text, const char* str)
{
    if (str)
        HText_appendBlock(text, str, (int)strlen(str));
}

void HText_endAppend(HText* text)
{
    if (!text)
        return;
    if (Reserve(text, 1)) {
        text->data[text->length++] = 0;
        text->data[text->length] = 0;
    }
    HTMainText = text;
}

void HText_doAbort(HText* text)
{
    if (!text)
        return;
    free(text->data);
    text->data = nullptr;
    text->size = text->length = 0;
}

void HText_appendParagraph(HText* text)
{
    HText_appendText(text, " <P> \n");
}

void HText_beginAnchor(HText* text, const char* address)
{
    HText_appendText(text, "<A HREF=\"");
    HText_appendText(text, address);
    HText_appendText(text, "\">");
}

void HText_endAnchor(HText* text)
{
    HText_appendText(text, "</A>");
}

const char* HText_getText(const HText* text)
{
    return text ? text->data : nullptr;
}

char* HText_takeText(HText* text)
{
    if (!text)
        return nullptr;
    char* data = text->data;
    text->data = nullptr;
    text->size = text->length = 0;
    return data;
}

void HText_free(HText* text)
{
    if (!text)
        return;
    // Otherwise the global would point at freed memory, and the next HText_new would free it
    // again.
    if (HTMainText == text)
        HTMainText = nullptr;
    free(text->data);
    free(text);
}
