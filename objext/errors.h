// Script errors raised into an engine instance, with texts from this library's
// string table (messages 4001-4253 with inserts %1 to %4) or from the core.
#pragma once

#include "corelib.h"
#include "rvprotocol.h"

namespace objext {

// Message ids the base raises.
enum : uint16_t {
    MSG_OUT_OF_MEMORY = 4001,
    MSG_TEXT = 4029,  // "%1"
    MSG_INVALID_DATE = 4045,
    MSG_CANNOT_CONVERT_DATE = 4064,
    MSG_ENV_TYPES = 4065,
    MSG_DATE_NOT_SET = 4088,
    MSG_RESTRICTED = 4183,
    MSG_RESTRICTED_DISK = 4179,
    MSG_RESTRICTED_SIGN = 4180,
    MSG_RESTRICTED_ENCRYPT = 4181,
    MSG_RESTRICTED_ENVIRONMENT = 4182,
    MSG_FOREIGN_SERVER = 4184,
    MSG_INVALID_DATABASE = 4185,
    MSG_NO_MAIL_DATABASE = 4173,
    MSG_NO_DB_ARRAY = 4202,
    MSG_CANNOT_ADJUST = 4222,
    MSG_NO_ADDRESS_BOOKS = 4227,
    MSG_NEED_DATABASE = 4250,
    MSG_NEED_DOCUMENT = 4251
};

enum SOLOERR_SEVERITY { SOLOERR_SEVERITY_ERROR = 0 };

// Fills `templ` into `buffer` (`size` bytes): "%n" with n from 1 to `count`
// becomes insert n (a null insert is empty); any other "%" stays. Output
// stops at size - 1 characters, also inside an insert, and is terminated;
// *length (may be null) gets the characters written.
void ISOInsMessage(const char* const* inserts, uint16_t count, const char* templ, char* buffer, uint16_t size,
                   uint16_t* length);
// Loads message `id` (at most 255 characters) and fills in the inserts.
void ISOGetMessage(const char* const* inserts, uint16_t count, char* buffer, uint16_t size, uint16_t id);
// Raises message `id` with its inserts into the instance, the id being the
// error number; a message without text raises an empty text. Answers 0.
uint16_t ErrMgriRaise(RVsApiInstance* instance, SOLOERR_SEVERITY severity, uint16_t id, uint16_t count,
                      const char* const* inserts);
void ErrMgrRaise(RVsApiInstance* instance, uint16_t id, SOLOERR_SEVERITY severity = SOLOERR_SEVERITY_ERROR);
void ErrMgrRaise1(RVsApiInstance* instance, uint16_t id, const char* insert1);
void ErrMgrRaise2(RVsApiInstance* instance, uint16_t id, const char* insert1, const char* insert2);
void ErrMgrRaise3(RVsApiInstance* instance, uint16_t id, const char* insert1, const char* insert2, const char* insert3);
void ErrMgrRaise4(RVsApiInstance* instance, uint16_t id, const char* insert1, const char* insert2, const char* insert3,
                  const char* insert4);

// Raises the core's own text for `status` (its flag bits stripped), with
// " (name)" appended when a name is given, the error code being the number.
// Answers 0 when raised, 1 when the core has no text (nothing is raised).
uint16_t RaiseCoreStatus(RVsApiInstance* instance, CoreStatus status, const char* name);

// Raises `text` with " (name)" appended, the error code being `number` (an
// error raised elsewhere, passed on as it was).
void RaiseText(RVsApiInstance* instance, uint16_t number, const char* text, const char* name);

// Raises the error for a member or class that this version of the library
// does not carry yet ("<Class>.<Member> is not available in this version").
void RaiseNotAvailable(RVsApiInstance* instance, uint16_t classNo, uint32_t memberId);

}  // namespace objext
