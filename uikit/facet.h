// The process-wide panel object: started when the library is attached to a
// process, ended when it is detached, destroyed when the library is unloaded.
// It holds what every panel shares: the support library and its services, the
// global string manager, the panel font and its layout units, the default
// palette with its colour names and custom colours, and the application records.
#pragma once

#include "appfacet.h"
#include "strmgr.h"

enum { FC_PALETTE_COLORS = 240, FC_CUSTOM_COLORS = 16 };

// Toolkit resources.
enum {
    IDS_POPLIST_MORE = 155,
    IDS_POPLIST_NONE = 156,
    IDS_POS_SECTION = 157,
    IDS_POS_YKEY = 158,
    IDS_POS_XKEY = 159,
    IDS_COLOR_TRANSPARENT = 160,
    IDS_CUSTOM_COLOR0 = 161,
    IDS_SYSMENU_MOVE = 177,
    IDS_SYSMENU_CLOSE = 178,
    IDB_COLORMARK = 75,
};

class Facet {
public:
    Facet() {}
    ~Facet();
    Facet(const Facet&) = delete;
    Facet& operator=(const Facet&) = delete;

    void Init(HINSTANCE module);
    void Term();

    void SetSysFont(const char* face, int points);
    static WORD SysGetCodePage() { return (WORD)GetACP(); }
    // Face, character set and point size of the panel font for a code page.
    static void ChooseFont(WORD codePage, const char** face, int* charSet, int* points);
    COLORREF HighlightColor() const { return highlight; }
    COLORREF HighlightTextColor() const { return highlightText; }

    void LoadColorPalette();
    void LoadColorStrings();
    void LoadCustomColors();
    // Colour-cell bitmaps for the current record (its palette, colours and colour
    // table, else the defaults); 0 when there is nothing to draw. The caller owns them.
    HBITMAP CreateColorsBitmap();
    HBITMAP CreateCustomColorsBitmap();
    HBITMAP CreateTarnsetColorsBitmap();
    // Rows x columns of cells from `indices` with gaps around them; the mark (bitmap
    // 75) goes over the first cell.
    HBITMAP CreateBitmapFromPalette(HPALETTE palette, const COLORREF* table, const long* indices, int rows,
                                    int columns, const _FCSize* cell, const _FCSize* gap, int mark);

    HINSTANCE Module() const { return module; }
    RVSCLS* CharSetObject() const { return cls; }
    VXSObject* ServiceGetPtr(DWORD id) const { return getPtr ? getPtr(id) : nullptr; }
    GLOBSTRMGR* StrMgr() const { return strmgr; }
    AppFacet* CurrentApp() const { return curApp; }
    void SetCurrentApp(AppFacet* a) { curApp = a; }
    AppFacet* Apps() const { return apps; }
    // Application records (panelprotocol.cpp): appended in registration order;
    // Remove answers false for a record not in the list.
    void AddAppFC(AppFacet* a);
    bool RemoveAppFC(AppFacet* a);
    // Makes current the first record of the calling task; false when none.
    bool CalcAppFCcontext();
    void SetAppFCcontext(AppFacet* a) { curApp = a; }
    // Current record's string manager, else the global one.
    GLOBSTRMGR* CurrentStrings() const;

    HFONT Font() const { return font; }
    long CharHeight() const { return charHeight; }
    long CharWidth() const { return charWidth; }
    float HUnit() const { return hUnit; }
    float VUnit() const { return vUnit; }
    int FontCharSet() const { return fontCharSet; }
    int FontPoints() const { return fontPoints; }
    WORD FontStyle() const { return fontStyle; }
    WORD CodePage() const { return codePage; }
    const char* FaceName() const { return faceName; }
    long ScreenWidth() const { return screenWidth; }
    long ScreenHeight() const { return screenHeight; }
    const char* PositionSection() const { return section; }
    const char* PositionXKey() const { return xKey; }
    const char* PositionYKey() const { return yKey; }
    HPALETTE Palette() const { return palette; }
    const long* CustomColors() const { return customColors; }
    WCHAR* const* ColorNames() const { return colorNames; }

    // The library's string `id` in an own platform buffer (released by the caller).
    char* LoadPlatString(int id);

private:

    HINSTANCE module = nullptr;
    float hUnit = 0, vUnit = 0;
    long screenWidth = 0, screenHeight = 0;
    AppFacet* curApp = nullptr;
    AppFacet* apps = nullptr;
    char* section = nullptr;
    char* xKey = nullptr;
    char* yKey = nullptr;
    HFONT font = nullptr;
    long charHeight = 0, charWidth = 0;
    WORD fontPoints = 0;
    WORD codePage = 0;
    WORD fontCharSet = 0;
    char* faceName = nullptr;
    WORD fontStyle = 0;
    COLORREF highlight = 0, highlightText = 0;
    HPALETTE palette = nullptr;
    long* customColors = nullptr;
    WCHAR** colorNames = nullptr;
    VXSObject* dlib = nullptr;
    VXSObject* file = nullptr;
    RVSCLS* cls = nullptr;
    VXSObject* mem = nullptr;
    VXSObject* sam = nullptr;
    GLOBSTRMGR* strmgr = nullptr;
    DWORD samHandle = 0;
    HMODULE support = nullptr;
    VXSServiceTermProc term = nullptr;
    VXSServiceGetPtrProc getPtr = nullptr;
};

extern Facet _fc;
extern Facet* fc;

// The library's attach only notes its module: loading the support library and
// starting its services (and any assertion box) must not run under the
// loader's lock. The first call into the library starts the panel object;
// false when there is nothing to start it with.
void FacetSetModule(HINSTANCE module);
bool FacetStart();

// A 16-bit resource value in the machine's byte order (resources are little-endian).
inline WORD Swap2Bytes(WORD v) { return v; }
