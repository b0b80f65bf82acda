// The compressed-RTF container: LZ compression against a sliding 4,096-byte
// dictionary, references of 12-bit absolute positions and 4-bit lengths.
#include "compressedrtf.h"

#include <stdint.h>
#include <string.h>

#include <memory>

namespace {

// The dictionary's first bytes: RTF words most bodies use ("\r\n" is CR LF).
const char kPrefix[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript \\fdecor "
    "MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n"
    "\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
const unsigned kPrefixSize = sizeof kPrefix - 1;
static_assert(sizeof kPrefix - 1 == 207, "the dictionary starts with 207 bytes");
const unsigned kDictionary = 4096, kMask = kDictionary - 1;
const unsigned kMinMatch = 2, kMaxMatch = 17;
const unsigned kHeader = 16;
const int kChainSteps = 48;  // candidates tried per position: enough for RTF's repeated control words

// CRC-32 (reflected 0xEDB88320) started at 0 and not inverted at the end.
struct CrcTable {
    uint32_t entry[256];
    CrcTable()
    {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};

uint32_t Crc(const uint8_t *data, size_t length)
{
    static const CrcTable table;
    uint32_t crc = 0;
    for (size_t i = 0; i < length; i++)
        crc = table.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t Word(const uint8_t *at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

void PutWord(std::vector<char> &out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = (char)(value >> (8 * i));
}

// The compressor's dictionary with chains of the positions where each pair
// of bytes was written, newest first. A position overwritten later stays in
// older chains; every candidate is compared again, so that costs only time.
class Dictionary {
public:
    Dictionary()
    {
        memset(m_bytes, 0, sizeof m_bytes);
        memcpy(m_bytes, kPrefix, kPrefixSize);
        for (int &h : m_head)
            h = -1;
        for (unsigned p = 0; p + 1 < kPrefixSize; p++)
            Link(p);
    }
    unsigned Position() const { return m_write; }

    // The longest run of `input` (up to 17 bytes) a decoder would copy from
    // one dictionary position, counting bytes the copy itself writes.
    unsigned Match(const uint8_t *input, size_t left, unsigned *offset) const
    {
        if (left < kMinMatch)
            return 0;
        unsigned best = 0;
        size_t most = left < kMaxMatch ? left : kMaxMatch;
        int candidate = m_head[input[0] << 8 | input[1]];
        for (int step = 0; candidate >= 0 && step < kChainSteps; step++, candidate = m_previous[candidate]) {
            unsigned from = (unsigned)candidate;
            if (from == m_write)
                continue;  // that reference ends the stream
            unsigned n = 0;
            while (n < most) {
                unsigned p = (from + n) & kMask;
                unsigned ahead = (p - m_write) & kMask;
                uint8_t b = ahead < n ? input[ahead] : m_bytes[p];
                if (b != input[n])
                    break;
                n++;
            }
            // Of equally long runs the one nearest the dictionary's start, as
            // the format's published examples choose.
            if (n > best || (n == best && from < *offset)) {
                best = n;
                *offset = from;
            }
        }
        return best >= kMinMatch ? best : 0;
    }

    void Put(uint8_t b)
    {
        m_bytes[m_write] = b;
        Link((m_write - 1) & kMask);
        m_write = (m_write + 1) & kMask;
    }

private:
    void Link(unsigned p)
    {
        int key = m_bytes[p] << 8 | m_bytes[(p + 1) & kMask];
        m_previous[p] = m_head[key] == (int)p ? -1 : m_head[key];
        m_head[key] = (int)p;
    }

    uint8_t m_bytes[kDictionary];
    int m_head[65536];
    int m_previous[kDictionary];
    unsigned m_write = kPrefixSize;
};

}  // namespace

std::vector<char> qmcCompressRTF(const char *rtf, size_t length)
{
    const uint8_t *input = (const uint8_t *)rtf;
    std::unique_ptr<Dictionary> dictionary(new Dictionary);
    std::vector<char> out(kHeader);
    out.reserve(kHeader + length / 2 + 16);
    size_t at = 0;
    bool ended = false;
    while (!ended) {
        size_t control = out.size();
        out.push_back(0);
        uint8_t flags = 0;
        for (int bit = 0; bit < 8; bit++) {
            unsigned offset = 0, n = 0;
            if (at == length) {
                // A reference to the write position ends the stream.
                offset = dictionary->Position();
                flags |= (uint8_t)(1 << bit);
                out.push_back((char)(offset >> 4));
                out.push_back((char)((offset & 0xF) << 4));
                ended = true;
                break;
            }
            n = dictionary->Match(input + at, length - at, &offset);
            if (n) {
                flags |= (uint8_t)(1 << bit);
                uint16_t reference = (uint16_t)(offset << 4 | (n - kMinMatch));
                out.push_back((char)(reference >> 8));
                out.push_back((char)(reference & 0xFF));
            } else {
                n = 1;
                out.push_back((char)input[at]);
            }
            for (unsigned k = 0; k < n; k++)
                dictionary->Put(input[at + k]);
            at += n;
        }
        out[control] = (char)flags;
    }
    PutWord(out, 0, (uint32_t)(out.size() - 4));
    PutWord(out, 4, (uint32_t)length);
    PutWord(out, 8, QMC_RTF_COMPRESSED);
    PutWord(out, 12, Crc((const uint8_t *)out.data() + kHeader, out.size() - kHeader));
    return out;
}

bool qmcDecompressRTF(const char *data, size_t length, std::vector<char> *rtf)
{
    const uint8_t *bytes = (const uint8_t *)data;
    rtf->clear();
    if (length < kHeader || (Word(bytes + 8) != QMC_RTF_COMPRESSED && Word(bytes + 8) != QMC_RTF_UNCOMPRESSED)) {
        rtf->assign(data, data + length);
        return true;
    }
    uint32_t size = Word(bytes), raw = Word(bytes + 4);
    if (size < kHeader - 4 || size > length - 4)
        return false;
    const uint8_t *in = bytes + kHeader, *end = bytes + 4 + size;
    if (Word(bytes + 8) == QMC_RTF_UNCOMPRESSED) {
        if (raw > (size_t)(end - in))
            return false;
        rtf->assign((const char *)in, (const char *)in + raw);
        return true;
    }
    if (Crc(in, (size_t)(end - in)) != Word(bytes + 12))
        return false;
    // Eight references of 17 bytes under one control byte are the most a
    // byte of data can give: a larger size is damage, never memory to take.
    if (raw / kMaxMatch / 8 > (size_t)(end - in))
        return false;
    uint8_t dictionary[kDictionary] = {};
    memcpy(dictionary, kPrefix, kPrefixSize);
    unsigned write = kPrefixSize;
    rtf->reserve(raw);
    while (in < end) {
        uint8_t flags = *in++;
        for (int bit = 0; bit < 8 && in < end; bit++) {
            if (!(flags & (1 << bit))) {
                dictionary[write] = *in;
                write = (write + 1) & kMask;
                rtf->push_back((char)*in++);
                continue;
            }
            if (end - in < 2)
                return false;
            unsigned reference = (unsigned)in[0] << 8 | in[1];
            in += 2;
            unsigned from = reference >> 4, n = (reference & 0xF) + kMinMatch;
            if (from == write)
                goto done;
            for (unsigned k = 0; k < n; k++) {
                uint8_t b = dictionary[(from + k) & kMask];
                dictionary[write] = b;
                write = (write + 1) & kMask;
                rtf->push_back((char)b);
            }
        }
    }
done:
    if (rtf->size() < raw)
        return false;
    rtf->resize(raw);
    return true;
}
