// The table library file: search list, header cache, table selection, loading
// and checking of bodies, the built-in VMBCS lead-byte table.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "internal.h"

namespace {

// Finds the table library on disk, keeps its header records in one shared cache, selects records
// by class, character set, country and language, and loads the bodies they name.
// qzSTRIGetTableHeaders fills the cache and remembers the path; VNL_find_tables then returns
// pointers into it, and qzSTRILoadTable uses such a record to read, check and return a separately
// allocated body. Records live only as long as the cache, so they must be loaded before it is
// freed, or a hold must be taken. Bodies do not depend on the cache and are freed one by one with
// qzSTRIFreeTable. The cache is plain global state without a lock.
const char kLibraryFile[] = "tablelib.t32";
// kDirBuffers is the most directories a list can have, and kDirRoom the bytes for each, ending
// zero included.
enum { kDirBuffers = 7, kDirRoom = 257 };

// Bodies carry their size in front of them, so that lookups stay inside them.
// traits: TLB_TRAIT_* facts about the body worked out once when it is loaded.
struct BodyPrefix {
  uint32_t size;
  // Marks memory that alloc_body or the built-in table set up; the functions below act on a body
  // only when this value stands in front of it.
  uint32_t magic;
  uint32_t traits;
};
const uint32_t kBodyMagic = 0x424C5456;  // "VTLB"
// The body starts right behind the prefix, and stepping one BodyPrefix back from it must land
// exactly on these fields.
static_assert(sizeof(BodyPrefix) == 12, "body prefix");

// The header cache. Holds counts the table lists handed out: the block they
// point into is freed only after the last of them (and a free was asked for).
uint8_t *g_block;
// The file the cached headers came from: the bodies are read from it too.
char g_path[kDirRoom + sizeof kLibraryFile];
uint16_t g_count;
uint16_t g_stride;
// The number of table lists still out. While it is above zero, a free request only sets
// g_free_pending.
unsigned g_holds;
bool g_free_pending;

}  // namespace

// ---------------------------------------------------------------- stubs

int qzFILEOpen(const char *path, const char *mode, FILE **file) {
  (void)mode;
  // The mode is ignored: files are opened for binary reading whatever the caller passes.
  if (!path || !file) return 1;
  *file = fopen(path, "rb");
  return *file ? 0 : 1;
}

int qzFILEClose(FILE *file) { return file && fclose(file) == 0 ? 0 : 1; }

int qzFILERead(FILE *file, void *buffer, uint16_t length, uint16_t *count) {
  if (!file || (!buffer && length)) return 1;
  // A short read counts as a failure, but *count still tells how many bytes arrived. A length of 0
  // succeeds without touching the buffer.
  size_t got = length ? fread(buffer, 1, length, file) : 0;
  if (count) *count = (uint16_t)got;
  return got == length ? 0 : 1;
}

int qzFILESeek(FILE *file, const int32_t *position) {
  if (!file || !position || *position < 0) return 1;
  return fseek(file, *position, SEEK_SET) == 0 ? 0 : 1;
}

int qzMEMPtrAllocate(uint32_t size, uint16_t unused, void **pointer) {
  (void)unused;
  if (!pointer) return 1;
  *pointer = calloc(1, size ? size : 1);
  // Memory comes back zeroed, and a size of 0 still gives a real pointer, so null means failure
  // only.
  return *pointer ? 0 : 1;
}

int qzMEMPtrFree(void *pointer) {
  free(pointer);
  return 0;
}

// Reads any length through the 16-bit reads of qzFILERead.
static bool read_all(FILE *file, uint8_t *buffer, uint32_t length) {
  while (length) {
    // One read takes at most 65535 bytes: a length of 150000 is read as 65535, 65535 and 18930.
    uint16_t part = length > 0xFFFF ? 0xFFFF : (uint16_t)length, got;
    if (qzFILERead(file, buffer, part, &got)) return false;
    buffer += part;
    length -= part;
  }
  return true;
}

// ---------------------------------------------------------------- search list

// Copies dir into buf with a trailing backslash; false when it is empty or
// would not fit (such a directory is left out of the list).
static bool put_dir(char *buf, const char *dir, size_t len) {
  // Two bytes are kept for the backslash and the ending zero: 255 characters become 256 with the
  // backslash, and the zero takes the last of the 257 bytes.
  if (len == 0 || len > kDirRoom - 2) return false;
  memcpy(buf, dir, len);
  if (buf[len - 1] != '\\') buf[len++] = '\\';
  buf[len] = 0;
  return true;
}

char **qzSTRIPlatformGetTLBSearchList(void) {
  // The extra pointer stays null and ends the list. It also lets the free function stop correctly
  // when an allocation below fails partway.
  char **list = (char **)calloc(kDirBuffers + 1, sizeof(char *));
  if (!list) return nullptr;
  for (int i = 0; i < kDirBuffers; i++) {
    list[i] = (char *)calloc(1, kDirRoom);
    if (!list[i]) {
      qzSTRIPlatformFreeTLBSearchList(list);
      return nullptr;
    }
  }
  // Counts the directories found so far. A source that yields nothing does not advance it, so the
  // next one uses the same buffer and the list has no gaps. The order of the sources is the order
  // of the search.
  int n = 0;
  char tmp[MAX_PATH + 2];

  DWORD got = GetPrivateProfileStringA("Varen Applications", "Common Directory", "", tmp, 256,
                                       "VAREN.INI");
  if (got && put_dir(list[n], tmp, got)) n++;

  // The program's directory from the command line; the program name may be
  // quoted (and then hold spaces).
  const char *cmd = GetCommandLineA();
  if (cmd) {
    const char *start = cmd, *end;
    if (*start == '"') {
      start++;
      end = strchr(start, '"');
      // Without a closing quote the rest of the line is taken as the program name.
      if (!end) end = start + strlen(start);
    } else {
      end = strchr(start, ' ');
      if (!end) end = start + strlen(start);
    }
    const char *slash = nullptr;
    // Keeps the last backslash before the end, so the directory is copied with its backslash. A
    // name without one adds no directory.
    for (const char *p = start; p < end; p++)
      if (*p == '\\') slash = p;
    if (slash && (size_t)(slash + 1 - start) <= kDirRoom - 2) {
      memcpy(list[n], start, slash + 1 - start);
      list[n][slash + 1 - start] = 0;
      n++;
    }
  }

  got = GetWindowsDirectoryA(tmp, 256);
  // Windows answers with the needed size when the buffer is too small, so a result of 256 or more
  // means that tmp holds no path.
  if (got && got < 256 && put_dir(list[n], tmp, got)) n++;

  strcpy(list[n++], ".\\");

  // The same size rule applies here: a value that does not fit is left out, not cut.
  got = GetEnvironmentVariableA("VAREN_CLS", tmp, sizeof tmp);
  if (got && got < sizeof tmp && put_dir(list[n], tmp, got)) n++;

  // At most five buffers are filled above. The rest are freed and set to null, because readers
  // stop at the first null.
  for (int i = n; i < kDirBuffers; i++) {
    free(list[i]);
    list[i] = nullptr;
  }
  return list;
}

// Stops at the first null, so it takes complete lists as well as those left half built by a failed
// allocation.
void qzSTRIPlatformFreeTLBSearchList(char **list) {
  if (!list) return;
  for (int i = 0; list[i]; i++) free(list[i]);
  free(list);
}

// Opens the first library of the search list; its path goes to path.
static QZSTATUS open_library(FILE **file, char *path, size_t room) {
  if (!file) return QZSTR_TLB_MISSING;
  *file = nullptr;
  char **list = qzSTRIPlatformGetTLBSearchList();
  if (!list) return QZSTR_TLB_MISSING;
  QZSTATUS st = QZSTR_TLB_MISSING;
  for (int i = 0; list[i]; i++) {
    snprintf(path, room, "%s%s", list[i], kLibraryFile);
    // The first file that opens ends the search. Its content is not looked at here, so a damaged
    // library in an early directory hides a good one further on.
    if (qzFILEOpen(path, "rb", file) == 0) {
      st = QZSTR_OK;
      break;
    }
  }
  qzSTRIPlatformFreeTLBSearchList(list);
  return st;
}

// Opens the library without touching the cached path. On success the caller owns the file and
// closes it with qzFILEClose.
QZSTATUS qzSTRIOpenTLB(FILE **file) {
  char path[sizeof g_path];
  return open_library(file, path, sizeof path);
}

// ---------------------------------------------------------------- header cache

QZSTATUS qzSTRIGetTableHeaders(uint8_t **block, uint16_t *count, uint16_t *stride) {
  // The file is read only when nothing is cached; later calls return the same block, and so the
  // same record addresses, until it is freed.
  if (!g_block) {
    FILE *f;
    // The path goes straight into g_path, where qzSTRILoadTable reads it to open the same file
    // again.
    QZSTATUS st = open_library(&f, g_path, sizeof g_path);
    if (st) return st;
    VNLINT_TABLELIBHEADERSTRUCT head;
    uint16_t got;
    if (qzFILERead(f, &head, sizeof head, &got) || !tlb_signature_ok(head.Signature)) {
      qzFILEClose(f);
      return QZSTR_TLB_ERROR;
    }
    // In 32 bits: a 16-bit product wraps past the limit.
    uint32_t recstride = (uint32_t)head.HeaderSize + head.PadSize;
    uint32_t size = recstride * head.NumTables;
    // A record must reach at least the first character of its number text, since qzSTRILoadTable
    // reads the fields up to there.
    if (size > TLB_MAX_HEADER_BLOCK || head.HeaderSize < TLB_HDR_NUMBER + 1) {
      qzFILEClose(f);
      return QZSTR_TLB_ERROR;
    }
    void *mem;
    // One zero byte more ends the number text of the last record.
    if (qzMEMPtrAllocate(size + 1, 0, &mem)) {
      qzFILEClose(f);
      return QZSTR_TLB_ERROR;
    }
    if (!read_all(f, (uint8_t *)mem, size)) {
      qzMEMPtrFree(mem);
      qzFILEClose(f);
      return QZSTR_TLB_ERROR;
    }
    qzFILEClose(f);
    // The globals are set only after the whole block has been read, so a failed attempt leaves the
    // cache empty and the next call tries again.
    g_block = (uint8_t *)mem;
    g_count = head.NumTables;
    g_stride = (uint16_t)recstride;
    g_free_pending = false;
  }
  // Each output may be null when the caller does not need it.
  if (block) *block = g_block;
  if (count) *count = g_count;
  if (stride) *stride = g_stride;
  return QZSTR_OK;
}

QZSTATUS qzSTRIFreeTableHeaders(void) {
  // Only notes the request while lists are out; qzSTRIReleaseTableHeaders carries it out with the
  // last of them.
  if (g_holds) {
    g_free_pending = true;
    return QZSTR_OK;
  }
  qzMEMPtrFree(g_block);
  g_block = nullptr;
  g_count = g_stride = 0;
  g_free_pending = false;
  return QZSTR_OK;
}

// Table lists (handed out by the sessions' exports) keep the cache alive.
void qzSTRIHoldTableHeaders(void) { g_holds++; }
// Frees the cache only when the last hold goes and a free was asked for meanwhile; otherwise the
// headers stay cached. A release without a hold does nothing.
void qzSTRIReleaseTableHeaders(void) {
  if (g_holds && --g_holds == 0 && g_free_pending) qzSTRIFreeTableHeaders();
}
// The header record that contains p, or null when p is outside the cache.
const uint8_t *qzSTRIRecordOf(const void *p) {
  const uint8_t *b = (const uint8_t *)p;
  if (!g_block || !g_stride || b < g_block || b >= g_block + (size_t)g_stride * g_count)
    return nullptr;
  // The division drops the offset inside the record: with a stride of 200, an address 450 bytes
  // into the block belongs to record 2, which starts at 400.
  return g_block + (size_t)((b - g_block) / g_stride) * g_stride;
}

// ---------------------------------------------------------------- bodies

static uint8_t *alloc_body(uint32_t size) {
  void *mem;
  // The first test keeps size plus prefix from wrapping in 32 bits, which would allocate far less
  // than size.
  if (size > 0xFFFFFFFFu - sizeof(BodyPrefix) || qzMEMPtrAllocate(size + sizeof(BodyPrefix), 0, &mem))
    return nullptr;
  BodyPrefix *pre = (BodyPrefix *)mem;
  pre->size = size;
  pre->magic = kBodyMagic;
  // Callers see only the address behind the prefix, so a body must go back through
  // qzSTRIFreeTable, which steps back to the start of the allocation.
  return (uint8_t *)(pre + 1);
}

void qzSTRIFreeTable(uint8_t *body) {
  // The built-in table has the same prefix but is static storage, so it is recognised by address
  // and left alone.
  if (!body || body == VNLINT_vmbcs_leadbyte_table) return;
  BodyPrefix *pre = (BodyPrefix *)body - 1;
  if (pre->magic != kBodyMagic) return;
  pre->magic = 0;
  qzMEMPtrFree(pre);
}

// Gives the length that lookups must stay within, or 0 for null and for memory without the mark.
// The 12 bytes in front of a non-null body are read, so they must exist.
uint32_t qzSTRITableSize(const uint8_t *body) {
  if (!body) return 0;
  const BodyPrefix *pre = (const BodyPrefix *)body - 1;
  return pre->magic == kBodyMagic ? pre->size : 0;
}

// The facts are set at the end of qzSTRILoadTable. The built-in table does not pass through there,
// so its traits are 0.
uint32_t qzSTRITableTraits(const uint8_t *body) {
  if (!body) return 0;
  const BodyPrefix *pre = (const BodyPrefix *)body - 1;
  return pre->magic == kBodyMagic ? pre->traits : 0;
}

// Bytes a target of the given form reads at entry (0 when it leaves the body).
static uint32_t target_extent(const uint8_t *body, uint32_t size, uint32_t entry, uint8_t form,
                              uint8_t targSize) {
  // The main header may leave the form to each subtable; the size byte of the subtable then names
  // it.
  if (form == TLB_FORM_BY_SUBTABLE) form = targSize;
  uint32_t need;
  switch (form) {
    case TLB_FORM_ZSTRING: {
      // A string must end inside the body: its extent counts the zero, and a string that runs to
      // the end without one gives 0.
      for (uint32_t i = entry; i < size; i++)
        if (body[i] == 0) return i - entry + 1;
      return 0;
    }
    case TLB_FORM_VMBCS1: case TLB_FORM_VMBCS2: case TLB_FORM_VMBCS3:
      need = targSize & TLB_FORM_SIZE_MASK;
      break;
    case TLB_FORM_U16: need = 2; break;
    case TLB_FORM_U32: need = 4; break;
    default: need = form & TLB_FORM_SIZE_MASK; break;
  }
  // Since 0 means failure, a target that needs no bytes answers 1 as long as its entry is not past
  // the end. The sum is made in 64 bits so that a large entry cannot wrap.
  return (uint64_t)entry + need <= size ? (need ? need : 1) : 0;
}

// Walks the subtables from one main header and tests that every position a lookup could read lies
// inside the body. Lookups can then follow offsets from the file without testing each one.
static bool check_chain(const uint8_t *body, uint32_t size, uint32_t main) {
  if ((uint64_t)main + TLB_MAIN_SIZE > size) return false;
  uint8_t targInfo = body[main + TLB_MAIN_TARGINFO];
  uint16_t next = rd16(body + main + TLB_MAIN_NEXT);
  uint32_t pos = main;
  while (next) {
    // Each link counts from the subtable before it and is not zero, so pos only grows and the walk
    // ends at the latest at the end of the body.
    pos += next;
    if ((uint64_t)pos + TLB_SUB_SIZE > size) return false;
    const uint8_t *sub = body + pos;
    uint8_t type = sub[TLB_SUB_TYPE], ts = sub[TLB_SUB_TARGSIZE];
    // Data offsets count from the start of their own subtable, not of the body.
    uint32_t data = pos + rd16(sub + TLB_SUB_DATA);
    uint32_t low = rd32(sub + TLB_SUB_LOW), high = rd32(sub + TLB_SUB_HIGH);
    uint8_t form = targInfo;
    switch (type) {
      case TLB_SUB_DIRECT: {
        uint32_t step = ts & TLB_FORM_SIZE_MASK;
        if (high < low || step == 0) return false;
        // One entry for each key from low to high. The built-in table has keys 0x1000 to 0x13FF
        // with a step of 1, so its span is 1024 bytes.
        uint64_t span = ((uint64_t)high - low + 1) * step;
        if (data + span > size) return false;
        // Each string may end at a different place, so every entry is tested. Other forms have one
        // fixed size, and it is enough that the last entry fits.
        if (form == TLB_FORM_ZSTRING || (form == TLB_FORM_BY_SUBTABLE && ts == TLB_FORM_ZSTRING)) {
          for (uint64_t e = data; e < data + span; e += step)
            if (!target_extent(body, size, (uint32_t)e, form, ts)) return false;
        } else if (!target_extent(body, size, (uint32_t)(data + span - step), form, ts)) {
          return false;
        }
        break;
      }
      case TLB_SUB_SEARCH: {
        // For this type the low field is no key but two packed bytes: 0x0602 means keys of 2 bytes
        // in entries 6 bytes apart.
        uint32_t keylen = low & 0xFF, stride = (low >> 8) & 0xFF, n = rd16(sub + TLB_SUB_COUNT);
        if (keylen == 0 || stride < keylen) return false;
        if ((uint64_t)data + (uint64_t)n * stride > size) return false;
        for (uint32_t i = 0; i < n; i++) {
          uint32_t e = data + i * stride;
          // Longer keys are read as zero-terminated 16-bit text, so each must hold a zero unit
          // within its own length; otherwise a comparison could run on into its target.
          if (keylen > 4) {
            // a zero-terminated unit key within keylen bytes
            bool ended = false;
            for (uint32_t k = 0; k + 1 < keylen; k += 2)
              if (rd16(body + e + k) == 0) ended = true;
            if (!ended) return false;
          }
          if (!target_extent(body, size, e + keylen, form, ts)) return false;
        }
        break;
      }
      // The whole range shares one target, so a single test covers every key in it.
      case TLB_SUB_RANGE:
        if (!target_extent(body, size, data, form, ts)) return false;
        break;
      case TLB_SUB_RANGEREL: {
        // The operand is 2 or 4 bytes wide when the size byte says so, and 1 byte otherwise. The
        // operator byte lies at TLB_SUB_OPERATOR from the subtable start and is tested as well.
        uint32_t operand = ts == TLB_FORM_U16 ? 2 : ts == TLB_FORM_U32 ? 4 : 1;
        if ((uint64_t)pos + TLB_SUB_OPERATOR + 1 > size || (uint64_t)data + operand > size)
          return false;
        break;
      }
      default:
        // The interpreter stops at an unknown type (a damaged table) and reads
        // nothing further.
        return true;
    }
    next = rd16(sub + TLB_SUB_NEXT);
  }
  return true;
}

// Translation and fallback bodies carry two main headers.
static bool paired_class(uint16_t cls) {
  return cls == TLB_CLASS_TRANSLATION || cls == TLB_CLASS_FALLBACK;
}

bool VNLINT_check_body(const uint8_t *body, uint32_t size) {
  if (!body || size < TLB_COMMON_HEADER_SIZE + TLB_MAIN_SIZE || !tlb_signature_ok(rd16(body)))
    return false;
  if (paired_class(rd16(body + TLB_HDR_CLASS))) {
    if (size < TLB_XLATE_MAIN1 + TLB_MAIN_SIZE) return false;
    // The first main header has a fixed place, while the place of the second is read from the
    // body. check_chain tests that offset before it reads anything there.
    return check_chain(body, size, TLB_XLATE_MAIN1) &&
           check_chain(body, size, rd32(body + TLB_XLATE_MAIN2_OFFSET));
  }
  return check_chain(body, size, TLB_COMMON_HEADER_SIZE);
}

// Loads the body that a header record names by number. The record must be readable up to the
// stride, so the cache it came from must still be alive. With a null body pointer the call only
// tests whether the table loads.
QZSTATUS qzSTRILoadTable(const uint8_t *record, uint8_t **body) {
  if (body) *body = nullptr;
  if (!record || record[TLB_HDR_HASH] != '#') return QZSTR_TLB_ERROR;
  uint8_t *block;
  uint16_t count, stride;
  QZSTATUS st = qzSTRIGetTableHeaders(&block, &count, &stride);
  if (st) return st;
  uint32_t n = 0;
  for (unsigned i = TLB_HDR_NUMBER; i < stride && record[i] >= '0' && record[i] <= '9'; i++) {
    n = n * 10 + (record[i] - '0');
    // Stopping as soon as n passes the table count keeps a long row of digits from overflowing n.
    if (n > count) break;
  }
  // Numbers start at 1, so 0 stands for a missing or zero number and is refused.
  if (n == 0 || n > count) return QZSTR_TLB_ERROR;
  // The library the headers came from (the search list is not walked again).
  FILE *f;
  if (qzFILEOpen(g_path, "rb", &f)) return QZSTR_TLB_MISSING;
  uint8_t *mem = nullptr;
  VNLINT_TABLELIBARRAYSTRUCT entry;
  uint16_t got;
  // The file holds the library header, then all header records, then the directory with one entry
  // per table. Table 3 is therefore found two entries into the directory.
  int32_t at = TLB_LIB_HEADER_SIZE + (int32_t)count * stride + (int32_t)(n - 1) * TLB_DIR_ENTRY_SIZE;
  long fileSize = -1;
  if (fseek(f, 0, SEEK_END) == 0) fileSize = ftell(f);
  // The order matters: the entry is tested against the file size before its size is used to
  // allocate, and the body is checked only once it is fully read. If an early step fails, mem is
  // still null, which qzSTRIFreeTable accepts.
  bool ok = fileSize >= 0 && qzFILESeek(f, &at) == 0 &&
            qzFILERead(f, &entry, sizeof entry, &got) == 0 && entry.Offset >= 0 &&
            (uint64_t)entry.Offset + entry.Size <= (uint64_t)fileSize &&
            qzFILESeek(f, &entry.Offset) == 0 && (mem = alloc_body(entry.Size)) != nullptr &&
            read_all(f, mem, entry.Size) && VNLINT_check_body(mem, entry.Size);
  qzFILEClose(f);
  if (!ok) {
    qzSTRIFreeTable(mem);
    return QZSTR_TLB_ERROR;
  }
  ((BodyPrefix *)mem - 1)->traits = VNLINT_body_traits(mem);
  if (body)
    *body = mem;
  else
    qzSTRIFreeTable(mem);
  return QZSTR_OK;
}

// ---------------------------------------------------------------- selection

static bool place_contains(const uint8_t *field, const char *what) {
  char text[TLB_HDR_PLACE_SIZE + 1];
  memcpy(text, field, TLB_HDR_PLACE_SIZE);
  text[TLB_HDR_PLACE_SIZE] = 0;
  // Only the first two characters of what are searched for, anywhere in the field. An empty text
  // matches nothing.
  char two[3] = {what[0], what[0] ? what[1] : (char)0, 0};
  return two[0] && strstr(text, two) != nullptr;
}

// A missing place and one that holds "**" both mean no restriction.
static bool is_any(const char *place) { return !place || strstr(place, "**"); }
static bool is_star(const uint8_t *e) { return e[0] == '*' && e[1] == '*'; }

// Whether the record serves the country and language; *exact for a pair that
// names both.
static bool place_matches(const uint8_t *rec, const char *country, const char *language,
                          bool *exact) {
  *exact = false;
  const uint8_t *cs = rec + TLB_HDR_COUNTRIES, *ls = rec + TLB_HDR_LANGUAGES;
  bool anyC = is_any(country), anyL = is_any(language);
  // When one side is open, the other is looked for in its whole field and *exact stays false.
  if (anyC && anyL) return true;
  if (anyC) return place_contains(ls, language);
  if (anyL) return place_contains(cs, country);
  // Countries and languages are paired by position. A record with US and FR against en and fr
  // serves US with en and FR with fr, but not FR with en. The first empty place ends the list, and
  // the first pair that fits decides *exact.
  for (int i = 0; i < 8; i++) {
    const uint8_t *c = cs + 3 * i, *l = ls + 3 * i;
    if (!c[0] || !l[0]) break;
    bool cm = is_star(c) || (c[0] == (uint8_t)country[0] && c[1] == (uint8_t)country[1]);
    bool lm = is_star(l) || (l[0] == (uint8_t)language[0] && l[1] == (uint8_t)language[1]);
    if (cm && lm) {
      *exact = !is_star(c) && !is_star(l);
      return true;
    }
  }
  return false;
}

// The set a record serves: its CSID; a translation table serves its second
// CSID too; a fallback table serves the set named by its second CSID (its
// CSID is the source set of the characters it replaces).
static bool charset_matches(const uint8_t *rec, uint16_t cls, uint16_t csid) {
  uint16_t rc = rd16(rec + TLB_HDR_CSID), rc2 = rd16(rec + TLB_HDR_CSID2);
  if (csid == TLB_CSID_ANY) return true;
  if (cls == TLB_CLASS_FALLBACK) return rc2 == csid || rc2 == TLB_CSID_ANY;
  if (rc == TLB_CSID_ANY || rc == csid) return true;
  return cls == TLB_CLASS_TRANSLATION && rc2 == csid;
}

// Filters the list in place and keeps its order. The write position never passes the read
// position, so no further memory is needed.
static void compact(const uint8_t **list, bool (*drop)(const uint8_t *, uint16_t), uint16_t arg) {
  size_t w = 0;
  for (size_t r = 0; list[r]; r++)
    if (!drop(list[r], arg)) list[w++] = list[r];
  list[w] = nullptr;
}

static bool is_general(const uint8_t *rec, uint16_t) {
  return place_contains(rec + TLB_HDR_COUNTRIES, "**") && place_contains(rec + TLB_HDR_LANGUAGES, "**");
}
static bool below_revision(const uint8_t *rec, uint16_t top) {
  return rd16(rec + TLB_HDR_REVISION) < top;
}

// Collects the matching records in file order, ended by null; the list needs room for count + 1
// pointers. Revision 0 accepts every revision, 0xFFFF keeps only the highest one found, and
// another value must match exactly.
QZSTATUS VNL_find_tables(const uint8_t *block, uint16_t stride, uint16_t count, uint16_t cls,
                         uint16_t csid, uint16_t revision, const char *country,
                         const char *language, const uint8_t **list) {
  if (!block || !stride || !list) return VNL_BAD_ARGUMENT;
  size_t n = 0;
  bool exact = false;
  for (uint16_t i = 0; i < count; i++) {
    const uint8_t *rec = block + (size_t)i * stride;
    if (!tlb_signature_ok(rd16(rec))) {
      // A damaged record ends the whole search, even when it is of another class. The records
      // found before it stay in the list, properly ended.
      list[n] = nullptr;
      return VNL_BAD_SIGNATURE;
    }
    if (rd16(rec + TLB_HDR_CLASS) != cls) continue;
    if (revision != 0 && revision != 0xFFFF && rd16(rec + TLB_HDR_REVISION) != revision) continue;
    bool ex;
    if (!place_matches(rec, country, language, &ex)) continue;
    if (!charset_matches(rec, cls, csid)) continue;
    exact |= ex;
    list[n++] = rec;
  }
  list[n] = nullptr;
  // One exact match is enough to drop the records that serve every country and language. This runs
  // before the revision filter, so a newer general table cannot displace an exact one.
  if (exact) compact(list, is_general, 0);
  if (revision == 0xFFFF) {
    uint16_t top = 0;
    for (size_t i = 0; list[i]; i++)
      if (rd16(list[i] + TLB_HDR_REVISION) > top) top = rd16(list[i] + TLB_HDR_REVISION);
    compact(list, below_revision, top);
  }
  return list[0] ? VNL_OK : VNL_NO_MATCH;
}

// A translation table serves exactly the pair of its two sets, either way round.
static bool serves(const uint8_t *rec, uint16_t a, uint16_t b) {
  uint16_t first = rd16(rec + TLB_HDR_CSID), second = rd16(rec + TLB_HDR_CSID2);
  return (first == a && second == b) || (first == b && second == a);
}

QZSTATUS VNL_find_xlate_tables(const uint8_t *block, uint16_t stride, uint16_t count,
                               uint16_t csidA, uint16_t csidB, uint16_t revision,
                               const char *country, const char *language, const uint8_t **list) {
  // The search takes every set, since the pair is compared afterwards.
  QZSTATUS st = VNL_find_tables(block, stride, count, TLB_CLASS_TRANSLATION, TLB_CSID_ANY, revision,
                                country, language, list);
  // This is the one failure that may mean there is no list, so it returns before list is touched.
  // A bad signature, by contrast, becomes an empty list and is reported as no match.
  if (st == VNL_BAD_ARGUMENT) return st;
  if (st == VNL_BAD_SIGNATURE) list[0] = nullptr;
  size_t w = 0;
  for (size_t r = 0; list[r]; r++)
    if (serves(list[r], csidA, csidB)) list[w++] = list[r];
  list[w] = nullptr;
  return w ? VNL_OK : VNL_NO_MATCH;
}

// ---------------------------------------------------------------- header queries

static QZSTATUS check_record(const uint8_t *rec, const void *out) {
  if (!rec || !out) return VNL_BAD_ARGUMENT;
  return tlb_signature_ok(rd16(rec)) ? VNL_OK : VNL_BAD_SIGNATURE;
}

QZSTATUS VNL_get_table_class(const uint8_t *record, uint16_t *cls) {
  QZSTATUS st = check_record(record, cls);
  if (!st) *cls = rd16(record + TLB_HDR_CLASS);
  return st;
}

QZSTATUS VNL_get_table_charset(const uint8_t *record, uint16_t *csid) {
  QZSTATUS st = check_record(record, csid);
  if (!st) *csid = rd16(record + TLB_HDR_CSID);
  return st;
}

// The name points into the record itself and is valid only as long as the record is.
QZSTATUS VNL_get_table_name(const uint8_t *record, const char **name) {
  QZSTATUS st = check_record(record, name);
  if (!st) *name = (const char *)record + TLB_HDR_NAME;
  return st;
}

QZSTATUS VNL_get_table_rev(const uint8_t *record, uint16_t *revision) {
  QZSTATUS st = check_record(record, revision);
  if (!st) *revision = rd16(record + TLB_HDR_REVISION);
  return st;
}

QZSTATUS VNL_get_table_countries(const uint8_t *record, const char **countries) {
  // *countries is also read on entry: it must already be non-null, or the call is refused.
  if (!countries || !*countries) return VNL_BAD_ARGUMENT;
  QZSTATUS st = check_record(record, countries);
  if (!st) *countries = (const char *)record + TLB_HDR_COUNTRIES;
  return st;
}

QZSTATUS VNL_get_table_languages(const uint8_t *record, const char **languages) {
  // The same entry condition holds for *languages.
  if (!languages || !*languages) return VNL_BAD_ARGUMENT;
  QZSTATUS st = check_record(record, languages);
  if (!st) *languages = (const char *)record + TLB_HDR_LANGUAGES;
  return st;
}

QZSTATUS VNL_get_table_xlate_charsets(const uint8_t *record, uint16_t *first, uint16_t *second) {
  if (!second) return VNL_BAD_ARGUMENT;
  QZSTATUS st = check_record(record, first);
  if (st) return st;
  *first = *second = 0xFFFF;
  // For a valid record of another class both results have been set to 0xFFFF; after a bad
  // signature they are untouched.
  if (rd16(record + TLB_HDR_CLASS) != TLB_CLASS_TRANSLATION) return VNL_MISSING_TABLE;
  *first = rd16(record + TLB_HDR_CSID);
  *second = rd16(record + TLB_HDR_CSID2);
  return VNL_OK;
}

QZSTATUS VNL_get_table_xlate_names(const uint8_t *record, const char **first,
                                   const char **second) {
  if (!second) return VNL_BAD_ARGUMENT;
  QZSTATUS st = check_record(record, first);
  if (st) return st;
  *first = *second = nullptr;
  // Both names are null by now, so a record of another class leaves no old pointers with the
  // caller.
  if (rd16(record + TLB_HDR_CLASS) != TLB_CLASS_TRANSLATION) return VNL_MISSING_TABLE;
  *first = (const char *)record + TLB_HDR_NAME;
  *second = (const char *)record + TLB_HDR_NAME2;
  return VNL_OK;
}

// ---------------------------------------------------------------- built-in table

namespace {

// VMBCSLEADBYTESTRUCT: common header, main header {1, 3, 4}, one direct-index
// subtable over the keys 0x1000-0x13FF (group x 256 + byte) and its data.
struct BuiltinLeadBytes {
  // Stands directly in front of the body, as for loaded tables, so qzSTRITableSize works on this
  // table too.
  BodyPrefix prefix;
  uint8_t body[VNLINT_LEADBYTE_TABLE_SIZE];
};

BuiltinLeadBytes make_builtin() {
  // Starts from all zeros; the code below sets only the bytes that differ, and multi-byte fields
  // are written low byte first.
  BuiltinLeadBytes t{};
  t.prefix.size = VNLINT_LEADBYTE_TABLE_SIZE;
  t.prefix.magic = kBodyMagic;
  uint8_t *b = t.body;
  b[0] = 'T';
  b[1] = '3';
  strcpy((char *)b + TLB_HDR_NAME, "VMBCS Lead Byte Table");
  b[TLB_HDR_CSID] = 0x00; b[TLB_HDR_CSID + 1] = 0x01;          // 256
  b[TLB_HDR_CLASS] = TLB_CLASS_LEADBYTE;
  b[TLB_HDR_REVISION] = 0x00; b[TLB_HDR_REVISION + 1] = 0x01;  // 256
  memcpy(b + TLB_HDR_COUNTRIES, "**", 2);
  memcpy(b + TLB_HDR_LANGUAGES, "**", 2);
  uint8_t *m = b + TLB_COMMON_HEADER_SIZE;
  m[0] = 1; m[1] = 3; m[2] = 4;
  uint8_t *s = m + TLB_MAIN_SIZE;
  s[TLB_SUB_TYPE] = TLB_SUB_DIRECT;
  s[TLB_SUB_TARGSIZE] = 1;
  // The data follows its subtable directly, so its offset is the size of the subtable.
  s[TLB_SUB_DATA] = TLB_SUB_SIZE;
  // Sets the second byte only, which makes the lowest key 0x1000.
  s[TLB_SUB_LOW + 1] = 0x10;
  s[TLB_SUB_HIGH] = 0xFF; s[TLB_SUB_HIGH + 1] = 0x13;
  // An entry's place is its key minus 0x1000. Byte 0x81 of group 0x11 has the key 0x1181 and so
  // entry 385, which is 1 for a lead byte.
  uint8_t *d = s + TLB_SUB_SIZE;
  // Groups 0x10-0x13: code pages 932, 949, 950 and 936; the last three lead
  // with 0x81-0xFE (their user-defined rows included).
  for (int g = 0; g < 4; g++)
    for (int c = 0; c < 256; c++)
      d[g * 256 + c] = g == 0 ? ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
                              : (c >= 0x81 && c <= 0xFE);
  return t;
}

BuiltinLeadBytes g_builtin = make_builtin();
// The 1024 is four groups of 256 bytes; the size constant must change together with the layout
// above.
static_assert(TLB_COMMON_HEADER_SIZE + TLB_MAIN_SIZE + TLB_SUB_SIZE + 1024 == VNLINT_LEADBYTE_TABLE_SIZE,
              "built-in lead-byte table");

}  // namespace

// Sessions may put this address into their lead-byte slot; qzSTRIFreeTable compares with it to
// leave the table in place.
uint8_t *const VNLINT_vmbcs_leadbyte_table = g_builtin.body;
