// Test support: the generated table libraries and sessions opened on them.
#ifndef TEXTLIB_TESTS_FIXTURE_H
#define TEXTLIB_TESTS_FIXTURE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "textlib.h"

// Directory of the generated libraries (fixture "" is the full library).
std::string TlbDir(const std::string &fixture = "");

// Makes a library the one found: the current directory is the fixture's
// (the search list's ".\"), VAREN_CLS is cleared. A name of "none" is a
// directory without a library.
class UseLibrary {
 public:
  explicit UseLibrary(const std::string &fixture = "");
  ~UseLibrary();

 private:
  std::string previous_;
};

// A session opened for US English unless told otherwise.
class Session {
 public:
  explicit Session(uint16_t csid, uint16_t country = 1, const char *language = "ENU");
  ~Session();
  VNO_INFO *get() const { return s_; }
  operator VNO_INFO *() const { return s_; }

 private:
  VNO_INFO *s_ = nullptr;
};

// 16-bit strings from ASCII or from units.
std::vector<uint16_t> W(const char *ascii);
std::vector<uint16_t> U(std::initializer_list<uint16_t> units);

#endif
