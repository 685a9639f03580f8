/* The Cineon image file class kxcineon (856), in the plug-in libkxcineon:
 * film scans of up to eight channels of 1 to 32 bits each, packed into 8-,
 * 16- or 32-bit words behind a 3848-byte header.  It is a file image (204):
 * rows move through the image data base's row messages (kxdtype.h), one
 * channel group at a time.  A picture is a list of groups: colour groups of
 * three channels (red, green, blue) and black-and-white groups of one; each
 * group answers its own sample type (KxIDA_SampleType) by its largest bit
 * count: up to 8 bytes, up to 12 12-bit values in 16-bit words, up to 16
 * 16-bit values in 32-bit words, above 16 doubles from 0 to 1.
 *
 * Read mode takes files in either byte order, pixel-interleaved rows of
 * fixed size (a row asked out of order is found by seeking).  Write mode
 * writes big-endian files of KxCINA_ColourGroups colour groups, then
 * KxCINA_BWChannels black-and-white channels, each channel of
 * KxCINA_Bits bits, pixel-interleaved in 8-bit words when a pixel takes up
 * to 8 bits, 16-bit words up to 16, else 32-bit words; a row is written
 * once every group has delivered it, and end writes the file's size into
 * the header. */
#ifndef KXCINEON_H
#define KXCINEON_H

#include "kxerrdb.h"
#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxCINEON_CLID 856

/* Argument the selector: k > 0 the k-th colour group, k < 0 the
 * black-and-white channel ~k (-1 the first), counted in file order -> 1, or
 * 0 when there is no such group (the selection stays). */
#define KxCINM_SELECTCHANNEL 856000
/* Bits per sample written, 1 to 32 (default 10); taken at creation for
 * writing.  The counts of colour groups (default 1) and black-and-white
 * channels (default 0): at most 8 channels together; a loaded file answers
 * what it holds. */
#define KxCINA_Bits 856500
#define KxCINA_ColourGroups 856501
#define KxCINA_BWChannels 856502

#define KxCINEON_ERRORS(X)                                                         \
    /* no Cineon magic number, in either byte order */                            \
    X(KxCINERR_NOTCINEON, 856500, "This is not a Cineon file: \n %s")              \
    /* a header cut short or out of range, or data the file does not hold */     \
    X(KxCINERR_CORRUPT, 856501, "The Cineon file seems to be corrupted: \n %s")
KX_DECLARE_ERRORS(KxCINEON_ERRORS)

/* The header's size as written, and the part that every file must hold. */
#define KxCINEON_HEADERSIZE 3848
#define KxCINEON_GENERICSIZE 1024
/* Channels a file holds at most. */
#define KxCINEON_MAXCHANNELS 8

KX_PLUGIN_EXPORT int KxRegisterCineonClass(struct KxAPP *app);

KX_END_DECLS

#endif
