// mapistore_demo: the message store provider started as MAPI starts it, its
// password dialog answered, then the access layer on the demo mail database
// that mkmaildb made ("mail.qsf" of the data directory).
#include <windows.h>
#include <mapiutil.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "compressedrtf.h"
#include "corelib.h"
#include "existing.h"
#include "fakesupport.h"
#include "messages.h"
#include "msp/dialogs.h"
#include "msp/profile.h"
#include "recipients.h"
#include "send.h"
#include "storesession.h"
#include "testkit.h"
#include "views.h"
#include "itemwrite.h"

namespace {

typedef HRESULT(__cdecl *InitProc)(HINSTANCE, LPMALLOC, LPALLOCATEBUFFER, LPALLOCATEMORE, LPFREEBUFFER, ULONG,
                                   ULONG, ULONG *, LPMSPROVIDER *);

void Put(FakeSupport &support, ULONG tag, const char *text)
{
    SPropValue value = {};
    value.ulPropTag = tag;
    value.Value.lpszA = (char *)text;
    support.section.Put(value);
}

std::string Status(StatusWord status)
{
    char text[256] = "";
    OSLoadString(GetModuleHandleA("mapistore"), QMC_OWN(status), text, sizeof text);
    std::string out = std::to_string(QMC_OWN(status)) + " \"" + text + "\"";
    if (QMC_CORE(status)) {
        OSLoadString(nullptr, QMC_CORE(status), text, sizeof text);
        out += " (core " + std::to_string(QMC_CORE(status)) + " \"" + text + "\")";
    }
    return out;
}

bool Check(const char *what, StatusWord status)
{
    if (status)
        printf("  %s failed: %s\n", what, Status(status).c_str());
    return status == 0;
}

// The folders under `folder`, each with its number of messages, from the
// folders' hierarchy tables.
void PrintTree(LPMDB store, LPMAPIFOLDER folder, int depth)
{
    LPMAPITABLE table = nullptr;
    if (FAILED(folder->GetHierarchyTable(0, &table)))
        return;
    for (const auto &row : StoreSession::Rows(table, {PR_DISPLAY_NAME_A, PR_CONTENT_COUNT, PR_ENTRYID})) {
        printf("  %*s%s (%s)\n", depth * 2, "", row[0].c_str(), row[1].c_str());
        ULONG type = 0;
        LPMAPIFOLDER child = nullptr;
        if (SUCCEEDED(store->OpenEntry((ULONG)row[2].size(), (LPENTRYID)row[2].data(), nullptr, 0, &type,
                                       (LPUNKNOWN *)&child))) {
            PrintTree(store, child, depth + 1);
            child->Release();
        }
    }
    table->Release();
}

// The store's folder tree and the Inbox's first rows, as a MAPI client reads them.
void Walk(LPMDB store)
{
    printf("Store \"%s\", its folders (messages):\n", StoreSession::Text(store, PR_DISPLAY_NAME_A).c_str());
    ULONG type = 0;
    LPMAPIFOLDER root = nullptr;
    if (FAILED(store->OpenEntry(0, nullptr, nullptr, 0, &type, (LPUNKNOWN *)&root)))
        return;
    PrintTree(store, root, 0);
    root->Release();
    LPMAPIFOLDER inbox = nullptr;
    LPMAPIFOLDER subtree = nullptr;
    std::string id = StoreSession::Binary(store, PR_IPM_SUBTREE_ENTRYID);
    if (SUCCEEDED(store->OpenEntry((ULONG)id.size(), (LPENTRYID)id.data(), nullptr, 0, &type,
                                   (LPUNKNOWN *)&subtree))) {
        inbox = StoreSession::Child(store, subtree, "Inbox");
        subtree->Release();
    }
    LPMAPITABLE contents = nullptr;
    if (inbox && SUCCEEDED(inbox->GetContentsTable(0, &contents))) {
        printf("Inbox, its first rows (sender, subject, read):\n");
        for (const auto &row : StoreSession::Rows(contents, {PR_SENDER_NAME_A, PR_SUBJECT_A, PR_MESSAGE_FLAGS}, 10))
            printf("  %-12s %-20s %s\n", row[0].c_str(), row[1].c_str(),
                   (std::stoul(row[2]) & MSGFLAG_READ) ? "read" : "unread");
        contents->Release();
    }
    if (inbox)
        inbox->Release();
}

// Step 1: MSProviderInit, then a logon whose saved password is refused; the
// password dialog asks, a watcher types the right one; then the store's folders.
bool Provider(HMODULE dll)
{
    InitProc init = (InitProc)(void *)GetProcAddress(dll, "MSProviderInit");
    LPMSPROVIDER provider = nullptr;
    ULONG version = 0;
    HRESULT hr = init ? init(dll, MAPIGetDefaultMalloc(), MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, 0,
                             0x10010, &version, &provider)
                      : E_FAIL;
    if (FAILED(hr)) {
        printf("  MSProviderInit failed: 0x%08lx\n", (unsigned long)hr);
        return false;
    }
    printf("MSProviderInit: provider started (SPI version 0x%05lx)\n", (unsigned long)version);
    FakeSupport support;
    Put(support, PR_OMBRA_ACCOUNT, "Ann Lee/Acme");
    Put(support, PR_OMBRA_PATH, "mail.qsf");
    Put(support, PR_OMBRA_PASSWORD, "guess");
    Put(support, PR_PROVIDER_DLL_NAME_A, "mapistore.dll");
    BYTE entryId[52] = {};
    ULONG spoolSize = 0;
    LPBYTE spool = nullptr;
    LPMSLOGON logon = nullptr;
    LPMDB store = nullptr;
    testkit::BoxWatcher watcher([](const testkit::Box &box) {
        SetDlgItemTextA(box.window, IDC_PASSWORD, "secret");
        return IDOK;
    });
    hr = provider->Logon(&support, 0, (LPTSTR) "Demo profile", sizeof entryId, (LPENTRYID)entryId, 0, nullptr,
                         &spoolSize, &spool, nullptr, &logon, &store);
    for (const testkit::Box &box : watcher.Stop())
        printf("Logon: the saved password was refused; the dialog \"%s\" asked, \"secret\" was typed, OK\n",
               box.caption.c_str());
    printf("Logon: the typed password opened the store on mail.qsf (0x%08lx)\n", (unsigned long)hr);
    if (SUCCEEDED(hr)) {
        MAPIFreeBuffer(spool);
        Walk(store);
    }
    if (store)
        store->Release();
    if (logon) {
        logon->Logoff(nullptr);
        logon->Release();
    }
    provider->Release();
    return SUCCEEDED(hr);
}

std::string Text(NoteHandle note, const char *item)
{
    char text[256] = "";
    QSFItemGetText(note, item, text, sizeof text);
    return text;
}

// Step 2: the access layer: session, container, the Inbox's documents with
// their unread marks, one message's parts, reading and marking.
bool AccessLayer()
{
    MemHandle session = 0, container = 0;
    if (!Check("qmcOpenSession", qmcOpenSession(nullptr, nullptr, "secret", 0, 0x10, QMC_SESSION_MAIL, &session)))
        return false;
    bool ok = Check("qmcOpenMessageContainer",
                    qmcOpenMessageContainer(session, nullptr, (HINSTANCE)GetModuleHandleA("mapistore"), &container));
    MCCB *mccb = nullptr;
    std::vector<NoteId> ids;
    if (ok && Check("qmcLockMCCB", qmcLockMCCB(container, &mccb))) {
        uint32_t unread = 0;
        ok = Check("qmcUpdateUnreadList", qmcUpdateUnreadList(mccb, 0, &unread));
        printf("\nSession of \"%s\" on %s: container open, %lu unread\n", ((SCB *)mccb->head.parentPtr)->userName,
               ((SCB *)mccb->head.parentPtr)->mailFile, (unsigned long)unread);
        ok = ok && Check("qmcAccessCollection", qmcAccessCollection(mccb, QMC_DEFAULT_VIEW, TRUE, 0));
        COLLECTIONPOSITION position = {};
        MemHandle buffer = 0;
        uint16_t length = 0, signal = 0;
        uint32_t skipped = 0, returned = 0;
        if (ok && QIFReadEntries(mccb->collection, &position, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 100, READ_MASK_NOTEID,
                                 &buffer, &length, &skipped, &returned, &signal) == 0 && buffer) {
            NoteId *entries = (NoteId *)OSLockObject(buffer);
            ids.assign(entries, entries + returned);
            OSUnlockObject(buffer);
            OSMemFree(buffer);
        }
        printf("View ($VIM256), %lu documents:\n", (unsigned long)ids.size());
        for (NoteId id : ids) {
            NoteHandle note = 0;
            if (QSFNoteOpen(mccb->database, id, 0, &note))
                continue;
            printf("  %c note %-3lu %-28s from %s\n", IDIsPresent(mccb->unreadTable, id) ? '*' : ' ',
                   (unsigned long)id, Text(note, "Subject").c_str(), Text(note, "From").c_str());
            QSFNoteClose(note);
        }
        printf("  (* unread)\n");
        qmcUnlockMCCB(mccb);
    }
    MemHandle message = 0;
    if (ok && !ids.empty() && Check("OpenMessage", OpenMessage(container, ids[0], 0, 0, &message))) {
        MACB *macb = nullptr;
        printf("\nOpenMessage(note %lu): its item list\n", (unsigned long)ids[0]);
        if (qmcLockMACB(message, &macb) == 0) {
            qmcItemEntry entry;
            for (uint32_t i = 0; qmcListReturn(&macb->items, i, &entry); i++) {
                const char *kind = entry.desc.kind == QMC_ITEM_BODY         ? "body"
                                   : entry.desc.kind == QMC_ITEM_ATTACHMENT ? "file"
                                                                            : "item";
                printf("  %lu %-4s %-14s %-24s %5lu bytes%s%s\n", (unsigned long)entry.desc.number, kind,
                       entry.desc.name, entry.desc.format, (unsigned long)entry.desc.size,
                       *entry.desc.path ? "  in " : "", entry.desc.path);
            }
            qmcUnlockMACB(macb);
        }
        char body[4096];
        qmcBuffFileDesc data = {sizeof body - 1, body, 0, nullptr};
        if (Check("GetMessageItem", GetMessageItem(message, QMC_FIRST_ITEM, 0, "VIM_TEXT", 0, &data))) {
            body[data.size] = 0;
            printf("Body as text (VIM_TEXT, wrapped at 80):\n%s\n", body);
        }
        data = {sizeof body - 1, body, 0, nullptr};
        if (Check("GetMessageItem", GetMessageItem(message, QMC_FIRST_ITEM, 0, "VIM_RTF", 0, &data))) {
            body[data.size] = 0;
            printf("Body as RTF (through rtfexport):\n%s\n", body);
            // What PR_RTF_COMPRESSED hands a MAPI client: the RTF compressed in its container.
            std::vector<char> packed = qmcCompressRTF(body, data.size), back;
            uint32_t header[4] = {};
            memcpy(header, packed.data(), sizeof header);
            bool same = qmcDecompressRTF(packed.data(), packed.size(), &back) &&
                        std::string(back.begin(), back.end()) == std::string(body, data.size);
            printf("As PR_RTF_COMPRESSED: %lu bytes for %lu of RTF, kind \"%.4s\", CRC 0x%08lx; %s\n",
                   (unsigned long)packed.size(), (unsigned long)header[1], (const char *)&header[2],
                   (unsigned long)header[3], same ? "expands back to the same RTF" : "DOES NOT EXPAND BACK");
        }
        char path[MAX_PATH];
        if (OSCreateTempFile("demo", path, 100) == 0) {
            qmcBuffFileDesc file = {0, nullptr, 0, path};
            if (Check("GetMessageItem", GetMessageItem(message, QMC_FIRST_ITEM + 1, 0, nullptr,
                                                       QMC_ATTACHMENT_FORMAT, &file))) {
                FILE *f = fopen(path, "rb");
                size_t n = f ? fread(body, 1, sizeof body - 1, f) : 0;
                if (f)
                    fclose(f);
                body[n] = 0;
                printf("Attached file %lu extracted (%lu bytes): \"%s\"\n", (unsigned long)QMC_FIRST_ITEM + 1,
                       (unsigned long)file.size, body);
            }
            OSFileDelete(path);
        }
        Check("CloseMessage", CloseMessage(message));
        if (Check("qmcMarkMessageAsRead", qmcMarkMessageAsRead(container, ids[0], 0, 0)) &&
            Check("qmcLockMCCB", qmcLockMCCB(container, &mccb))) {
            uint32_t unread = 0;
            Check("qmcUpdateUnreadList", qmcUpdateUnreadList(mccb, 0, &unread));
            printf("qmcMarkMessageAsRead(note %lu): %lu unread now\n", (unsigned long)ids[0], (unsigned long)unread);
            uint16_t flag = 0;
            Check("qmcNewMessages", qmcNewMessages(mccb, &flag, nullptr));
            printf("qmcNewMessages: %s\n", flag ? "new mail" : "no new mail since the container opened");
            qmcUnlockMCCB(mccb);
        }
    }
    // Step 3: a message composed, addressed by a name the address book
    // resolves and by a group it expands, and sent through the router's box.
    MemHandle composed = 0;
    if (ok && Check("CreateMessage", CreateMessage(session, "VIM_MAIL", &composed))) {
        const char subject[] = "Re: Quarterly plan";
        SetMessageHeader(composed, 91, 1, (uint16_t)strlen(subject), subject);
        qmcRecipient to = {}, copy = {};
        to.nameKind = copy.nameKind = QMC_NAME_KIND;
        strcpy(to.name, "Bo Ek");
        strcpy(copy.name, "Planning");
        Check("SetMessageRecipient", SetMessageRecipient(composed, QMC_CLASS_TO, &to));
        Check("SetMessageRecipient", SetMessageRecipient(composed, QMC_CLASS_COPY, &copy));
        MCB *mcb = nullptr;
        if (Check("qmcLockMCB", qmcLockMCB(composed, &mcb))) {
            StatusWord sent = qmcSendMessage(mcb, nullptr, nullptr);
            qmcUnlockMCB(mcb);
            if (Check("qmcSendMessage", sent))
                OSMemFree(composed);
        }
        DatabaseHandle box = 0;
        NoteHandle note = 0;
        if (QSFDbOpen("mail.box", &box) == 0) {
            for (NoteId id = 1; id < 10 && QSFNoteOpen(box, id, 0, &note) != 0; id++)
                ;
            if (note) {
                printf("\nqmcSendMessage: deposited in mail.box, \"%s\"\n  SendTo     %s\n  CopyTo     %s\n"
                       "  Recipients %s\n",
                       Text(note, "Subject").c_str(), Text(note, "SendTo").c_str(), Text(note, "CopyTo").c_str(),
                       Text(note, "Recipients").c_str());
                QSFNoteClose(note);
            }
            QSFDbClose(box);
        }
    }
    if (container)
        Check("qmcCloseTheContainer", qmcCloseTheContainer(container, FALSE));
    Check("qmcCloseSession", qmcCloseSession(session));
    return ok;
}

SPropValue Text(ULONG tag, const char *text)
{
    SPropValue value = {};
    value.ulPropTag = tag;
    value.Value.lpszA = (LPSTR)text;
    return value;
}

LPMAPIFOLDER Special(LPMDB store, ULONG tag)
{
    std::string id = StoreSession::Binary(store, tag);
    LPMAPIFOLDER folder = nullptr;
    ULONG type = 0;
    store->OpenEntry((ULONG)id.size(), (LPENTRYID)id.data(), nullptr, MAPI_MODIFY, &type, (LPUNKNOWN *)&folder);
    return folder;
}

// The spooler's transport: the message as the recipient's mail database
// receives it (a new Inbox document, delivered now, with the file attached).
bool Deliver(LPMESSAGE message, const std::string &file, const std::string &data)
{
    DatabaseHandle db = 0;
    NoteHandle note = 0;
    if (QSFDbOpen("bo.qsf", &db) || QSFNoteCreate(db, &note))
        return false;
    std::string subject = StoreSession::Text(message, PR_SUBJECT_A), from = StoreSession::Text(message, PR_SENDER_NAME_A),
                body = StoreSession::Text(message, PR_BODY_A);
    QSFItemSetText(note, "Form", "Memo", 4);
    QSFItemSetText(note, "Subject", subject.c_str(), (uint16_t)subject.size());
    QSFItemSetText(note, "From", from.c_str(), (uint16_t)from.size());
    QSFItemSetText(note, "Body", body.c_str(), (uint16_t)body.size());
    TIMEDATE now;
    OSCurrentTIMEDATE(&now);
    QSFItemSetTime(note, "DeliveredDate", &now);
    char path[MAX_PATH] = "";
    bool ok = OSCreateTempFile("att", path, sizeof path) == 0;
    FILE *out = ok ? fopen(path, "wb") : nullptr;
    if (out) {
        fwrite(data.data(), 1, data.size(), out);
        fclose(out);
        ok = QSFNoteAttachFile(note, "$FILE", 5, path, file.c_str(), 1) == 0;
        OSFileDelete(path);
    }
    ok = ok && QSFNoteUpdate(note, 0) == 0;
    QSFNoteClose(note);
    QSFDbClose(db);
    return ok;
}

// Step 4: through MAPI a message with an attached file is composed in the
// Outbox for a recipient of another mail system and submitted; the spooler's
// store (a second provider instance, as MAPI runs the spooler) finds it in
// its outgoing queue, locks it, has it delivered, and finishes it into Sent.
bool Submission()
{
    std::string hub = "mapistore-demo-" + std::to_string(GetCurrentProcessId());
    StoreSession client, spooler;
    client.support.hub.reset(new NotifyHub(hub));
    spooler.support.hub.reset(new NotifyHub(hub));
    if (FAILED(client.Logon())) {
        printf("  the client's logon failed\n");
        return false;
    }
    BYTE entryId[52] = {};
    HRESULT hr = spooler.provider->SpoolerLogon(&spooler.support, 0, (LPTSTR) "Demo profile", sizeof entryId,
                                                (LPENTRYID)entryId, MDB_WRITE | MDB_NO_DIALOG, nullptr,
                                                client.spoolSize, client.spool, nullptr, &spooler.logon,
                                                &spooler.store);
    printf("\nSpoolerLogon with the client's spool security: 0x%08lx\n", (unsigned long)hr);
    if (FAILED(hr))
        return false;
    spooler.support.store = spooler.store;
    LPMAPITABLE queue = nullptr;
    spooler.store->GetOutgoingQueue(0, &queue);

    LPMAPIFOLDER outbox = Special(client.store, PR_IPM_OUTBOX_ENTRYID);
    LPMESSAGE message = nullptr;
    if (!outbox || !queue || FAILED(outbox->CreateMessage(nullptr, 0, &message)))
        return false;
    SPropValue subject = Text(PR_SUBJECT_A, "Figures for Q1");
    message->SetProps(1, &subject, nullptr);
    // The text goes in through the body's stream, as mail clients write it.
    LPUNKNOWN body = nullptr;
    if (SUCCEEDED(message->OpenProperty(PR_BODY_A, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, &body))) {
        const char text[] = "Bo,\r\nthe figures you asked for are attached.\r\nAnn";
        ULONG written = 0;
        ((IStream *)body)->Write(text, (ULONG)strlen(text), &written);
        ((IStream *)body)->Commit(0);
        body->Release();
    }
    printf("Composed with its text written through a stream: PR_MESSAGE_SIZE %ld\n",
           (long)StoreSession::Long(message, PR_MESSAGE_SIZE));
    SPropValue recipient[4] = {Text(PR_DISPLAY_NAME_A, "Bo Ek"), Text(PR_ADDRTYPE_A, "SMTP"),
                               Text(PR_EMAIL_ADDRESS_A, "bo@acme.example"), {}};
    recipient[3].ulPropTag = PR_RECIPIENT_TYPE;
    recipient[3].Value.l = MAPI_TO;
    SizedADRLIST(1, list) = {1, {{0, 4, recipient}}};
    message->ModifyRecipients(MODRECIP_ADD, (LPADRLIST)&list);
    LPATTACH attach = nullptr;
    ULONG number = 0;
    LPUNKNOWN unknown = nullptr;
    const char figures[] = "Q1 revenue: 1.2M\r\nQ1 costs: 0.9M\r\n";
    if (SUCCEEDED(message->CreateAttach(nullptr, 0, &number, &attach))) {
        SPropValue name = Text(PR_ATTACH_FILENAME_A, "figures.txt");
        attach->SetProps(1, &name, nullptr);
        if (SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY,
                                           &unknown))) {
            ULONG written = 0;
            ((IStream *)unknown)->Write(figures, (ULONG)strlen(figures), &written);
            ((IStream *)unknown)->Commit(0);
            unknown->Release();
        }
        attach->Release();
    }
    message->SaveChanges(KEEP_OPEN_READWRITE);
    hr = message->SubmitMessage(0);
    printf("SubmitMessage: \"Figures for Q1\" to Bo Ek (SMTP bo@acme.example), figures.txt attached: 0x%08lx\n",
           (unsigned long)hr);
    message->Release();
    outbox->Release();

    // The spooler's side: its queue heard of the message.
    auto waiting = [&]() {
        queue->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
        return StoreSession::Rows(queue, {PR_ENTRYID});
    };
    for (int i = 0; i < 100 && waiting().empty(); ++i)
        Sleep(20);
    auto queued = waiting();
    printf("GetOutgoingQueue (the spooler's store): %u message(s) waiting\n", (unsigned)queued.size());
    bool ok = !queued.empty();
    LPMESSAGE sending = nullptr;
    ULONG type = 0;
    if (ok)
        ok = SUCCEEDED(spooler.store->OpenEntry((ULONG)queued[0][0].size(), (LPENTRYID)queued[0][0].data(), nullptr,
                                                MAPI_MODIFY, &type, (LPUNKNOWN *)&sending));
    if (ok) {
        printf("SetLockState(MSG_LOCKED): 0x%08lx\n", (unsigned long)spooler.store->SetLockState(sending, MSG_LOCKED));
        // The text the client wrote, saved with the message before it was submitted.
        std::string text = StoreSession::Text(sending, PR_BODY_A), shown;
        for (char c : text)
            shown += c == '\r' ? "" : c == '\n' ? " / " : std::string(1, c);
        while (shown.size() >= 3 && shown.compare(shown.size() - 3, 3, " / ") == 0)
            shown.erase(shown.size() - 3);
        printf("The spooler reads its text (PR_MESSAGE_SIZE %ld): \"%s\"\n",
               (long)StoreSession::Long(sending, PR_MESSAGE_SIZE), shown.c_str());
        std::string data;
        LPATTACH file = nullptr;
        if (SUCCEEDED(sending->OpenAttach(0, nullptr, 0, &file))) {
            if (SUCCEEDED(file->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &unknown))) {
                char buffer[256];
                for (ULONG got = 0; ((IStream *)unknown)->Read(buffer, sizeof buffer, &got) == S_OK && got;)
                    data.append(buffer, got);
                unknown->Release();
            }
            file->Release();
        }
        ok = Deliver(sending, "figures.txt", data);
        printf("The transport delivered it into bo.qsf: %s\n", ok ? "yes" : "no");
        sending->Release();
        hr = spooler.store->FinishedMsg(0, (ULONG)queued[0][0].size(), (LPENTRYID)queued[0][0].data());
        printf("FinishedMsg: 0x%08lx; the queue now holds %u message(s)\n", (unsigned long)hr,
               (unsigned)waiting().size());
    }
    queue->Release();
    LPMAPIFOLDER sent = Special(client.store, PR_IPM_SENTMAIL_ENTRYID);
    LPMAPITABLE table = nullptr;
    if (sent && SUCCEEDED(sent->GetContentsTable(0, &table))) {
        printf("The client's Sent folder:\n");
        for (const auto &row : StoreSession::Rows(table, {PR_SUBJECT_A}))
            printf("  %s\n", row[0].c_str());
        table->Release();
    }
    if (sent)
        sent->Release();

    // The recipient's Inbox, as the access layer reads the recipient's database.
    MemHandle session = 0, container = 0;
    if (Check("qmcOpenSession", qmcOpenSession(nullptr, nullptr, "secret", 0, 0x10, QMC_SESSION_MAIL, &session)) &&
        Check("qmcOpenMessageContainer", qmcOpenMessageContainer(session, "bo.qsf", GetModuleHandleA("mapistore"), &container))) {
        DatabaseHandle db = 0;
        QSFDbOpen("bo.qsf", &db);
        printf("Bo Ek's Inbox (bo.qsf):\n");
        for (NoteId id = 1; id < 20; ++id) {
            MemHandle opened = 0;
            if (OpenMessage(container, id, 0, 0, &opened))
                continue;
            char subject[128] = "", from[128] = "";
            qmcAttrDesc requests[] = {{91, sizeof subject, subject}, {35, sizeof from, from}};
            GetMessageHeader(opened, 2, requests);
            qmcItemDesc files[4];
            uint32_t position = 0, count = 4, kind = QMC_ITEM_ATTACHMENT;
            BOOL more = FALSE;
            if (EnumerateMessageItems(opened, &position, 1, &count, files, 13, &kind, &more))
                count = 0;
            if (subject[0])
                printf("  from %s: \"%s\"%s%s\n", from, subject, count ? ", attached " : "",
                       count ? files[0].name : "");
            CloseMessage(opened);
        }
        if (db)
            QSFDbClose(db);
    }
    if (container)
        qmcCloseTheContainer(container, FALSE);
    if (session)
        qmcCloseSession(session);
    return ok && SUCCEEDED(hr);
}

}  // namespace

int main()
{
    HMODULE dll = LoadLibraryA("mapistore.dll");
    if (!dll) {
        printf("mapistore.dll does not load\n");
        return 1;
    }
    bool ok = Provider(dll) && AccessLayer() && Submission();
    FreeLibrary(dll);
    return ok ? 0 : 1;
}
