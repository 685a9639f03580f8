/* The Targa image file class kxtga (536), in the plug-in libkxtga: loads
 * uncompressed and run-length coded true-colour Targa files of 24 and 32
 * bits per pixel and writes uncompressed ones.  It is a file image (204):
 * rows move through the image data base's row messages (kxdtype.h), one
 * channel group at a time. */
#ifndef KXTGA_H
#define KXTGA_H

#include "kxerrdb.h"
#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxTGA_CLID 536

/* The channel group that rows carry: the argument 1 colour (red, green,
 * blue; the group at creation), 0 alpha.  Answers 1. */
#define KxTGAM_SELECTCHANNEL 536000
/* Nonzero: pixels carry alpha (32 bits).  Taken at creation for writing;
 * a loaded file sets it from its depth. */
#define KxTGAA_Alpha 536500

#define KxTGA_ERRORS(X) X(KxTGAERR_NOTTARGA, 536500, "This is not a Targa file: \n %s")
KX_DECLARE_ERRORS(KxTGA_ERRORS)

/* The largest width and height a Targa header holds. */
#define KxTGA_MAXSIZE 65535

KX_PLUGIN_EXPORT int KxRegisterTGAClass(struct KxAPP *app);

KX_END_DECLS

#endif
