// The HTML legaliser.
#include "HTMLLegal.h"

#include "../src/navlog.h"
#include "../wwwlib/www.h"

#include <cstdlib>
#include <cstring>

namespace {


bool IsHeading(int type)
{
    return type >= M_HEADER_1 && type <= M_HEADER_6;
}

// The stack keeps the exact type, so closing one of these passes Top() on rather than a fixed
// M_UNUM_LIST.
bool IsUnordered(int type)
{
    return type == M_UNUM_LIST || type == M_MENU || type == M_DIRECTORY;
}

bool IsList(int type)
{
    return IsUnordered(type) || type == M_NUM_LIST;
}

// Elements without content: they open nothing, so they are never pushed.
bool IsEmptyElement(int type)
{
    return type == M_TEXT || type == M_PARAGRAPH || type == M_IMAGE || type == M_HRULE || type == M_LINEBREAK ||
           type == M_INDEX || type == M_BASE || type == M_INPUT;
}

// Supplies the text of a marker that is put in. A menu or dir reads "ul" there while the marker's
// type stays exact; a type outside the table gives an empty text.
const char* NameOf(int type)
{
    static const struct {
        int type;
        const char* name;
    } kNames[] = {
        {M_UNUM_LIST, "ul"}, {M_MENU, "ul"}, {M_DIRECTORY, "ul"}, {M_NUM_LIST, "ol"}, {M_LIST_ITEM, "li"},
        {M_DESC_LIST, "dl"}, {M_DESC_TITLE, "dt"}, {M_DESC_TEXT, "dd"}, {M_ANCHOR, "a"}, {M_HEADER_1, "h1"},
        {M_HEADER_2, "h2"}, {M_HEADER_3, "h3"}, {M_HEADER_4, "h4"}, {M_HEADER_5, "h5"}, {M_HEADER_6, "h6"},
    };
    for (const auto& n : kNames)
        if (n.type == type)
            return n.name;
    return "";
}

// Walks the marker list once, keeping a stack of the containers open so far. For each marker Rules
// first repairs what stands before it, or drops it; then Walk pushes a begin tag or pops the stack
// for an end tag. Rules looks only at the top of the stack, so a container further down is reached
// only by closing what lies above it.
class Legaliser {
public:
    explicit Legaliser(MarkInfo** marks) : marks_(marks) {}
    ~Legaliser()
    {
        free(stack_);
        EndCutting(&cutter_);
    }

    void Walk()
    {
        prev_ = nullptr;
        // prev_ has to trail cur exactly, because InsertBefore links through it. Markers put in
        // before cur lie behind the walk and are not visited, so whoever inserts one must update
        // the stack too.
        for (MarkInfo* cur = *marks_; cur; prev_ = cur, cur = cur->next) {
            cur_ = cur;
            if (!Rules())
                return;
            cur = cur_;
            // Dropped markers and unknown tags stay in the list but never touch the stack.
            if (cur->type == M_NONE)
                continue;
            if (!cur->is_end) {
                // The end tag of an empty element finds no entry of its own to pop, so Rules has
                // to drop it or the walk ends there.
                if (!IsEmptyElement(cur->type) && !Push(cur->type))
                    return;
            } else if (Pop() != cur->type) {
                NAVTRACE(NAVTRACE_CONVERT, "LegalizeHTML: unmatched end tag %s\n", cur->end ? cur->end : "");
                return;
            }
        }
    }

private:
    // 0 means that nothing is open. It equals M_TEXT, which causes no mix-up because text is never
    // pushed.
    int Top() const { return depth_ ? stack_[depth_ - 1] : 0; }

    bool Push(int type)
    {
        if (depth_ == capacity_) {
            // Room grows from 64 entries to 128, 256 and so on. If realloc fails, the old stack is
            // still held by stack_ and the destructor frees it.
            size_t grown = capacity_ ? capacity_ * 2 : 64;
            int16_t* stack = (int16_t*)realloc(stack_, grown * sizeof *stack);
            if (!stack) {
                NAVLogOutOfMemory("libhtml\\legal", "PushState: No memory to expand state stack!\n");
                return false;
            }
            stack_ = stack;
            capacity_ = grown;
        }
        stack_[depth_++] = (int16_t)type;
        return true;
    }

    // The 0 for an empty stack matches no end tag, since a tag's type is either -1 or at least 1.
    int Pop()
    {
        if (!depth_) {
            NAVTRACE(NAVTRACE_CONVERT, "PopState: Attempted to pop an empty state stack!\n");
            return 0;
        }
        return stack_[--depth_];
    }

    // Builds a marker laid out like the parser's, its text right behind the struct, so FreeObjList
    // treats both alike. The caller links it in.
    MarkInfo* NewMarker(int type, bool end, const char* operation)
    {
        char text[16];
        snprintf(text, sizeof text, "%s%s", end ? "/" : "", NameOf(type));
        MarkInfo* mark = NewMarkInfo(&cutter_, text, strlen(text));
        if (!mark) {
            NAVLogOutOfMemory("libhtml\\legal", operation);
            return nullptr;
        }
        mark->type = type;
        mark->is_end = end ? 1 : 0;
        (end ? mark->end : mark->start) = (char*)(mark + 1);
        return mark;
    }

    // Puts `mark` directly before the current marker.
    void InsertBefore(MarkInfo* mark)
    {
        // Moving prev_ on to the new marker keeps several insertions in call order: "/dt" and then
        // "/dl" end up as /dt, /dl, current. Without that step the second insertion would unlink
        // the first.
        mark->next = cur_;
        if (prev_)
            prev_->next = mark;
        else
            *marks_ = mark;
        prev_ = mark;
    }

    // Leaves the stack alone; the caller has to pop the container as well.
    bool InsertEnd(int type)
    {
        MarkInfo* mark = NewMarker(type, true, "InsertEndMarker: Cannot malloc new marker_node struct");
        if (!mark)
            return false;
        InsertBefore(mark);
        return true;
    }

    // Opens a list (ul or dl) before the current marker and pushes it.
    bool OpenBefore(int type)
    {
        MarkInfo* mark = NewMarker(type, false, "InsertBeginMarker: Cannot malloc new marker_node struct");
        if (!mark)
            return false;
        InsertBefore(mark);
        return Push(type);
    }

    // Closes container `type`, which must be on top.
    bool Close(int type)
    {
        // False means either no memory or a different container on top; both end the walk.
        return InsertEnd(type) && Pop() == type;
    }

    // Only the type changes. The marker stays linked, so the walk can go on from it and the list
    // still frees it.
    void Drop() { cur_->type = M_NONE; }
    bool Dropped() const { return cur_->type == M_NONE; }

    // Returns false only when the walk must stop; a dropped marker still returns true. The tests
    // in each case run in order, and each sees the stack as the previous one left it.
    bool Rules()
    {
        MarkInfo* cur = cur_;
        int type = cur->type;
        bool end = cur->is_end != 0;
        if (type == M_TEXT) {
            // Blank means exactly one space. Such text between two items is dropped, whereas other
            // text standing directly in a list, outside an item, closes that list first.
            bool blank = cur->text && strcmp(cur->text, " ") == 0;
            if (Top() == M_NUM_LIST) {
                if (blank)
                    return Drop(), true;
                if (!Close(M_NUM_LIST))
                    return false;
            }
            if (IsUnordered(Top())) {
                if (blank)
                    return Drop(), true;
                if (!Close(Top()))
                    return false;
            }
            if (Top() == M_DESC_LIST) {
                if (blank)
                    return Drop(), true;
                if (!Close(M_DESC_LIST))
                    return false;
            }
            return true;
        }
        if (IsHeading(type) && !end) {
            // With h1 open, an h2 first gets "/h1" put before it. An open heading of the same
            // level is left alone and the new one is pushed on top of it.
            for (int h = M_HEADER_1; h <= M_HEADER_6; h++)
                if (h != type && Top() == h && !Close(h))
                    return false;
            return true;
        }
        // Dropping an end tag that does not match the top keeps Walk from stopping at it. A
        // paragraph is never pushed, so every "/p" is dropped here.
        if (end && (IsHeading(type) || type == M_ANCHOR || type == M_PARAGRAPH)) {
            if (Top() != type)
                Drop();
            return true;
        }
        switch (type) {
        case M_ANCHOR: {
            char* href = ParseMarkTag(cur->start, "a", "href");
            // The name counts only when there is no href; an anchor with both is an ordinary link.
            char* name = href ? nullptr : ParseMarkTag(cur->start, "a", "name");
            bool named = !href && name;
            free(href);
            free(name);
            if (named) {
                // An anchor with only a name is closed at once: a, text, /a becomes a, /a, text,
                // and the written /a is dropped later because no anchor is on top. This marker
                // goes in after the current one, so Walk visits it and pops the anchor itself.
                MarkInfo* close = NewMarker(M_ANCHOR, true, "InsertEndMarker: Cannot malloc new marker_node struct");
                if (!close)
                    return false;
                close->next = cur->next;
                cur->next = close;
            }
            // Anchors do not nest: one still open on top is closed before the new one begins.
            if (Top() == M_ANCHOR && !Close(M_ANCHOR))
                return false;
            return true;
        }
        case M_PARAGRAPH:
        case M_HRULE:
            // An end tag here can only be that of a rule, as "/p" was handled above. Paragraphs
            // and rules that begin directly inside a heading are dropped so that they do not break
            // it up.
            if (end && type == M_HRULE)
                Drop();
            else if (!end && IsHeading(Top()))
                Drop();
            return true;
        case M_LINEBREAK:
            if (end)
                Drop();
            return true;
        case M_UNUM_LIST:
        case M_MENU:
        case M_DIRECTORY:
            if (end) {
                // An open item goes first: ul, li, text, /ul gets "/li" before the "/ul". If the
                // list below is not an unordered one, the end tag is dropped.
                if (Top() == M_LIST_ITEM && !Close(M_LIST_ITEM))
                    return false;
                if (!IsUnordered(Top()))
                    Drop();
                return true;
            }
            // The title has to go first, because only then is its description list on top for the
            // next test.
            if (Top() == M_DESC_TITLE && !Close(M_DESC_TITLE))
                return false;
            if (Top() == M_DESC_LIST && !Close(M_DESC_LIST))
                return false;
            // With ul or dir directly on top, no item in between, the second list is dropped.
            // Inside an item the item is on top, so the list nests.
            if (Top() == M_UNUM_LIST || Top() == M_DIRECTORY)
                return Drop(), true;
            if (Top() == M_NUM_LIST && !Close(M_NUM_LIST))
                return false;
            return true;
        case M_NUM_LIST:
            if (end) {
                if (Top() == M_LIST_ITEM && !Close(M_LIST_ITEM))
                    return false;
                if (Top() != M_NUM_LIST)
                    Drop();
                return true;
            }
            if (Top() == M_DESC_TITLE && !Close(M_DESC_TITLE))
                return false;
            if (Top() == M_DESC_LIST && !Close(M_DESC_LIST))
                return false;
            // Same rule as for ul: an ol directly in an ol is dropped, while one inside an item is
            // kept.
            if (Top() == M_NUM_LIST)
                return Drop(), true;
            if (IsUnordered(Top()) && !Close(Top()))
                return false;
            return true;
        case M_LIST_ITEM:
            if (end) {
                if (Top() != M_NUM_LIST)
                    Drop();
                return true;
            }
            if (Top() == M_DESC_TITLE && !Close(M_DESC_TITLE))
                return false;
            // Turns a description list into an ul: for dl, dt, text, li the list receives /dt, /dl
            // and ul before the li.
            if (Top() == M_DESC_LIST && !(Close(M_DESC_LIST) && OpenBefore(M_UNUM_LIST)))
                return false;
            if (Top() == M_DESC_TEXT && !Push(M_UNUM_LIST))
                return false;
            // A new item ends the previous one. This must come before the next test, which needs
            // to see the list and not the old item; otherwise every second item would open another
            // ul.
            if (Top() == M_LIST_ITEM && !Close(M_LIST_ITEM))
                return false;
            if (!IsList(Top()) && !OpenBefore(M_UNUM_LIST))
                return false;
            return true;
        case M_DESC_LIST:
            if (end) {
                // Whichever of dd or dt is still open is closed, so that the dl is on top for its
                // own end tag.
                if (Top() == M_DESC_TEXT && !Close(M_DESC_TEXT))
                    return false;
                if (Top() == M_DESC_TITLE && !Close(M_DESC_TITLE))
                    return false;
                if (Top() != M_DESC_LIST)
                    Drop();
                return true;
            }
            if (Top() == M_DESC_LIST)
                return Drop(), true;
            // A title is pushed only on top of a dl, so the two pops find both. The end markers go
            // in innermost first.
            if (Top() == M_DESC_TITLE) {
                if (!InsertEnd(M_DESC_TITLE) || !InsertEnd(M_DESC_LIST))
                    return false;
                if (Pop() != M_DESC_TITLE || Pop() != M_DESC_LIST)
                    return false;
            }
            if (IsUnordered(Top()) && !Close(Top()))
                return false;
            if (Top() == M_NUM_LIST && !Close(M_NUM_LIST))
                return false;
            return true;
        case M_DESC_TITLE:
        case M_DESC_TEXT:
            if (end) {
                if (Top() != type)
                    Drop();
                return true;
            }
            if (Top() == M_DESC_TITLE && !Close(M_DESC_TITLE))
                return false;
            if (Top() == M_DESC_TEXT && !Close(M_DESC_TEXT))
                return false;
            // An item list directly on top is replaced by a dl, the reverse of what li does to a
            // dl.
            if (IsList(Top()) && !(Close(Top()) && OpenBefore(M_DESC_LIST)))
                return false;
            // A title that has no dl on top by now is dropped. This is what guarantees that a dt
            // on the stack stands right on a dl.
            if (type == M_DESC_TITLE) {
                if (Top() == M_LIST_ITEM || Top() != M_DESC_LIST)
                    Drop();
                return true;
            }
            if (Top() == M_LIST_ITEM && !Push(M_DESC_LIST))
                return false;
            // Unlike a title, a description text outside a dl gets one opened before it.
            if (!Dropped() && Top() != M_DESC_LIST && !OpenBefore(M_DESC_LIST))
                return false;
            return true;
        // Other tags are not repaired. Their end tag must match the top, so b, i, /b stops the
        // walk at "/b", where i is popped.
        default:
            return true;
        }
    }

    MarkInfo** marks_;
    // The marker directly before cur_, null while cur_ is the first in the list.
    MarkInfo* prev_ = nullptr;
    MarkInfo* cur_ = nullptr;
    // The containers open at the current marker, innermost last; below the
    // first one is the page (type 0).
    int16_t* stack_ = nullptr;
    size_t depth_ = 0, capacity_ = 0;
    BlockCutter cutter_ = {nullptr};  // the markers put in
};

// The last BASE tag whose href is no fragment becomes the page's URL.
void TakeBase(MarkInfo* marks)
{
    // There is no break after a hit: a later BASE tag is resolved against cached_url as the
    // earlier one left it.
    for (MarkInfo* m = marks; m; m = m->next) {
        if (m->type != M_BASE || m->is_end)
            continue;
        char* href = ParseMarkTag(m->start, "base", "href");
        if (href && href[0] != '#') {
            char* canonical = HTParse(href, cached_url ? cached_url : "", PARSE_CANONICAL);
            if (canonical) {
                // url_base_override takes over the new text, so the old one is freed first.
                free(url_base_override);
                url_base_override = canonical;
                HTSACopy(&cached_url, canonical);
            }
        }
        free(href);
    }
}

}  // namespace

void LegalizeHTML(MarkInfo** marks)
{
    if (!marks)
        return;
    // Covers the whole list before the repairs, so a BASE tag counts even behind the point where
    // the walk stops.
    TakeBase(*marks);
    Legaliser(marks).Walk();
}
