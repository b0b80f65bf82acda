// Window pictures: what a window painted comes out of the PNG file at its place.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "picture.h"

namespace {

// Checks the PNG writer by decoding its files with a small reader and comparing single pixels with
// what was drawn. ReadPng joins the IDAT bodies and strips the stored-block headers, leaving the
// rows that Image::At indexes. Two tests capture real windows painted by the window procedures
// here, one with a child that paints only on WM_PAINT. The last feeds WritePng directly with an
// image too big for one block, then tries input that must be refused.
uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rows;  // filter byte, then RGB triples, per row
    uint32_t At(int x, int y) const {
        // Skips whole rows, then this row's filter byte: at width 80, pixel (5, 20) starts at 20 *
        // 241 + 1 + 15 = 4836.
        const uint8_t* p = &rows[size_t(y) * (1 + width * 3) + 1 + x * 3];
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

// Reads back the files WritePng makes: RGB, stored deflate blocks.
bool ReadPng(const std::string& path, Image* image)
{
    FILE* in = fopen(path.c_str(), "rb");
    if (!in) return false;
    std::vector<uint8_t> file;
    for (int c; (c = fgetc(in)) != EOF;) file.push_back(uint8_t(c));
    fclose(in);
    if (file.size() < 8 || memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8)) return false;
    std::vector<uint8_t> z;
    // Length, type and checksum take 12 bytes, the least a chunk can occupy.
    for (size_t at = 8; at + 12 <= file.size();) {
        uint32_t size = Big32(&file[at]);
        std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* body = &file[at + 8];
        if (type == "IHDR") {
            image->width = int(Big32(body));
            image->height = int(Big32(body + 4));
            // Bit depth 8 and colour type 2 (RGB) are required, because At assumes three bytes per
            // pixel.
            if (body[8] != 8 || body[9] != 2) return false;
        } else if (type == "IDAT") {
            z.insert(z.end(), body, body + size);
        }
        at += 12 + size;
    }
    // Starts after the two-byte zlib header. Each block has five bytes before its data: the flag
    // byte, the length and the length's complement.
    for (size_t at = 2; at + 5 <= z.size();) {
        size_t n = z[at + 1] | z[at + 2] << 8;
        image->rows.insert(image->rows.end(), z.begin() + at + 5, z.begin() + at + 5 + n);
        bool last = z[at] & 1;
        at += 5 + n;
        // What follows the final block is the Adler-32, not another block.
        if (last) break;
    }
    // The rows must fill the image exactly; 300 x 100 needs 100 * 901 = 90,100 bytes.
    return image->rows.size() == size_t(image->height) * (1 + image->width * 3);
}

LRESULT CALLBACK PaintTwoHalves(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_PAINT || message == WM_PRINTCLIENT) {
        PAINTSTRUCT ps;
        // WM_PRINTCLIENT brings its own DC in wParam, so BeginPaint and EndPaint apply to WM_PAINT
        // only.
        HDC dc = message == WM_PAINT ? BeginPaint(window, &ps) : reinterpret_cast<HDC>(w);
        RECT r;
        GetClientRect(window, &r);
        RECT left = {0, 0, r.right / 2, r.bottom}, right = {r.right / 2, 0, r.right, r.bottom};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &left, red);
        FillRect(dc, &right, blue);
        DeleteObject(red);
        DeleteObject(blue);
        if (message == WM_PAINT) EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

TEST(WindowPicture, PaintedColoursComeOutAtTheirPlaces)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PaintTwoHalves;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PictureTestWindow";
    RegisterClassA(&wc);
    // A popup without a border has no frame, so client coordinates equal picture coordinates and
    // the colours meet at x = 40.
    HWND window = CreateWindowA("PictureTestWindow", "", WS_POPUP | WS_VISIBLE, 10, 10, 80, 40,
                                nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // With 0 as its number this call picks an unused name and creates the file, which the PNG
    // writer then overwrites.
    GetTempFileNameA(dir, "png", 0, path);

    ASSERT_TRUE(testkit::SaveWindowPng(window, path));
    Image image;
    ASSERT_TRUE(ReadPng(path, &image));
    EXPECT_EQ(80, image.width);
    EXPECT_EQ(40, image.height);
    // Both samples lie well away from the colour boundary, one in each half.
    EXPECT_EQ(0xFF0000u, image.At(5, 20));
    EXPECT_EQ(0x0000FFu, image.At(75, 20));
    DestroyWindow(window);
    DeleteFileA(path);
}

// Leaves WM_PRINTCLIENT to the default procedure, so its green appears only through a real
// WM_PAINT.
LRESULT CALLBACK PaintGreenOnly(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
        FillRect(dc, &ps.rcPaint, green);
        DeleteObject(green);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

TEST(WindowPicture, ChildWindowsThatOnlyPaintComeOutToo)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PaintGreenOnly;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PictureGreenChild";
    RegisterClassA(&wc);
    // Registration copies the structure, so it can be reused for the parent with only the
    // procedure and name changed.
    wc.lpfnWndProc = PaintTwoHalves;
    wc.lpszClassName = "PictureTestParent";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("PictureTestParent", "", WS_POPUP | WS_VISIBLE, 10, 10, 80, 40, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    // Covers x 30 to 49 and y 10 to 29 of the parent, so (40, 20) falls inside it and (5, 20)
    // stays on the parent's red half.
    HWND child = CreateWindowA("PictureGreenChild", "", WS_CHILD | WS_VISIBLE, 30, 10, 20, 20, window, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_TRUE(child);
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "png", 0, path);
    ASSERT_TRUE(testkit::SaveWindowPng(window, path));
    Image image;
    ASSERT_TRUE(ReadPng(path, &image));
    // RGB(0, 200, 0) reads back as 0x00C800, since 200 is 0xC8.
    EXPECT_EQ(0x00C800u, image.At(40, 20)) << "the child";
    EXPECT_EQ(0xFF0000u, image.At(5, 20)) << "the parent around it";
    DestroyWindow(window);
    DeleteFileA(path);
}

TEST(WindowPicture, ImagesOverOneStoredBlockAndMissingWindowsFail)
{
    std::vector<uint32_t> pixels(300 * 100);
    // Multiplying by an odd number keeps the low 24 bits distinct for all 30,000 pixels, so a
    // misplaced pixel cannot match by chance.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "png", 0, path);
    ASSERT_TRUE(testkit::WritePng(path, 300, 100, pixels.data()));  // 90,100 bytes of rows
    Image image;
    ASSERT_TRUE(ReadPng(path, &image));
    // The last pixel starts at byte 99 * 901 + 898 = 90,097 of the rows, in the second stored
    // block; the next sample, at 51,727, lies in the first.
    EXPECT_EQ(pixels[99 * 300 + 299], image.At(299, 99));
    EXPECT_EQ(pixels[57 * 300 + 123], image.At(123, 57));
    DeleteFileA(path);

    // Both calls reject their arguments before opening a file, so the path just deleted is not
    // created again.
    EXPECT_FALSE(testkit::SaveWindowPng(nullptr, path));
    EXPECT_FALSE(testkit::WritePng(path, 0, 10, pixels.data()));
}

}  // namespace
