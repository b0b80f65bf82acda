// The application objects of a record: one per object page, in creation order.
#include <new>

#include "facet.h"
#include "pageview.h"
#include "panelprotocol.h"

// Keeps each record's list of application objects and ties an object to its page. Creation
// attaches the object to the page and appends it to the current application's list; an object with
// id 0 is left out of the list. Deletion takes it out of every record before freeing it.
void AppFacetAddObject(AppFacet* a, KELDObject* o) {
    if (!a || !o || !o->id) return;
    o->next = nullptr;
    KELDObject** link = &a->objects;
    while (*link) link = &(*link)->next;
    *link = o;
}

KELDObject* AppFacetFindObject(AppFacet* a, long id) {
    for (KELDObject* o = a ? a->objects : nullptr; o; o = o->next)
        if (o->id == id) return o;
    return nullptr;
}

void AppFacetRemoveObject(AppFacet* a, KELDObject* o) {
    if (!a || !o) return;
    for (KELDObject** link = &a->objects; *link; link = &(*link)->next) {
        if (*link != o) continue;
        *link = o->next;
        o->next = nullptr;
        break;
    }
    // Cleared even if the object was not in this list, so the record does not point to a freed
    // object.
    if (a->currentObject == o) a->currentObject = nullptr;
}

KELDObject* PageView::CreateKELDObject(long id, FCtoAppProc callback) {
    KELDObject* o = new (std::nothrow) KELDObject;
    if (!o) return nullptr;
    o->page = this;
    o->id = id;
    o->callback = callback;
    SetAppObject(o);
    AppFacetAddObject(fc->CurrentApp(), o);
    return o;
}

void PageView::DeleteKELDObject() {
    KELDObject* o = AppObject();
    if (!o) return;
    // No record may keep the object once its page is gone.
    for (AppFacet* a = fc->Apps(); a; a = a->next) AppFacetRemoveObject(a, o);
    SetAppObject(nullptr);
    delete o;
}
