// Recursive locks and the process-wide critical section, on the thread
// runtime: every thread of the application is a context of the runtime, so a
// lock of the operating system would not keep them apart.
#include "kxsystem.h"
#include "uxthr.h"

extern "C" void *KxLockAlloc(void) { return ux_mutex_create(); }

extern "C" void KxLock(void *lock) { ux_mutex_lock(static_cast<ux_mutex_t *>(lock)); }

extern "C" void KxUnlock(void *lock) { ux_mutex_unlock(static_cast<ux_mutex_t *>(lock)); }

extern "C" void KxLockFree(void *lock) {
    if (lock) ux_mutex_destroy(static_cast<ux_mutex_t *>(lock));
}

// The same steps as ux_enter_critcal_section and ux_exit_critcal_section,
// on the runtime's depth directly: one call less on the pools' hot path.
extern "C" void KxForbid(void) { ++multi_threading_disabled; }

extern "C" void KxPermit(void) {
    if (multi_threading_disabled > 0) --multi_threading_disabled;
}
