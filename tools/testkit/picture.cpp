// PNG writing without a compression library: the image data goes into stored
// (uncompressed) deflate blocks, which every PNG reader accepts.
#include "picture.h"

#include <cstdio>
#include <vector>

namespace testkit {
namespace {

// Encodes pixels as a PNG file and, for a window, fetches those pixels first. SaveWindowPng makes
// the window repaint, copies it into a 32-bit bitmap and passes the bits to WritePng. WritePng
// lays out filtered RGB rows, has StoredZlib wrap them, and builds the whole file in memory
// through PutChunk before opening the output. Crc32 supplies the checksum of each chunk and fills
// its table on first use.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static uint32_t table[256];
    // Entry 1 marks the table as built, because entry 0 is zero even afterwards.
    if (!table[1]) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < size; i++)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value)
{
    // Most significant byte first, as PNG wants: 80 becomes 00 00 00 50.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body)
{
    PutBig32(out, uint32_t(body.size()));
    // Taken after the length is written, because a chunk's checksum covers its type and body but
    // not its length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks (at most 65,535 bytes each) with its Adler-32.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    // The body runs at least once, so empty input still gets the final block a stream must have.
    // 90,100 bytes make two blocks, of 65,535 and 24,565.
    do {
        size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        bool last = at + n == raw.size();
        // Bit 0 marks the final block and the zero type bits mean stored. The length and its
        // complement follow, low byte first.
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    // Both sums stay below 65521, so each fits its 16-bit half of the checksum.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);
    return z;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || !pixels)
        return false;
    std::vector<uint8_t> raw;
    // One filter byte and three colour bytes per pixel in each row: 80 x 40 takes 40 * 241 = 9,640
    // bytes.
    raw.reserve(size_t(height) * (1 + size_t(width) * 3));
    for (int y = 0; y < height; y++) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[size_t(y) * width + x];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
        }
    }
    std::vector<uint8_t> header;
    PutBig32(header, uint32_t(width));
    PutBig32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", StoredZlib(raw));
    PutChunk(file, "IEND", {});

    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first in the expression so the file is closed even after a short write, and a
    // failure to flush on closing counts too.
    return fclose(out) == 0 && written;
}

bool SaveWindowPng(HWND window, const std::string& path)
{
    RECT frame;
    if (!IsWindow(window) || !GetWindowRect(window, &frame))
        return false;
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0)
        return false;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!memory || !bitmap) {
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
        return false;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Read back what the window and its children painted: PrintWindow only
    // draws what answers WM_PRINTCLIENT, which most controls and panes do not.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The window DC includes the frame, so its origin and size match the rectangle from
    // GetWindowRect. RDW_UPDATENOW has already had the painting done before RedrawWindow returned.
    HDC source = GetWindowDC(window);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
    // GDI may batch drawing, so the copy must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    bool saved = WritePng(path, width, height, static_cast<const uint32_t*>(bits));
    // The bits belong to the bitmap, so it is deleted only after WritePng, and only once it is no
    // longer selected into the DC.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return saved;
}

}  // namespace testkit
