/* Guards of the start stub: a DLL has no `main`, and `errno` must be reached
 * through the runtime's accessor, never as a symbol of ours. Reaching either
 * means the library was linked or built wrongly, so the process ends. */
#include "libstart.h"

#undef errno

int WINAPI WEP(int exitType)
{
    return 1;
}

int errno(void)
{
    FatalExit(123);
    return 0;
}

int main(void)
{
    FatalExit(1234);
    return 0;
}
