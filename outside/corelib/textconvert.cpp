// Item values as plain text: rich text flattened and wrapped, and abstracts
// of a text shortened to a given length.
#include "corelib.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Breaks one paragraph into lines of at most `width` characters, at blanks where it can.
void Wrap(const std::string& paragraph, uint16_t width, const std::string& delim, std::string& out)
{
    // `at` marks the start of the unwritten rest and never passes the end of the paragraph, so the
    // unsigned subtraction in the loop test cannot wrap. A rest that fits the width is appended
    // whole after the loop.
    size_t at = 0;
    while (paragraph.size() - at > width) {
        // The search starts at the character just past the width, so a word that ends exactly
        // there still fits: with width 5, "hello world" is cut at index 5 into "hello" and
        // "world".
        size_t cut = paragraph.rfind(' ', at + width);
        // No usable blank means one long word, which is split at the full width so that each turn
        // moves forward.
        if (cut == std::string::npos || cut <= at)
            cut = at + width;
        out.append(paragraph, at, cut - at);
        out += delim;
        at = cut;
        // The blanks at a break are swallowed, so that a continued line does not start with them.
        while (at < paragraph.size() && paragraph[at] == ' ')
            at++;
    }
    out.append(paragraph, at, std::string::npos);
}

// Compares whole blank-separated words without regard to case, so a keyword that is only the
// beginning of a longer one does not count. A null list holds no keywords.
bool HasKeyword(const char* keywords, const char* word)
{
    size_t n = strlen(word);
    for (const char* p = keywords; p && *p;) {
        while (*p == ' ')
            p++;
        const char* end = p;
        while (*end && *end != ' ')
            end++;
        if ((size_t)(end - p) == n && _strnicmp(p, word, n) == 0)
            return true;
        p = end;
    }
    return false;
}

// "word abbreviation" lines of the dictionary found on the search path.
std::map<std::string, std::string> Dictionary()
{
    // Keys are stored in lower case because Abstract looks words up that way. A missing file gives
    // an empty dictionary, and of two lines for the same word the later one wins.
    std::map<std::string, std::string> words;
    char path[MAX_PATH];
    if (!SearchPathA(nullptr, "noteabbr.txt", nullptr, sizeof path, path, nullptr))
        return words;
    FILE* f = fopen(path, "r");
    if (!f)
        return words;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        char word[256], abbreviation[256];
        // The widths leave room for the terminating zero in the 256-byte arrays. A line with fewer
        // than two words is skipped.
        if (sscanf(line, "%255s %255s", word, abbreviation) == 2) {
            std::string key = word;
            for (char& c : key)
                c = (char)tolower((unsigned char)c);
            words[key] = abbreviation;
        }
    }
    fclose(f);
    return words;
}

bool IsVowel(char c)
{
    return strchr("aeiou", c) != nullptr;
}

}  // namespace

extern "C" {

CoreStatus CORE_API ConvertItemToText(BLOCKID value, uint32_t valueLength, const char* lineDelim, uint16_t lineLength,
                                      MemHandle* text, uint32_t* textLength, BOOL stripTabs)
{
    if (!text || !textLength)
        return CORE_ERR_BADARG;
    *text = 0;
    *textLength = 0;
    uint32_t size = 0;
    const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, &size);
    if (!bytes)
        return CORE_ERR_BADHANDLE;
    if (valueLength > size)
        valueLength = size;
    uint16_t type = 0;
    if (valueLength >= 2)
        memcpy(&type, bytes, 2);
    if (type != OMBRA_TYPE_COMPOSITE) {
        OSUnlockBlock(value);
        return CORE_ERR_BADARG;
    }
    std::string delim = lineDelim ? lineDelim : "\r\n";
    uint16_t width = lineLength ? lineLength : 80;
    std::vector<std::string> paragraphs;
    bool open = false;
    for (uint32_t at = 2; at + sizeof(CDHEADER) <= valueLength;) {
        CDHEADER header;
        memcpy(&header, bytes + at, sizeof header);
        // The length in a record's header covers header and body. One below the header size would
        // stall the walk and one past the end would overrun the value, so either ends it; the text
        // gathered so far is still used.
        if (header.length < sizeof header || header.length > valueLength - at)
            break;
        const uint8_t* body = bytes + at + sizeof header;
        uint32_t bodyLength = header.length - sizeof header;
        if (header.signature == CDSIG_PARAGRAPH) {
            paragraphs.emplace_back();
            open = true;
        } else if (header.signature == CDSIG_TEXT && bodyLength >= 4) {
            // Text before the first paragraph record opens a paragraph of its own instead of being
            // lost.
            if (!open) {
                paragraphs.emplace_back();
                open = true;
            }
            paragraphs.back().append((const char*)body + 4, bodyLength - 4);
        }
        at += header.length;
    }
    OSUnlockBlock(value);
    std::string out;
    for (size_t i = 0; i < paragraphs.size(); i++) {
        std::string paragraph = paragraphs[i];
        if (stripTabs) {
            std::string kept;
            for (char c : paragraph)
                if (c != '\t')
                    kept += c;
            paragraph = kept;
        }
        // The delimiter goes between paragraphs, so none is added after the last one, while an
        // empty paragraph in between still yields an empty line.
        if (i)
            out += delim;
        Wrap(paragraph, width, delim, out);
    }
    CoreStatus status = OSMemAlloc(0, (uint32_t)out.size() + 1, text);
    if (status)
        return status;
    char* copy = (char*)OSLockObject(*text);
    memcpy(copy, out.c_str(), out.size() + 1);
    OSUnlockObject(*text);
    *textLength = (uint32_t)out.size();
    return 0;
}

CoreStatus CORE_API Abstract(const char* keywords, const char* text, uint32_t length, char* output, uint16_t maximum,
                             uint16_t* written)
{
    if (!output || !written || (!text && length) || maximum == 0)
        return CORE_ERR_BADARG;
    *written = 0;
    output[0] = 0;
    bool trimWhite = HasKeyword(keywords, "ab-trimwhite");
    bool trimPunct = HasKeyword(keywords, "ab-trimpunct");
    bool dropVowels = HasKeyword(keywords, "ab-dropvowels");
    std::map<std::string, std::string> dictionary;
    if (HasKeyword(keywords, "ab-usedict"))
        dictionary = Dictionary();
    // Words and the separators between them, each shortened as asked.
    std::string result;
    std::string source(text ? text : "", length);
    size_t at = 0;
    while (at < source.size()) {
        unsigned char c = (unsigned char)source[at];
        if (isalnum(c)) {
            size_t end = at;
            while (end < source.size() && isalnum((unsigned char)source[end]))
                end++;
            std::string word = source.substr(at, end - at);
            std::string key = word;
            for (char& k : key)
                k = (char)tolower((unsigned char)k);
            // A dictionary hit replaces the word and is not stripped of vowels as well. Otherwise
            // the first character is kept even if it is a vowel, so that no word vanishes:
            // "meeting" becomes "mtng".
            auto known = dictionary.find(key);
            if (known != dictionary.end()) {
                word = known->second;
            } else if (dropVowels && word.size() > 1) {
                std::string kept(1, word[0]);
                for (size_t i = 1; i < word.size(); i++)
                    if (!IsVowel(word[i]))
                        kept += word[i];
                word = kept;
            }
            result += word;
            at = end;
        } else if (isspace(c)) {
            // With ab-trimwhite each run of white space becomes one blank and none is written at
            // the start; a blank left at the end is removed after the loop.
            if (!trimWhite || (!result.empty() && result.back() != ' '))
                result += trimWhite ? ' ' : (char)c;
            at++;
        } else {
            // Repeated punctuation counts once.
            if (!trimPunct || result.empty() || result.back() != (char)c)
                result += (char)c;
            at++;
        }
    }
    while (trimWhite && !result.empty() && result.back() == ' ')
        result.pop_back();
    if (result.size() > maximum) {
        // Prefers to cut at a blank, looking back from the character just past the limit; without
        // one the cut falls inside a word. With a maximum of 8, "budget plan" becomes "budget".
        size_t cut = result.rfind(' ', maximum);
        result.resize(cut != std::string::npos && cut > 0 ? cut : maximum);
    }
    memcpy(output, result.c_str(), result.size() + 1);
    *written = (uint16_t)result.size();
    return 0;
}

}  // extern "C"
