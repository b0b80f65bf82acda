// The database object.
#include "database.h"

#include "errors.h"
#include "pool.h"
#include "session.h"
#include "values.h"

namespace objext {

namespace {

enum : uint32_t {
    DB_FILENAME = 1005,
    DB_FILEPATH = 1006,
    DB_ISOPEN = 1009,
    DB_PARENT = 1013,
    DB_ISPUBLICADDRESSBOOK = 1015,
    DB_ISPRIVATEADDRESSBOOK = 1016,
    DB_SERVER = 1501
};

}  // namespace

AODatabase::AODatabase(AOSession* owner, const char* serverName, const char* file, bool book)
    : AOmbra(file, owner->instance, CLASS_DATABASE), session(owner), addressBook(book ? 1 : 0)
{
    server = RVBEStrDup(instance, serverName);
    if (file && *file) {
        char full[256];
        if (OSPathNetConstruct(nullptr, server, file, full) == 0)
            path = RVBEStrDup(instance, full);
    }
    session->AOSAddDbToList(this);
    if (session->onServer && server && !session->IsOwnServer(server)) {
        invalid = 1;
        AORaiseError(MSG_FOREIGN_SERVER);
    }
}

bool AODatabase::RefuseInvalid()
{
    if (invalid)
        AORaiseError(MSG_INVALID_DATABASE, name);
    return invalid != 0;
}

AODatabase::~AODatabase()
{
    session->AOSRemoveDbFromList(this);
    RVBEFree(server);
    RVBEFree(path);
}

void AODatabase::AOGetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    if (RefuseInvalid())
        return;
    RVsValue* value = prop->value;
    switch (prop->memberId) {
    case DB_FILENAME:
        SetString(instance, value, name);
        break;
    case DB_FILEPATH:
        SetString(instance, value, path);
        break;
    case DB_SERVER:
        SetString(instance, value, server);
        break;
    case DB_ISOPEN:
        SetBoolean(value, handle != 0);
        break;
    case DB_PARENT:
        SetObject(value, session, CLASS_SESSION);
        break;
    case DB_ISPUBLICADDRESSBOOK:
    case DB_ISPRIVATEADDRESSBOOK:
        if (addressBook) {
            bool isPublic = session->onServer || server;
            SetBoolean(value, prop->memberId == DB_ISPUBLICADDRESSBOOK ? isPublic : !isPublic);
        }
        break;
    default:
        RaiseNotAvailable(instance, classNo, prop->memberId);
        break;
    }
}

void AODatabase::AOSetProp(tag_AdtInstDesc*, tag_AdtMsgProp* prop)
{
    if (RefuseInvalid())
        return;
    RaiseNotAvailable(instance, classNo, prop->memberId);
}

uint16_t AODatabase::AODispatchMethod(tag_AdtMsgMethod* method)
{
    if (RefuseInvalid())
        return 0;
    RaiseNotAvailable(instance, classNo, method->memberId);
    return 0;
}

}  // namespace objext
