// Status words of the access layer: bits 0-15 the store's own message number
// (also the id of its text in mapistore.rc), bits 16-29 the core error that
// caused the failure (CoreStatus & 0x3FFF), bits 30-31 zero. 0 is success.
#pragma once

#include <stdint.h>

typedef uint32_t StatusWord;

#define QMC_OWN(status) ((uint16_t)((status) & 0xFFFF))
#define QMC_CORE(status) ((uint16_t)(((status) >> 16) & 0x3FFF))
// A failed core call: the core error in bits 16-29 and the own number naming the operation.
#define QMC_STATUS(own, core) ((StatusWord)((((uint32_t)(core) & 0x3FFF) << 16) | ((own) & 0xFFFF)))

// Own numbers that the MAPI objects record themselves.
enum {
    QMC_OK = 0,
    QMC_ERR_GENERAL = 1,
    QMC_ERR_FATAL = 2,
    QMC_ERR_INVALID_PARAMETER = 5,
    QMC_ERR_BUFFER_TOO_SMALL = 6,
    QMC_ERR_NO_CONVERSION = 7,
    QMC_ERR_NO_MEMORY = 8,
    QMC_ERR_UNCONFIGURED = 9,
    QMC_ERR_INVALID_HANDLE = 10,
    QMC_ERR_BAD_PASSWORD = 11,
    QMC_ERR_NO_STORE = 16,  // the store object is not available
    QMC_ERR_OPEN_FAILED = 22,
    QMC_ERR_PASSWORD_REQUIRED = 23,
    QMC_ERR_READ_FAILED = 24,
    QMC_ERR_UNSUPPORTED_TYPE = 25,
    QMC_ERR_WRITE_FAILED = 27,
    QMC_ERR_PROFILE_SECTION = 30,
    QMC_ERR_STORE_CALL = 31,
    QMC_ERR_NO_INTERFACE = 32,
    QMC_ERR_UNKNOWN_FLAGS = 36,
    QMC_ERR_INVALID_ENTRYID = 37,
    QMC_ERR_SPOOLER_LOGON = 46,
    QMC_ERR_USER_CANCEL = 89,
    QMC_ERR_LOGONS_REMAIN = 98,
    QMC_ERR_STORE_CREATE = 99,
    QMC_ERR_PROFILE_WRITE = 102,
    QMC_ERR_STORE_ATTACHED = 104,
    QMC_ERR_LOGON_UNLINKED = 105,
};

// Ids of the further texts of the store's string table.
enum {
    QMC_TEXT_SERVICE_COMMENT = 172,
    QMC_TEXT_DISPLAY_PREFIX = 173,
    QMC_TEXT_NEW_MAIL_FORMULA = 178,
};
