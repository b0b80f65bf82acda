// New for the classes that live inside a document (items, rich-text items)
// or are made from its collection (newsletters).
#include "collection.h"
#include "document.h"
#include "errors.h"
#include "item.h"
#include "newsletter.h"
#include "rtitem.h"
#include "session.h"
#include "values.h"

namespace objext {

AOmbra* CreateDocumentPart(RVsApiInstance* instance, AOSession* session, uint16_t classNo, const tag_AdtMsgCreate* create)
{
    const RVsValue* args = create ? create->args : nullptr;
    AOmbra* parent = args ? ObjectArgument(&args[0]) : nullptr;
    if (classNo == CLASS_ITEM || classNo == CLASS_RTITEM) {
        if (!parent || parent->classNo != CLASS_DOCUMENT) {
            ErrMgrRaise(instance, MSG_NEED_DOCUMENT);
            return nullptr;
        }
        AONote* document = static_cast<AONote*>(parent);
        ArgumentText name(instance, &args[1]);
        if (classNo == CLASS_RTITEM) {
            AORTItem* rich = new (instance) AORTItem(document, name.get(), BLOCKID{});
            if (rich && !rich->AORTCreate()) {
                delete rich;
                return nullptr;
            }
            return rich;
        }
        AOItem* item = new (instance) AOItem(document, name.get(), BLOCKID{});
        if (item && !item->AOICreateFromVariant(&args[2], &args[3])) {
            delete item;
            return nullptr;
        }
        return item;
    }
    // A newsletter: its collection argument may be missing (it then makes nothing).
    AODocColl* collection = parent && parent->classNo == CLASS_DOCCOLLECTION ? static_cast<AODocColl*>(parent) : nullptr;
    return new (instance) AOReport(session, collection);
}

}  // namespace objext
