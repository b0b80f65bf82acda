// Locking of control blocks and their parent chains.
#include "blocks.h"

uint16_t qmcParentMagic(uint16_t magic)
{
    switch (magic) {
    case QMC_MAGIC_MCB:
    case QMC_MAGIC_MCCB:
    case QMC_MAGIC_ABCB:
        return QMC_MAGIC_SCB;
    case QMC_MAGIC_MACB:
        return QMC_MAGIC_MCCB;
    case QMC_MAGIC_ICB:
        return QMC_MAGIC_MACB;
    default:
        return 0;
    }
}

StatusWord qmcLockBlock(MemHandle handle, uint16_t magic, void **out)
{
    if (!out)
        return QMC_ERR_INVALID_PARAMETER;
    *out = nullptr;
    if (!handle)
        return QMC_ERR_INVALID_HANDLE;
    void *block = OSLockObject(handle);
    if (!block)
        return QMC_ERR_INVALID_HANDLE;
    if (*(const uint16_t *)block != magic) {
        OSUnlockObject(handle);
        return QMC_ERR_INVALID_HANDLE;
    }
    uint16_t parentMagic = qmcParentMagic(magic);
    if (parentMagic) {
        QMCChildHeader *head = (QMCChildHeader *)block;
        void *parent = nullptr;
        StatusWord status = qmcLockBlock(head->parent, parentMagic, &parent);
        if (status) {
            OSUnlockObject(handle);
            return status;
        }
        head->parentPtr = parent;
    }
    *out = block;
    return QMC_OK;
}

void qmcUnlockBlock(void *block)
{
    if (!block)
        return;
    // The chain is at most five blocks deep (item, message, container, session).
    void *chain[8];
    int depth = 0;
    for (void *at = block; at && depth < 8;) {
        chain[depth++] = at;
        uint16_t magic = *(const uint16_t *)at;
        at = qmcParentMagic(magic) ? ((QMCChildHeader *)at)->parentPtr : nullptr;
    }
    // parentPtr is left as it is: another lock of the same block may still use it.
    while (depth > 0)
        OSUnlockObject(((QMCSessionHeader *)chain[--depth])->self);
}

StatusWord qmcLockSCB(MemHandle session, void **out)
{
    return qmcLockBlock(session, QMC_MAGIC_SCB, out);
}

void qmcUnlockSCB(void *session)
{
    qmcUnlockBlock(session);
}
