/* The PPM image file class kxppm (59), in the plug-in libkxppm: loads and
 * saves colour pictures of the portable pixmap format, as text ("P3") or
 * as bytes ("P6").  It is a file image (204): rows move through the image
 * data base's row messages (kxdtype.h). */
#ifndef KXPPM_H
#define KXPPM_H

#include "kxerrdb.h"
#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxPPM_CLID 59

/* Taken at creation only.  The form: "P3" text, "P6" bytes (the default);
 * a type whose second character is '3' is the text form. */
#define KxPPMA_Type 59500
/* The largest sample value; 255 by default.  Written: 1 to 255 for "P6",
 * 1 to 65535 for "P3". */
#define KxPPMA_Maximum 59501

#define KxPPM_ERRORS(X)                                                     \
    X(KxPPMERR_NOTPPM, 59500, "This is not a PPM file: \n %s")              \
    /* the file does not begin with "P6" or "P3" */                         \
    X(KxPPMERR_MAGIC, 59501, "This is not a PPM file: \n %s")               \
    /* the header or the samples are missing or out of range */            \
    X(KxPPMERR_CORRUPT, 59502, "The PPM file seems to be corrupted: \n %s")
KX_DECLARE_ERRORS(KxPPM_ERRORS)

/* A type text holds at most this many characters. */
#define KxPPM_TYPESIZE 7

KX_PLUGIN_EXPORT int KxRegisterPPMClass(struct KxAPP *app);

KX_END_DECLS

#endif
