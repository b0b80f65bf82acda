// usage: textlib_demo.exe   (VAREN_CLS names the folder of tablelib.t32)
// Shows TEXTLIB.DLL at work: a text translated between character sets, two
// comparisons and a paragraph broken into lines.
#include <stdio.h>
#include <string.h>

#include <string>

#include "textlib.h"

namespace {

// The cast to unsigned char matters: a plain char of 0xE9 may be negative and would print as
// FFFFFFE9.
void Hex(const char *label, const void *data, size_t bytes) {
  printf("  %-38s", label);
  for (size_t i = 0; i < bytes; i++) printf(" %02X", ((const unsigned char *)data)[i]);
  printf("\n");
}

// Returns null after printing a message when the session cannot be opened; main closes the
// sessions it gets.
VNO_INFO *Open(uint16_t csid, uint16_t country = 1, const char *language = "ENU") {
  VNO_INFO *s = nullptr;
  if (qzSTROpenStrSession(&s, &country, language, csid) != QZSTR_OK) {
    printf("could not open a session for character set %u\n", csid);
    return nullptr;
  }
  return s;
}

}  // namespace

int main() {
  // Set 82 reads the code page 1252 text, 9 is code page 850, 160 UTF-16 and 18 Shift-JIS. A
  // translation takes two sessions, the target's before the source's.
  VNO_INFO *latin = Open(82), *dos = Open(9), *unicode = Open(160), *sjis = Open(18);
  if (!latin || !dos || !unicode || !sjis) return 1;

  printf("1. Translating between character sets through tablelib.t32\n");
  const char text[] = "Caf\xE9 cr\xE8me, 25 \x80";
  printf("  A Windows (code page 1252) text: \"Caf\xC3\xA9 cr\xC3\xA8me, 25 \xE2\x82\xAC\" (shown here in UTF-8)\n");
  Hex("its bytes in code page 1252:", text, strlen(text));
  uint16_t wide[64];
  qzSTRCpyXlate(unicode, latin, wide, text, 0);
  uint32_t units;
  // strlen would stop at the zero high byte of the first letter, so the library counts the units,
  // and each is two bytes.
  qzSTRLen(unicode, wide, &units);
  Hex("translated to UTF-16 (little-endian):", wide, units * 2);
  char oem[64];
  qzSTRCpyXlate(dos, unicode, oem, wide, 0);
  Hex("and on to DOS code page 850:", oem, strlen(oem));
  printf("  Code page 850 has no euro sign, so it became the unknown character \"?\".\n");
  // Three kanji, which take two bytes each in Shift-JIS, then two half-width katakana, which take
  // one, so both widths appear in the output.
  const uint16_t japanese[] = {0x65E5, 0x672C, 0x8A9E, 0xFF76, 0xFF85, 0};
  char sj[32];
  qzSTRCpyXlate(sjis, unicode, sj, japanese, 0);
  Hex("Japanese UTF-16 text as Shift-JIS:", sj, strlen(sj));

  printf("\n2. Comparing strings by collation values\n");
  struct {
    const char *a, *b;
    uint16_t options;
    const char *how;
  } pairs[] = {{"apple", "Apple", 0, "exactly"},
               {"apple", "Apple", QZCMP_IGNORE_CASE, "ignoring case"},
               {"\xE9t\xE9", "ete", 0, "exactly"},
               {"\xE9t\xE9", "ete", QZCMP_IGNORE_WEIGHTS, "ignoring accents"},
               {"9 lives", "Alpha", QZCMP_DIGITS_LAST, "with digits after letters"}};
  for (auto &p : pairs) {
    int16_t r;
    qzSTREqual(latin, p.a, p.b, p.options, &r);
    std::string a = p.a, b = p.b;
    // The pairs are code page 1252 bytes but the output is UTF-8, so copies are converted for
    // printing. The loop ends because the replacement holds no 0xE9 byte.
    for (std::string *s : {&a, &b})
      for (size_t i; (i = s->find('\xE9')) != std::string::npos;) s->replace(i, 1, "\xC3\xA9");
    printf("  \"%s\" %s \"%s\" (%s)\n", a.c_str(), r < 0 ? "sorts before" : r > 0 ? "sorts after" : "equals",
           b.c_str(), p.how);
  }

  printf("\n3. Breaking a paragraph into lines of at most 24 characters\n");
  const char para[] = "The table library (tablelib.t32) holds every table, read once per session: "
                      "translation, collation, case and properties.";
  const char *line = para;
  while (*line) {
    // the last break that still fits on the line
    const char *fit = nullptr;
    // p moves from break to break while fit trails at the last one within 24 characters.
    void *p = (void *)line;
    while (qzSTRLineBrk(latin, &p) == QZSTR_OK && (const char *)p - line <= 24) fit = (const char *)p;
    // A remainder of 24 characters or fewer is taken whole, even if a break lies inside it.
    if ((size_t)(strlen(line)) <= 24) fit = line + strlen(line);
    // Without a break in the first 24 characters, the line runs on to where p stopped instead of
    // being cut.
    if (!fit) fit = (const char *)p;
    printf("  | %-24.*s |\n", (int)(fit - line), line);
    // Blanks at the break are skipped so that the next line does not begin with them.
    line = fit;
    while (*line == ' ') line++;
  }

  qzSTRCloseStrSession(latin);
  qzSTRCloseStrSession(dos);
  qzSTRCloseStrSession(unicode);
  qzSTRCloseStrSession(sjis);
  return 0;
}
