// Anchors: one parent per address without fragment, children for fragments.
#include "www.h"

#include "../src/navlog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Keeps the process's anchors in a hash table of lists, one parent for each address.
// HTAnchor_findAddress is the way in: it finds or adds the parent, and for an address with a
// fragment goes on to HTAnchor_findChild for the child below it. Callers move from either kind to
// the parent with HTAnchor_parent, and HTLoad stores the protocol and physical address there.
// Nothing here unlinks or frees an anchor once it is in a list.
static const int kBuckets = 101;
static HTList* anchorTable[kBuckets];

// Addresses compare without regard to case, so the hash lowers the bytes too:
// two spellings of one address must land in the same bucket.
static int Bucket(const char* address)
{
    // For "ab" the steps are 97, then (97 * 3 + 98) % 101 = 86, and "AB" gives 86 too. Reading the
    // bytes as unsigned keeps the index from going negative.
    int bucket = 0;
    for (const unsigned char* p = (const unsigned char*)address; *p; p++)
        bucket = (bucket * 3 + tolower(*p)) % kBuckets;
    return bucket;
}

static char* Copy(const char* text, const char* operation)
{
    char* copy = nullptr;
    if (!HTSACopy(&copy, text))
        NAVLogOutOfMemory("wwwlib\\anchor", operation);
    return copy;
}

static HTParentAnchor* HTParentAnchor_new(const char* address)
{
    HTParentAnchor* me = (HTParentAnchor*)calloc(1, sizeof(HTParentAnchor));
    // The steps run in order and stop at the first failure; calloc has zeroed the struct, so
    // freeing an address that was never set does nothing.
    if (!me || !(me->address = Copy(address, "HTParentAnchor_new")) || !(me->children = HTList_new())) {
        if (me)
            free(me->address);
        free(me);
        NAVLogOutOfMemory("wwwlib\\anchor", "HTParentAnchor_new");
        return nullptr;
    }
    // A parent is its own parent, which is how HTAnchor_address tells it from a child.
    me->parent = me;
    me->status = 4;
    return me;
}

HTChildAnchor* HTAnchor_findChild(HTParentAnchor* parent, const char* name)
{
    if (!parent)
        return nullptr;
    if (!name)
        name = "";
    // Tags that differ only in case share one child, which keeps the first spelling; a null name
    // shares the child with the empty tag.
    for (int i = 0; HTChildAnchor* child = (HTChildAnchor*)HTList_objectAt(parent->children, i); i++)
        if (strcasecomp(child->tag, name) == 0)
            return child;
    HTChildAnchor* child = (HTChildAnchor*)calloc(1, sizeof(HTChildAnchor));
    if (!child || !(child->tag = Copy(name, "HTChildAnchor_new"))) {
        free(child);
        NAVLogOutOfMemory("wwwlib\\anchor", "HTChildAnchor_new");
        return nullptr;
    }
    child->parent = parent;
    HTList_addObject(parent->children, child);
    return child;
}

HTAnchor* HTAnchor_findAddress(const char* address)
{
    if (!address)
        return nullptr;
    char* tag = HTParse(address, "", PARSE_ANCHOR);
    if (tag && *tag) {
        // This form must carry no fragment, or the call below would recurse without end.
        char* whole = HTParse(address, "", PARSE_CANONICAL);
        HTAnchor* parent = whole ? HTAnchor_findAddress(whole) : nullptr;
        HTChildAnchor* child = parent ? HTAnchor_findChild(parent->parent, tag) : nullptr;
        free(whole);
        free(tag);
        return (HTAnchor*)child;
    }
    free(tag);
    int bucket = Bucket(address);
    if (!anchorTable[bucket] && !(anchorTable[bucket] = HTList_new())) {
        NAVLogOutOfMemory("wwwlib\\anchor", "HTAnchor_findAddress");
        return nullptr;
    }
    for (int i = 0; HTParentAnchor* a = (HTParentAnchor*)HTList_objectAt(anchorTable[bucket], i); i++)
        if (strcasecomp(a->address, address) == 0) {
            NAVTRACE(NAVTRACE_URL, "HTAnchor_findAddress: Found anchor %p with address '%s'\n", (void*)a, address);
            return (HTAnchor*)a;
        }
    HTParentAnchor* me = HTParentAnchor_new(address);
    if (!me)
        return nullptr;
    // Linked only once complete, so a lookup never meets a half-built anchor.
    HTList_addObject(anchorTable[bucket], me);
    NAVTRACE(NAVTRACE_URL, "HTAnchor_findAddress: New anchor %p has hash %d and address '%s'\n", (void*)me, bucket,
             address);
    return (HTAnchor*)me;
}

HTParentAnchor* HTAnchor_parent(HTAnchor* anchor)
{
    return anchor ? anchor->parent : nullptr;
}

char* HTAnchor_address(HTAnchor* anchor)
{
    if (!anchor)
        return nullptr;
    HTParentAnchor* parent = anchor->parent;
    if ((HTAnchor*)parent == anchor)
        return Copy(parent->address, "HTAnchor_address");
    HTChildAnchor* child = (HTChildAnchor*)anchor;
    // Two extra bytes for the # and the closing zero: a 10-character address with a 3-character
    // tag needs 15.
    size_t length = strlen(parent->address) + strlen(child->tag) + 2;
    char* text = (char*)malloc(length);
    if (!text) {
        NAVLogOutOfMemory("wwwlib\\anchor", "HTAnchor_address");
        return nullptr;
    }
    snprintf(text, length, "%s#%s", parent->address, child->tag);
    return text;
}

int HTAnchor_status(HTParentAnchor* anchor)
{
    return anchor ? anchor->status : 4;
}

void HTAnchor_setStatus(HTParentAnchor* anchor, int status)
{
    if (anchor)
        anchor->status = status;
}

HTProtocol* HTAnchor_protocol(HTParentAnchor* anchor)
{
    return anchor ? anchor->protocol : nullptr;
}

void HTAnchor_setProtocol(HTParentAnchor* anchor, HTProtocol* protocol)
{
    if (anchor)
        anchor->protocol = protocol;
}

const char* HTAnchor_physical(HTParentAnchor* anchor)
{
    // The string belongs to the anchor, so callers must not free it.
    return anchor ? anchor->physical : nullptr;
}

void HTAnchor_setPhysical(HTParentAnchor* anchor, const char* physical)
{
    // Passing a null physical address is not reported as a lack of memory.
    if (anchor && !HTSACopy(&anchor->physical, physical) && physical)
        NAVLogOutOfMemory("wwwlib\\anchor", "HTAnchor_setPhysical");
}
