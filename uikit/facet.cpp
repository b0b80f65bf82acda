// The panel object: start-up, end, the panel font and the loaded strings.
#include "facet.h"

#include <cstring>

#include "win/platform.h"

// Starts and ends the one panel object that the toolkit reaches through fc. FacetSetModule only
// stores the module; the first successful FacetStart points fc at _fc and runs Init, which loads
// the support library, opens its services and then builds the string manager, font, strings and
// colours on them. Term gives back the font, strings and colours that the panels share. The
// destructor runs Term first, then deletes the application records and the string manager, and
// ends the services unless the process is ending.
Facet _fc;
Facet* fc = nullptr;

// An unlisted code page such as 1252 ends in the default case with Helv at 8 points. The listed
// ones keep 10 points, and 936 and 938 change only the character set.
void Facet::ChooseFont(WORD cp, const char** face, int* charSet, int* points) {
    *face = "Helv";
    *points = 10;
    switch (cp) {
    case 932:
        *face = "MS \x96\xbe\x92\xa9";  // MS Mincho, in code page 932
        *charSet = SHIFTJIS_CHARSET;
        break;
    case 934:
    case 949:
        *face = "\xb5\xb8\xbf\xf2\xc3\xbc";  // DotumChe, in code page 949
        *charSet = HANGUL_CHARSET;
        break;
    case 938:
        *charSet = CHINESEBIG5_CHARSET;
        break;
    case 936:
        *charSet = GB2312_CHARSET;
        break;
    default:
        *charSet = DEFAULT_CHARSET;
        *points = 8;
        break;
    }
}

void Facet::Init(HINSTANCE instance) {
    module = instance;
    HMODULE hSysSrv = LoadLibraryA("rvsupport.dll");
    FC_ASSERT(hSysSrv != NULL, "hSysSrv != NULL");
    support = hSysSrv;
    VXSServiceInitProc init = VXSEntry<VXSServiceInitProc>(support, VXS_ORD_SERVICEINIT);
    term = VXSEntry<VXSServiceTermProc>(support, VXS_ORD_SERVICETERM);
    getPtr = VXSEntry<VXSServiceGetPtrProc>(support, VXS_ORD_SERVICEGETPTR);
    FC_ASSERT(init && term && getPtr, "hSysSrv != NULL");

    mem = init(VXS_MEM);
    sam = init(VXS_SAM);
    file = init(VXS_FILE);
    dlib = init(VXS_DLIB);
    VXSObject* clsService = init(VXS_CLS);
    FC_ASSERT(mem && sam && file && dlib && clsService, "hSysSrv != NULL");
    // The service is needed only to make cls, so it is ended on the next line. cls itself lives on
    // until the destructor releases it.
    cls = VXSCall<RVSCLS*>(clsService, RVSCLS_NEWSET);
    term(VXS_CLS);
    FC_ASSERT(cls != nullptr, "pCLS != NULL");

    samHandle = VXSCall<DWORD>(sam, VXSSAM_OPEN, "KELD10", (DWORD)0);
    FC_ASSERT(samHandle != 0, "0");

    strmgr = new GLOBSTRMGR(cls);
    FC_ASSERT(strmgr != nullptr, "pBuf != NULL");
    strmgr->InitTempBuffers();
    faceName = strmgr->GetPlatBuf(32, SM_OWN);

    codePage = SysGetCodePage();
    const char* face;
    int charSet, points;
    ChooseFont(codePage, &face, &charSet, &points);
    // SetSysFont passes fontCharSet to CreateFontA and copies the face into faceName, so both must
    // be set up before the call.
    fontCharSet = (WORD)charSet;
    SetSysFont(face, points);
    fontStyle = 0;

    section = LoadPlatString(IDS_POS_SECTION);
    xKey = LoadPlatString(IDS_POS_XKEY);
    yKey = LoadPlatString(IDS_POS_YKEY);

    LoadColorPalette();
    LoadCustomColors();
    LoadColorStrings();

    highlight = GetSysColor(COLOR_HIGHLIGHT);
    highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    curApp = nullptr;
    apps = nullptr;
}

char* Facet::LoadPlatString(int id) {
    char text[128] = {};
    // A missing string leaves the zeroed buffer as it is and gives an empty string; a text over
    // 127 characters is cut.
    LoadStringA(module, id, text, sizeof text);
    long len = (long)strlen(text);
    char* kept = strmgr->GetPlatBuf(len, SM_OWN);
    memcpy(kept, text, len + 1);
    return kept;
}

void Facet::SetSysFont(const char* face, int points) {
    if (font) DeleteObject(font);
    font = nullptr;
    fontPoints = (WORD)points;
    if (faceName && face != faceName) lstrcpynA(faceName, face, 33);
    HDC screen = ::GetDC(nullptr);
    // A negative height asks for character height without internal leading. At 96 dots per inch 8
    // points give -768 / 72 = -10, cut towards zero.
    int height = -(points * GetDeviceCaps(screen, LOGPIXELSY)) / 72;
    font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, fontCharSet, OUT_DEFAULT_PRECIS,
                       CLIP_STROKE_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICA tm;
    if (GetTextMetricsA(screen, &tm)) {
        charHeight = tm.tmHeight;
        charWidth = tm.tmAveCharWidth;
    }
    // The new font must not stay selected in the screen context, or a later DeleteObject on it
    // could fail.
    SelectObject(screen, previous);
    // The layout units are a fifth of the average character width and a thirteenth of the height:
    // a font of 10 by 26 pixels gives about 2.0 for both.
    hUnit = (float)(charWidth * 0.2);
    vUnit = (float)(charHeight * 0.07692307692307693);
    screenWidth = GetDeviceCaps(screen, HORZRES);
    screenHeight = GetDeviceCaps(screen, VERTRES);
    ::ReleaseDC(nullptr, screen);
}

GLOBSTRMGR* Facet::CurrentStrings() const {
    if (curApp) return &curApp->strings;
    return strmgr;
}

// Clears the handles and pointers it frees, because the destructor calls it again. The string
// buffers go back to strmgr, which therefore has to outlive this call.
void Facet::Term() {
    if (font) DeleteObject(font);
    font = nullptr;
    if (strmgr) {
        strmgr->ReleasePlatBuf(faceName);
        if (colorNames)
            for (int i = 0; i < FC_PALETTE_COLORS; i++) strmgr->ReleaseIntBuf(colorNames[i]);
        strmgr->ReleasePlatBuf(section);
        strmgr->ReleasePlatBuf(xKey);
        strmgr->ReleasePlatBuf(yKey);
    }
    faceName = section = xKey = yKey = nullptr;
    delete[] colorNames;
    colorNames = nullptr;
    delete[] customColors;
    customColors = nullptr;
    if (palette) DeleteObject(palette);
    palette = nullptr;
}

static HINSTANCE facetModule = nullptr;

void FacetSetModule(HINSTANCE module) { facetModule = module; }

bool FacetStart() {
    if (fc) return true;
    if (!facetModule) return false;
    // Set before Init runs, so that code called from there can already use fc, and a nested
    // FacetStart returns true instead of starting twice.
    fc = &_fc;
    fc->Init(facetModule);
    return true;
}

// At process exit (the library detached with the process ending) the support
// library may already be gone: nothing outside is called then.
static bool processEnding = false;

void FacetProcessEnding() { processEnding = true; }

Facet::~Facet() {
    Term();
    while (apps) {
        AppFacet* next = apps->next;
        delete apps;
        apps = next;
    }
    curApp = nullptr;
    delete strmgr;
    strmgr = nullptr;
    if (!support || processEnding) return;
    // What came from a service goes back before that service ends: samHandle is closed before
    // VXS_SAM. The library is freed last, since term points into it.
    if (cls) VXSCall<DWORD>(cls, VXS_METHOD_RELEASE);
    term(VXS_DLIB);
    term(VXS_FILE);
    if (samHandle) VXSCall<DWORD>(sam, VXSSAM_CLOSE, samHandle);
    term(VXS_SAM);
    term(VXS_MEM);
    FreeLibrary(support);
    support = nullptr;
}
