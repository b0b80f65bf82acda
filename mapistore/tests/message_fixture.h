// The message object over a mail database made by mkmaildb, with a store
// played by the test: its lock, open-object list and the folder's record of
// saved messages, and MAPI's support object as a message uses it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "common_mailfile_fixture.h"
#include "fakesupport.h"
#include "common/messages.h"
#include "msp/message.h"

// Runs a real MESSAGE object against a mail database while the test plays the store around it.
// MessageTest::Start loads the DLL and opens the database, and must come before Context(), which
// hands NewMSG the host, the support object and the database's session and container. The message
// calls back into TestHost and MessageSupport, which mostly record the calls in public members for
// the tests to compare. The static helpers turn single properties into plain strings and numbers,
// with a marker value for a failed read.
class TestHost final : public MessageHost {
public:
    TestHost() { InitializeCriticalSection(&cs); }
    ~TestHost()
    {
        DeleteCriticalSection(&cs);
        if (gone)
            *gone = true;
    }
    void CSLockOut() override { EnterCriticalSection(&cs); }
    void CSUnLock() override { LeaveCriticalSection(&cs); }
    BOOL IsForSpooler() override { return spooler; }
    const uint8_t *ResourceUid() override { return uid; }
    SCODE RegisterObject(IUnknown *object, BOOL) override
    {
        // The set takes no reference, so being registered doesn't keep an object alive, and a
        // second registration of the same object leaves one entry.
        open.insert(object);
        return S_OK;
    }
    SCODE DeregisterObject(IUnknown *object, BOOL) override
    {
        // erase gives the number removed, 0 or 1, so deregistering an object twice answers
        // MAPI_E_NOT_FOUND.
        return open.erase(object) ? S_OK : MAPI_E_NOT_FOUND;
    }
    SCODE MessageSaved(const EID &, NoteId note, BOOL first, ULONG flags) override
    {
        saved.push_back({note, first, flags});
        return S_OK;
    }
    void UnreadChanged(const EID &, NoteId, LONG delta) override { unreadDelta += delta; }
    BOOL SentFolderId(EID *) override { return FALSE; }
    BOOL StoreEntryId(std::vector<BYTE> *out) override
    {
        out->assign(uid, uid + 16);
        // The four zero bytes go in front of the uid, giving the 20 bytes of a MAPI entry id:
        // flags first, then the uid.
        out->insert(out->begin(), 4, 0);
        return TRUE;
    }

    struct Saved {
        NoteId note;
        BOOL first;
        ULONG flags;
    };
    // A critical section may be entered again by the thread that holds it, so nested CSLockOut
    // calls are fine if each has its CSUnLock.
    CRITICAL_SECTION cs;
    BOOL spooler = FALSE;
    uint8_t uid[16] = {7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::set<IUnknown *> open;
    std::vector<Saved> saved;
    // A running sum over all calls: one message marked unread and then read again brings it back
    // to 0.
    LONG unreadDelta = 0;
    // Points to a bool of the test's own, since no member of the host can be read after its
    // deletion. It stays null for host_.
    bool *gone = nullptr;  // set when the host is deleted
};

// MAPI's support object as a message calls it.
class MessageSupport final : public SupportBase {
public:
    STDMETHODIMP QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    // Fixed counts, because the support object is a member of the fixture and no Release may
    // delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP NewUID(LPMAPIUID uid) override
    {
        memset(uid->ab, 0, sizeof uid->ab);
        // The counter makes successive uids differ until the byte wraps after 256 calls. The last
        // byte keeps a uid from being all zero even then.
        uid->ab[0] = (BYTE)++uids;
        uid->ab[15] = 0xAA;
        return S_OK;
    }
    STDMETHODIMP PrepareSubmit(LPMESSAGE, ULONG *flags) override
    {
        ++prepared;
        *flags = prepareFlags;
        return S_OK;
    }
    STDMETHODIMP MakeInvalid(ULONG, LPVOID, ULONG refs, ULONG methods) override
    {
        invalidated.push_back({refs, methods});
        return MAPI_E_NO_SUPPORT;  // the object answers for itself
    }
    int uids = 0, prepared = 0;
    ULONG prepareFlags = 0;
    std::vector<std::pair<ULONG, ULONG>> invalidated;
};

class MessageTest : public MailFileTest {
protected:
    void Start(const std::string &description)
    {
        // A failed load leaves dll_ null, and TearDown then has nothing to free.
        dll_ = LoadLibraryA("mapistore.dll");
        module_ = (HINSTANCE)dll_;
        Open(description);
    }
    void TearDown() override
    {
        // The base's teardown runs while the DLL is still loaded; the library goes last.
        MailFileTest::TearDown();
        if (dll_)
            FreeLibrary(dll_);
    }
    MessageContext Context()
    {
        // The zeroed context leaves ownsHost FALSE, so a message doesn't delete host_, which
        // belongs to the fixture.
        MessageContext c = {};
        c.host = &host_;
        c.folderId = FolderId();
        c.support = &support_;
        c.mem = {MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer};
        c.instance = module_;
        c.session = session_;
        c.container = container_;
        return c;
    }
    EID FolderId()
    {
        EID f = {};
        memcpy(f.storeUid, host_.uid, 16);
        f.type = EID_TYPE_FOLDER;
        f.version = EID_VERSION;
        f.own = {2, 1};
        return f;
    }
    EID MessageId(NoteId id)
    {
        EID e = FolderId();
        e.type = EID_TYPE_MESSAGE;
        // The first half of own is the note id, which SavedId reads back; 0 stands for a message
        // that has no note yet.
        e.own = {id, 0};
        return e;
    }
    // A message opened (or created) and its header filled.
    MESSAGE *Message(NoteId id, bool create = false)
    {
        EID eid = MessageId(id);
        MESSAGE *message = nullptr;
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a failure the caller gets null.
        EXPECT_EQ(S_OK, NewMSG(Context(), &eid, nullptr, create ? MSG_OPEN_CREATE : 0, &message));
        if (message) {
            EXPECT_EQ(S_OK, message->InitMSGProps());
        }
        return message;
    }
    MESSAGE *Composed() { return Message(0, true); }
    static std::string Text(IMAPIProp *object, ULONG tag)
    {
        LPSPropValue value = nullptr;
        ULONG count = 0;
        SizedSPropTagArray(1, tags) = {1, {tag}};
        std::string text = "(error)";
        // SUCCEEDED also lets MAPI_W_ERRORS_RETURNED through, so the type of the returned tag is
        // what shows a failed property. "(error)" means no string came, "(null)" a string property
        // without text.
        if (SUCCEEDED(object->GetProps((LPSPropTagArray)&tags, 0, &count, &value)) &&
            PROP_TYPE(value->ulPropTag) == PT_STRING8)
            text = value->Value.lpszA ? value->Value.lpszA : "(null)";
        MAPIFreeBuffer(value);
        return text;
    }
    static std::string Binary(IMAPIProp *object, ULONG tag)
    {
        LPSPropValue value = nullptr;
        ULONG count = 0;
        SizedSPropTagArray(1, tags) = {1, {tag}};
        std::string bytes = "(error)";
        if (SUCCEEDED(object->GetProps((LPSPropTagArray)&tags, 0, &count, &value)) &&
            PROP_TYPE(value->ulPropTag) == PT_BINARY)
            bytes.assign((const char *)value->Value.bin.lpb, value->Value.bin.cb);
        MAPIFreeBuffer(value);
        return bytes;
    }
    static LONG Number(IMAPIProp *object, ULONG tag)
    {
        LPSPropValue value = nullptr;
        ULONG count = 0;
        SizedSPropTagArray(1, tags) = {1, {tag}};
        LONG number = -12345;
        if (SUCCEEDED(object->GetProps((LPSPropTagArray)&tags, 0, &count, &value)) &&
            PROP_TYPE(value->ulPropTag) != PT_ERROR)
            number = PROP_TYPE(tag) == PT_BOOLEAN ? value->Value.b : value->Value.l;
        MAPIFreeBuffer(value);
        return number;
    }
    static SCODE Set(IMAPIProp *object, SPropValue value) { return object->SetProps(1, &value, nullptr); }
    static SPropValue Long(ULONG tag, LONG l)
    {
        SPropValue v = {};
        v.ulPropTag = tag;
        v.Value.l = l;
        return v;
    }
    static SPropValue String(ULONG tag, const char *s)
    {
        SPropValue v = {};
        v.ulPropTag = tag;
        // Only the pointer is kept, so the string must live until SetProps has returned.
        v.Value.lpszA = (LPSTR)s;
        return v;
    }
    // Every row of a table, each as the texts of its first `columns` values.
    static std::vector<LPSPropValue> Rows(IMAPITable *table, LPSRowSet *keep)
    {
        std::vector<LPSPropValue> rows;
        *keep = nullptr;
        if (table->QueryRows(100, 0, keep) != S_OK || !*keep)
            return rows;
        for (ULONG i = 0; i < (*keep)->cRows; ++i)
            rows.push_back((*keep)->aRow[i].lpProps);
        // These pointers lead into *keep: use them before FreeRowSet, not after.
        return rows;
    }
    static void FreeRowSet(LPSRowSet rows)
    {
        if (!rows)
            return;
        // Each row's values are an allocation of their own and must be freed before the set that
        // holds their pointers.
        for (ULONG i = 0; i < rows->cRows; ++i)
            MAPIFreeBuffer(rows->aRow[i].lpProps);
        MAPIFreeBuffer(rows);
    }
    // The note id a saved new message got.
    static NoteId SavedId(MESSAGE *message) { return message->Getlpeid()->own.a; }

    TestHost host_;
    MessageSupport support_;
    HMODULE dll_ = nullptr;
};
