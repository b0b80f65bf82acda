// Rich text to RTF: each paragraph record begins an RTF paragraph, text
// records become escaped RTF text; other records carry nothing RTF keeps.
#include <windows.h>

#include <corelib.h>
#include <rtfconv.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Turns a file of length-prefixed rich text records into an RTF file. CD2RTF loads the whole input
// through ReadAll, walks it header by header and collects the RTF in one string. The output is
// opened only after all records have proved well formed, so bad input leaves an existing output
// file untouched.
bool ReadAll(const char *path, std::vector<uint8_t> &bytes)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return false;
    uint8_t buffer[8192];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(file);
    return true;
}

void Escape(std::string &rtf, const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\\' || c == '{' || c == '}') {
            rtf += '\\';
            rtf += (char)c;
        } else if (c == '\t') {
            rtf += "\\tab ";
        } else if (c == '\r' || c == '\n') {
            // Only the LF makes a break, so CR LF gives one \line and a lone CR vanishes.
            if (c == '\n')
                rtf += "\\line ";
        } else if (c >= 0x80 || c < 0x20) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\'%02x", c);
            rtf += hex;
        } else {
            rtf += (char)c;
        }
    }
}

}  // namespace

extern "C" uint16_t __stdcall CD2RTF(CD2RTFPARAMS *params)
{
    if (!params)
        return RTFCONV_NO_INPUT;
    // One zero byte beyond the field keeps the path terminated even when the caller fills the
    // field completely.
    char input[sizeof params->input + 1] = "", output[sizeof params->output + 1] = "";
    memcpy(input, params->input, sizeof params->input);
    memcpy(output, params->output, sizeof params->output);
    std::vector<uint8_t> records;
    if (!*input || !ReadAll(input, records))
        return RTFCONV_NO_INPUT;
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain\\f0\\fs20 ";
    bool paragraph = false;  // a paragraph has been begun
    for (size_t at = 0; at < records.size();) {
        CDHEADER header;
        if (records.size() - at < sizeof header)
            return RTFCONV_BAD_INPUT;
        memcpy(&header, records.data() + at, sizeof header);
        // A length below the header size could keep the walk from advancing; one beyond the
        // remaining bytes would read past the buffer.
        if (header.length < sizeof header || header.length > records.size() - at)
            return RTFCONV_BAD_INPUT;
        const char *body = (const char *)records.data() + at + sizeof header;
        size_t bodyLength = header.length - sizeof header;
        if (header.signature == CDSIG_PARAGRAPH) {
            // \par separates paragraphs, so the first record adds none; text that comes before any
            // paragraph record counts as a begun paragraph too.
            if (paragraph)
                rtf += "\\par\r\n";
            paragraph = true;
        } else if (header.signature == CDSIG_TEXT && bodyLength >= 4) {
            Escape(rtf, body + 4, bodyLength - 4);
            paragraph = true;
        }
        at += header.length;
    }
    rtf += "\\par\r\n}";
    FILE *file = output[0] ? fopen(output, "wb") : nullptr;
    if (!file)
        return RTFCONV_NO_OUTPUT;
    bool written = fwrite(rtf.data(), 1, rtf.size(), file) == rtf.size();
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts, and a
    // partial file is deleted.
    if (fclose(file) != 0 || !written) {
        DeleteFileA(output);
        return RTFCONV_NO_OUTPUT;
    }
    return 0;
}
