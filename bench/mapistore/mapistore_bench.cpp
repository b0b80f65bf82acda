// mapistore_bench <work directory (Windows path)>: makes a mail database of
// 5,000 messages (and the same messages as <work>\mail.mbox), then prints
//   headers <messages> <seconds>   GetMessageHeader of ten fields of every message
//   opened  <messages> <seconds>   the same with each message opened and closed
//   body1   <bytes> <seconds>      a 1 MB body read in one piece
//   body4k  <bytes> <seconds>      the same body read in 4 KB pieces
//   msgprops <messages> <seconds>  message objects opened, their 26 default properties read, released
//   attach  <bytes> <seconds>      an attachment's data read through its stream in 64 KB pieces
//   readfile <bytes> <seconds>     the same bytes copied from a file with ReadFile in 64 KB pieces
//   contents <rows> <seconds>      the provider logged on, the Inbox's contents table opened, its
//                                  columns set and every row queried
//   queue   <messages> <first> <again> <changed>  the spooler's outgoing queue over an Outbox of
//                                  that many submitted messages: the seconds of its making and first count, of
//                                  each later count with nothing changed, and of a count after
//                                  one message changed
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "containers.h"
#include "existing.h"
#include "headers.h"
#include "maildb.h"
#include "messages.h"
#include "utilities.h"
#include "msp/attach.h"
#include "msp/message.h"
#include "storesession.h"

namespace {

const int kMessages = 5000;
const int kQueued = 500;
const size_t kAttachment = 8 << 20;
const ULONG kPiece = 64 << 10;

// The store as the message objects see it, without folders: one lock.
class BenchHost final : public MessageHost {
public:
    BenchHost() { InitializeCriticalSection(&m_cs); }
    void CSLockOut() override { EnterCriticalSection(&m_cs); }
    void CSUnLock() override { LeaveCriticalSection(&m_cs); }
    BOOL IsForSpooler() override { return FALSE; }
    const uint8_t *ResourceUid() override { return m_uid; }
    SCODE RegisterObject(IUnknown *, BOOL) override { return S_OK; }
    SCODE DeregisterObject(IUnknown *, BOOL) override { return S_OK; }
    SCODE MessageSaved(const EID &, NoteId, BOOL, ULONG) override { return S_OK; }
    void UnreadChanged(const EID &, NoteId, LONG) override {}
    BOOL SentFolderId(EID *) override { return FALSE; }

private:
    CRITICAL_SECTION m_cs;
    uint8_t m_uid[16] = {1};
};

// The attachment's bytes: text lines, as the description carries them.
std::string AttachmentData()
{
    std::string data;
    for (int i = 0; data.size() < kAttachment; ++i)
        data += "Line " + std::to_string(i) + " of the attached report, with figures 0123456789. ";
    data.resize(kAttachment);
    return data;
}

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

std::string Description(const std::string &mbox)
{
    std::string text = "database mail.qsf\nview ($VIM256)\n";
    FILE *out = fopen(mbox.c_str(), "wb");
    for (int i = 0; i < kMessages; i++) {
        std::string subject = "Message number " + std::to_string(i) + " about the quarterly plan";
        std::string from = "Sender " + std::to_string(i % 97);
        text += "document\n Form: Memo\n Subject: " + subject + "\n From: " + from +
                "\n SendTo: Ann Lee\n DeliveredDate@: 2026-12-01 10:00\n DeliveryPriority: N\n"
                " Body~: A short body of message " + std::to_string(i) + "\nend\n";
        if (out)
            fprintf(out,
                    "From sender@example.org Tue Dec  1 10:00:00 2026\nFrom: %s\nTo: Ann Lee\nSubject: %s\n"
                    "Date: Tue, 01 Dec 2026 10:00:00 +0000\nX-Priority: 3\n\nA short body of message %d\n\n",
                    from.c_str(), subject.c_str(), i);
    }
    if (out)
        fclose(out);
    std::string body;
    while (body.size() < (1 << 20))
        body += "A long paragraph of the large body, repeated until it holds a megabyte of text\\n";
    text += "document\n Form: Memo\n Subject: Large\n Body~: " + body + "\nend\n";
    text += "document\n Form: Memo\n Subject: Attached\n $FILE: report.txt = " + AttachmentData() + "\nend\n";
    // The views a logon lists as folders (after the messages: their note ids stay).
    text += "view ($Inbox) form Memo mail\nview ($Sent) form Sent mail\n";
    // An Outbox of messages submitted for the spooler.
    text += "folder Outbox\n";
    for (int i = 0; i < kQueued; i++)
        text += "document\n Form: Outgoing\n Subject: Queued " + std::to_string(i) +
                "\n SendTo: zed@example.org\n $MapiMessageFlags: 4\n Body~: For the spooler\n in Outbox\nend\n";
    return text;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mapistore_bench <work directory>\n");
        return 2;
    }
    std::string work = argv[1];
    SetEnvironmentVariableA("OMBRA_DATA", work.c_str());
    OSSetEnvironmentVariable("UserName", "Ann Lee");
    OSSetEnvironmentVariable("Location.22", "mail.qsf");
    std::string error;
    if (!MakeMailDatabases(Description(work + "\\mail.mbox"), &error)) {
        fprintf(stderr, "mapistore_bench: %s\n", error.c_str());
        return 1;
    }
    MemHandle session = 0, container = 0;
    if (qmcSessionCreate(FALSE, nullptr, nullptr, nullptr, 0, 0x2C, QMC_SESSION_MAIL, &session) ||
        qmcOpenMessageContainer(session, nullptr, GetModuleHandleA(nullptr), &container)) {
        fprintf(stderr, "mapistore_bench: no container\n");
        return 1;
    }
    // Note 1 is the view; the messages follow, the large one last.
    std::vector<MemHandle> messages(kMessages);
    double opened = Now();
    char subject[256], from[256], type[64], unid[40];
    qmcDate delivered;
    uint16_t priority, receipt, report, sensitivity;
    uint32_t length;
    qmcAttrDesc requests[10] = {{91, sizeof subject, subject}, {35, sizeof from, from},   {19, 12, &delivered},
                                {71, 2, &priority},            {79, 2, &receipt},          {21, 2, &report},
                                {82, 2, &sensitivity},         {98, sizeof type, type},    {100, sizeof unid, unid},
                                {92, 4, &length}};
    for (int i = 0; i < kMessages; i++)
        if (OpenMessage(container, (NoteId)(i + 2), 0, 0, &messages[i]))
            return 1;
    double headers = Now();
    for (int i = 0; i < kMessages; i++)
        if (GetMessageHeader(messages[i], 10, requests))
            return 1;
    double done = Now();
    for (MemHandle message : messages)
        CloseMessage(message);
    double closed = Now();
    printf("headers %d %.4f\n", kMessages, done - headers);
    printf("opened %d %.4f\n", kMessages, (headers - opened) + (done - headers) + (closed - done));

    MemHandle large = 0;
    if (OpenMessage(container, (NoteId)(kMessages + 2), 0, 0, &large))
        return 1;
    for (uint32_t piece : {1u << 21, 4096u}) {
        double start = Now();
        uint32_t size = 0;
        MemHandle item = 0;
        if (OpenMessageItem(large, QMC_FIRST_ITEM, 0, "QMC_UNWRAPPED_TEXT", 0, &size, &item))
            return 1;
        std::vector<char> buffer(piece);
        qmcReadRequest request = {0, buffer.data(), 0, 0};
        uint32_t total = 0;
        for (;;) {
            request.count = piece;
            if (ReadItemStream(item, &request))
                break;
            total += request.count;
        }
        CloseMessageItem(item);
        printf("%s %lu %.4f\n", piece == 4096 ? "body4k" : "body1", (unsigned long)total, Now() - start);
    }
    CloseMessage(large);

    BenchHost host;
    MessageContext context = {};
    context.host = &host;
    context.mem = {MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer};
    context.instance = GetModuleHandleA(nullptr);
    context.session = session;
    context.container = container;
    auto open = [&](NoteId id) {
        EID eid = {};
        eid.type = EID_TYPE_MESSAGE;
        eid.own = {id, 0};
        MESSAGE *message = nullptr;
        if (NewMSG(context, &eid, nullptr, 0, &message) == S_OK && message->InitMSGProps() != S_OK) {
            message->Release();
            message = nullptr;
        }
        return message;
    };
    double start = Now();
    for (int i = 0; i < kMessages; i++) {
        MESSAGE *message = open((NoteId)(i + 2));
        ULONG count = 0;
        LPSPropValue values = nullptr;
        if (!message || FAILED(message->GetProps(nullptr, 0, &count, &values)))
            return 1;
        MAPIFreeBuffer(values);
        message->Release();
    }
    printf("msgprops %d %.4f\n", kMessages, Now() - start);

    std::vector<char> buffer(kPiece);
    MESSAGE *attached = open((NoteId)(kMessages + 3));
    LPATTACH attach = nullptr;
    LPUNKNOWN unknown = nullptr;
    if (!attached || attached->OpenAttach(0, nullptr, 0, &attach) ||
        attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &unknown))
        return 1;
    // Each copy is timed a few times; the best of each is compared, so that
    // neither pays for a first touch of its pages.
    IStream *stream = (IStream *)unknown;
    size_t total = 0;
    double streamed = 1e9;
    for (int pass = 0; pass < 5; ++pass) {
        LARGE_INTEGER zero = {};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        start = Now();
        total = 0;
        for (ULONG got = 0; stream->Read(buffer.data(), kPiece, &got) == S_OK && got;)
            total += got;
        double took = Now() - start;
        streamed = took < streamed ? took : streamed;
    }
    stream->Release();
    attach->Release();
    attached->Release();
    printf("attach %lu %.4f\n", (unsigned long)total, streamed);

    std::string plain = work + "\\plain.bin";
    FILE *out = fopen(plain.c_str(), "wb");
    std::string data = AttachmentData();
    if (!out || fwrite(data.data(), 1, data.size(), out) != data.size())
        return 1;
    fclose(out);
    double copied = 1e9;
    for (int pass = 0; pass < 5; ++pass) {
        start = Now();
        HANDLE file = CreateFileA(plain.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        total = 0;
        for (DWORD got = 0; ReadFile(file, buffer.data(), kPiece, &got, nullptr) && got;)
            total += got;
        CloseHandle(file);
        double took = Now() - start;
        copied = took < copied ? took : copied;
    }
    printf("readfile %lu %.4f\n", (unsigned long)total, copied);
    qmcCloseTheContainer(container, FALSE);
    qmcCloseSession(session);
    // A MAPI client's Inbox listing: logon, contents table, columns, every row.
    OSSetEnvironmentVariable("IDPasswordDigest", STORE_SESSION_DIGEST);
    {
        StoreSession client;
        if (!client.provider || FAILED(client.Logon(MDB_NO_DIALOG))) {
            fprintf(stderr, "mapistore_bench: no logon\n");
            return 1;
        }
        double start = 0;
        LPMAPIFOLDER subtree = nullptr;
        ULONG type = 0, rows = 0;
        std::string id = StoreSession::Binary(client.store, PR_IPM_SUBTREE_ENTRYID);
        LPMAPIFOLDER inbox = nullptr;
        if (SUCCEEDED(client.store->OpenEntry((ULONG)id.size(), (LPENTRYID)id.data(), nullptr, 0, &type,
                                              (LPUNKNOWN *)&subtree))) {
            inbox = StoreSession::Child(client.store, subtree, "Inbox");
            subtree->Release();
        }
        LPMAPITABLE table = nullptr;
        start = Now();
        if (!inbox || FAILED(inbox->GetContentsTable(0, &table))) {
            fprintf(stderr, "mapistore_bench: no Inbox\n");
            return 1;
        }
        inbox->Release();
        SizedSPropTagArray(6, columns) = {6, {PR_ENTRYID, PR_SUBJECT_A, PR_SENDER_NAME_A, PR_CLIENT_SUBMIT_TIME,
                                              PR_MESSAGE_FLAGS, PR_PRIORITY}};
        table->SetColumns((LPSPropTagArray)&columns, 0);
        for (LPSRowSet set = nullptr; SUCCEEDED(table->QueryRows(50, 0, &set)) && set && set->cRows; set = nullptr) {
            rows += set->cRows;
            FreeProws(set);
        }
        table->Release();
        printf("contents %lu %.4f\n", (unsigned long)rows, Now() - start);

        // The spooler's store (a provider of its own, as MAPI runs the spooler) and its queue.
        StoreSession spooler;
        BYTE entryId[52] = {};
        LPMAPITABLE queue = nullptr;
        double first = 0;
        if (!spooler.provider ||
            FAILED(spooler.provider->SpoolerLogon(&spooler.support, 0, (LPTSTR) "Bench", sizeof entryId,
                                                  (LPENTRYID)entryId, MDB_WRITE | MDB_NO_DIALOG, nullptr,
                                                  client.spoolSize, client.spool, nullptr, &spooler.logon,
                                                  &spooler.store)) ||
            ((start = Now()), FAILED(spooler.store->GetOutgoingQueue(0, &queue)))) {
            fprintf(stderr, "mapistore_bench: no outgoing queue\n");
            return 1;
        }
        const int kAgain = 200;
        // The queue is counted as it is made.
        ULONG queued = 0;
        queue->GetRowCount(0, &queued);
        first = Now() - start;
        start = Now();
        for (int i = 0; i < kAgain; i++)
            queue->GetRowCount(0, &queued);
        double again = (Now() - start) / kAgain;
        // One queued message changes (its subject), as another program of the database may.
        NoteId changedId = 0;
        SizedSPropTagArray(1, idColumn) = {1, {PR_ENTRYID}};
        LPSRowSet firstRow = nullptr;
        if (SUCCEEDED(queue->SetColumns((LPSPropTagArray)&idColumn, 0)) &&
            SUCCEEDED(queue->QueryRows(1, 0, &firstRow)) && firstRow && firstRow->cRows &&
            firstRow->aRow[0].lpProps[0].Value.bin.cb == sizeof(EID))
            changedId = ((const EID *)firstRow->aRow[0].lpProps[0].Value.bin.lpb)->own.a;
        if (firstRow)
            FreeProws(firstRow);
        DatabaseHandle db = 0;
        if (changedId && QSFDbOpen("mail.qsf", &db) == 0) {
            NoteHandle note = 0;
            if (QSFNoteOpen(db, changedId, 0, &note) == 0) {
                QSFItemSetText(note, "Subject", "Queued, again", 13);
                QSFNoteUpdate(note, 0);
                QSFNoteClose(note);
            }
            QSFDbClose(db);
        }
        start = Now();
        queue->GetRowCount(0, &queued);
        double changed = Now() - start;
        queue->Release();
        printf("queue %lu %.4f %.6f %.4f\n", (unsigned long)queued, first, again, changed);
    }
    return 0;
}
