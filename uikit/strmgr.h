// String managers. Inside the toolkit every text is an internal string (16-bit
// characters, 16-bit terminator); platform strings (ANSI code page) appear only at
// native calls and client strings (the character set a host or connection
// declared) only at the host's edge. The managers convert between them and lend
// buffers.
//
// Every lent buffer is preceded by two hidden bytes: a use count (at most 255
// holders) and its kind (1 own allocation, 2 pool buffer). A buffer is lent with
// count 1; GetIntCopy and the conversions that answer their argument raise it;
// each Release lowers it. An own allocation is freed at 0; a pool buffer stays in
// its slot for the next loan. Arguments whose count is raised must be lent buffers.
#pragma once

#include <windows.h>

#include "rvsupport.h"

enum { PCI_TEMP_BUF_CNT = 3 };

// 0 asks for a pool buffer (an own allocation when the pool cannot serve); any
// other value for an own allocation.
typedef int SMStorageHint;
enum { SM_TEMP = 0, SM_OWN = 1 };

enum { SMBUF_OWN = 1, SMBUF_POOL = 2 };

class GLOBSTRMGR {
public:
    explicit GLOBSTRMGR(RVSCLS* cls);
    virtual ~GLOBSTRMGR();

    char* GetPlatBuf(long chars, SMStorageHint hint);   // chars + 1 bytes
    WCHAR* GetIntBuf(long chars, SMStorageHint hint);   // 2 chars + 2 bytes
    void ReleasePlatBuf(char* buf) { Release(buf); }
    void ReleaseIntBuf(WCHAR* buf) { Release(buf); }
    WCHAR* GetIntCopy(WCHAR* s);

    // New strings; null for a null source. The caller releases them.
    char* GetPlatFromInt(const WCHAR* s, SMStorageHint hint);
    WCHAR* GetIntFromPlat(const char* p, SMStorageHint hint);
    void XlatePlatToInt(const char* p, WCHAR* out);

    long IntCharCount(const WCHAR* s);
    long IntByteCount(const WCHAR* s);
    long PlatCharCount(const char* p);
    long PlatByteCount(const char* p);

    void InitTempBuffers();
    // Makes a buffer of `size` bytes and `kind`; a pool buffer takes slot `index`.
    void* CreateBuf(int index, long size, int kind);
    RVSCLS* CharSetObject() const { return cls; }

    // What a manager keeps before each buffer it lends: a mark that tells its
    // buffers from other strings, the holders and the kind.
    struct Hidden {
        DWORD mark;
        WORD uses;
        BYTE kind;
        BYTE spare;
    };
    // The hidden part of a lent buffer; null for any other string.
    static Hidden* HiddenOf(const void* buf);
    static int UseCount(const void* buf) {
        Hidden* h = HiddenOf(buf);
        return h ? h->uses : 0;
    }
    static int Kind(const void* buf) {
        Hidden* h = HiddenOf(buf);
        return h ? h->kind : 0;
    }
    const void* SlotBuffer(int index) const { return slots[index].buffer; }
    long SlotSize(int index) const { return slots[index].size; }

protected:
    struct Slot {
        void* buffer;  // the data, after the hidden bytes
        long size;     // data bytes
    };
    // Lends `size` bytes as the hint asks (pool slots 0, 1, 2 in turn).
    void* Lend(long size, SMStorageHint hint);
    void Release(void* buf);
    // One more holder of a lent buffer; a copy (as the hint asks) for any other
    // string, or when the buffer has as many holders as it can count.
    void* Share(const void* buf, long bytes, SMStorageHint hint);
    // Translates `src` of set `from` into a new buffer of set `to`.
    void* Convert(const void* src, long chars, int from, int to, SMStorageHint hint);
    void FreePool();

    RVSCLS* cls;
    Slot slots[PCI_TEMP_BUF_CNT];
};

class STRMGR : public GLOBSTRMGR {
public:
    // Client set 1, 2 or 3 as given, anything else 0; needs the panel object's set
    // object, which it switches to the client set.
    explicit STRMGR(int clientSet);
    ~STRMGR() override;

    void* GetCliFromInt(WCHAR* s, SMStorageHint hint);
    WCHAR* GetIntFromCli(const void* c, SMStorageHint hint);
    char* GetPlatFromCli(const void* c, SMStorageHint hint);
    void* GetCliFromPlat(char* p, SMStorageHint hint);
    void XlateIntToCli(const WCHAR* s, void* out);
    void* GetCliBuf(long bytes, SMStorageHint hint);
    void ReleaseCliBuf(void* buf) { Release(buf); }

    long CliNullTermSize() const;
    long CliCharCount(const void* c);
    long CliByteCount(const void* c);
    void CliStrcpy(void* dst, const void* src);
    void CliStrncpy(void* dst, const void* src, long bytes);
    void CalcCliBufSizeFromPlat(long* size) const;
    int ClientSet() const { return clientSet; }

private:
    int clientSet;
};

// Most bytes that one character takes in `set` (buffer sizing).
long SMMaxCharBytes(int set);
// Terminator bytes of `set`.
long SMTermSize(int set);

// Copies the zero-terminated byte string at *cursor of compiled page data into
// `dst` (terminator included), moves the cursor past it and answers the position
// in `dst` after the copied terminator.
char* TPCReadString(const BYTE** cursor, char* dst);
