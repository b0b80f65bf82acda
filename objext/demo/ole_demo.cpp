// usage: ole_demo.exe <source file>
// Embeds an OLE object made from the file into a document's rich text with
// the windowless container, stores the document, and reads what was stored
// back from the database. The class "Ombra Test Sketch" must be registered.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstring>

#include "corelib.h"
#include "olecontainer.h"
#include "olestorage.h"

namespace {

// Prints the failing step with its status in hex and yields 1, so that main can report and leave
// in a single return; a missing argument ends the program with 2 instead.
int Fail(const char *step, unsigned status)
{
    printf("  %s failed (status 0x%X)\n", step, status);
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        printf("usage: ole_demo.exe <source file>\n");
        return 2;
    }
    // The container and the structured storage calls below need OLE on this thread.
    // OleUninitialize balances it at the end, once every interface has been released.
    OleInitialize(nullptr);
    DatabaseHandle db = 0;
    NoteHandle note = 0;
    QSFDbCreate("ole-demo.qsf", 0xFF01, FALSE);
    if (CoreStatus s = QSFDbOpen("ole-demo.qsf", &db))
        return Fail("opening the database", s);
    if (CoreStatus s = QSFNoteCreate(db, &note))
        return Fail("creating a document", s);

    char className[128];
    OleClassFromDescription("Ombra Test Sketch", className, sizeof className);
    printf("The script asks for \"Ombra Test Sketch\"; the registry names its class %s.\n", className);
    MemHandle verbs = 0;
    // The verb list comes back in a memory handle that belongs to main from here on: it is locked
    // while the entries are read, then unlocked and freed. A class without a readable list just
    // skips the printing.
    if (GetOLEObjectVerbs(className, &verbs, TRUE) == 0) {
        const void *list = OSLockObject(verbs);
        printf("Its verbs:");
        for (uint16_t i = 0; i < ListGetNumEntries(list, FALSE); ++i) {
            const char *text;
            uint16_t length;
            ListGetText(list, FALSE, i, &text, &length);
            // ListGetText hands out a pointer and a length, so the entry is printed by length and
            // not as a terminated string.
            printf(" \"%.*s\"", length, text);
        }
        printf("\n");
        OSUnlockObject(verbs);
        OSMemFree(verbs);
    }
    CNoGuiOLEContainer *none = nullptr;
    // This call is made for its failing status, so it gets a pointer of its own and the real
    // object is created afterwards.
    printf("A script that asks for \"ombra test sketch\" (another letter case) gets status %u: class not found.\n",
           CreateNewOLEObject(&none, note, FALSE, "ombra test sketch", "x", "Body", argv[1]));

    CNoGuiOLEContainer *container = nullptr;
    if (CoreStatus s = CreateNewOLEObject(&container, note, FALSE, "Ombra Test Sketch", "Quarterly sketch", "Body",
                                          argv[1]))
        return Fail("creating the object from the file", s);
    printf("Created the object from %s, stored in the file object %s of the document.\n", argv[1],
           container->fileObjectName());
    // The verb is tried once Run has given 0. A failure of either is not fatal: the object is
    // saved into the rich text all the same.
    if (container->Run() == 0 && container->DoVerb(OLEIVERB_SHOW) == 0)
        printf("Ran it without a window and showed it (verb -1): state %u (running).\n", container->state());

    // The rich text is built between create and close, and the note is stored after the close, so
    // that the finished "Body" item is part of what the update writes.
    HCOMPOUND compound = 0;
    CompoundTextCreate(note, "Body", &compound);
    if (CoreStatus s = SaveOLEObject(container, compound))
        return Fail("saving the object into the rich text", s);
    CompoundTextClose(compound);
    if (CoreStatus s = QSFNoteUpdate(note, 0))
        return Fail("storing the document", s);
    NoteId id = 0;
    QSFNoteGetInfo(note, NOTE_INFO_ID, &id);
    printf("Wrote the OLE records into the rich-text item \"Body\" and the \"$OLEOBJINFO\" item; stored note %lu.\n",
           (unsigned long)id);
    char fileObjectName[100];
    // The name is copied while the container still exists, because the storage is opened by that
    // name after Destroy. At most 99 characters and a terminator fit.
    lstrcpynA(fileObjectName, container->fileObjectName(), sizeof fileObjectName);
    container->Close();
    container->Destroy();
    // Closing the note and opening it again by its id makes the second half read what was stored,
    // not what is still in memory.
    QSFNoteClose(note);

    printf("Reading the stored document back:\n");
    if (CoreStatus s = QSFNoteOpen(db, id, 0, &note))
        return Fail("opening the stored document", s);
    BLOCKID value;
    uint32_t length = 0;
    if (QSFItemInfo(note, "$OLEOBJINFO", 11, nullptr, nullptr, &value, &length) == 0) {
        uint32_t size = 0;
        const uint8_t *bytes = (const uint8_t *)OSLockBlock(value, &size);
        CDOLEOBJINFO info;
        if (bytes && length >= 2 + sizeof info) {
            // The value is a two-byte type word, the fixed structure, then three names back to
            // back without terminators. With lengths 8, 16 and 4 they start at offsets 0, 8 and 24
            // of the name area.
            memcpy(&info, bytes + 2, sizeof info);
            const char *names = (const char *)bytes + 2 + sizeof info;
            printf("  \"$OLEOBJINFO\": file object \"%.*s\", description \"%.*s\", field \"%.*s\".\n",
                   info.fileObjectNameLength, names, info.descriptionLength, names + info.fileObjectNameLength,
                   info.fieldNameLength, names + info.fileObjectNameLength + info.descriptionLength);
        }
        OSUnlockBlock(value);
    }
    ILockBytes *lockBytes = nullptr;
    IStorage *root = nullptr, *child = nullptr;
    IStream *stream = nullptr;
    wchar_t wideClass[128];
    MultiByteToWideChar(CP_ACP, 0, className, -1, wideClass, 128);
    // Each step needs the interface from the one before: file object bytes, root storage, the
    // child storage named after the class, its "Sketch" stream. The chain stops at the first
    // failure and leaves the later pointers null.
    if (QSFCreateILockBytesOnFileObject(note, fileObjectName, &lockBytes) == 0 &&
        SUCCEEDED(StgOpenStorageOnILockBytes(lockBytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root)) &&
        SUCCEEDED(root->OpenStorage(wideClass, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child)) &&
        SUCCEEDED(child->OpenStream(L"Sketch", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
        char text[256];
        ULONG read = 0;
        // One byte is held back for the terminator: at most 255 bytes are read into the 256.
        stream->Read(text, sizeof text - 1, &read);
        text[read] = 0;
        printf("  the object's own storage holds its content: \"%s\".\n", text);
    }
    // Released from the innermost outwards; a pointer is null where the chain above stopped before
    // reaching it.
    if (stream)
        stream->Release();
    if (child)
        child->Release();
    if (root)
        root->Release();
    if (lockBytes)
        lockBytes->Release();
    QSFNoteClose(note);
    QSFDbClose(db);
    OleUninitialize();
    return 0;
}
