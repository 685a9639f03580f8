/* The IFF ILBM image file class kxdtiff (585), in the plug-in libkxiff:
 * loads interleaved-bitmap pictures (palette, extra half-brite,
 * hold-and-modify and deep) whole at creation and serves their rows from
 * memory, 3 bytes a pixel.  It is a file image (204) that cannot write. */
#ifndef KXDTIFF_H
#define KXDTIFF_H

#include "kxerrdb.h"
#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxDTIFF_CLID 585

#define KxDTIFF_ERRORS(X)                                                                          \
    /* not a FORM ILBM, or the picture cannot be read */                                           \
    X(KxDTIFFERR_NOTIFF, 585500, "This is not an IFF file: \n %s")                                 \
    /* created in write mode */                                                                    \
    X(KxDTIFFERR_WRITE, 585501, "IFF doesn't support write method %s")                            \
    /* a FORM ILBM whose picture cannot be read: cut, damaged or not supported */                   \
    X(KxDTIFFERR_CORRUPT, 585502, "The IFF file seems to be corrupted: \n %s")
KX_DECLARE_ERRORS(KxDTIFF_ERRORS)

KX_PLUGIN_EXPORT int KxRegisterDTIFFClass(struct KxAPP *app);

KX_END_DECLS

#endif
