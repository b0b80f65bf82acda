// The script text stream: sizes, growth by pages, piecewise reads.
#include "fixture.h"

namespace {

TEST(VStream, ReadStreamOfSizeZeroReadsNothing)
{
    // The arguments 0, 1 make a read stream and 1, 0 a write stream. With size 0 no buffer exists,
    // so Read must cope with a zero handle and still set got.
    VStream stream(0, 1);
    ASSERT_EQ(stream.InitStream(0), 0);
    EXPECT_EQ(stream.GetBufferHandle(), 0u);
    EXPECT_EQ(stream.GetSize(), 0u);
    uint8_t byte = 0;
    uint32_t got = 99;
    EXPECT_EQ(stream.Read(&byte, 1, &got), 0);
    EXPECT_EQ(got, 0u);
}

// The buffer size is (written / 4096 + 1) * 4096: 0 bytes give 4096, while 4096 and 4097 bytes
// both give 8192.
TEST(VStream, WriteStreamGrowsByWholePagesPlusOne)
{
    VStream stream(1, 0);
    ASSERT_EQ(stream.InitStream(0), 0);
    EXPECT_EQ(stream.size, 4096u);
    std::vector<uint8_t> data(4096, 'a');
    ASSERT_EQ(stream.Write(data.data(), 4096), 0);
    EXPECT_EQ(stream.size, 8192u) << "an exact multiple still gains a page";
    ASSERT_EQ(stream.Write(data.data(), 1), 0);
    EXPECT_EQ(stream.size, 8192u);
    EXPECT_EQ(stream.GetSize(), 4097u) << "a write stream's size is what was written";
    uint32_t held = 0;
    OSMemGetSize(stream.GetBufferHandle(), &held);
    // The memory block may be larger than requested, so only a lower bound is checked.
    EXPECT_GE(held, 8192u);
}

TEST(VStream, ReadsInPiecesUpToTheEnd)
{
    VStream stream(0, 1);
    ASSERT_EQ(stream.InitStream(10), 0);
    // The test fills the buffer through its handle and unlocks it before reading. Ten bytes then
    // arrive as 4, 4 and 2, and a further read gives 0.
    memcpy(OSLockObject(stream.GetBufferHandle()), "0123456789", 10);
    OSUnlockObject(stream.GetBufferHandle());
    char piece[8] = {};
    uint32_t got = 0;
    stream.Read(reinterpret_cast<uint8_t *>(piece), 4, &got);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(piece, 4), "0123");
    stream.Read(reinterpret_cast<uint8_t *>(piece), 4, &got);
    stream.Read(reinterpret_cast<uint8_t *>(piece), 4, &got);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(piece, 2), "89");
    stream.Read(reinterpret_cast<uint8_t *>(piece), 4, &got);
    EXPECT_EQ(got, 0u);
}

TEST(VStream, WriteWithoutBufferIsReportedAndRefused)
{
    // InitStream is deliberately not called, so there is no buffer. The refused write must leave
    // the written size at 0.
    VStream stream(1, 1);
    uint32_t before = OSAssertCount();
    EXPECT_NE(stream.Write(reinterpret_cast<const uint8_t *>("x"), 1), 0);
    EXPECT_EQ(OSAssertCount(), before + 1);
    EXPECT_EQ(idetest::LastAssert(), "hMem!=0L (vstream)");
    EXPECT_EQ(stream.GetSize(), 0u);
}

} // namespace
