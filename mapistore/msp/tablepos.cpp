// Positioning of MSTABLE: the ambiguous-name restriction (tested lazily, one
// bit per row), seeking, the name search and the ten bookmark slots.
#include <stdlib.h>
#include <string.h>

#include "msp/table.h"

namespace {
const ULONG kBookmarkSlots = 10;
// MAPI's predefined bookmarks BOOKMARK_BEGINNING, BOOKMARK_CURRENT and BOOKMARK_END take the
// values 0 to 2, so table-made bookmarks must start after them.
const ULONG kFirstSlot = 3;   // bookmark values 3..12 name slots 0..9
const char kSeparators[] = ", -";
const size_t kMaxTakenWords = 49;

// A word is a span inside the text that was split, not a terminated copy. It must be used with its
// length, and only while that text lives.
struct Word {
    const char *start;
    size_t length;
};

// Splits `text` at runs of separators; at most `max` words, *overflow when there were more.
size_t SplitWords(const char *text, Word *words, size_t max, bool *overflow)
{
    size_t count = 0;
    *overflow = false;
    const char *p = text;
    while (*p) {
        p += strspn(p, kSeparators);
        // Trailing separators end the loop here instead of giving an empty word: "Smith, John-"
        // yields "Smith" and "John".
        if (!*p)
            break;
        size_t length = strcspn(p, kSeparators);
        // Tested only once another word has been found, so a text of exactly `max` words is not an
        // overflow.
        if (count == max) {
            *overflow = true;
            return count;
        }
        words[count++] = {p, length};
        p += length;
    }
    return count;
}

// Each pass clears the lowest set bit, so the loop runs once per bit: 0xB0 becomes 0xA0, 0x80,
// then 0, giving 3.
int BitCount(BYTE b)
{
    int n = 0;
    for (; b; b &= b - 1)
        ++n;
    return n;
}
}

// Both the restriction and FindRow compare this name; the property tag that FindRow accepts must
// stay in step with the choice made here.
const char *MSTABLE::RowName(const _MSCREC *rec) const
{
    return m_kind == MSTABLE_RECIPIENTS ? rec->displayName : rec->senderName;
}

// Rows are numbered from the high bit of each byte: row 10 is byte 1, mask 0x20. The mark arrays
// exist only while a restriction is in force, so callers test m_restriction first.
bool MSTABLE::Checked(ULONG row) const
{
    return (m_checked[row >> 3] & (0x80 >> (row & 7))) != 0;
}

bool MSTABLE::Matched(ULONG row) const
{
    return (m_matched[row >> 3] & (0x80 >> (row & 7))) != 0;
}

// Each word of the restriction must be a case-blind prefix of a different word of the name, in any
// order: "jo sm" matches "Smith, John". A restriction with no words matches every name; one with
// more than 49 words matches none.
BOOL MSTABLE::NameMatch(const char *name) const
{
    Word textWords[kMaxTakenWords], nameWords[256];
    bool textOverflow, nameOverflow;
    size_t textCount = SplitWords(m_restriction, textWords, kMaxTakenWords, &textOverflow);
    if (textOverflow)
        return FALSE;
    size_t nameCount = SplitWords(name, nameWords, sizeof nameWords / sizeof nameWords[0], &nameOverflow);
    // A name word can satisfy one restriction word only, so "jo jo" does not match "John Smith".
    bool taken[256] = {};
    for (size_t t = 0; t < textCount; ++t) {
        bool found = false;
        for (size_t n = 0; n < nameCount && !found; ++n) {
            if (taken[n] || nameWords[n].length < textWords[t].length)
                continue;
            if (_strnicmp(nameWords[n].start, textWords[t].start, textWords[t].length) == 0) {
                taken[n] = true;
                found = true;
            }
        }
        if (!found)
            return FALSE;
    }
    return TRUE;
}

// Call this once per row, while the row is still unchecked, with the record of that same row. A
// second call for a row that fails would take it off m_matchedCount twice.
SCODE MSTABLE::ValidateEntry(ULONG row, const _MSCREC *rec)
{
    m_checked[row >> 3] |= (BYTE)(0x80 >> (row & 7));
    if (!NameMatch(RowName(rec))) {
        m_matched[row >> 3] &= (BYTE) ~(0x80 >> (row & 7));
        --m_matchedCount;
    }
    return S_OK;
}

// Takes no lock itself, so callers hold the table's. The pointers are cleared because a null
// m_restriction is what sends the other methods down their unrestricted paths.
void MSTABLE::FreeRestriction()
{
    if (m_restriction)
        m_mem.free(m_restriction);
    if (m_checked)
        m_mem.free(m_checked);
    if (m_matched)
        m_mem.free(m_matched);
    m_restriction = nullptr;
    m_checked = m_matched = nullptr;
}

STDMETHODIMP MSTABLE::Restrict(LPSRestriction restriction, ULONG flags)
{
    Trace("Restrict");
    if (flags & ~(ULONG)(TBL_NOWAIT | TBL_BATCH))
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    // A null restriction lifts the current one and leaves the position where it was.
    if (!restriction) {
        Enter();
        FreeRestriction();
        Leave();
        return S_OK;
    }
    // Outgoing tables accept the call but store nothing, so their positioning stays unrestricted.
    if (m_kind == MSTABLE_OUTGOING)
        return S_OK;
    // Only "PR_ANR equals text" is supported. The tag inside the property value is checked too,
    // because it is what says that the value holds an 8-bit string.
    if (restriction->rt != RES_PROPERTY || restriction->res.resProperty.relop != RELOP_EQ ||
        restriction->res.resProperty.ulPropTag != PR_ANR_A || !restriction->res.resProperty.lpProp ||
        restriction->res.resProperty.lpProp->ulPropTag != PR_ANR_A)
        return SetErrorStatus(MAPI_E_TOO_COMPLEX, 51);
    const char *text = restriction->res.resProperty.lpProp->Value.lpszA;
    if (!text)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);

    char *copy = nullptr;
    size_t length = strlen(text) + 1;
    SCODE sc = m_mem.allocate((ULONG)length, (void **)&copy);
    // The earlier restriction is dropped even though the new one could not be stored, so a failed
    // call leaves the table unrestricted.
    if (sc != S_OK) {
        Enter();
        FreeRestriction();
        Leave();
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    }
    memcpy(copy, text, length);

    Enter();
    FreeRestriction();
    m_restriction = copy;
    // On failure this has already freed the text just stored in m_restriction, so the error path
    // has nothing left to release.
    sc = MarkRowsUnchecked();
    if (sc != S_OK) {
        Leave();
        return SetErrorStatus(sc, QMC_ERR_NO_MEMORY);
    }
    m_position = 0;
    m_readPos[0] = m_readPos[1] = 0;
    Leave();
    return S_OK;
}

// Needs m_rowCount to be current, as it sets the size of both arrays. The new arrays are allocated
// before the old ones are freed, and no row is read here: testing is left to later seeks.
SCODE MSTABLE::MarkRowsUnchecked()
{
    BYTE *checked = nullptr, *matched = nullptr;
    ULONG bytes = m_rowCount / 8 + 1;
    SCODE sc = m_mem.allocate(bytes, (void **)&checked);
    if (sc == S_OK && (sc = m_mem.allocate(bytes, (void **)&matched)) != S_OK)
        m_mem.free(checked);
    if (sc != S_OK) {
        FreeRestriction();
        return sc;
    }
    if (m_checked)
        m_mem.free(m_checked);
    if (m_matched)
        m_mem.free(m_matched);
    m_checked = checked;
    m_matched = matched;
    memset(m_checked, 0, bytes);
    memset(m_matched, 0xFF, bytes);
    // The bits past the last row are checked and not matched from the start.
    m_checked[bytes - 1] = (BYTE)(0xFF >> (m_rowCount & 7));
    // With 10 rows there are 2 bytes; the last gets checked 0x3F and matched 0xC0, leaving rows 8
    // and 9 open. With 16 rows the third byte is all padding: 0xFF and 0x00.
    m_matched[bytes - 1] = (BYTE)~m_checked[bytes - 1];
    // Untested rows count as matching, so this starts as an upper bound and falls as ValidateEntry
    // rejects rows.
    m_matchedCount = m_rowCount;
    return S_OK;
}

bool MSTABLE::BookmarkRow(BOOKMARK bookmark, ULONG *row, SCODE *sc)
{
    *sc = S_OK;
    if (bookmark == BOOKMARK_BEGINNING) {
        *row = 0;
    } else if (bookmark == BOOKMARK_CURRENT) {
        *row = m_position;
    } else if (bookmark == BOOKMARK_END) {
        *row = m_rowCount;
    } else if (bookmark >= kFirstSlot && bookmark < kFirstSlot + kBookmarkSlots) {
        if (!m_bookmarks[bookmark - kFirstSlot]) {
            *sc = SetErrorStatus(MAPI_E_INVALID_BOOKMARK, 67);
            return false;
        }
        *row = *m_bookmarks[bookmark - kFirstSlot];
        // A row deleted since the bookmark was made: the bookmark now means the end.
        if (*row > m_rowCount)
            *row = m_rowCount;
    } else {
        *sc = SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Under a restriction, `count` and `*sought` are in matching rows, not in rows passed over.
// `sought` may be null and is written only on success.
STDMETHODIMP MSTABLE::SeekRow(BOOKMARK origin, LONG count, LONG *sought)
{
    Trace("SeekRow");
    if (sought && !MapiCanWrite(sought, sizeof *sought))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    ULONG row;
    SCODE sc;
    if (!BookmarkRow(origin, &row, &sc)) {
        Leave();
        return sc;
    }
    m_position = row;
    if (origin == BOOKMARK_BEGINNING)
        m_readPos[0] = m_readPos[1] = 0;
    else if (origin != BOOKMARK_CURRENT)
        SetRefPosition();

    LONG moved = 0;
    if (count == 0 || (count > 0 && m_position >= m_rowCount) || (count < 0 && m_position == 0)) {
        moved = 0;
    } else if (!m_restriction) {
        // The sum is made in 64 bits so that it can go below zero before it is clamped: position 5
        // with count -8 gives -3, so the position becomes 0 and `moved` is -5.
        LONGLONG target = (LONGLONG)m_position + count;
        if (target < 0)
            target = 0;
        if (target > (LONGLONG)m_rowCount)
            target = m_rowCount;
        moved = (LONG)(target - (LONGLONG)m_position);
        m_position = (ULONG)target;
        SetRefPosition();
    } else {
        bool forward = count > 0;
        LONG wanted = forward ? count : -count;
        LONG counted = 0;
        // A backward seek starts with the row before the position, since the current row is not
        // one of those moved over.
        ULONG r = forward ? m_position : m_position - 1;
        ULONG end = forward ? m_rowCount : 0;
        while (true) {
            m_position = r;
            // FillMSCache reads from the read position, so that must follow m_position before each
            // row is fetched.
            SetRefPosition();
            BOOL more;
            StatusWord status = FillMSCache(1, &more);
            if (status != 0) {
                Leave();
                return SetErrorStatus(MAPI_E_UNABLE_TO_COMPLETE, status);
            }
            // The marks save the name test for rows already seen, but the row is still read each
            // time.
            if (!Checked(r))
                ValidateEntry(r, &m_cache[0]);
            if (Matched(r))
                ++counted;
            if (counted == wanted) {
                // Forward stops after the last match, backward stops on it. If only rows 2 and 5
                // match, +2 from row 0 ends at 6; -1 from there ends at 5.
                m_position = forward ? r + 1 : r;
                break;
            }
            if (forward ? r + 1 >= m_rowCount : r == 0) {
                m_position = end;
                break;
            }
            r = forward ? r + 1 : r - 1;
        }
        SetRefPosition();
        moved = forward ? counted : -counted;
    }
    Leave();
    if (sought)
        *sought = moved;
    return S_OK;
}

STDMETHODIMP MSTABLE::SeekRowApprox(ULONG numerator, ULONG denominator)
{
    Trace("SeekRowApprox");
    if (denominator == 0)
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    if (numerator >= denominator) {
        m_position = m_rowCount;
    } else {
        // MulDiv takes signed integers, so both values are halved when a top bit is set. The ratio
        // is nearly unchanged, and the denominator cannot become 0 because it is the larger and
        // has its top bit set.
        if ((numerator | denominator) & 0x80000000) {
            numerator >>= 1;
            denominator >>= 1;
        }
        if (!m_restriction) {
            m_position = (ULONG)MulDiv(m_rowCount, numerator, denominator);
        } else {
            // The position is found to the nearest byte of marks, without reading rows. With 40
            // untested rows and 1/2, the target is 20; the bytes add up to 8, 16, 24, so the third
            // byte is chosen and the position is 16.
            ULONG target = (ULONG)MulDiv(m_matchedCount, numerator, denominator);
            ULONG total = 0, index = 0;
            while (index < m_rowCount / 8) {
                total += BitCount(m_matched[index]);
                if (total >= target)
                    break;
                ++index;
            }
            m_position = 8 * index;
        }
    }
    SetRefPosition();
    Leave();
    return S_OK;
}

STDMETHODIMP MSTABLE::QueryPosition(ULONG *row, ULONG *numerator, ULONG *denominator)
{
    Trace("QueryPosition");
    if (!MapiCanWrite(row, sizeof *row) || !MapiCanWrite(numerator, sizeof *numerator) ||
        !MapiCanWrite(denominator, sizeof *denominator))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    if (!m_restriction) {
        *row = *numerator = m_position;
        *denominator = m_rowCount;
    } else {
        *denominator = m_matchedCount ? m_matchedCount : 1;
        // Untested rows before the position count as matching, so the answer can shrink as rows
        // are tested: at position 10, with 4 of those rows rejected so far, it is 6.
        ULONG before = 0;
        for (ULONG r = 0; r < m_position; ++r)
            if (Matched(r))
                ++before;
        *row = *numerator = before;
    }
    Leave();
    return S_OK;
}

STDMETHODIMP MSTABLE::FindRow(LPSRestriction restriction, BOOKMARK origin, ULONG flags)
{
    Trace("FindRow");
    if (!MapiCanRead(restriction, sizeof *restriction))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    if (flags & ~(ULONG)DIR_BACKWARD)
        return SetErrorStatus(MAPI_E_UNKNOWN_FLAGS, QMC_ERR_UNKNOWN_FLAGS);
    if (flags & DIR_BACKWARD)
        return SetErrorStatus(MAPI_E_NO_SUPPORT, QMC_ERR_NO_INTERFACE);
    Enter();
    const ULONG nameTag = m_kind == MSTABLE_RECIPIENTS ? PR_DISPLAY_NAME_A : PR_SENDER_NAME_A;
    const SPropertyRestriction &p = restriction->res.resProperty;
    if (restriction->rt != RES_PROPERTY || p.relop != RELOP_GE || p.ulPropTag != nameTag || !p.lpProp ||
        PROP_TYPE(p.lpProp->ulPropTag) != PT_STRING8 || !p.lpProp->Value.lpszA) {
        Leave();
        return SetErrorStatus(MAPI_E_TOO_COMPLEX, 51);
    }
    const char *value = p.lpProp->Value.lpszA;
    ULONG start;
    SCODE sc;
    if (!BookmarkRow(origin, &start, &sc)) {
        Leave();
        return sc;
    }
    // This also catches the empty table, where even the beginning is not below the row count.
    if (start >= m_rowCount) {
        Leave();
        return SetErrorStatus(MAPI_E_NOT_FOUND, 19);
    }
    ULONG low = start, high = m_rowCount;
    if (!m_source->OrderedByName()) {
        // Rows in no name order: the first row from the origin that is not less.
        bool found = false;
        // Reads a cache-full at a time: from row 0 of 120, the blocks start at 0, 50 and 100.
        // `low` advances with each rejected row, so it holds the table row of the match when the
        // loop ends. Rows with an empty name are passed over.
        for (low = start; low < m_rowCount && !found;) {
            m_position = low;
            SetRefPosition();
            BOOL more;
            StatusWord status = FillMSCache(-1, &more);
            if (status != 0) {
                Leave();
                return SetErrorStatus(MAPI_E_UNABLE_TO_COMPLETE, status);
            }
            const ULONG end = low + MSCACHE_ROWS < m_rowCount ? low + MSCACHE_ROWS : m_rowCount;
            for (ULONG i = 0; low < end && !found; i++) {
                const char *name = RowName(&m_cache[i]);
                found = name[0] && lstrcmpiA(name, value) >= 0;
                if (!found)
                    low++;
            }
            if (!found && !more)
                low = m_rowCount;
        }
        // An empty range makes the binary search below fall through, leaving `low` as the answer.
        high = low;
    }
    ULONG probe;
    if (start != 0)
        probe = start + 10 < m_rowCount ? start + 10 : (start + m_rowCount) / 2;
    else
        probe = (m_position + m_rowCount) / 2;
    // A probe outside the range still being searched would skip rows.
    if (probe >= high)
        probe = (low + high) / 2;
    // Rows from the origin up to `low` are known to be less than the value, and rows from `high`
    // on are not. The probe stays inside that range, so it shrinks every pass. From origin 20 of
    // 100 rows, the first probe is 30; then 65 if row 30 is less, otherwise 25.
    while (low < high) {
        m_position = probe;
        SetRefPosition();
        BOOL more;
        StatusWord status = FillMSCache(1, &more);
        if (status != 0) {
            Leave();
            return SetErrorStatus(MAPI_E_UNABLE_TO_COMPLETE, status);
        }
        const char *name = RowName(&m_cache[0]);
        bool greater = name[0] != 0 && lstrcmpiA(value, name) > 0;
        if (greater) {
            low = probe + 1;
            probe = (high + low) / 2;
        } else {
            high = probe;
            probe = (probe + low) / 2;
        }
    }
    if (low >= m_rowCount) {
        Leave();
        return SetErrorStatus(MAPI_E_NOT_FOUND, 44);
    }
    m_position = low;
    SetRefPosition();
    Leave();
    return S_OK;
}

STDMETHODIMP MSTABLE::CreateBookmark(BOOKMARK *bookmark)
{
    Trace("CreateBookmark");
    if (!MapiCanWrite(bookmark, sizeof *bookmark))
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    Enter();
    // The end needs no slot, and the predefined bookmark keeps meaning the end if the row count
    // changes later.
    if (m_position == m_rowCount) {
        *bookmark = BOOKMARK_END;
        Leave();
        SetRefPosition();
        return S_OK;
    }
    ULONG slot = 0;
    while (slot < kBookmarkSlots && m_bookmarks[slot])
        ++slot;
    // These values stand when all ten slots are taken; an allocation failure replaces them.
    SCODE sc = MAPI_E_UNABLE_TO_COMPLETE;
    StatusWord status = 62;
    if (slot < kBookmarkSlots) {
        sc = m_mem.allocate(sizeof(ULONG), (void **)&m_bookmarks[slot]);
        status = QMC_ERR_NO_MEMORY;
        if (sc == S_OK) {
            *m_bookmarks[slot] = m_position;
            *bookmark = kFirstSlot + slot;
            Leave();
            return S_OK;
        }
        // A null entry is what marks a slot as free, so a failed allocation must not leave
        // anything else in it.
        m_bookmarks[slot] = nullptr;
    }
    Leave();
    SetRefPosition();
    return SetErrorStatus(sc, status);
}

STDMETHODIMP MSTABLE::FreeBookmark(BOOKMARK bookmark)
{
    Trace("FreeBookmark");
    Enter();
    // Freeing an empty slot succeeds, and so does passing a predefined bookmark, which changes
    // nothing.
    if (bookmark >= kFirstSlot && bookmark < kFirstSlot + kBookmarkSlots) {
        // A reference to the array entry, so that clearing it makes the slot available to
        // CreateBookmark again.
        ULONG *&slot = m_bookmarks[bookmark - kFirstSlot];
        if (slot)
            m_mem.free(slot);
        slot = nullptr;
    } else if (bookmark > BOOKMARK_END) {
        Leave();
        return SetErrorStatus(MAPI_E_INVALID_PARAMETER, QMC_ERR_INVALID_PARAMETER);
    }
    Leave();
    return S_OK;
}
