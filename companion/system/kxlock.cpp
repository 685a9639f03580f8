// Recursive locks and the process-wide critical section.
#include "kxsystem.h"

#include <mutex>
#include <new>

extern "C" void *KxLockAlloc(void) { return new (std::nothrow) std::recursive_mutex; }

extern "C" void KxLock(void *lock) { static_cast<std::recursive_mutex *>(lock)->lock(); }

extern "C" void KxUnlock(void *lock) { static_cast<std::recursive_mutex *>(lock)->unlock(); }

extern "C" void KxLockFree(void *lock) { delete static_cast<std::recursive_mutex *>(lock); }

namespace {
std::recursive_mutex &critical_section() {
    static std::recursive_mutex cs;
    return cs;
}
} // namespace

extern "C" void KxForbid(void) { critical_section().lock(); }

extern "C" void KxPermit(void) { critical_section().unlock(); }
