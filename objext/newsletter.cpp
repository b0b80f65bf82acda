// The newsletter class: a collection summed up as a document of doclinks.
#include "newsletter.h"

#include "collection.h"
#include "database.h"
#include "document.h"
#include "errors.h"
#include "item.h"
#include "pool.h"
#include "resources.h"
#include "rtitem.h"
#include "session.h"
#include "values.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace objext {

namespace {

// Member ids: the first three are properties, the last two are the methods that AODispatchMethod
// serves.
enum : uint32_t {
    NL_DOSUBJECT = 1220,
    NL_DOSCORE = 1221,
    NL_SUBJECTITEMNAME = 1222,
    NL_FORMATMSGWITHDOCLINKS = 1224,
    NL_FORMATDOCUMENT = 1225
};

enum : uint16_t {
    TEXT_SEARCH_RESULTS = 27,
    TEXT_DATABASE = 28,
    TEXT_SEARCH_STRING = 29,
    TEXT_DOCUMENT_COUNT = 30,
    TEXT_SCORED_HEADING = 32,
    TEXT_HEADING = 33,
    MSG_NEWSLETTER_FAILED = 4174,
    MSG_RENDER_FAILED = 4230
};

const uint32_t kFontBold = 0x0A040101;
const uint32_t kFontPlain = 0x0A000000;
const uint32_t kParagraph = COMP_PARA_LINE | COMP_PARA_BLANK_LINE;  // flags 6

// Builds the string from the returned length, so a text that cannot be loaded gives an empty
// string, and the header line made from it is merely blank.
std::string Loaded(uint16_t id)
{
    char text[512];
    uint16_t length = RMLoadString(id, text, sizeof text);
    return std::string(text, length);
}

// The summary's compound text and its three styles.
struct Body {
    HCOMPOUND compound = 0;
    uint32_t normal = 0, hangIndent = 0;
    CoreStatus status = 0;

    // Keeps the first failure in `status` and turns later calls into no-ops, so the caller can add
    // a run of lines and check once at the end.
    void Add(uint32_t style, uint32_t font, const std::string& text, uint32_t flags)
    {
        if (!status)
            status = CompoundTextAddText(compound, style, font, text.c_str(), (uint32_t)text.size(), "\r\n", flags,
                                         nullptr);
    }
};

}  // namespace

AOReport::AOReport(AOSession* owner, AODocColl* documents)
    : AOmbra(nullptr, owner->instance, CLASS_NEWSLETTER), session(owner), collection(documents)
{
    session->AOSAddObjToList(this);
}

AOReport::~AOReport()
{
    RVBEFree(subjectItemName);
    session->AOSRemoveObjFromList(this);
}

// The collection may have been deleted since this object was made, so its pointer is only compared
// with those in the session's lists and not followed. Once cleared it stays null, and later calls
// return false at once. Both formatting methods must call this before they touch the collection.
bool AOReport::CollectionAlive()
{
    for (ListNode* db = session->databases; db && collection; db = db->next)
        for (ListNode* node = static_cast<AODatabase*>(db)->collections; node; node = node->next)
            if (node == collection)
                return true;
    collection = nullptr;  // released meanwhile
    return false;
}

AODatabase* AOReport::TargetDatabase(const RVsValue* argument)
{
    AOmbra* given = ObjectArgument(argument);
    // An argument that is missing or is not a database selects the user's mail database.
    if (given && given->classNo == CLASS_DATABASE)
        return static_cast<AODatabase*>(given);
    return session->AOSOpenMailDatabase();
}

AONote* AOReport::NewSummary(AODatabase* target)
{
    AONote* summary = new (instance) AONote(target, 0);
    if (summary && !summary->note) {
        delete summary;  // creating the note failed (raised)
        summary = nullptr;
    }
    return summary;
}

std::string AOReport::Title(AONote* document)
{
    // No title without both a subject item name and doSubject; the document is then not searched
    // at all.
    if (!subjectItemName || !doSubject)
        return "";
    AOItem* item = document->AONFindItem(subjectItemName, nullptr);
    std::string text = item ? item->AOIText() : "";
    // A subject of 300 characters is cut to its first 255.
    return text.size() > 255 ? text.substr(0, 255) : text;
}

// Writes a header of search text and count, then one doclink per document. After the summary
// exists it is returned even if building the body fails; the failure is raised as an error beside
// it.
AONote* AOReport::FormatMsgWithDoclinks(const RVsValue* databaseArgument)
{
    if (!CollectionAlive())
        return nullptr;
    AODatabase* target = TargetDatabase(databaseArgument);
    if (!target)
        return nullptr;
    AONote* summary = NewSummary(target);
    if (!summary)
        return nullptr;
    Body body;
    body.status = CompoundTextCreate(summary->note, "Body", &body.compound);
    if (!body.status) {
        COMPOUNDSTYLE style;
        CompoundTextInitStyle(&style);
        style.spacingAfter = 1;
        style.leftMargin = 1440;
        style.firstLineLeftMargin = 1440;
        style.tabs = 720;  // stops every 720: at 720, 1440 and 2160
        uint32_t bodyText = 0;
        body.status = CompoundTextDefineStyle(body.compound, "Normal", &style, &body.normal);
        if (!body.status)
            body.status = CompoundTextDefineStyle(body.compound, "BodyText", &style, &bodyText);
        // The same style record is reused, so spacing and tabs carry over and only the margins
        // change: the first line starts at 1440 and the following lines at 2880, which makes the
        // indent hang.
        style.leftMargin = 2880;
        style.firstLineLeftMargin = 1440;
        if (!body.status)
            body.status = CompoundTextDefineStyle(body.compound, "HangIndent", &style, &body.hangIndent);
    }
    AODatabase* source = collection->database;
    // Scores are shown only for a collection with full-text results and while doScore is on; this
    // also picks the heading below.
    bool scored = collection->ftResults != 0 && doScore;
    char line[600];
    body.Add(body.normal, kFontBold, Loaded(TEXT_SEARCH_RESULTS), kParagraph);
    // The file name ends its line as the other header texts do.
    body.Add(body.normal, kFontPlain, Loaded(TEXT_DATABASE) + (source->name ? source->name : "") + "\n", kParagraph);
    // The loaded text is itself the format string, so it may use no more than the one argument
    // given here. A long query is cut to fit the 600 bytes of `line`; the file name above is
    // joined as a string and is not cut.
    std::snprintf(line, sizeof line, Loaded(TEXT_SEARCH_STRING).c_str(), collection->query ? collection->query : "");
    body.Add(body.normal, kFontPlain, line, kParagraph);
    std::snprintf(line, sizeof line, Loaded(TEXT_DOCUMENT_COUNT).c_str(), (unsigned long)collection->count);
    body.Add(body.normal, kFontPlain, line, kParagraph);
    body.Add(body.normal, kFontBold, Loaded(scored ? TEXT_SCORED_HEADING : TEXT_HEADING), kParagraph);

    DBREPLICAINFO replica{};
    UNIVERSALNOTEID view{};
    // For an empty collection or a source that is not open both ids stay zero and the core is not
    // asked.
    if (collection->count && source->handle) {
        QSFDbReplicaInfoGet(source->handle, &replica);
        view = DefaultViewUnid(source->handle);
    }
    for (uint32_t n = 1; n <= collection->count && !body.status; n++) {
        AONote* document = collection->AODCNthDocument(n);
        UNIVERSALNOTEID unid{};
        // The order matters: the note must be open before its handle is used to read the id. A
        // failure here skips this one document and is not stored in body.status, so the loop goes
        // on with the next.
        if (!document || document->AONOpenNote(false) || QSFNoteGetInfo(document->note, NOTE_INFO_OID, &unid))
            continue;  // no identity to link to
        std::string title = Title(document);
        if (scored) {
            // A score of 87 gives "87%" and a tab ahead of the link.
            std::snprintf(line, sizeof line, "%d%%\t", (int)document->collectionScore);
            body.Add(body.hangIndent, kFontPlain, line, kParagraph);
        } else {
            body.Add(body.hangIndent, kFontPlain, " ", COMP_PARA_BLANK_LINE);
        }
        // This call bypasses Add, so it needs its own status test to keep an earlier error from
        // being overwritten.
        if (!body.status)
            body.status = CompoundTextAddHotDocLink(body.compound, &replica.ID, &view, &unid, title.c_str(), 0, 0,
                                                    body.hangIndent, kFontPlain, "", 0, "\r\n", 0, nullptr);
        body.Add(body.hangIndent, kFontPlain, "\t" + title + "\n", COMP_PARA_LINE);
    }
    if (body.compound) {
        // The compound text is closed even after a failed add, so the lines written before the
        // failure can be kept. An error from closing is reported only if none came earlier.
        CoreStatus closed = CompoundTextClose(body.compound);
        if (closed)
            CompoundTextDiscard(body.compound);
        if (!body.status)
            body.status = closed;
    }
    if (body.status)
        AORaiseCore(body.status, MSG_NEWSLETTER_FAILED);
    return summary;
}

AONote* AOReport::FormatDocument(const RVsValue* databaseArgument, int16_t n)
{
    // Documents count from 1. Values below 1 are refused before the cast, which would turn -1 into
    // 4294967295.
    if (!CollectionAlive() || n < 1 || (uint32_t)n > collection->count)
        return nullptr;
    AONote* document = collection->AODCNthDocument((uint32_t)n);
    if (!document || document->AONOpenNote(true))
        return nullptr;
    // Looked up only after the document has been opened, so a bad number does not open the mail
    // database.
    AODatabase* target = TargetDatabase(databaseArgument);
    if (!target)
        return nullptr;
    AONote* summary = NewSummary(target);
    if (!summary)
        return nullptr;
    HCOMPOUND compound = 0;
    CoreStatus status = CompoundTextCreate(summary->note, "Body", &compound);
    if (!status)
        status = CompoundTextAddRenderedNote(compound, document->note, nullptr);
    if (compound) {
        // Unlike the doclink summary, a failed rendering is discarded, not closed. The comma
        // expression then yields 0, which leaves the rendering error in `status` as the one to
        // raise.
        CoreStatus closed = status ? (CompoundTextDiscard(compound), 0) : CompoundTextClose(compound);
        if (closed)
            CompoundTextDiscard(compound);
        if (!status)
            status = closed;
    }
    if (status)
        AORaiseCore(status, MSG_RENDER_FAILED);
    return summary;
}

void AOReport::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    RVsValue* target = prop->value;
    switch (prop->memberId) {
    case NL_DOSUBJECT:
        SetBoolean(target, doSubject != 0);
        break;
    case NL_DOSCORE:
        SetBoolean(target, doScore != 0);
        break;
    case NL_SUBJECTITEMNAME:
        SetString(instance, target, subjectItemName ? subjectItemName : "");
        break;
    default:
        break;
    }
}

void AOReport::AOSetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    const RVsValue* value = prop->value;
    switch (prop->memberId) {
    case NL_DOSUBJECT:
    case NL_DOSCORE: {
        const RVsValue* given = Deref(value);
        // A boolean value is read directly and any other type goes through IntegerArgument. The
        // flag is kept as it comes: -1 is stored as 65535 and still reads as true, since the
        // getter tests for nonzero.
        int16_t flag = given && (given->type & RVTYPE_BASE_MASK) == RVTYPE_BOOLEAN ? given->v.i : IntegerArgument(value);
        (prop->memberId == NL_DOSUBJECT ? doSubject : doScore) = (uint16_t)flag;
        break;
    }
    case NL_SUBJECTITEMNAME: {
        ArgumentText text(instance, value);
        RVBEFree(subjectItemName);
        // Cleared before the new text is copied, so an empty text or a failed allocation leaves no
        // item name, and Title then returns an empty string.
        subjectItemName = nullptr;
        if (!text.empty()) {
            size_t length = strlen(text.get());
            // One byte more than the length for the terminating zero: "Subject" takes 8 bytes.
            subjectItemName = static_cast<char*>(RVBEAlloc(instance, length + 1));
            if (subjectItemName)
                memcpy(subjectItemName, text.get(), length + 1);
        }
        break;
    }
    default:
        break;
    }
}

uint16_t AOReport::AODispatchMethod(tag_AdtMsgMethod* method)
{
    RVsValue* values = method->values;
    switch (method->memberId) {
    case NL_FORMATMSGWITHDOCLINKS:
        // Slot 0 receives the result and the arguments start at slot 1. The result is a null
        // object when the collection is gone or no summary could be made.
        SetObject(&values[0], FormatMsgWithDoclinks(&values[1]), CLASS_DOCUMENT);
        return 0;
    case NL_FORMATDOCUMENT:
        SetObject(&values[0], FormatDocument(&values[1], IntegerArgument(&values[2])), CLASS_DOCUMENT);
        return 0;
    default:
        return RVSTATUS_NO_MEMBER;
    }
}

}  // namespace objext
