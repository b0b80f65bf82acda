// Web databases in tests: made with the view "The Web" and stub documents,
// and read back (items, rich-text records, doc-link texts).
#pragma once

#include "corelib.h"

#include <string>
#include <vector>

namespace webdb {

// A text item, cut at 1023 bytes.
std::string Item(NoteHandle note, const char* name);
bool SameId(const UNIVERSALNOTEID& a, const UNIVERSALNOTEID& b);
// A stub document for `url`; its universal id goes to *stub.
void AddStub(DatabaseHandle db, const std::string& url, UNIVERSALNOTEID* stub);
// A web database as the retriever expects it: the view "The Web" and one
// stub document for `url`, whose universal id goes to *stub.
void MakeWebDatabase(const char* path, const std::string& url, UNIVERSALNOTEID* stub);

// The CD records of a rich-text item.
struct Record {
    uint16_t signature;
    std::string body;
};
std::vector<Record> RichText(NoteHandle note, const char* name);
// The text shown inside each doc link, in order.
std::vector<std::string> LinkTexts(const std::vector<Record>& records);
std::string AllText(const std::vector<Record>& records);
uint16_t ItemFlags(NoteHandle note, const char* name);

}  // namespace webdb
