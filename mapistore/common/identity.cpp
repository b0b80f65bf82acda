// Whom a session belongs to.
#include <string.h>

#include "session.h"
#include "text.h"

// Answers whom a session belongs to: with a session handle the name comes from the locked session
// block, translated from the product set to the native one, and without a handle it comes from
// qmcUsername.
StatusWord qmcGetEntityName(MemHandle session, QMCEntityName *out)
{
    if (!out)
        return QMC_ERR_INVALID_PARAMETER;
    memset(out, 0, sizeof *out);
    out->kind = QMC_ENTITY_USER;
    if (!session)
        return qmcUsername(out->name, sizeof out->name);
    SCB *scb = nullptr;
    StatusWord status = qmcLockSCB(session, (void **)&scb);
    if (status)
        return status;
    qmcStringCopy(scb->charSetTable, QMC_COPY_EXPORT | QMC_COPY_TERMINATE, scb->userName, QMC_WHOLE_TEXT, out->name,
                  sizeof out->name);
    qmcUnlockSCB(scb);
    return QMC_OK;
}

StatusWord qmcGetDefaultSessionInfo(uint16_t nameSize, char *name, uint16_t userSize, char *user)
{
    if (!nameSize || !name || !userSize || !user)
        return QMC_ERR_INVALID_PARAMETER;
    // The name comes back as an empty text; what the caller really learns here is the user.
    name[0] = 0;
    return qmcUsername(user, userSize);
}
