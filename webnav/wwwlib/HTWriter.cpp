// The writers that collect HTML or plain text into a new main text buffer.
#include "www.h"

#include "../src/htext.h"
#include "../src/navlog.h"

#include <cstdlib>
#include <cstring>

namespace {

// Stream classes that end a conversion chain by appending what they receive to an HText. A
// presenter calls NewWriter, which ties a new record to a class table and a new text; later calls
// arrive through that table and reach the text by TextOf. Both tables share the same functions.
struct TextWriter {
    // Must stay first: TextOf casts the HTStream pointer back to the whole record.
    HTStream base;
    HText* text;
};

HText* TextOf(HTStream* s)
{
    return ((TextWriter*)s)->text;
}

void PutCharacter(HTStream* s, char c)
{
    HText_appendCharacter(TextOf(s), c);
}

void PutString(HTStream* s, const char* str)
{
    HText_appendText(TextOf(s), str);
}

void PutBlock(HTStream* s, const char* b, int length)
{
    HText_appendBlock(TextOf(s), b, length);
}

void EndDocument(HTStream* s)
{
    HText_endAppend(TextOf(s));
}

// The buffer stays with HTMainText for the page loader.
void Free(HTStream* s)
{
    free(s);
}

// Text received so far is left as it is; the caller still has to free the stream.
void Interrupt(HTStream* s)
{
}

const HTStreamClass kHTMLWriter = {"SocketWriter", PutCharacter, PutString, PutBlock, EndDocument, Free, Interrupt};
const HTStreamClass kPlainWriter = {"PlainWriter", PutCharacter, PutString, PutBlock, EndDocument, Free, Interrupt};

HTStream* NewWriter(const HTStreamClass* isa)
{
    TextWriter* me = (TextWriter*)calloc(1, sizeof(TextWriter));
    if (!me) {
        NAVLogOutOfMemory("wwwlib\\writer", "HTHTMLPresent");
        return nullptr;
    }
    me->base.isa = isa;
    me->text = HText_new();
    // Without a text the record is useless, so it is released and the caller sees null.
    if (!me->text) {
        free(me);
        return nullptr;
    }
    return &me->base;
}

}  // namespace

HTStream* HTHTMLPresent(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                        int compressed)
{
    return NewWriter(&kHTMLWriter);
}

HTStream* HTPlainPresent(HTPresentation* entry, HTParentAnchor* anchor, HTStream* sink, HTFormat input,
                         int compressed)
{
    HTStream* me = NewWriter(&kPlainWriter);
    // The tag goes in ahead of the document's own text.
    if (me)
        PutString(me, "<PLAINTEXT>\n");
    return me;
}
