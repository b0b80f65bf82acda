// Stands for the message object until the provider carries one: a folder
// asked for a message answers that messages cannot be made.
#include "msp/messagefactory.h"

SCODE NewMessageObject(FLDR *, const EID *, ULONG, BOOL, LPCIID, LPMESSAGE *out)
{
    if (out)
        *out = nullptr;
    return MAPI_E_NO_SUPPORT;
}

void InvalidateMessageObject(LPMESSAGE)
{
}
