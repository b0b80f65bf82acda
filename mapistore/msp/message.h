// MESSAGE: the store's IMessage over one mail note, an existing one (an open
// message of the container) or one being composed (a message of the session).
#pragma once

#include <mapiutil.h>

#include <string>
#include <vector>

#include "common/existing.h"
#include "msp/eid.h"
#include "msp/mapibase.h"
#include "msp/messagehost.h"

class ATTACH;
class MESSAGE;

// What the creator (folder or store) hands a new message object.
struct MessageContext {
    MessageHost *host;
    BOOL ownsHost;        // the message deletes the host when it goes
    LPMAPIFOLDER folder;  // the parent folder object, held by the message; may be null
    EID folderId;         // the parent folder's identifier
    LPMAPISUP support;
    MapiMemRoutines mem;
    HINSTANCE instance;
    MemHandle session, container;
};

// One recipient row as the message keeps it: every row given to a message
// being composed, foreign ones too (they go to the spooler, which reads them
// back from the note's "$MapiForeignRecipients" items), found by row id.
struct MessageRecipient {
    ULONG rowId = 0;
    ULONG recipientType = MAPI_TO;
    BOOL foreign = FALSE;
    ULONG responsibility = 0, displayType = 0, transportStatus = 0, spoolerStatus = 0;
    ULONG objectType = MAPI_MAILUSER;
    std::string name, addressType, address;
};

// The recipients of other mail systems that submission kept in `note` for
// the spooler, appended to `rows` with row ids from `rowId` on.
void ReadForeignRecipients(NoteHandle note, ULONG rowId, std::vector<MessageRecipient> *rows);

enum { MESSAGE_MAX_ATTACHMENTS = 20 };
enum { MSG_OPEN_CREATE = 1 };

// Creates (flags MSG_OPEN_CREATE) or opens the message `eid` names (its note
// id in own.a). MAPI_E_INVALID_PARAMETER, MAPI_E_INTERFACE_NOT_SUPPORTED for
// an interface other than IUnknown, IMAPIProp, IMessage; MAPI_E_EXTENDED_ERROR
// when the access layer cannot make or open the note. Records nothing.
SCODE NewMSG(const MessageContext &context, const EID *eid, LPCIID iid, ULONG flags, MESSAGE **out);

class MESSAGE final : public MapiObject<IMessage> {
public:
    MESSAGE(const MessageContext &context, const EID *eid, BOOL create, MemHandle message);

    STDMETHODIMP QueryInterface(REFIID iid, void **out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR *error) override;
    STDMETHODIMP SaveChanges(ULONG flags) override;
    STDMETHODIMP GetProps(LPSPropTagArray tags, ULONG flags, ULONG *count, LPSPropValue *values) override;
    STDMETHODIMP GetPropList(ULONG flags, LPSPropTagArray *tags) override;
    STDMETHODIMP OpenProperty(ULONG tag, LPCIID iid, ULONG options, ULONG flags, LPUNKNOWN *out) override;
    STDMETHODIMP SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray *problems) override;
    STDMETHODIMP DeleteProps(LPSPropTagArray tags, LPSPropProblemArray *problems) override;
    STDMETHODIMP CopyTo(ULONG excludedCount, LPCIID excluded, LPSPropTagArray excludedProps, ULONG window,
                        LPMAPIPROGRESS progress, LPCIID iid, LPVOID destination, ULONG flags,
                        LPSPropProblemArray *problems) override;
    STDMETHODIMP CopyProps(LPSPropTagArray included, ULONG window, LPMAPIPROGRESS progress, LPCIID iid,
                           LPVOID destination, ULONG flags, LPSPropProblemArray *problems) override;
    STDMETHODIMP GetNamesFromIDs(LPSPropTagArray *tags, LPGUID set, ULONG flags, ULONG *count,
                                 LPMAPINAMEID **names) override;
    STDMETHODIMP GetIDsFromNames(ULONG count, LPMAPINAMEID *names, ULONG flags, LPSPropTagArray *tags) override;
    STDMETHODIMP GetAttachmentTable(ULONG flags, LPMAPITABLE *table) override;
    STDMETHODIMP OpenAttach(ULONG number, LPCIID iid, ULONG flags, LPATTACH *out) override;
    STDMETHODIMP CreateAttach(LPCIID iid, ULONG flags, ULONG *number, LPATTACH *out) override;
    STDMETHODIMP DeleteAttach(ULONG number, ULONG window, LPMAPIPROGRESS progress, ULONG flags) override;
    STDMETHODIMP GetRecipientTable(ULONG flags, LPMAPITABLE *table) override;
    STDMETHODIMP ModifyRecipients(ULONG flags, LPADRLIST list) override;
    STDMETHODIMP SubmitMessage(ULONG flags) override;
    STDMETHODIMP SetReadFlag(ULONG flags) override;

    // Fills the header fields: from the note for an existing message, the
    // defaults and the logged-on user as sender for a new one.
    SCODE InitMSGProps();
    // Operation 2 sets the mask bits in the message flags, else clears them;
    // unless operation has 4 the flags go into the note. The submit flags
    // with PR_SUBMIT_FLAGS as tag (the submission lock lives in the note).
    SCODE SetMessageFlags(ULONG operation, ULONG tag, ULONG mask);
    // Sets the columns of `table`: the `required` tags first, in their order
    // (PR_NULL in the place of one the table lacks), then its other columns.
    // QueryColumns' or SetColumns' failure; MAPI_E_NOT_ENOUGH_MEMORY.
    SCODE AddColumns(LPMAPITABLE table, const SPropTagArray *required);
    // Frees each row's values with `free`, then the row set; null does nothing.
    static void FreeRows(LPSRowSet rows, LPFREEBUFFER free);
    // TRUE for a message being composed that its close would save as a draft.
    BOOL FIsUnsavedMsg();
    // Ends the object for the store that closes: what it holds is given
    // back; a holder's later calls answer MAPI_E_INVALID_OBJECT.
    void InvalidateMSG();

    const EID *Getlpeid() const { return m_hasEid ? &m_eid : nullptr; }
    BOOL GetfCreate() const { return m_create; }
    MemHandle MessageHandle() const { return m_message; }
    MessageHost *Host() const { return m_host; }
    MemHandle Session() const { return m_session; }
    MemHandle Container() const { return m_container; }
    LPMAPISUP Support() const { return m_support; }
    const MapiMemRoutines &Mem() const { return m_mem; }
    HINSTANCE Instance() const { return m_instance; }
    // The attachment record of `number` (0-19): its item description.
    qmcItemDesc *AttachmentRecord(ULONG number) { return &m_attachments[number].desc; }
    // The attachment table's row of `number` after its object changed it.
    SCODE PutAttachmentRow(ULONG number, ULONG method, ULONG position);
    // Recipient rows, for the recipient table.
    SCODE RecipientRows(std::vector<MessageRecipient> *rows);
    void FinalRelease();

private:
    ~MESSAGE();
    // Ends the object at its last reference; true when it was freed.
    bool End();
    bool Live() const { return !m_invalid; }
    SCODE Gone() { return MAPI_E_INVALID_OBJECT; }
    void FreeFields();
    SCODE InitExisting();
    SCODE InitNew();
    SCODE DisplayTexts();
    // The logged-on user's name from the session, in the native set.
    SCODE LoggedOnUser(std::string *name);
    // Fills the value of one tag; false when the message does not know the tag.
    bool GetOneProp(ULONG tag, LPSPropValue base, SPropValue *value, SCODE *fatal);
    SCODE SetOneProp(const SPropValue &value, bool *unknown);
    SCODE ReadBody(LPSPropValue base, SPropValue *value);
    SCODE WriteBody(const char *text);
    SCODE Header(uint32_t selector, uint16_t size, const void *value);
    SCODE CopyBinary(LPSPropValue base, const void *data, ULONG size, SBinary *out);
    SCODE CopyText(LPSPropValue base, const char *text, char **out);
    SCODE ReplaceBytes(std::vector<BYTE> *field, const SBinary &value);
    SCODE SaveNote(ULONG flags);
    // Attachment records: the note's "$FILE" items read once, numbered by position.
    SCODE LoadAttachments();
    SCODE FindFileItem(ULONG number, BLOCKID *item);
    SCODE BuildAttachmentTable();
    SCODE RenumberAttachments(bool reread);
    // Attached files take the names and paths their records were given since.
    SCODE WriteAttachmentNames();
    // The size of the body the message holds: a saved note's body items, or
    // the body a message being composed built so far.
    SCODE MeasureSize(ULONG *size);
    // A stream of the body wrote into it.
    static void BodyWritten(IUnknown *owner);
    // A stream of attachment `number` attached its data as `item`.
    static void AttachmentWritten(IUnknown *owner, uint32_t number, BLOCKID item, uint32_t size);
    static void STDAPICALLTYPE AttachViewRelease(ULONG message, LPTABLEDATA data, LPMAPITABLE view);
    SCODE AddRecipientRow(const MessageRecipient &row, ULONG recipientClass);
    SCODE RebuildRecipientLists();
    SCODE CopyComposedMessage(MESSAGE *destination);
    SCODE CopyInto(MESSAGE *destination, LPSPropTagArray tags, LPSPropProblemArray *problems);
    SCODE MarkResponsibility(ULONG *rowCount);

    MessageHost *m_host;
    BOOL m_ownsHost;
    LPMAPIFOLDER m_folder;
    EID m_folderId;
    LPMAPISUP m_support;
    MemHandle m_session, m_container;
    MemHandle m_message;
    EID m_eid;
    bool m_hasEid;
    BOOL m_create;
    bool m_invalid = false;
    bool m_registered = false;  // in the store's list of open messages
    bool m_saved = false;   // a new message's note was written once

    ULONG m_messageFlags = 0, m_submitFlags = 0, m_msgStatus = 0, m_access = 1;
    ULONG m_sensitivity = 0, m_importance = 1, m_priority = 1, m_size = 0;
    bool m_sizeStale = false;  // the body changed since m_size was measured
    USHORT m_deliveryReport = 0, m_readReceipt = 0;
    std::string m_class, m_subject, m_senderName;
    bool m_hasTo = false, m_hasCc = false, m_hasBcc = false;
    std::string m_displayTo, m_displayCc, m_displayBcc;
    FILETIME m_modified = {}, m_submitted = {}, m_delivered = {};
    BYTE m_conversationKey[16] = {};
    std::vector<BYTE> m_recordKey, m_instanceKey, m_searchKey, m_senderId;
    bool m_hasParentId = false;
    EID m_parentId;

    // Attachment records: description plus where the "$FILE" item is.
    struct Attachment {
        qmcItemDesc desc;
        bool used;
        BLOCKID item;  // its "$FILE" item; pool 0 until the data is attached
    };
    Attachment m_attachments[MESSAGE_MAX_ATTACHMENTS] = {};
    ULONG m_attachCount = 0;      // records in use
    bool m_attachmentsLoaded = false;
    ULONG m_currentAttach = 0;
    LPTABLEDATA m_attachTable = nullptr;  // behind the attachment table's views
    ULONG m_attachViews = 0;

    std::vector<MessageRecipient> m_recipients;  // rows given to a message being composed
    ULONG m_recipientViews = 0;
    ULONG m_nextRowId = 0;
    LPMAPITABLE m_sharedRecipients = nullptr;    // a copy's recipient table
    friend class ATTACH;
    friend SCODE NewMSG(const MessageContext &, const EID *, LPCIID, ULONG, MESSAGE **);
};
