// The GIF import filter: the picture's size from its screen descriptor, and
// the GIF itself, kept in one graphic record of a rich-text file.
#include "corelib.h"
#include "gifimport.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Reads the whole GIF into memory and checks its signature and size before opening the output
// named in `params`, so rejected input leaves an existing output file untouched.
extern "C" uint16_t __stdcall GifImport(GIFIMPORTPARAMS* params, uint16_t mode, uint32_t, uint32_t,
                                        const char* gifPath)
{
    if (!params || !gifPath || mode != GIFIMPORT_TO_RICHTEXT)
        return GIFIMPORT_NO_INPUT;
    FILE* in = fopen(gifPath, "rb");
    if (!in)
        return GIFIMPORT_NO_INPUT;
    std::vector<uint8_t> gif;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        gif.insert(gif.end(), buffer, buffer + n);
    fclose(in);
    // Ten bytes cover the signature (0-5) and the width and height (6-9) read below.
    if (gif.size() < 10 || (memcmp(gif.data(), "GIF87a", 6) != 0 && memcmp(gif.data(), "GIF89a", 6) != 0))
        return GIFIMPORT_NOT_GIF;
    const size_t body = 2 * sizeof(uint16_t) + gif.size();
    // The record's length field is 16 bits and counts the header too; a larger body would wrap in
    // the cast below.
    if (body > 0xFFFF - sizeof(CDHEADER))
        return GIFIMPORT_TOO_LARGE;
    // One byte longer than the field, which may be full without a terminator.
    char output[sizeof params->output + 1];
    memcpy(output, params->output, sizeof params->output);
    output[sizeof params->output] = 0;
    FILE* out = fopen(output, "wb");
    if (!out)
        return GIFIMPORT_NO_OUTPUT;
    CDHEADER header = {CDSIG_GRAPHIC, (uint16_t)(sizeof header + body)};
    // Low byte first: 0x40, 0x01 gives 320.
    uint16_t width = (uint16_t)(gif[6] | gif[7] << 8), height = (uint16_t)(gif[8] | gif[9] << 8);
    bool written = fwrite(&header, sizeof header, 1, out) == 1 && fwrite(&width, sizeof width, 1, out) == 1 &&
                   fwrite(&height, sizeof height, 1, out) == 1 && fwrite(gif.data(), gif.size(), 1, out) == 1;
    // fclose comes first so it runs even after a failed write; it flushes buffered data, so its
    // failure counts too.
    written = fclose(out) == 0 && written;
    return written ? 0 : GIFIMPORT_NO_OUTPUT;
}
