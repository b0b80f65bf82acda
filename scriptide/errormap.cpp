// IDE engine results as string ids of the launcher's table.
#include "internal.h"

SCRIPTIDE_API uint16_t WINAPI RVMapRVEError(uint32_t result)
{
    if (result == 0 || result == RVE_NOTHING_TO_DO)
        return 0;
    if (result >= 10 && result <= 57)
        return (uint16_t)(IDE_STS_BASE + result);
    return IDE_ERR_UNKNOWN;
}
