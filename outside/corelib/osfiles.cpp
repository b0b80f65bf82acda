// Plain files through the core: existence checks, create, open, seek, write, close.
#include "corelib.h"

namespace {

// The cast goes through uintptr_t so that the value has pointer width before it becomes a HANDLE.
HANDLE ToHandle(FileHandle file)
{
    return (HANDLE)(uintptr_t)file;
}

// Rejects 0, which create and open store before they try, and the Win32 failure value. It does not
// ask the system whether the handle is still open.
bool Valid(FileHandle file)
{
    return file && ToHandle(file) != INVALID_HANDLE_VALUE;
}

CoreStatus Opened(HANDLE handle, FileHandle* file)
{
    // CreateFileA fails with INVALID_HANDLE_VALUE, not null. The error code is read first, before
    // another call can replace it, and *file keeps the 0 its caller stored.
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? (CoreStatus)CORE_ERR_NO_FILE
                                                                                : (CoreStatus)CORE_ERR_FILE_OPEN;
    }
    *file = (FileHandle)(uintptr_t)handle;
    return 0;
}

}  // namespace

CoreStatus CORE_API OSFileExistCheck(const char* path, BOOL* isDirectory)
{
    if (!path || !*path)
        return CORE_ERR_BADARG;
    DWORD attributes = GetFileAttributesA(path);
    // A failed query for whatever reason answers CORE_ERR_NO_FILE and leaves *isDirectory as it
    // was.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return CORE_ERR_NO_FILE;
    if (isDirectory)
        *isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return 0;
}

CoreStatus CORE_API OSFileCreate(const char* path, uint16_t mode, FileHandle* file)
{
    if (!path || !*path || !file)
        return CORE_ERR_BADARG;
    *file = 0;
    DWORD access = GENERIC_READ | (mode ? GENERIC_WRITE : 0);
    // CREATE_ALWAYS empties a file that already exists. Others may read the file while it is open,
    // but not write it.
    return Opened(CreateFileA(path, access, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                  file);
}

CoreStatus CORE_API OSFileOpen(const char* path, uint16_t mode, FileHandle* file)
{
    if (!path || !*path || !file)
        return CORE_ERR_BADARG;
    *file = 0;
    DWORD access = GENERIC_READ | (mode ? GENERIC_WRITE : 0);
    return Opened(CreateFileA(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                  file);
}

CoreStatus CORE_API OSFileSize(FileHandle file, uint32_t* size)
{
    if (!Valid(file) || !size)
        return CORE_ERR_BADARG;
    DWORD high = 0;
    DWORD low = GetFileSize(ToHandle(file), &high);
    // 0xFFFFFFFF is also a possible low half of a real size, so only the last error tells failure
    // from success.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return CORE_ERR_FILE_OPEN;
    // A file of exactly 4 GB gives high 1 and low 0, and would otherwise pass for an empty one.
    if (high)
        return CORE_ERR_TOOBIG;
    *size = low;
    return 0;
}

CoreStatus CORE_API OSFileSeek(FileHandle file, uint32_t position)
{
    if (!Valid(file))
        return CORE_ERR_BADARG;
    LARGE_INTEGER to;
    // The unsigned position widens to 64 bits, so 0x80000000 seeks to 2 GB and not to a negative
    // offset.
    to.QuadPart = position;
    return SetFilePointerEx(ToHandle(file), to, nullptr, FILE_BEGIN) ? 0 : (CoreStatus)CORE_ERR_FILE_WRITE;
}

CoreStatus CORE_API OSFileWrite(FileHandle file, const void* data, uint32_t length)
{
    if (!Valid(file) || (!data && length))
        return CORE_ERR_BADARG;
    DWORD written = 0;
    // A short write counts as a failure, though part of the data may then be in the file.
    if (!WriteFile(ToHandle(file), data, length, &written, nullptr) || written != length)
        return CORE_ERR_FILE_WRITE;
    return 0;
}

CoreStatus CORE_API OSFileClose(FileHandle file)
{
    if (!Valid(file))
        return CORE_ERR_BADARG;
    return CloseHandle(ToHandle(file)) ? 0 : (CoreStatus)CORE_ERR_BADARG;
}

CoreStatus CORE_API OSFileRead(FileHandle file, void* buffer, uint32_t length, uint32_t* read)
{
    if (!Valid(file) || (!buffer && length) || !read)
        return CORE_ERR_BADARG;
    DWORD count = 0;
    // Reaching the end of the file is no error: the call succeeds with a count below length, or 0,
    // so callers must look at *read.
    if (!ReadFile(ToHandle(file), buffer, length, &count, nullptr))
        return CORE_ERR_FILE_OPEN;
    *read = count;
    return 0;
}
