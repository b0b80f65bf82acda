// Format atoms: interned format names that live for the process.
#include "www.h"

#include "../src/navlog.h"

#include <cstdlib>
#include <cstring>

// Interns format names in a hash table, so equal names yield the same HTAtom and formats can be
// compared by pointer. HTNodeCreate asks HTNodeExists first and links a new atom only when both
// allocations worked. Both turn a null or empty name into "Foobar" before hashing, and must go on
// using the same name.
static const int kBuckets = 101;
static HTAtom* atoms[kBuckets];

static int Bucket(const char* name)
{
    // Case counts here: names are compared with strcmp, so the hash need not fold it.
    int bucket = 0;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        bucket = (bucket * 3 + *p) % kBuckets;
    return bucket;
}

HTAtom* HTNodeExists(const char* name)
{
    if (!name || !*name)
        name = "Foobar";
    for (HTAtom* a = atoms[Bucket(name)]; a; a = a->next)
        if (strcmp(a->name, name) == 0)
            return a;
    return nullptr;
}

HTAtom* HTNodeCreate(const char* name)
{
    if (!name || !*name)
        name = "Foobar";
    if (HTAtom* found = HTNodeExists(name))
        return found;
    HTAtom* a = (HTAtom*)malloc(sizeof(HTAtom));
    char* copy = (char*)malloc(strlen(name) + 1);
    if (!a || !copy) {
        free(a);
        free(copy);
        NAVLogOutOfMemory("wwwlib\\node", "HTNodeCreate");
        return nullptr;
    }
    strcpy(copy, name);
    a->name = copy;
    int bucket = Bucket(name);
    a->next = atoms[bucket];
    atoms[bucket] = a;
    return a;
}
