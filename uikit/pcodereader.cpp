// The page-description cursor: bounded reads of numbers and strings, the header,
// and the conversion of description units to pixels.
#include <cstring>

#include "facet.h"
#include "pcode.h"
#include "win/platform.h"

BYTE PCCursor::U8() {
    if (Left() < 1) {
        truncated = true;
        pos = end;
        return 0;
    }
    return *pos++;
}

WORD PCCursor::U16() {
    if (Left() < 2) {
        truncated = true;
        pos = end;
        return 0;
    }
    WORD v = (WORD)(pos[0] | (pos[1] << 8));
    pos += 2;
    return v;
}

DWORD PCCursor::U32() {
    if (Left() < 4) {
        truncated = true;
        pos = end;
        return 0;
    }
    DWORD v = (DWORD)pos[0] | ((DWORD)pos[1] << 8) | ((DWORD)pos[2] << 16) | ((DWORD)pos[3] << 24);
    pos += 4;
    return v;
}

void PCCursor::Skip(long bytes) {
    if (bytes < 0 || bytes > Left()) {
        truncated = true;
        pos = end;
        return;
    }
    pos += bytes;
}

PCCursor PCCursor::Body(long bytes) {
    PCCursor body = {pos, pos, false};
    if (bytes > Left()) {
        // A body that claims more than is left: reads stop at the real end.
        body.end = end;
        truncated = true;
        pos = end;
        return body;
    }
    body.end = pos + bytes;
    pos += bytes;
    return body;
}

long PCstrncpy(WCHAR* dst, const WCHAR* src, long chars, long limit) {
    long n = chars < limit ? chars : limit;
    // Description strings are unaligned: copy bytes.
    memcpy(dst, src, (size_t)n * sizeof(WCHAR));
    dst[n] = 0;
    return n;
}

WCHAR* PCCursor::String(long limit) {
    WORD bytes = U16();
    if (truncated) return nullptr;
    if (bytes > Left()) {
        truncated = true;
        pos = end;
        return nullptr;
    }
    long chars = bytes / 2;
    WCHAR* s = fc->StrMgr()->GetIntBuf(chars, SM_OWN);
    if (s) PCstrncpy(s, reinterpret_cast<const WCHAR*>(pos), chars, limit);
    pos += bytes;
    return s;
}

void PCCursor::SkipString() { Skip(U16()); }

PCCursor PCReadHeader(const void* data, long size) {
    const BYTE* p = static_cast<const BYTE*>(data);
    PCCursor c = {p, p, true};
    if (!p || size < PC_HEADER_SIZE) return c;
    long total = p[5] | (p[6] << 8);
    // The header's length may only shorten what the resource holds.
    long usable = (total >= PC_HEADER_SIZE && total < size) ? total : size;
    c.pos = p + PC_HEADER_SIZE;
    c.end = p + usable;
    c.truncated = false;
    return c;
}

const void* PCGetDescription(HINSTANCE module, int id, long* size, HGLOBAL* handle) {
    *size = 0;
    const void* data = PS_GetResource(module, id, PC_RESOURCE_TYPE, handle);
    if (data) {
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(PC_RESOURCE_TYPE));
        *size = found ? (long)SizeofResource(module, found) : 0;
    }
    return data;
}

namespace {
// Extended-precision product of the unit factor (nearest single to 1/12 or 1/24).
long Scale(long units, long metric, float factor) {
    long double v = (long double)units * (long double)metric * (long double)factor + 0.5L;
    return (long)v;  // truncation towards zero
}
}  // namespace

long PCUnitsToPixelsH(long units) { return Scale(units, fc->CharWidth(), 1.0f / 12.0f); }

long PCUnitsToPixelsV(long units) { return Scale(units, fc->CharHeight(), 1.0f / 24.0f); }

long PCPopperFaceHeight(long units) {
    return (long)((long double)fc->CharHeight() * (long double)units * (long double)(1.0f / 24.5f));
}
