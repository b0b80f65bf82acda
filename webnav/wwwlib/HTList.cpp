// The linked list of the web access library.
#include "www.h"

#include "../src/navlog.h"

#include <cstdlib>

// Keeps object pointers in a singly linked list whose first node is a header: its own object is
// not used, and the items start at me->next. HTList_addObject puts new items right behind the
// header, so the newest stands first, and HTList_indexOf and HTList_objectAt count positions from
// there, starting at 0. Only nodes are allocated and freed here; the objects stay the caller's.
HTList* HTList_new()
{
    HTList* me = (HTList*)calloc(1, sizeof(HTList));
    if (!me)
        NAVLogOutOfMemory("wwwlib\\list", "HTList_new");
    return me;
}

// Reads each next pointer before its node is freed; a null list does nothing.
void HTList_delete(HTList* me)
{
    while (me) {
        HTList* next = me->next;
        free(me);
        me = next;
    }
}

void HTList_addObject(HTList* me, void* object)
{
    if (!me) {
        NAVTRACE(NAVTRACE_URL, "HTLaO: Attempted to add to nonexistant list object\n");
        return;
    }
    HTList* node = (HTList*)malloc(sizeof(HTList));
    if (!node) {
        NAVLogOutOfMemory("wwwlib\\list", "HTList_addObject");
        return;
    }
    node->object = object;
    node->next = me->next;
    me->next = node;
}

void HTList_addObjectAtEnd(HTList* me, void* object)
{
    if (!me) {
        NAVTRACE(NAVTRACE_URL, "HTLaOaE: Attempted to add to nonexistant list object\n");
        return;
    }
    HTList* node = (HTList*)malloc(sizeof(HTList));
    if (!node) {
        NAVLogOutOfMemory("wwwlib\\list", "HTList_addObjectAtEnd");
        return;
    }
    node->object = object;
    node->next = nullptr;
    while (me->next)
        me = me->next;
    me->next = node;
}

int HTList_removeObject(HTList* me, void* object)
{
    if (!me) {
        NAVTRACE(NAVTRACE_URL, "HTLrO: Attempted to remove from nonexistant list object\n");
        return 0;
    }
    // Walks by the node before, so that the first item unlinks like the others. Only the first
    // match goes.
    for (HTList* prev = me; prev->next; prev = prev->next) {
        HTList* node = prev->next;
        if (node->object == object) {
            prev->next = node->next;
            free(node);
            return 1;
        }
    }
    return 0;
}

// Takes the item right behind the header: after adding A, then B with HTList_addObject, that is B.
void* HTList_removeLastObject(HTList* me)
{
    if (!me || !me->next)
        return nullptr;
    HTList* node = me->next;
    void* object = node->object;
    me->next = node->next;
    free(node);
    return object;
}

// Takes the item at the tail: after adding A, then B with HTList_addObject, that is A.
void* HTList_removeFirstObject(HTList* me)
{
    if (!me || !me->next)
        return nullptr;
    HTList* prev = me;
    // Stops at the node before the tail; the check above makes sure that prev->next exists.
    while (prev->next->next)
        prev = prev->next;
    void* object = prev->next->object;
    free(prev->next);
    prev->next = nullptr;
    return object;
}

int HTList_count(HTList* me)
{
    int count = 0;
    for (HTList* node = me ? me->next : nullptr; node; node = node->next)
        count++;
    return count;
}

int HTList_indexOf(HTList* me, void* object)
{
    int position = 0;
    for (HTList* node = me ? me->next : nullptr; node; node = node->next, position++)
        if (node->object == object)
            return position;
    return -1;
}

void* HTList_objectAt(HTList* me, int position)
{
    if (position < 0)
        return nullptr;
    for (HTList* node = me ? me->next : nullptr; node; node = node->next)
        if (position-- == 0)
            return node->object;
    return nullptr;
}
