// RTF to rich text: the text of each RTF paragraph becomes a paragraph
// record and its text records; groups that hold no body text are passed over.
#include <windows.h>

#include <corelib.h>
#include <rtfconv.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Reads an RTF file into memory, scans it once and writes the text found as paragraph and text
// records. Convert tracks groups on a stack and hands characters and paragraph breaks to a Writer,
// which buffers text and builds the records. RTF2CD opens the output only after Convert has
// accepted the input and Finish has flushed the last text. This constant fills the four bytes
// ahead of the characters in each text record.
const uint32_t kFont = 0x0A000001;

bool ReadAll(const char *path, std::string &bytes)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return false;
    char buffer[8192];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    fclose(file);
    return true;
}

// Paragraphs are written when text follows them, so that the \par ending
// the last paragraph begins none.
class Writer {
public:
    // Flushes first, so text gathered so far lands ahead of the new paragraph's record. The
    // paragraph itself is only counted here and written by the next Char.
    void Paragraph()
    {
        Flush();
        pending_++;
    }
    void Char(char c)
    {
        // Several breaks in a row each get their record, so blank paragraphs between texts
        // survive: two \par before a letter write two paragraph records.
        for (; pending_ > 0; pending_--) {
            uint16_t style = 0;
            Record(CDSIG_PARAGRAPH, &style, sizeof style);
        }
        text_ += c;
    }
    // Must be called before the records are used, since the last text is still in text_.
    // Paragraphs still pending are left out.
    const std::vector<uint8_t> &Finish()
    {
        Flush();
        return bytes_;
    }

private:
    void Flush()
    {
        // One record holds at most 65,535 bytes.
        for (size_t at = 0; at < text_.size(); at += 60000) {
            std::string part = text_.substr(at, 60000);
            std::vector<uint8_t> body(4 + part.size());
            memcpy(body.data(), &kFont, 4);
            memcpy(body.data() + 4, part.data(), part.size());
            Record(CDSIG_TEXT, body.data(), body.size());
        }
        text_.clear();
    }
    // The stored length includes the header and is cut to 16 bits, so callers must keep the body
    // small enough.
    void Record(uint16_t signature, const void *body, size_t length)
    {
        CDHEADER header = {signature, (uint16_t)(sizeof header + length)};
        const uint8_t *h = (const uint8_t *)&header;
        bytes_.insert(bytes_.end(), h, h + sizeof header);
        bytes_.insert(bytes_.end(), (const uint8_t *)body, (const uint8_t *)body + length);
    }
    std::string text_;
    std::vector<uint8_t> bytes_;
    int pending_ = 0;
};

// Matches whole control words, case included; a match makes Convert drop the text up to the end of
// the enclosing group.
bool Skipped(const std::string &word)
{
    static const char *const kDestinations[] = {"fonttbl", "colortbl", "stylesheet", "info",    "pict",
                                                "object",  "header",   "footer",     "headerl", "headerr",
                                                "footerl", "footerr",  "footnote",   "fldinst", "themedata",
                                                "listtable", "listoverridetable", "generator", "xmlnstbl"};
    for (const char *name : kDestinations)
        if (word == name)
            return true;
    return false;
}

// Converts the RTF text; false when it is no RTF.
bool Convert(const std::string &rtf, Writer &out)
{
    size_t at = rtf.find_first_not_of(" \t\r\n");
    if (at == std::string::npos || rtf.compare(at, 6, "{\\rtf1") != 0)
        return false;
    struct State {
        bool skip;
        int unicodeSkip;
    };
    std::vector<State> stack;
    State state = {false, 1};
    int pendingSkip = 0;  // characters still to drop after \uN
    // Queues the first paragraph, so text that precedes any \par still gets a paragraph record.
    out.Paragraph();
    for (size_t i = at; i < rtf.size(); i++) {
        char c = rtf[i];
        if (c == '{') {
            stack.push_back(state);
            continue;
        }
        if (c == '}') {
            // The brace that closes the outermost group empties the stack; a further one has no
            // partner and ends the conversion.
            if (stack.empty())
                break;
            state = stack.back();
            stack.pop_back();
            continue;
        }
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            // Fallback characters are used up before the skip test, so the count runs down in
            // skipped groups too.
            if (pendingSkip > 0)
                pendingSkip--;
            else if (!state.skip)
                out.Char(c);
            continue;
        }
        if (++i >= rtf.size())
            break;
        c = rtf[i];
        if (c == '\\' || c == '{' || c == '}') {
            if (pendingSkip > 0)
                pendingSkip--;
            else if (!state.skip)
                out.Char(c);
            continue;
        }
        if (c == '\'') {
            if (i + 2 >= rtf.size())
                break;
            char hex[3] = {rtf[i + 1], rtf[i + 2], 0};
            // Leaves i on the second hex digit; the loop's own step moves past it.
            i += 2;
            if (pendingSkip > 0)
                pendingSkip--;
            else if (!state.skip)
                out.Char((char)strtoul(hex, nullptr, 16));
            continue;
        }
        if (c == '*') {
            state.skip = true;
            continue;
        }
        if (c == '~') {
            if (!state.skip)
                out.Char(' ');
            continue;
        }
        // A backslash at a line end acts as \par. With CR LF the CR makes the paragraph and the LF
        // is passed over on the next round.
        if (c == '\r' || c == '\n') {
            if (!state.skip)
                out.Paragraph();
            continue;
        }
        if (!isalpha((unsigned char)c))
            continue;  // \- \_ \| and other symbols carry no text here
        std::string word;
        while (i < rtf.size() && isalpha((unsigned char)rtf[i]))
            word += rtf[i++];
        std::string digits;
        if (i < rtf.size() && (rtf[i] == '-' || isdigit((unsigned char)rtf[i])))
            while (i < rtf.size() && (digits.empty() ? (rtf[i] == '-' || isdigit((unsigned char)rtf[i]))
                                                     : isdigit((unsigned char)rtf[i])))
                digits += rtf[i++];
        // A single space ends the control word and is swallowed. Any other delimiter is stepped
        // back over, so that the loop's increment lands on it: in \par\tab the second backslash is
        // read again.
        if (i >= rtf.size() || rtf[i] != ' ')
            i--;  // the delimiter belongs to the text
        long number = digits.empty() ? 0 : strtol(digits.c_str(), nullptr, 10);
        if (Skipped(word)) {
            state.skip = true;
        } else if (state.skip) {
            continue;
        } else if (word == "par" || word == "sect" || word == "line" || word == "row") {
            out.Paragraph();
        } else if (word == "tab" || word == "cell") {
            out.Char('\t');
        } else if (word == "uc") {
            state.unicodeSkip = (int)number;
        } else if (word == "u") {
            // Codes above 32767 are written as negative numbers: -3913 stands for 61623. Codes
            // from 256 up do not fit one byte and become '?', while 233 becomes byte 0xE9.
            long code = number < 0 ? number + 65536 : number;
            out.Char(code < 256 ? (char)code : '?');
            pendingSkip = state.unicodeSkip;
        } else if (word == "emdash" || word == "endash") {
            out.Char(word == "emdash" ? '\x97' : '\x96');
        } else if (word == "lquote" || word == "rquote") {
            out.Char(word == "lquote" ? '\x91' : '\x92');
        } else if (word == "ldblquote" || word == "rdblquote") {
            out.Char(word == "ldblquote" ? '\x93' : '\x94');
        } else if (word == "bullet") {
            out.Char('\x95');
        }
    }
    return true;
}

}  // namespace

extern "C" uint16_t __stdcall RTF2CD(RTF2CDPARAMS *params)
{
    if (!params)
        return RTFCONV_NO_INPUT;
    char input[sizeof params->input + 1] = "", output[sizeof params->output + 1] = "";
    memcpy(input, params->input, sizeof params->input);
    memcpy(output, params->output, sizeof params->output);
    std::string rtf;
    if (!*input || !ReadAll(input, rtf))
        return RTFCONV_NO_INPUT;
    Writer writer;
    if (!Convert(rtf, writer))
        return RTFCONV_BAD_INPUT;
    const std::vector<uint8_t> &records = writer.Finish();
    FILE *file = output[0] ? fopen(output, "wb") : nullptr;
    if (!file)
        return RTFCONV_NO_OUTPUT;
    // Input without any text gives no records, and the empty output file then counts as written.
    bool written = records.empty() || fwrite(records.data(), 1, records.size(), file) == records.size();
    if (fclose(file) != 0 || !written) {
        DeleteFileA(output);
        return RTFCONV_NO_OUTPUT;
    }
    return 0;
}
