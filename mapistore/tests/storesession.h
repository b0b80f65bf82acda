// A MAPI client of the provider, for the tests and the demo: loads
// mapistore.dll, starts a provider, logs on to a mail database made from a
// description (tools/mkmaildb) and walks what the store hands out.
#pragma once

#include <windows.h>
#include <mapix.h>
#include <mapiutil.h>

#include <string>
#include <vector>

#include "corelib.h"
#include "fakesupport.h"
#include "maildb.h"
#include "msp/profile.h"

// SHA-256 of "secret", as an ID with that password keeps it.
#define STORE_SESSION_DIGEST "2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b"

// GetProcAddress returns an untyped pointer, so this typedef alone fixes the argument list and the
// __cdecl convention of the call. Both must agree with the DLL's export.
typedef HRESULT(__cdecl *ProviderInitProc)(HINSTANCE, LPMALLOC, LPALLOCATEBUFFER, LPALLOCATEMORE, LPFREEBUFFER,
                                           ULONG, ULONG, ULONG *, LPMSPROVIDER *);

// Call order: Prepare, then construct, Logon, walk the store, Close. The constructor ignores the
// result of the init call, so provider can still be null afterwards, and Logon uses it without a
// check. The static helpers need no session and work on any MAPI object or table handed to them.
class StoreSession {
public:
    // The user, location and ID password the logons see; the databases the
    // description names are made in the data directory `dir`.
    static bool Prepare(const std::string &dir, const std::string &description, std::string *error)
    {
        // The data directory is set before MakeMailDatabases runs, because the databases are made
        // there.
        SetEnvironmentVariableA("OMBRA_DATA", dir.c_str());
        // These values pair with the profile the constructor fills: the same user in abbreviated
        // form, the same mail.qsf, and the digest of the password "secret". Change one side and
        // the other must follow. If one of the calls fails, Prepare returns false and leaves error
        // unwritten.
        if (OSSetEnvironmentVariable("UserName", "CN=Ann Lee/O=Acme") ||
            OSSetEnvironmentVariable("Location.22", "mail.qsf") ||
            OSSetEnvironmentVariable("IDPasswordDigest", STORE_SESSION_DIGEST))
            return false;
        return MakeMailDatabases(description, error);
    }

    StoreSession()
    {
        // If the DLL or its export is missing, init stays null and so does provider. The
        // destructor and Shutdown allow for that.
        dll = LoadLibraryA("mapistore.dll");
        ProviderInitProc init = dll ? (ProviderInitProc)(void *)GetProcAddress(dll, "MSProviderInit") : nullptr;
        ULONG version = 0;
        if (init)
            init(dll, MAPIGetDefaultMalloc(), MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, 0, 0x10010,
                 &version, &provider);
        Put(PR_OMBRA_ACCOUNT, "Ann Lee/Acme");
        Put(PR_OMBRA_PATH, "mail.qsf");
        Put(PR_OMBRA_PASSWORD, "secret");
        Put(PR_PROVIDER_DLL_NAME_A, "mapistore.dll");
    }
    ~StoreSession()
    {
        // The order matters: store and logon are released while the provider lives, the provider
        // is shut down before its release, and the DLL is unloaded last because the code of those
        // objects lies in it.
        Close();
        Shutdown();
        if (provider)
            provider->Release();
        if (dll)
            FreeLibrary(dll);
    }
    void Put(ULONG tag, const char *text)
    {
        SPropValue value = {};
        value.ulPropTag = tag;
        value.Value.lpszA = (char *)text;
        support.section.Put(value);
    }
    // Logs on with a 52-byte entry id of zeros. Call Close before logging on again: the spool
    // buffer of an earlier logon is freed here, but the logon and store pointers are simply
    // overwritten.
    SCODE Logon(ULONG flags = MDB_WRITE | MDB_NO_DIALOG)
    {
        BYTE entryId[52] = {};
        if (spool)
            MAPIFreeBuffer(spool);
        spool = nullptr;
        spoolSize = 0;
        return provider->Logon(&support, 0, (LPTSTR) "Outlook", sizeof entryId, (LPENTRYID)entryId, flags,
                               nullptr, &spoolSize, &spool, nullptr, &logon, &store);
    }
    // MAPI shuts a provider down (once) before it releases it.
    SCODE Shutdown()
    {
        if (!provider || shutDown)
            return S_OK;
        // Set before the call, so a failed Shutdown is not tried again by the destructor.
        shutDown = true;
        ULONG flags = 0;
        return provider->Shutdown(&flags);
    }
    // Clearing the pointers lets the destructor call this again after a test has closed the
    // session itself.
    void Close()
    {
        if (store)
            store->Release();
        if (logon) {
            logon->Logoff(nullptr);
            logon->Release();
        }
        if (spool)
            MAPIFreeBuffer(spool);
        store = nullptr;
        logon = nullptr;
        spool = nullptr;
    }

    // One property of an object; PT_ERROR when it has none.
    static SPropValue *Prop(LPMAPIPROP object, ULONG tag, std::vector<BYTE> *keep)
    {
        SizedSPropTagArray(1, tags) = {1, {tag}};
        ULONG count = 0;
        LPSPropValue values = nullptr;
        object->GetProps((LPSPropTagArray)&tags, 0, &count, &values);
        if (!values)
            return nullptr;
        keep->assign((BYTE *)values, (BYTE *)values + sizeof(SPropValue));
        SPropValue *copy = (SPropValue *)keep->data();
        if (PROP_TYPE(copy->ulPropTag) == PT_STRING8) {
            std::string text = copy->Value.lpszA;
            // The text goes right behind the SPropValue, at offset sizeof(SPropValue). The insert
            // may move the vector's storage, so copy is fetched again before its pointer is set.
            size_t at = keep->size();
            keep->insert(keep->end(), text.begin(), text.end() + 0);
            keep->push_back(0);
            copy = (SPropValue *)keep->data();
            copy->Value.lpszA = (char *)keep->data() + at;
        } else if (PROP_TYPE(copy->ulPropTag) == PT_BINARY) {
            std::vector<BYTE> bytes(copy->Value.bin.lpb, copy->Value.bin.lpb + copy->Value.bin.cb);
            size_t at = keep->size();
            keep->insert(keep->end(), bytes.begin(), bytes.end());
            copy = (SPropValue *)keep->data();
            copy->Value.bin.lpb = keep->data() + at;
        }
        MAPIFreeBuffer(values);
        return copy;
    }
    // An absent property and an empty string both come back as "". The text is copied out before
    // keep goes.
    static std::string Text(LPMAPIPROP object, ULONG tag)
    {
        std::vector<BYTE> keep;
        SPropValue *v = Prop(object, tag, &keep);
        return v && PROP_TYPE(v->ulPropTag) == PT_STRING8 ? v->Value.lpszA : std::string();
    }
    static std::string Binary(LPMAPIPROP object, ULONG tag)
    {
        std::vector<BYTE> keep;
        SPropValue *v = Prop(object, tag, &keep);
        return v && PROP_TYPE(v->ulPropTag) == PT_BINARY
                   ? std::string((const char *)v->Value.bin.lpb, v->Value.bin.cb)
                   : std::string();
    }
    // Gives -1 for an absent property, which a stored -1 cannot be told from.
    static LONG Long(LPMAPIPROP object, ULONG tag)
    {
        std::vector<BYTE> keep;
        SPropValue *v = Prop(object, tag, &keep);
        return v && PROP_TYPE(v->ulPropTag) != PT_ERROR ? v->Value.l : -1;
    }

    // The rows of a table: for each row, the columns' values as texts
    // (numbers in decimal, binaries as their bytes, errors as "!").
    static std::vector<std::vector<std::string>> Rows(LPMAPITABLE table, const std::vector<ULONG> &columns,
                                                      LONG count = 1000)
    {
        // An SPropTagArray is a count followed by its tags, so two columns take 4 * (2 + 1) = 12
        // bytes.
        std::vector<BYTE> tags(sizeof(ULONG) * (columns.size() + 1));
        ((SPropTagArray *)tags.data())->cValues = (ULONG)columns.size();
        memcpy(((SPropTagArray *)tags.data())->aulPropTag, columns.data(), columns.size() * sizeof(ULONG));
        std::vector<std::vector<std::string>> out;
        // A failure gives no rows, just like an empty table. The column set stays changed on the
        // caller's table, which the caller still has to release.
        if (FAILED(table->SetColumns((LPSPropTagArray)tags.data(), 0)))
            return out;
        LPSRowSet rows = nullptr;
        if (FAILED(table->QueryRows(count, 0, &rows)) || !rows)
            return out;
        for (ULONG r = 0; r < rows->cRows; r++) {
            std::vector<std::string> row;
            for (ULONG c = 0; c < rows->aRow[r].cValues; c++)
                row.push_back(Show(rows->aRow[r].lpProps[c]));
            out.push_back(row);
        }
        FreeProws(rows);
        return out;
    }
    static std::string Show(const SPropValue &v)
    {
        switch (PROP_TYPE(v.ulPropTag)) {
        case PT_STRING8:
            return v.Value.lpszA ? v.Value.lpszA : "";
        case PT_BINARY:
            return std::string((const char *)v.Value.bin.lpb, v.Value.bin.cb);
        case PT_LONG:
            return std::to_string(v.Value.l);
        case PT_BOOLEAN:
            return v.Value.b ? "1" : "0";
        case PT_ERROR:
            return "!";
        default:
            return "?";
        }
    }

    // The child of `parent` named `name` in its hierarchy table, opened.
    static LPMAPIFOLDER Child(LPMDB store, LPMAPIFOLDER parent, const std::string &name)
    {
        LPMAPITABLE table = nullptr;
        if (FAILED(parent->GetHierarchyTable(0, &table)))
            return nullptr;
        LPMAPIFOLDER found = nullptr;
        // Rows returns the entry id as a string with its length, so zero bytes inside it survive.
        // The first row of that name wins, and rows past the default 1000 are not looked at.
        for (const auto &row : Rows(table, {PR_DISPLAY_NAME_A, PR_ENTRYID})) {
            if (row[0] != name)
                continue;
            ULONG type = 0;
            store->OpenEntry((ULONG)row[1].size(), (LPENTRYID)row[1].data(), nullptr, 0, &type,
                             (LPUNKNOWN *)&found);
            break;
        }
        table->Release();
        return found;
    }
    // The folder at a path of display names from the root ("IPM Subtree/Inbox").
    LPMAPIFOLDER Folder(const std::string &path)
    {
        ULONG type = 0;
        LPMAPIFOLDER folder = nullptr;
        // An entry id of length 0 opens the root folder, which is also the result for an empty
        // path.
        if (FAILED(store->OpenEntry(0, nullptr, nullptr, 0, &type, (LPUNKNOWN *)&folder)))
            return nullptr;
        size_t at = 0;
        // For "IPM Subtree/Inbox" the slash is at 11, so the first name is "IPM Subtree" and at
        // becomes 12; the second name runs to the end and at becomes 17, the size. The parent is
        // released at each step, and a missing child makes folder null and ends the walk. The
        // caller releases the folder returned.
        while (folder && at < path.size()) {
            size_t slash = path.find('/', at);
            std::string name = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            LPMAPIFOLDER next = Child(store, folder, name);
            folder->Release();
            folder = next;
            at = slash == std::string::npos ? path.size() : slash + 1;
        }
        return folder;
    }

    HMODULE dll = nullptr;
    LPMSPROVIDER provider = nullptr;
    bool shutDown = false;
    FakeSupport support;
    LPMSLOGON logon = nullptr;
    LPMDB store = nullptr;
    ULONG spoolSize = 0;
    // Allocated by the provider with the MAPI allocator it got at init, hence freed with
    // MAPIFreeBuffer.
    LPBYTE spool = nullptr;
};
