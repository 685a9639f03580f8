/* Kernel memory, error reports, the error log and the kernel's own texts. */
#ifndef KXMEMORY_H
#define KXMEMORY_H

#include "kxtypes.h"

KX_BEGIN_DECLS

#define KxMEMF_CLEAR 0x10000
#define KxMEM_MINBLOCK 8

KX_EXPORT void *KxAllocSilent(long size, KxULONG flags);
KX_EXPORT void *KxAllocMem(long size, KxULONG flags);
KX_EXPORT void KxFreeMem(void *block, long size);
KX_EXPORT void *KxReAllocMem(void *block, long oldsize, long newsize, KxULONG flags);

/* Allocation failure on demand, for tests.  The kernel's allocations are the
 * calls of KxAllocSilent and KxAllocMem and every KxReAllocMem that reaches
 * the system.  KxTestFailAlloc(n) makes the n-th of them from now fail (1:
 * the next one) as if memory were short, that one only; 0 disarms.  It
 * answers 1, or 0 in a build without the hooks (KX_TEST_HOOKS off), where
 * nothing fails and nothing is counted.  KxTestAllocFailed answers 1 once the
 * armed failure has happened; KxTestLiveBlocks the number of kernel blocks
 * allocated and not yet freed.  The threads of the runtime share one
 * operating-system thread, so the count is the process's. */
KX_EXPORT int KxTestFailAlloc(long n);
KX_EXPORT int KxTestAllocFailed(void);
KX_EXPORT long KxTestLiveBlocks(void);

/* Every report is two calls made with no yield in between: KxErrPos with the
 * reporting module and line, then Kx_Error or Kx_WriteLog. */
KX_EXPORT int KxErrPos(const char *module, int line);
KX_EXPORT int Kx_Error(const char *format, ...) KX_PRINTF(1, 2);
KX_EXPORT int Kx_WriteLog(const char *format, ...) KX_PRINTF(1, 2);

#define KxERROR_BUFSIZE 260
#define KxLOG_BUFSIZE 520
#define KxERRPOS_MAXNAME 79

/* Kernel texts. */
enum {
    KxSTR_OK = 0,
    KxSTR_CANCEL,
    KxSTR_NOTENOUGHMEMORY,
    KxSTR_CONFLICTINGCLASSID,
    KxSTR_CLASSNOTINSTALLED,
    KxSTR_CANNOTINSTALLEXTENSION,
    KxSTR_CANNOTREPLACECLASS,
    KxSTR_ERROR,
    KxSTR_WARNING,
    KxSTR_INFO,
    KxSTR_DEBUG,
    KxSTR_COUNT
};

KX_EXPORT void KxAppInitStrings(struct KxAPP *app);
KX_EXPORT const char *KxAppStr(int number);
KX_EXPORT void KxAppCloseStrings(struct KxAPP *app);

KX_END_DECLS

/* Report from the calling module: KX_ERROR("kxlists", "Illegal seek code"). */
#define KX_ERROR(module, ...) (KxErrPos((module), __LINE__), Kx_Error(__VA_ARGS__))
#define KX_LOG(module, ...) (KxErrPos((module), __LINE__), Kx_WriteLog(__VA_ARGS__))

#endif
