// Service registry, 'MEM ', 'SAM ', 'FILE' and 'DLIB'.
#include <cstring>
#include <string>

#include "rvsupport_fixture.h"

// Checks the DLL's services from outside: identity and use counts for all five, then one working
// sequence each for memory, named handles, files and loaded libraries. The later tests take their
// service with init_, call it by method number through VXSCall and finish with term_. Handles of 0
// stand for failure throughout.
TEST_F(RvSupport, ServicesAreCountedAndUnknownIdsRefused) {
    for (DWORD id : {VXS_MEM, VXS_SAM, VXS_FILE, VXS_DLIB, VXS_CLS}) {
        VXSObject* s = init_(id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(VXSCall<DWORD>(s, VXS_METHOD_ID), id);
        EXPECT_EQ(getPtr_(id), s);
        EXPECT_EQ(term_(id), 0u);
        EXPECT_EQ(term_(id), 1u) << "a second end has no use left to end";
        EXPECT_EQ(getPtr_(id), s) << "the object outlives its uses";
    }
    EXPECT_EQ(init_(VXS_ID('N', 'O', 'P', 'E')), nullptr);
    EXPECT_EQ(getPtr_(VXS_ID('N', 'O', 'P', 'E')), nullptr);
}

TEST_F(RvSupport, MemoryBlocksAreZeroed) {
    VXSObject* mem = init_(VXS_MEM);
    unsigned char* p = VXSCall<unsigned char*>(mem, VXSMEM_ALLOC, (DWORD)300);
    ASSERT_NE(p, nullptr);
    // A lower bound, because an allocator may round 300 bytes up.
    EXPECT_GE(VXSCall<DWORD>(mem, VXSMEM_SIZE, (void*)p), 300u);
    // Stops at the first byte that is not zero instead of reporting up to 300 failures.
    for (int i = 0; i < 300; i++) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(VXSCall<DWORD>(mem, VXSMEM_FREE, (void*)p), 0u);
    term_(VXS_MEM);
}

TEST_F(RvSupport, NamedHandlesShareOneEntry) {
    VXSObject* sam = init_(VXS_SAM);
    DWORD a = VXSCall<DWORD>(sam, VXSSAM_OPEN, "KELD10", (DWORD)0);
    DWORD b = VXSCall<DWORD>(sam, VXSSAM_OPEN, "KELD10", (DWORD)0);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(VXSCall<DWORD>(sam, VXSSAM_COUNT, a), 2u);
    EXPECT_NE(VXSCall<DWORD>(sam, VXSSAM_OPEN, "OTHER", (DWORD)0), a);
    // Both variables hold the same handle, so these two closes take its count from 2 to 0.
    VXSCall<DWORD>(sam, VXSSAM_CLOSE, a);
    VXSCall<DWORD>(sam, VXSSAM_CLOSE, b);
    EXPECT_EQ(VXSCall<DWORD>(sam, VXSSAM_COUNT, a), 0u);
    EXPECT_EQ(VXSCall<DWORD>(sam, VXSSAM_OPEN, "", (DWORD)0), 0u);
    // The cast gives the argument the type of a string pointer, as in the other opens.
    EXPECT_EQ(VXSCall<DWORD>(sam, VXSSAM_OPEN, (const char*)nullptr, (DWORD)0), 0u);
    term_(VXS_SAM);
}

TEST_F(RvSupport, FilesRoundTripAndMissingFilesFail) {
    VXSObject* file = init_(VXS_FILE);
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "rvsupport_file_test.txt";
    // Mode 1 is used for writing and 0 for reading. The writer is closed before the file is opened
    // again.
    DWORD w = VXSCall<DWORD>(file, VXSFILE_OPEN, path.c_str(), (DWORD)1);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(VXSCall<LONG>(file, VXSFILE_WRITE, w, (const void*)"hello", (DWORD)5), 5);
    VXSCall<DWORD>(file, VXSFILE_CLOSE, w);
    DWORD r = VXSCall<DWORD>(file, VXSFILE_OPEN, path.c_str(), (DWORD)0);
    char buf[16] = {};
    // Asks for 16 bytes of a 5-byte file, so the count returned is that of a short read. The
    // zeroed buffer terminates the text.
    EXPECT_EQ(VXSCall<LONG>(file, VXSFILE_READ, r, (void*)buf, (DWORD)sizeof buf), 5);
    EXPECT_STREQ(buf, "hello");
    VXSCall<DWORD>(file, VXSFILE_CLOSE, r);
    DeleteFileA(path.c_str());
    // With the file deleted, an open for reading has to fail and not create it.
    EXPECT_EQ(VXSCall<DWORD>(file, VXSFILE_OPEN, path.c_str(), (DWORD)0), 0u);
    term_(VXS_FILE);
}

TEST_F(RvSupport, LibrariesLoadAndResolve) {
    VXSObject* dlib = init_(VXS_DLIB);
    DWORD k = VXSCall<DWORD>(dlib, VXSDLIB_LOAD, "kernel32.dll");
    ASSERT_NE(k, 0u);
    EXPECT_NE(VXSCall<DWORD>(dlib, VXSDLIB_PROC, k, "GetTickCount"), 0u);
    EXPECT_EQ(VXSCall<DWORD>(dlib, VXSDLIB_PROC, k, "NoSuchEntry"), 0u);
    EXPECT_EQ(VXSCall<DWORD>(dlib, VXSDLIB_LOAD, "no-such-library.dll"), 0u);
    VXSCall<DWORD>(dlib, VXSDLIB_FREE, k);
    term_(VXS_DLIB);
}
