// Handing memory freed in the middle of the heap back to the system.
#pragma once

namespace libc_compare {

// After large temporaries are freed: the C library keeps freed memory below the top of its heap
// resident for later use, which a long input's next step (its rows, in a block of their own) never
// reuses, so the peak would hold both. Returns whole free pages to the system where the C library can
// (glibc's malloc_trim); elsewhere does nothing.
void return_freed_memory();

}  // namespace libc_compare
