// Building and raising script errors.
#include "errors.h"

#include <cstdio>
#include <cstring>

#include "aombra.h"
#include "resources.h"
#include "services.h"

namespace objext {

namespace {

// Builds error texts and raises them as script errors on an instance. Library messages start from
// a resource template whose numbered places are filled with inserts; core statuses take their text
// from the core and keep their own code as the error number. Both ways end in Raise, which calls
// the host's error service. Texts are put together in fixed stack buffers, and what does not fit
// is cut off.
const uint16_t kTemplateSize = 256;
const uint16_t kMessageSize = 512;
const uint16_t kKindLibrary = 2;

// Indexed by class number, so the order must follow the class numbering. The empty first entry
// serves numbers out of range.
const char* const kClassNames[CLASS_COUNT + 1] = {
    "", "OmbraSession", "OmbraDatabase", "OmbraView", "OmbraDocument", "OmbraItem", "OmbraRichTextItem",
    "OmbraNewsletter", "OmbraDateTime", "OmbraAgent", "OmbraDbDirectory", "OmbraDocumentCollection", "OmbraLog",
    "OmbraACL", "OmbraACLEntry", "OmbraViewColumn", "OmbraEmbeddedObject"};

// Without an instance there is no one to raise the error to, and it is dropped.
void Raise(RVsApiInstance* instance, uint16_t number, const char* text)
{
    if (instance)
        Call(instance, &RVsApiServicesOps::RaiseError, 0u, number, text, (uint32_t)kKindLibrary);
}

}  // namespace

// Replaces %1 to %9 by the inserts. A place beyond the count stays as written: "%1 in %2" with the
// single insert "a" gives "a in %2". Inserted text is not scanned again, so a percent sign in a
// path comes through unchanged. A null insert counts as empty.
void ISOInsMessage(const char* const* inserts, uint16_t count, const char* templ, char* buffer, uint16_t size,
                   uint16_t* length)
{
    uint16_t written = 0;
    if (size == 0)
        return;
    for (const char* at = templ ? templ : ""; *at && written < size - 1; at++) {
        int n = at[0] == '%' && at[1] >= '1' && at[1] <= '9' ? at[1] - '0' : 0;
        if (n >= 1 && n <= count) {
            for (const char* insert = inserts[n - 1] ? inserts[n - 1] : ""; *insert && written < size - 1; insert++)
                buffer[written++] = *insert;
            // Steps onto the digit; the loop's own step then passes it.
            at++;
        } else {
            buffer[written++] = *at;
        }
    }
    // Both loops stop at size - 1, which keeps this last place free: a size of 8 holds at most 7
    // characters.
    buffer[written] = 0;
    if (length)
        *length = written;
}

void ISOGetMessage(const char* const* inserts, uint16_t count, char* buffer, uint16_t size, uint16_t id)
{
    char templ[kTemplateSize];
    // With no template the text is empty, but the error is still raised under its number.
    if (!RMLoadString(id, templ, kTemplateSize))
        templ[0] = 0;
    ISOInsMessage(inserts, count, templ, buffer, size, nullptr);
}

// The severity has no effect: it is unnamed here, and each call raises the same way.
uint16_t ErrMgriRaise(RVsApiInstance* instance, SOLOERR_SEVERITY, uint16_t id, uint16_t count,
                      const char* const* inserts)
{
    RMInit();
    char text[kMessageSize];
    ISOGetMessage(inserts, count, text, kMessageSize, id);
    Raise(instance, id, text);
    return 0;
}

void ErrMgrRaise(RVsApiInstance* instance, uint16_t id, SOLOERR_SEVERITY severity)
{
    ErrMgriRaise(instance, severity, id, 0, nullptr);
}

void ErrMgrRaise1(RVsApiInstance* instance, uint16_t id, const char* insert1)
{
    const char* inserts[] = {insert1};
    ErrMgriRaise(instance, SOLOERR_SEVERITY_ERROR, id, 1, inserts);
}

void ErrMgrRaise2(RVsApiInstance* instance, uint16_t id, const char* insert1, const char* insert2)
{
    const char* inserts[] = {insert1, insert2};
    ErrMgriRaise(instance, SOLOERR_SEVERITY_ERROR, id, 2, inserts);
}

void ErrMgrRaise3(RVsApiInstance* instance, uint16_t id, const char* insert1, const char* insert2, const char* insert3)
{
    const char* inserts[] = {insert1, insert2, insert3};
    ErrMgriRaise(instance, SOLOERR_SEVERITY_ERROR, id, 3, inserts);
}

void ErrMgrRaise4(RVsApiInstance* instance, uint16_t id, const char* insert1, const char* insert2, const char* insert3,
                  const char* insert4)
{
    const char* inserts[] = {insert1, insert2, insert3, insert4};
    ErrMgriRaise(instance, SOLOERR_SEVERITY_ERROR, id, 4, inserts);
}

// The flag bits (14-15) of a status say how it came about, not which error it
// is: they are stripped before the text is looked up and before it is raised.
uint16_t RaiseCoreStatus(RVsApiInstance* instance, CoreStatus status, const char* name)
{
    // For example, 0x4205 carries flag bit 14 and becomes 0x0205, which is raised as error 517.
    CoreStatus code = CORE_ERR(status);
    char text[kTemplateSize];
    // Answers 1 with nothing raised when the code has no text, which leaves the caller free to
    // raise its own message.
    if (!OSLoadString(nullptr, code, text, kTemplateSize))
        return 1;
    if (name) {
        size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, " (%s)", name);
    }
    Raise(instance, code, text);
    return 0;
}

void RaiseText(RVsApiInstance* instance, uint16_t number, const char* text, const char* name)
{
    char whole[kTemplateSize];
    // Without a name the format uses only the text, and printf rules let the surplus argument be
    // ignored.
    std::snprintf(whole, sizeof whole, name ? "%s (%s)" : "%s", text ? text : "", name);
    Raise(instance, number, whole);
}

void RaiseNotAvailable(RVsApiInstance* instance, uint16_t classNo, uint32_t memberId)
{
    char member[64] = "";
    // Member ids double as string ids for the member names. One without a string is shown as its
    // number, so class 16 with member 1449 would read "OmbraEmbeddedObject.1449"; member 0 stands
    // for the class as a whole.
    if (memberId && !RMLoadString((uint16_t)memberId, member, sizeof member))
        std::snprintf(member, sizeof member, "%lu", (unsigned long)memberId);
    char text[160];
    const char* className = kClassNames[classNo <= CLASS_COUNT ? classNo : 0];
    if (memberId)
        std::snprintf(text, sizeof text, "%s.%s is not available in this version", className, member);
    else
        std::snprintf(text, sizeof text, "%s objects are not available in this version", className);
    ErrMgrRaise1(instance, MSG_TEXT, text);
}

}  // namespace objext
