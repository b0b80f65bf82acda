// The built-in icons: 8 x 8 drawings doubled to 16 x 16, each in its own colour.
#include "icons.h"

#include "corelib.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns small character drawings into GIF pictures in memory and, on request, wraps one in a
// graphic record on disk. IconGif looks the drawing up, lays down the GIF header and colours, and
// feeds each pixel through CodeWriter, whose packed bytes are then cut into sub-blocks.
// WriteIconFile calls IconGif first, so an unknown name fails before a file is opened. The
// drawings are constant and the working buffers are local, so calls share no changing state.
const int kSide = 16;

struct IconArt {
    const char* name;
    unsigned char rgb[3];
    const char* rows[8];  // '#' the icon's colour, anything else white
};

const IconArt kIcons[] = {
    {"binary", {0x40, 0x40, 0x40}, {"########", "#.#..#.#", "########", "#..##..#", "########", "#.#.#..#", "########", "........"}},
    {"error", {0xC0, 0x00, 0x00}, {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}},
    {"folder", {0xC0, 0x90, 0x20}, {"........", "###.....", "#..####.", "#......#", "#......#", "#......#", "########", "........"}},
    {"graphic", {0x20, 0x80, 0x20}, {"########", "#......#", "#.#....#", "#...#..#", "#..###.#", "#.#####.", "########", "........"}},
    {"noerror", {0x00, 0xA0, 0x00}, {"........", ".......#", "......#.", ".....#..", "#...#...", ".#.#....", "..#.....", "........"}},
    {"mpeg", {0x80, 0x20, 0x80}, {"########", "#.#..#.#", "########", "#......#", "#......#", "########", "#.#..#.#", "########"}},
    {"sound", {0x20, 0x60, 0xC0}, {"....#...", "....##..", "....#.#.", "....#...", "....#...", "..###...", ".####...", "..##...."}},
    {"text", {0x30, 0x30, 0x90}, {"######..", "#....##.", "#.##..#.", "#.....#.", "#.###.#.", "#.....#.", "#######.", "........"}},
    {"unknown", {0x70, 0x70, 0x70}, {"..####..", ".#....#.", "......#.", ".....#..", "....#...", "........", "....#...", "........"}},
    {"www-link", {0x00, 0x60, 0xC0}, {"..####..", ".#.##.#.", "#..##..#", "########", "#..##..#", ".#.##.#.", "..####..", "........"}},
    {"index", {0x90, 0x50, 0x10}, {"..###...", ".#...#..", ".#...#..", "..###...", "....##..", ".....##.", "......##", "........"}},
    {"directory", {0xA0, 0x80, 0x10}, {"###.....", "#..####.", "#......#", "########", "#......#", "#......#", "########", "........"}},
    {"image", {0x10, 0x90, 0x90}, {"########", "#......#", "#.##...#", "#.##.#.#", "#...###.", "#.######", "########", "........"}},
};

const IconArt* Find(const char* name)
{
    for (const IconArt& icon : kIcons)
        if (name && strcmp(icon.name, name) == 0)
            return &icon;
    return nullptr;
}

// Writes LZW codes of 3 bits, least significant bit first, into GIF sub-blocks.
class CodeWriter {
public:
    CodeWriter(unsigned char* out, size_t size) : out_(out), size_(size) {}
    // New codes go in above the bits still waiting, and full bytes leave from the bottom. Codes 4,
    // 1, 1 on an empty writer make 4 + 8 + 64 = 0x4C; the ninth bit stays for the next byte.
    void Code(unsigned code)
    {
        bits_ |= code << count_;
        count_ += 3;
        while (count_ >= 8) {
            Byte((unsigned char)bits_);
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // Sends the last partial byte with zeros in its upper bits. Without this call the end of the
    // code stream would stay in bits_.
    void Flush()
    {
        if (count_)
            Byte((unsigned char)bits_);
        bits_ = count_ = 0;
    }
    size_t used() const { return used_; }
    bool ok() const { return ok_; }

private:
    // Once the buffer is full, further bytes are dropped and ok_ stays false, so the caller can
    // test once at the end instead of after each code.
    void Byte(unsigned char b)
    {
        if (used_ >= size_)
            ok_ = false;
        else
            out_[used_++] = b;
    }
    unsigned char* out_;
    size_t size_, used_ = 0;
    unsigned bits_ = 0, count_ = 0;
    bool ok_ = true;
};

}  // namespace

bool IconGif(const char* name, unsigned char* gif, size_t size, size_t* length)
{
    const IconArt* icon = Find(name);
    if (!icon)
        return false;
    std::string bytes("GIF87a", 6);
    const unsigned char screen[] = {kSide, 0, kSide, 0, 0x80, 0, 0};  // 2-colour global table
    bytes.append((const char*)screen, sizeof screen);
    bytes.append((const char*)icon->rgb, 3);
    bytes.append("\xFF\xFF\xFF", 3);
    const unsigned char descriptor[] = {',', 0, 0, 0, 0, kSide, 0, kSide, 0, 0, 2};  // then LZW minimum code size 2
    bytes.append((const char*)descriptor, sizeof descriptor);
    // A clear code before every second pixel keeps every code 3 bits wide: no
    // table to keep, and the picture is small anyway.
    unsigned char data[256];
    // 128 clear codes, 256 pixels and one end code are 385 codes, or 1155 bits, so 145 of the 256
    // bytes get used.
    CodeWriter codes(data, sizeof data);
    const unsigned kClear = 4, kEnd = 5;
    for (int i = 0; i < kSide * kSide; i++) {
        if (i % 2 == 0)
            codes.Code(kClear);
        int row = i / kSide / 2, column = i % kSide / 2;
        // Index 0 is the icon's colour because its RGB bytes went into the colour table before
        // white.
        codes.Code(icon->rows[row][column] == '#' ? 0 : 1);
    }
    codes.Code(kEnd);
    codes.Flush();
    if (!codes.ok())
        return false;
    // Each sub-block starts with its length in one byte, hence the limit of 255. An icon's 145
    // bytes fit in one, and the whole GIF comes to 178 bytes.
    for (size_t at = 0; at < codes.used(); at += 255) {
        size_t part = codes.used() - at < 255 ? codes.used() - at : 255;
        bytes += (char)part;
        bytes.append((const char*)data + at, part);
    }
    bytes += '\0';
    bytes += ';';
    if (bytes.size() > size)
        return false;
    memcpy(gif, bytes.data(), bytes.size());
    *length = bytes.size();
    return true;
}

bool WriteIconFile(const char* name, const char* path)
{
    unsigned char gif[512];
    size_t length;
    if (!path || !IconGif(name, gif, sizeof gif, &length))
        return false;
    FILE* out = fopen(path, "wb");
    if (!out)
        return false;
    uint16_t side = kSide;
    CDHEADER header = {CDSIG_GRAPHIC, (uint16_t)(sizeof header + 2 * sizeof side + length)};
    bool written = fwrite(&header, sizeof header, 1, out) == 1 && fwrite(&side, sizeof side, 1, out) == 1 &&
                   fwrite(&side, sizeof side, 1, out) == 1 && fwrite(gif, length, 1, out) == 1;
    // fclose stands first so that the file is closed even after a failed write, and an error while
    // flushing the last bytes also counts as failure.
    return fclose(out) == 0 && written;
}
