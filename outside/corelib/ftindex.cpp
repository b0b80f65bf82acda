// Full-text index and search. A database's index lies beside its file
// ("<file>.ftx"): "OMBRAFT1", TIMEDATE of the indexing, u32 word count, then
// per word u8 length, the word (lower case), u32 posting count, and per
// posting u32 NoteId, u16 occurrences. Words are runs of letters and digits
// of the documents' text, text-list and rich-text items. The index reflects
// the documents as they were at FTIndex; later changes need a new FTIndex.
#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace core {
// Builds a word index of a database's documents, keeps it in a file beside the database, and
// answers queries from it. FTIndex gathers words from every document it can open into one
// in-memory map and writes it out at the end. FTSearch reads the whole file back on each call,
// parses the query into alternatives of terms, scores the matching notes, drops those no longer in
// the database, and returns the rest ranked. Indexing and querying must split and lower-case words
// identically, or lookups miss. FTSearch needs a handle from FTOpenSearch and an index written
// earlier by FTIndex.
void SetCollectionHits(CollectionHandle collection, const std::vector<std::pair<NoteId, uint8_t>>* hits);
}

namespace {

const char kMagic[8] = {'O', 'M', 'B', 'R', 'A', 'F', 'T', '1'};

// Both levels are sorted maps: word order lets Lookup walk a prefix as one contiguous range, and
// note-id order carries through to the file.
typedef std::map<std::string, std::map<NoteId, uint16_t>> Postings;

struct Index {
    TIMEDATE indexed{};
    Postings words;
};

// Bytes from 0x80 up count as word bytes, so characters outside ASCII do not split a word.
// ParseQuery uses the same test, which keeps query words comparable with indexed ones.
bool IsWordByte(unsigned char c)
{
    return std::isalnum(c) || c >= 0x80;
}

// Adds the words of one piece of text to the postings of note id. Calls accumulate, so a word
// found in several items of a note ends up with one summed count.
void AddWords(const char* text, size_t length, NoteId id, Postings& words)
{
    size_t i = 0;
    while (i < length) {
        while (i < length && !IsWordByte((unsigned char)text[i]))
            i++;
        size_t start = i;
        while (i < length && IsWordByte((unsigned char)text[i]))
            i++;
        // The file stores a word's length in one byte, so a run of 256 bytes or more is left out
        // entirely rather than cut short.
        if (i > start && i - start < 256) {
            std::string word(text + start, i - start);
            for (char& c : word)
                c = (char)std::tolower((unsigned char)c);
            uint16_t& count = words[word][id];
            // The count stops at 65535 instead of wrapping to 0, since the file holds it in 16
            // bits.
            if (count < 0xFFFF)
                count++;
        }
    }
}

// Text of a rich-text value: the bytes of its text records.
void AddRichText(const uint8_t* data, uint32_t size, NoteId id, Postings& words)
{
    uint32_t at = 0;
    while (at + sizeof(CDHEADER) <= size) {
        CDHEADER header;
        std::memcpy(&header, data + at, sizeof header);
        // A record shorter than its own header would keep the loop from advancing, and one
        // reaching past the end would be read out of bounds. Either ends the walk, keeping the
        // words found so far.
        if (header.length < sizeof header || at + header.length > size)
            break;
        // The text begins 4 bytes after the header, so a text record must be at least that long
        // before the subtraction below is valid.
        if (header.signature == CDSIG_TEXT && header.length >= sizeof header + 4)
            AddWords((const char*)data + at + sizeof header + 4, header.length - sizeof header - 4, id, words);
        at += header.length;
    }
}

CoreStatus IndexPath(DatabaseHandle db, std::string& path)
{
    char full[256];
    if (CoreStatus status = QSFDbPathGet(db, nullptr, full))
        return status;
    path = std::string(full) + ".ftx";
    return 0;
}

// Loads an index file; false when it is absent, has another magic or ends early. The index may
// then be partly filled, so callers use it only on true.
bool ReadIndex(const std::string& path, Index& index)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    std::fclose(file);
    size_t at = 0;
    // Copies the next bytes out and advances, or fails without moving. Since at never passes
    // data.size(), the subtraction cannot wrap.
    auto take = [&](void* out, size_t length) {
        if (length > data.size() - at)
            return false;
        std::memcpy(out, data.data() + at, length);
        at += length;
        return true;
    };
    char magic[8];
    uint32_t count;
    if (!take(magic, 8) || std::memcmp(magic, kMagic, 8) || !take(&index.indexed, 8) || !take(&count, 4))
        return false;
    for (uint32_t w = 0; w < count; w++) {
        uint8_t length;
        // The length byte is at most 255, so any word fits this buffer.
        char word[256];
        uint32_t postings;
        if (!take(&length, 1) || !take(word, length) || !take(&postings, 4))
            return false;
        std::map<NoteId, uint16_t>& entry = index.words[std::string(word, length)];
        for (uint32_t p = 0; p < postings; p++) {
            NoteId id;
            uint16_t occurrences;
            if (!take(&id, 4) || !take(&occurrences, 2))
                return false;
            entry[id] = occurrences;
        }
    }
    return true;
}

// Serialises the index in the order ReadIndex takes it apart; the two must change together.
CoreStatus WriteIndex(const std::string& path, const Index& index)
{
    std::vector<uint8_t> out;
    auto put = [&out](const void* data, size_t length) {
        const uint8_t* p = (const uint8_t*)data;
        out.insert(out.end(), p, p + length);
    };
    put(kMagic, 8);
    put(&index.indexed, 8);
    uint32_t count = (uint32_t)index.words.size();
    put(&count, 4);
    for (const auto& word : index.words) {
        // The cast loses nothing because AddWords admits no word longer than 255 bytes.
        uint8_t length = (uint8_t)word.first.size();
        put(&length, 1);
        put(word.first.data(), length);
        uint32_t postings = (uint32_t)word.second.size();
        put(&postings, 4);
        for (const auto& posting : word.second) {
            put(&posting.first, 4);
            put(&posting.second, 2);
        }
    }
    // The data goes to a side file that then replaces the index in one move, so a failed write
    // leaves the previous index in place.
    std::string temp = path + ".new";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return CORE_ERR_FILE_WRITE;
    bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may only fail to reach the disk here.
    written = std::fclose(file) == 0 && written;
    if (!written || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temp.c_str());
        return CORE_ERR_FILE_WRITE;
    }
    return 0;
}

// Scan callback: param is the std::vector<NoteId> that receives each reported id, in the order of
// the scan.
CoreStatus CORE_API CollectDocument(void* param, NoteId id, uint16_t)
{
    static_cast<std::vector<NoteId>*>(param)->push_back(id);
    return 0;
}

// One term of a query: a word, or a prefix when it ended in '*'.
struct Term {
    std::string word;
    bool prefix = false;
    bool negated = false;
};

// The documents of a term with their occurrences.
std::map<NoteId, uint32_t> Lookup(const Index& index, const Term& term)
{
    std::map<NoteId, uint32_t> found;
    auto add = [&found](const std::map<NoteId, uint16_t>& postings) {
        for (const auto& p : postings)
            found[p.first] += p.second;
    };
    // An exact term reads a single entry; an unknown word gives an empty map, not an error.
    if (!term.prefix) {
        auto it = index.words.find(term.word);
        if (it != index.words.end())
            add(it->second);
        return found;
    }
    // Words sharing a prefix are neighbours in the sorted map, so the walk starts at the first
    // candidate and stops at the first word that differs. A note holding "form" twice and "forms"
    // three times scores 5 for "form*".
    for (auto it = index.words.lower_bound(term.word);
         it != index.words.end() && it->first.compare(0, term.word.size(), term.word) == 0; ++it)
        add(it->second);
    return found;
}

// A query is alternatives separated by OR (or '|'); each is terms that must
// all match (AND, '&' or plain juxtaposition), a term with NOT or '!' must
// not. Quotes only group words. Occurrences of the matched terms add up to
// the score.
bool ParseQuery(const std::string& query, std::vector<std::vector<Term>>& alternatives)
{
    // Starts with one empty alternative for terms to go into. For example, "Cat dog* or !bird
    // fish" gives two: cat with the prefix dog, and fish without bird.
    alternatives.assign(1, std::vector<Term>());
    bool negate = false;
    size_t i = 0;
    while (i < query.size()) {
        unsigned char c = (unsigned char)query[i];
        if (c == '|') {
            alternatives.emplace_back();
            i++;
            continue;
        }
        if (c == '!') {
            negate = true;
            i++;
            continue;
        }
        // Anything else, including quotes, spaces, '&' and a '*' not directly after a word, only
        // separates words.
        if (!IsWordByte(c)) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < query.size() && IsWordByte((unsigned char)query[i]))
            i++;
        std::string word = query.substr(start, i - start);
        for (char& ch : word)
            ch = (char)std::tolower((unsigned char)ch);
        bool prefix = i < query.size() && query[i] == '*';
        if (prefix)
            i++;
        // The operator words are recognised after lower-casing, so "OR" and "or" are equal. With a
        // '*' attached they are ordinary prefix terms.
        if (!prefix && word == "or") {
            alternatives.emplace_back();
            continue;
        }
        if (!prefix && word == "and")
            continue;
        if (!prefix && word == "not") {
            negate = true;
            continue;
        }
        Term term;
        term.word = word;
        term.prefix = prefix;
        term.negated = negate;
        // A negation applies to one term only.
        negate = false;
        alternatives.back().push_back(term);
    }
    // Each alternative needs a term that is not negated, because Evaluate starts from matches and
    // only subtracts. This also rejects an empty query and one with a dangling operator such as
    // "cat |".
    for (const auto& terms : alternatives) {
        bool positive = false;
        for (const Term& t : terms)
            positive = positive || !t.negated;
        if (!positive)
            return false;
    }
    return true;
}

// Returns the matching notes with their scores, combining terms within an alternative first and
// then the alternatives.
std::map<NoteId, uint32_t> Evaluate(const Index& index, const std::vector<std::vector<Term>>& alternatives)
{
    std::map<NoteId, uint32_t> hits;
    for (const auto& terms : alternatives) {
        std::map<NoteId, uint32_t> matched;
        // A flag rather than a test for an empty map: once two terms have no note in common, the
        // result must stay empty and not restart from the next term.
        bool first = true;
        for (const Term& term : terms) {
            if (term.negated)
                continue;
            std::map<NoteId, uint32_t> found = Lookup(index, term);
            if (first) {
                matched = found;
                first = false;
                continue;
            }
            // Keeps the notes found in both maps and adds their counts: 3 from one term and 2 from
            // the next make 5.
            std::map<NoteId, uint32_t> both;
            for (const auto& m : matched) {
                auto f = found.find(m.first);
                if (f != found.end())
                    both[m.first] = m.second + f->second;
            }
            matched.swap(both);
        }
        // Exclusions run after all the required terms, so the position of a negated term within
        // its alternative does not matter.
        for (const Term& term : terms)
            if (term.negated)
                for (const auto& f : Lookup(index, term))
                    matched.erase(f.first);
        for (const auto& m : matched)
            hits[m.first] = std::max(hits[m.first], m.second);
    }
    return hits;
}

// The open search handles, shared by the functions below. The bool carries no information; a
// search is only the existence of its handle.
core::HandleTable<FTSearchHandle, bool>& Searches()
{
    static core::HandleTable<FTSearchHandle, bool> table;
    return table;
}

}  // namespace

extern "C" {

// Rebuilds the index from scratch, without merging the old one. Nothing is written until all
// documents are read, so an early error return leaves an existing index as it was.
CoreStatus CORE_API FTIndex(DatabaseHandle db, uint16_t, const char*, FT_INDEX_STATS* stats)
{
    if (stats)
        std::memset(stats, 0, sizeof *stats);
    std::string path;
    if (CoreStatus status = IndexPath(db, path))
        return status;
    Index index;
    // Taken before the scan, so that changes made while indexing runs fall after the recorded
    // time.
    OSCurrentTIMEDATE(&index.indexed);
    std::vector<NoteId> ids;
    if (CoreStatus status = QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectDocument, &ids))
        return status;
    for (NoteId id : ids) {
        NoteHandle note;
        // A note that cannot be opened is passed over and not counted in the statistics; the run
        // goes on.
        if (QSFNoteOpen(db, id, 0, &note))
            continue;
        BLOCKID item, value;
        uint16_t type;
        uint32_t length;
        for (CoreStatus s = QSFItemInfo(note, nullptr, 0, &item, &type, &value, &length); !s;
             s = QSFItemInfoNext(note, item, nullptr, 0, &item, &type, &value, &length)) {
            // An item value starts with a 2-byte type word, hence the minimum length here and the
            // offset of 2 in each branch.
            const uint8_t* bytes = (const uint8_t*)OSLockBlock(value, nullptr);
            if (bytes && length >= 2) {
                if (type == OMBRA_TYPE_TEXT)
                    AddWords((const char*)bytes + 2, length - 2, id, index.words);
                else if (type == OMBRA_TYPE_TEXT_LIST)
                    for (uint16_t i = 0, n = ListGetNumEntries(bytes + 2, FALSE); i < n; i++) {
                        const char* text;
                        uint16_t textLength;
                        if (!ListGetText(bytes + 2, FALSE, i, &text, &textLength))
                            AddWords(text, textLength, id, index.words);
                    }
                else if (type == OMBRA_TYPE_COMPOSITE)
                    AddRichText(bytes + 2, length - 2, id, index.words);
            }
            OSUnlockBlock(value);
        }
        QSFNoteClose(note);
        if (stats)
            stats->docsAdded++;
    }
    return WriteIndex(path, index);
}

// Gives an all-zero time, with success, when there is no readable index.
CoreStatus CORE_API FTGetLastIndexTime(DatabaseHandle db, TIMEDATE* indexed)
{
    if (!indexed)
        return CORE_ERR_BADARG;
    std::memset(indexed, 0, sizeof *indexed);
    std::string path;
    if (CoreStatus status = IndexPath(db, path))
        return status;
    Index index;
    if (ReadIndex(path, index))
        *indexed = index.indexed;
    return 0;
}

CoreStatus CORE_API FTDeleteIndex(DatabaseHandle db)
{
    std::string path;
    if (CoreStatus status = IndexPath(db, path))
        return status;
    // An index file that does not exist counts as deleted.
    return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : (CoreStatus)CORE_ERR_FILE_WRITE;
}

CoreStatus CORE_API FTOpenSearch(FTSearchHandle* search)
{
    if (!search)
        return CORE_ERR_BADARG;
    return Searches().Add(true, search);
}

CoreStatus CORE_API FTCloseSearch(FTSearchHandle search)
{
    return Searches().Remove(search) ? 0 : CORE_ERR_BADARG;
}

CoreStatus CORE_API FTSearch(DatabaseHandle db, FTSearchHandle* search, CollectionHandle collection,
                             const char* query, uint32_t options, uint16_t limit, MemHandle restrict,
                             uint32_t* count, void*, MemHandle* results)
{
    if (count)
        *count = 0;
    if (results)
        *results = 0;
    if (!search || !query)
        return CORE_ERR_BADARG;
    // Only checks that the handle is open; the empty callback has nothing to read or change.
    if (CoreStatus status = Searches().With(*search, [](bool&) { return CoreStatus(0); }))
        return status;
    std::string path;
    if (CoreStatus status = IndexPath(db, path))
        return status;
    Index index;
    if (!ReadIndex(path, index))
        return CORE_ERR_FT_NOT_INDEXED;
    std::vector<std::vector<Term>> alternatives;
    if (!ParseQuery(query, alternatives))
        return CORE_ERR_FT_QUERY;
    std::map<NoteId, uint32_t> hits = Evaluate(index, alternatives);
    // Documents deleted since the indexing are no hits.
    std::vector<NoteId> present;
    if (CoreStatus status = QSFDbScanNotes(db, NOTE_CLASS_DOCUMENT, nullptr, CollectDocument, &present))
        return status;
    std::vector<std::pair<uint32_t, NoteId>> ranked;
    uint32_t best = 0;
    for (const auto& hit : hits) {
        // The binary search depends on QSFDbScanNotes having reported the ids in ascending order.
        if (!std::binary_search(present.begin(), present.end(), hit.first))
            continue;
        if (restrict && !IDIsPresent(restrict, hit.first))
            continue;
        ranked.emplace_back(hit.second, hit.first);
        best = std::max(best, hit.second);
    }
    if (ranked.empty())
        return CORE_ERR_FT_NO_HITS;
    // Most occurrences first; equal scores in note-id order.
    std::sort(ranked.begin(), ranked.end(), [](const std::pair<uint32_t, NoteId>& a, const std::pair<uint32_t, NoteId>& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // The cut comes after sorting, so the best hits remain; a limit of 0 means no limit. The count
    // reported below is the number left after the cut.
    if (limit && ranked.size() > limit)
        ranked.resize(limit);
    std::vector<std::pair<NoteId, uint8_t>> scored;
    for (const auto& r : ranked)
        scored.emplace_back(r.second, (uint8_t)std::max<uint32_t>(1, (r.first * 100 + best / 2) / best));
    // Scores are percentages of the best hit, rounded, with a floor of 1. With a best of 8, a hit
    // of 8 gets 100 and one of 3 gets (300 + 4) / 8 = 38.
    if (count)
        *count = (uint32_t)scored.size();
    if (options & FT_SEARCH_SET_COLL) {
        if (!collection)
            return CORE_ERR_BADARG;
        core::SetCollectionHits(collection, &scored);
        // The table returned here keeps its ids sorted, so it carries neither rank nor score;
        // those go to the collection only.
        if (results) {
            if (CoreStatus status = IDCreateTable(4, results))
                return status;
            for (const auto& s : scored)
                IDInsert(*results, s.first, nullptr);
        }
        return 0;
    }
    if (results) {
        uint32_t n = (uint32_t)scored.size();
        // The block is the u32 count, 4 zero bytes, n ids best first, then n score bytes in the
        // same order. For 3 hits the ids start at 8 and the scores at 20, 23 bytes in all.
        if (CoreStatus status = OSMemAlloc(0, 8 + 5 * n, results))
            return status;
        uint8_t* block = (uint8_t*)OSLockObject(*results);
        std::memset(block, 0, 8);
        std::memcpy(block, &n, 4);
        for (uint32_t i = 0; i < n; i++) {
            std::memcpy(block + 8 + 4 * i, &scored[i].first, 4);
            block[8 + 4 * n + i] = scored[i].second;
        }
        OSUnlockObject(*results);
    }
    return 0;
}

}  // extern "C"
