// Handing memory freed in the middle of the heap back to the system (glibc's malloc_trim).
#include "freed_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace libc_compare {

void return_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace libc_compare
