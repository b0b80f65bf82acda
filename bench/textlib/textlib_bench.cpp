// usage: textlib_bench.exe [megabytes]
// Translates the same text with TEXTLIB.DLL and with MultiByteToWideChar /
// WideCharToMultiByte (cp1252 to UTF-16 and back, cp932 to UTF-16), prints
// the throughput of both in MB/s of source text, then session opens per
// second. Each figure is the median of several rounds that run both sides on
// the same pieces. Exits 1 when the two converters give different results.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "textlib.h"

namespace {

// Gives seconds as a double. The counter's frequency does not change while the system runs, so the
// static initialiser asks for it once.
double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (double)t.QuadPart / (double)freq.QuadPart;
}

// Text as chunks of whole lines, each NUL-terminated, about 4 KB each.
std::vector<std::string> Chunks(const std::vector<std::string> &lines, size_t megabytes) {
  std::vector<std::string> chunks;
  std::string chunk;
  size_t total = 0, i = 0;
  // The shift binds tighter than the comparison, so total counts bytes against whole mebibytes;
  // the lines are reused in turn until that is reached.
  while (total < megabytes << 20) {
    const std::string &line = lines[i++ % lines.size()];
    chunk += line;
    total += line.size();
    // A chunk closes after the line that takes it past 4000 bytes, so it is never longer than 4000
    // plus one line. The fixed output buffers of the converters below rely on that bound.
    if (chunk.size() > 4000) {
      chunks.push_back(chunk);
      chunk.clear();
    }
  }
  if (!chunk.empty()) chunks.push_back(chunk);
  return chunks;
}

std::vector<std::string> Encode(UINT cp, const std::vector<std::wstring> &lines) {
  std::vector<std::string> out;
  for (const std::wstring &w : lines) {
    char buf[4096];
    // With a length of -1 the returned count includes the terminator, hence n - 1. A failed call
    // returns 0 and leaves a line holding only the CR LF.
    int n = WideCharToMultiByte(cp, 0, w.c_str(), -1, buf, sizeof buf, nullptr, nullptr);
    out.push_back(std::string(buf, n > 0 ? n - 1 : 0) + "\r\n");
  }
  return out;
}

struct Run {
  double ours, platform, ratio;  // medians over the rounds
};

// Cleared by the sample checks in ToUnicode and FromUnicode, read at the end of main for the exit
// code.
bool g_same = true;
// Odd, so that Median has a true middle element: with 7 rounds it picks index 3 of the sorted
// values.
const int kRounds = 7;

// Takes a copy because it sorts; the vector must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times both converters over the same pieces in each round, the order of the
// two alternating from round to round, and keeps the medians: MB/s of source
// text for each side, and of the per-round ratio ours / platform.
template <typename Ours, typename Platform>
Run Measure(size_t bytes, Ours ours, Platform platform) {
  std::vector<double> o, p, r;
  for (int round = 0; round < kRounds; round++) {
    double to = 0, tp = 0;
    for (int side = 0; side < 2; side++) {
      // Even rounds run ours first, odd rounds the platform first: in round 1, side 0 compares
      // true with false and so picks the platform. Neither side always gets the caches the other
      // has warmed.
      bool oursNow = (side == 0) == (round % 2 == 0);
      double t0 = Now();
      if (oursNow) ours(); else platform();
      (oursNow ? to : tp) = Now() - t0;
    }
    o.push_back(bytes / 1048576.0 / to);
    p.push_back(bytes / 1048576.0 / tp);
    // Time of the platform over time of ours, which equals speed of ours over speed of the
    // platform: 0.03 s against 0.02 s gives 1.5, ours being faster. The median of these need not
    // equal the quotient of the two median speeds.
    r.push_back(tp / to);
  }
  return {Median(o), Median(p), Median(r)};
}

// The pair of sessions one translation needs: the character set under test and CSID 160, used here
// as the UTF-16 side. Both close when the scope ends, after Measure has returned.
struct Sessions {
  VNO_INFO *set = nullptr, *unicode = nullptr;
  explicit Sessions(uint16_t csid) {
    uint16_t country = 1;
    qzSTROpenStrSession(&set, &country, "ENU", csid);
    qzSTROpenStrSession(&unicode, &country, "ENU", 160);
  }
  ~Sessions() {
    qzSTRCloseStrSession(set);
    qzSTRCloseStrSession(unicode);
  }
};

// Multi-byte to UTF-16 both ways of one text.
Run ToUnicode(UINT cp, uint16_t csid, const std::vector<std::string> &chunks, size_t bytes) {
  Sessions s(csid);
  // One unit per source byte is the most these code pages produce, so 8192 units hold a chunk and
  // its terminator.
  std::vector<uint16_t> ours(8192);
  std::vector<WCHAR> theirs(8192);
  // Compares every 97th chunk before the timing starts, so the checks cost nothing in the figures.
  // At 10 MB that is about 27 chunks.
  for (size_t i = 0; i < chunks.size(); i += 97) {
    int n = MultiByteToWideChar(cp, 0, chunks[i].c_str(), -1, theirs.data(), (int)theirs.size());
    // The destination's session comes first, then the source's; FromUnicode passes the two the
    // other way round.
    qzSTRCpyXlate(s.unicode, s.set, ours.data(), chunks[i].c_str(), 0);
    // n counts UTF-16 units including the terminator, so the comparison of n * 2 bytes also covers
    // where the text ends.
    if (memcmp(ours.data(), theirs.data(), n * 2) != 0) g_same = false;
  }
  return Measure(
      bytes,
      [&] { for (const std::string &c : chunks) qzSTRCpyXlate(s.unicode, s.set, ours.data(), c.c_str(), 0); },
      [&] {
        for (const std::string &c : chunks)
          MultiByteToWideChar(cp, 0, c.c_str(), -1, theirs.data(), (int)theirs.size());
      });
}

// The throughput is reckoned on bytes, the size of the text in the code page, although the input
// read here is UTF-16. That keeps the figure comparable with the one from ToUnicode.
Run FromUnicode(UINT cp, uint16_t csid, const std::vector<std::string> &chunks, size_t bytes) {
  Sessions s(csid);
  // The UTF-16 input is made once by the platform, outside the timing, so both sides read
  // identical text.
  std::vector<std::vector<WCHAR>> wide;
  for (const std::string &c : chunks) {
    std::vector<WCHAR> w(c.size() + 1);
    MultiByteToWideChar(cp, 0, c.c_str(), -1, w.data(), (int)w.size());
    wide.push_back(w);
  }
  std::vector<char> ours(16384), theirs(16384);
  for (size_t i = 0; i < wide.size(); i += 97) {
    WideCharToMultiByte(cp, 0, wide[i].data(), -1, theirs.data(), (int)theirs.size(), nullptr, nullptr);
    qzSTRCpyXlate(s.set, s.unicode, ours.data(), wide[i].data(), 0);
    if (strcmp(ours.data(), theirs.data()) != 0) g_same = false;
  }
  return Measure(
      bytes,
      [&] { for (const auto &w : wide) qzSTRCpyXlate(s.set, s.unicode, ours.data(), w.data(), 0); },
      [&] {
        for (const auto &w : wide)
          WideCharToMultiByte(cp, 0, w.data(), -1, theirs.data(), (int)theirs.size(), nullptr, nullptr);
      });
}

size_t Bytes(const std::vector<std::string> &chunks) {
  size_t n = 0;
  for (const std::string &c : chunks) n += c.size();
  return n;
}

}  // namespace

int main(int argc, char **argv) {
  size_t megabytes = argc > 1 ? (size_t)atoi(argv[1]) : 10;
  // atoi gives 0 for text that is not a number, which therefore also means the default of 10.
  if (!megabytes) megabytes = 10;
  const char *dir = getenv("TEXTLIB_TLB");
  if (dir) {
    // The variable holds a path with forward slashes and no drive: /opt/tlb becomes Z:\opt\tlb. It
    // is handed on before the first session is opened.
    std::string win = std::string("Z:") + dir;
    for (char &c : win)
      if (c == '/') c = '\\';
    SetEnvironmentVariableA("VAREN_CLS", win.c_str());
  }

  const std::vector<std::wstring> western = {
      L"Le c\u0153ur a ses raisons que la raison ne conna\u00eet point; on le sait en mille choses.",
      L"Die Stra\u00dfe f\u00fchrt \u00fcber die Br\u00fccke zum sch\u00f6nen Gro\u00dfmarkt am Flu\u00df.",
      L"El ni\u00f1o comi\u00f3 una pi\u00f1a en el caf\u00e9 de la se\u00f1ora Mu\u00f1oz, \u00a1qu\u00e9 rico!",
      L"Plain ASCII lines make up much of real mail: dates, names, numbers 12345 and URLs.",
      L"Price: 25 \u20ac \u2013 \u201cquoted\u201d \u2026 and \u00a9 2026, \u00bd off for \u00e9l\u00e8ves.",
  };
  const std::vector<std::wstring> japanese = {
      L"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3092\u5909\u63db\u3057\u307e\u3059\u3002\u3053\u308c\u306f"
      L"\u30c6\u30b9\u30c8\u3067\u3059\u3002",
      L"\u6771\u4eac\u90fd\u5343\u4ee3\u7530\u533a 1-2-3 \u30b5\u30f3\u30d7\u30eb\u30d3\u30eb 5F",
      L"\uff76\uff80\uff76\uff85\u306e\u534a\u89d2\u6587\u5b57\u3082\u6df7\u305c\u307e\u3059\u3001"
      L"ABC \u5168\u89d2\uff21\uff22\uff23\u3002",
  };

  auto latin = Chunks(Encode(1252, western), megabytes);
  auto sjis = Chunks(Encode(932, japanese), megabytes);
  size_t latinBytes = Bytes(latin), sjisBytes = Bytes(sjis);

  // The code page drives the platform's side and the CSID the library's, so each pair must name
  // the same character set: 1252 goes with 82, 932 with 18.
  Run a = ToUnicode(1252, 82, latin, latinBytes);
  Run b = FromUnicode(1252, 82, latin, latinBytes);
  Run c = ToUnicode(932, 18, sjis, sjisBytes);
  printf("text: %.1f MB of cp1252, %.1f MB of cp932\n", latinBytes / 1048576.0, sjisBytes / 1048576.0);
  printf("medians of %d rounds, both sides in each round\n", kRounds);
  printf("%-24s %10s %10s %16s\n", "MB/s", "textlib", "platform", "textlib/platform");
  printf("%-24s %10.1f %10.1f %16.2f\n", "cp1252 -> UTF-16", a.ours, a.platform, a.ratio);
  printf("%-24s %10.1f %10.1f %16.2f\n", "UTF-16 -> cp1252", b.ours, b.platform, b.ratio);
  printf("%-24s %10.1f %10.1f %16.2f\n", "cp932 -> UTF-16", c.ours, c.platform, c.ratio);

  uint16_t country = 1;
  int opens = 0;
  double t0 = Now(), t1;
  // Opens at least once and stops at the first check past one second; the rate divides by the time
  // really elapsed, not by 1.0.
  do {
    VNO_INFO *s = nullptr;
    qzSTROpenStrSession(&s, &country, "ENU", 160);
    qzSTRCloseStrSession(s);
    opens++;
    t1 = Now();
  } while (t1 - t0 < 1.0);
  printf("session opens per second (CSID 160, 15 tables): %.0f\n", opens / (t1 - t0));
  // Checked last, so the figures are printed even when the results differ.
  if (!g_same) {
    printf("the converters disagree\n");
    return 1;
  }
  return 0;
}
