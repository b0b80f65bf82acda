// Pictures of a page.
#include "image.h"

#include "navlog.h"
#include "page.h"

#include "gifimport.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Answers a picture request from the image cache or, failing that, downloads the GIF, converts it
// and caches the result. LoadImage drives this: it resolves the URL, looks it up, has the page
// loader write the download file, and passes that file to ReadBitmap, which runs the filter
// library. Both file names live in static buffers that the next load or conversion reuses, so
// loads must not overlap, and a path that is to last must be copied.
const char kIconPrefix[] = "internal-NAV-";
const uint32_t kImageFont = 0x0A000000;

// The one download file of the process, reused by every image.
char downloadFile[99];
// The path of the last conversion.
char convertedFile[99];

// Runs the GIF filter; 0 on success.
CoreStatus RunGifFilter(const char* gif, const char* output)
{
    HMODULE module = GetModuleHandleA("gifimport");
    bool loaded = false;
    FARPROC entry = module ? GetProcAddress(module, (LPCSTR)1) : nullptr;
    if (!module) {
        // By full path from this library's own directory: the search path would
        // also look in the current directory, which anybody may fill.
        char path[MAX_PATH];
        DWORD length = GetModuleFileNameA(hMyInstance, path, sizeof path);
        char* slash = length && length < sizeof path ? strrchr(path, '\\') : nullptr;
        // sizeof the literal counts its NUL, 15 bytes in all, so the strcpy below fits exactly
        // when the slash is at offset 245 or lower of the 260.
        if (!slash || (size_t)(slash - path) + sizeof "\\gifimport.dll" > sizeof path)
            return CORE_ERR_NO_FILE;
        strcpy(slash, "\\gifimport.dll");
        if (CoreStatus status = OSLoadLibrary(path, 0, &module, &entry))
            return status;
        loaded = true;
    }
    if (!entry) {
        AssertFailed("ProcAddress", "src\\image");
        return CORE_ERR_NO_ENTRY;
    }
    GIFIMPORTPARAMS params = {};
    strncpy(params.output, output, sizeof params.output - 1);
    params.font = kImageFont;
    GIFIMPORTPROC filter = reinterpret_cast<GIFIMPORTPROC>(reinterpret_cast<void*>(entry));
    uint16_t status = filter(&params, GIFIMPORT_TO_RICHTEXT, 0, 0, gif);
    // GetModuleHandleA adds no reference, so a module found already loaded must not be released
    // here; that would drop a reference held by other code.
    if (loaded)
        FreeLibrary(module);
    return status;
}

}  // namespace

char* ReadBitmap(const char* gif, int* temporary, int* width, int* height, int* spare)
{
    *spare = -1;
    *width = *height = 0;
    if (OSCreateTempFile("~img", convertedFile, sizeof convertedFile))
        return nullptr;
    if (RunGifFilter(gif, convertedFile)) {
        // The file is not yet registered for deletion at this point, so a failed conversion has to
        // remove it itself.
        DeleteFileA(convertedFile);
        return nullptr;
    }
    OSRegisterTempFile(convertedFile);
    *temporary = 1;
    return convertedFile;
}

ImageRecord* LoadImage(const char* url, int dont_load)
{
    NAVTRACE(NAVTRACE_STARTUP, "LoadImage: Looking for %s (%d)\n", url ? url : "", dont_load);
    if (!url)
        return nullptr;
    // Icon names are looked up as they stand, without being resolved against the page, and are
    // never downloaded: one missing from the cache gives null.
    if (strncmp(url, kIconPrefix, sizeof kIconPrefix - 1) == 0) {
        ImageRecord* icon = CachedImageData(url);
        return icon && icon->file ? icon : nullptr;
    }
    std::unique_ptr<char, decltype(&free)> canonical(url_canonicalize(url, cached_url), &free);
    if (!canonical)
        return nullptr;
    ImageRecord* cached = CachedImageData(canonical.get());
    if (cached && cached->file)
        return cached;
    // LoadURLToFile sets interrupted when the user breaks off a download. The flag then holds for
    // the page's remaining images, until convert_document clears it for the next page.
    if (dont_load || interrupted) {
        NAVTRACE(NAVTRACE_STARTUP, "LoadImage: Interrupted\n");
        return nullptr;
    }
    if (!downloadFile[0]) {
        if (OSCreateTempFile("~gt", downloadFile, sizeof downloadFile))
            return nullptr;
        OSRegisterTempFile(downloadFile);
    }
    interrupted = 0;
    if (!LoadURLToFile(canonical.get(), downloadFile))
        return nullptr;
    int temporary = 0, width, height, spare;
    char* converted = ReadBitmap(downloadFile, &temporary, &width, &height, &spare);
    if (!converted) {
        NAVTRACE(NAVTRACE_STARTUP, "LoadImage: No image bitmap was really read\n");
        DeleteFileA(downloadFile);  // the next download writes it anew
        return nullptr;
    }
    ImageRecord* record = (ImageRecord*)calloc(1, sizeof *record);
    if (!record) {
        NAVLogOutOfMemory("src\\image", "LoadImage: img_data malloc");
        return nullptr;
    }
    // converted points at the shared path buffer, which the next conversion overwrites, so the
    // record needs its own copy.
    record->file = strdup(converted);
    if (!record->file) {
        free(record);
        NAVLogOutOfMemory("src\\image", "LoadImage: img_data->image_data malloc");
        return nullptr;
    }
    record->temporary = 1;
    CacheImageData(canonical.get(), record);
    return record;
}
