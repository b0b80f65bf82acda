/*
 * Points the process at one table library through its current directory, opens and closes
 * sessions, and builds terminated 16-bit strings. UseLibrary restores the old directory when
 * destroyed, so it must outlive the work that looks for the library.
 */
#include "fixture.h"

#include <windows.h>

#include <stdlib.h>

std::string TlbDir(const std::string &fixture) {
  const char *unix = getenv("TEXTLIB_TLB");
  std::string dir = std::string("Z:") + (unix ? unix : "");
  if (!fixture.empty()) dir += "/" + fixture;
  for (char &c : dir)
    if (c == '/') c = '\\';
  return dir;
}

UseLibrary::UseLibrary(const std::string &fixture) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  previous_ = cwd;
  std::string dir = TlbDir(fixture);
  CreateDirectoryA(dir.c_str(), nullptr);
  SetCurrentDirectoryA(dir.c_str());
  SetEnvironmentVariableA("VAREN_CLS", nullptr);
}

UseLibrary::~UseLibrary() { SetCurrentDirectoryA(previous_.c_str()); }

Session::Session(uint16_t csid, uint16_t country, const char *language) {
  qzSTROpenStrSession(&s_, &country, language, csid);
}

Session::~Session() { qzSTRCloseStrSession(s_); }

std::vector<uint16_t> W(const char *ascii) {
  std::vector<uint16_t> v;
  // The cast keeps a byte such as 0xE9 from being sign-extended to 0xFFE9.
  for (; *ascii; ascii++) v.push_back((uint8_t)*ascii);
  v.push_back(0);
  return v;
}

std::vector<uint16_t> U(std::initializer_list<uint16_t> units) {
  std::vector<uint16_t> v(units);
  v.push_back(0);
  return v;
}
