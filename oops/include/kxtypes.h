/* Basic types shared by the kernel, the launcher, the support library and the
 * plug-ins.  C header, usable from C and C++. */
#ifndef KXTYPES_H
#define KXTYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KX_BEGIN_DECLS extern "C" {
#define KX_END_DECLS }
#else
#define KX_BEGIN_DECLS
#define KX_END_DECLS
#endif

#define KX_EXPORT __attribute__((visibility("default")))
#define KX_PRINTF(f, a) __attribute__((format(printf, f, a)))

/* A word that can hold a pointer: tag values, message parameters, dispatcher
 * results, option record fields.  On a 64-bit machine this is 64 bits wide. */
typedef uintptr_t KxTAGDATA;

/* Fixed 32-bit quantities: tag idents, class ids, message and attribute
 * numbers, reference counts, version numbers. */
typedef uint32_t KxULONG;
typedef int32_t KxLONG;
typedef uint16_t KxUWORD;
typedef int16_t KxWORD;
typedef uint8_t KxUBYTE;
typedef int8_t KxBYTE;
typedef int KxBOOL;

typedef KxULONG KxCLID;

typedef double KxFLOAT;
typedef float KxFLOAT32;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct KxOBJECT;
struct KxCLASS;
struct KxAPP;
typedef struct KxOBJECT *KxOBJ;

#endif
