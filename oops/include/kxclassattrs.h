/* Class attributes kept in the registry between runs. */
#ifndef KXCLASSATTRS_H
#define KXCLASSATTRS_H

#include "kxclass.h"

KX_BEGIN_DECLS

#define KxCLASSPATH_SIZE 256

/* Writes the class path ("/kxroot/kxfile/kxiff") into buffer, which holds
 * KxCLASSPATH_SIZE bytes.  0 when the class is not registered or its path
 * does not fit (the buffer is then empty). */
KX_EXPORT int KxMakeClassName(char *buffer, KxCLID id);
/* Sets the class's public class attributes from the registry.  1 when the
 * class has none or no name, else 0. */
KX_EXPORT int KxReadRegistry(KxCLASS *cl);
/* Writes the class's public class attributes to the registry. */
KX_EXPORT int KxWriteRegistry(KxCLASS *cl);

KX_END_DECLS

#endif
