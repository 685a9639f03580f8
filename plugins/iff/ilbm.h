/* IFF ILBM pictures: the picture record, the plane bitmap, the ILBM client
 * frame of the chunk reader and the loader's functions, all exported by
 * libkxiff.
 *
 * A picture is read whole into memory: its planes (palette pictures), or
 * red, green and blue component planes (deep pictures, and hold-and-modify
 * pictures converted while loading).  Pixels are read back through the
 * record's pixel reader, rows through IffReadRow. */
#ifndef ILBM_H
#define ILBM_H

#include "iff85.h"

KX_BEGIN_DECLS

#define ILBM_ID_ILBM IFF_MAKE_ID('I', 'L', 'B', 'M')
#define ILBM_ID_BMHD IFF_MAKE_ID('B', 'M', 'H', 'D')
#define ILBM_ID_CMAP IFF_MAKE_ID('C', 'M', 'A', 'P')
#define ILBM_ID_CAMG IFF_MAKE_ID('C', 'A', 'M', 'G')
#define ILBM_ID_BODY IFF_MAKE_ID('B', 'O', 'D', 'Y')

/* Display modes of the CAMG chunk. */
#define ILBM_CAMG_HAM 0x800
#define ILBM_CAMG_EHB 0x80
#define ILBM_CAMG_HIRES 0x8000
#define ILBM_CAMG_LACE 0x4

/* BMHD masking: a mask plane follows the planes of each row. */
#define ILBM_MASK_PLANE 1
/* BMHD compression. */
#define ILBM_STORED 0
#define ILBM_BYTERUN1 1

#define ILBM_MAX_PLANES 32
#define ILBM_MAX_COLOURS 256
/* What one load can take: the BODY buffer's size limits a row to 4064
 * pixels, and the record's fields are 16-bit signed. */
#define ILBM_BODY_BUFFER 1024
#define ILBM_MAX_WIDTH 4064
#define ILBM_MAX_HEIGHT 32767
/* Component bits of the pictures that convert to true colour: 8 at most,
 * so that every component shifts into a byte. */
#define ILBM_MAX_DEEP_PLANES 24
#define ILBM_MIN_HAM_PLANES 3
#define ILBM_MAX_HAM_PLANES 8

/* Planes of one bitmap, in one cleared block of depth x rows x bytes per
 * row: plane p starts at p x rows x bytes per row.  Pixel (x, y) of a plane
 * is bit 7 - x % 8 of byte y x bytes per row + x / 8, and plane p gives bit p
 * of the pixel's value. */
typedef struct IffExtBitMap {
    KxUWORD bytes_per_row; /* 2 x ceil(width / 16) */
    KxUWORD rows;
    KxUBYTE flags;
    KxUBYTE depth;
    KxUWORD pad;
    KxUBYTE *planes[ILBM_MAX_PLANES];
} IffExtBitMap;

struct IffPicture;
/* Fills out with red, green, blue and a fourth byte; zeros outside the
 * picture. */
typedef void (*IffPixelReader)(KxUBYTE *out, struct IffPicture *picture, KxLONG x, KxLONG y);

typedef struct IffPicture {
    KxWORD width;
    KxWORD height;
    KxWORD depth;
    double aspect; /* 1.0; 2.0 high resolution; 0.5 interlace */
    IffPixelReader read_pixel;
    KxULONG display_mode; /* CAMG, 0 without */
    IffExtBitMap bitmap;
    KxUBYTE *true_colour;  /* 4-byte pixels for ReadRGBPixel, the caller's */
    KxWORD component_bits; /* of true-colour planes */
    KxUBYTE **red_planes;  /* runs of bitmap.planes */
    KxUBYTE **green_planes;
    KxUBYTE **blue_planes;
    KxWORD shift;        /* 8 - component bits */
    KxWORD lowest_bit;   /* 1 << shift */
    KxWORD colour_count; /* 0 for true-colour pictures */
    KxUBYTE *palette;    /* colour count x red, green, blue, unused */
} IffPicture;

/* BMHD as read (20 bytes, big-endian). */
typedef struct IffBMHD {
    KxUWORD width;
    KxUWORD height;
    KxWORD x;
    KxWORD y;
    KxUBYTE planes;
    KxUBYTE masking;
    KxUBYTE compression;
    KxUBYTE pad;
    KxUWORD transparent_colour;
    KxUBYTE x_aspect;
    KxUBYTE y_aspect;
    KxWORD page_width;
    KxWORD page_height;
} IffBMHD;
#define ILBM_BMHD_SIZE 20

/* The chunk reader's client frame for ILBM.  A FORM or LIST works on a copy
 * of its parent's frame, so properties reach only the forms they enclose;
 * every copy points to the picture and to the outermost frame. */
typedef struct IffILBMFrame {
    IFFClientFrame procs;
    KxWORD found_bmhd;
    KxWORD colour_count;
    IffBMHD bmhd;
    KxUBYTE colour_map[ILBM_MAX_COLOURS][4];
    KxUBYTE found_camg;
    KxULONG camg;
    IffPicture *picture;
    struct IffILBMFrame *outermost;
} IffILBMFrame;

/* Loading. */
KX_EXPORT int IsIffFile(FILE *stream);
/* Reads a picture into a record that is cleared or holds a picture loaded
 * before (which is released first); 0 with the record released when the
 * file is no picture this loader takes.  mode 2 leaves hold-and-modify
 * pictures unconverted. */
KX_EXPORT int LoadIffFile(FILE *stream, IffPicture *picture, int mode);
KX_EXPORT void IffFree(IffPicture *picture);
KX_EXPORT int myReadPicture(FILE *stream, IffPicture *picture);
KX_EXPORT IFFP GetFoILBM(IFFGroupContext *context);
KX_EXPORT IFFP GetPrILBM(IFFGroupContext *context);
KX_EXPORT IFFP GetLiILBM(IFFGroupContext *context);
KX_EXPORT IFFP GetCMAP(IFFGroupContext *context, KxUBYTE (*colour_map)[4], KxWORD *count);
KX_EXPORT IFFP GetBODY(IFFGroupContext *context, IffExtBitMap *bitmap, KxUBYTE *mask,
                       const IffBMHD *bmhd, KxUBYTE *buffer, KxLONG buffer_size);
KX_EXPORT IFFP handleCAMG(IFFGroupContext *context, IffILBMFrame *frame);

/* Plane bitmaps.  Pixels outside a bitmap read as 0 and are not written. */
KX_EXPORT void InitExtBitMap(IffExtBitMap *bitmap, KxLONG depth, KxLONG width, KxLONG height);
KX_EXPORT int AllocPlanes(IffExtBitMap *bitmap, KxLONG width, KxLONG height, KxLONG depth);
KX_EXPORT void FreePlanes(IffExtBitMap *bitmap);
KX_EXPORT KxULONG MyReadPixel(const IffExtBitMap *bitmap, KxLONG x, KxLONG y);
KX_EXPORT void MyWritePixel(IffExtBitMap *bitmap, KxLONG x, KxLONG y, KxULONG value);
KX_EXPORT void MyRectFill(IffExtBitMap *bitmap, KxLONG x0, KxLONG y0, KxLONG x1, KxLONG y1,
                          KxULONG value);
KX_EXPORT void MyBltBitMap(const IffExtBitMap *source, KxLONG sx, KxLONG sy,
                           IffExtBitMap *destination, KxLONG dx, KxLONG dy, KxLONG width,
                           KxLONG height);

/* Pixel readers. */
KX_EXPORT void ReadTrueColPixel(KxUBYTE *out, IffPicture *picture, KxLONG x, KxLONG y);
KX_EXPORT void ReadRegColPixel(KxUBYTE *out, IffPicture *picture, KxLONG x, KxLONG y);
KX_EXPORT void ReadEhbPixel(KxUBYTE *out, IffPicture *picture, KxLONG x, KxLONG y);
KX_EXPORT void ReadRGBPixel(KxUBYTE *out, IffPicture *picture, KxLONG x, KxLONG y);

KX_END_DECLS

#ifdef __cplusplus

namespace ilbm {

/* The pixel values of row y (plane p giving bit p), width of them: whole
 * bytes of eight planes at a time, not a bit test per pixel and plane.
 * Values beyond the bitmap read as 0. */
void read_row_values(const IffExtBitMap *bitmap, KxLONG y, KxULONG *values, KxLONG width);
/* Sets the planes of row y from the values (bit p to plane p), whole bytes:
 * bits beyond width in the last byte are cleared. */
void write_row_values(IffExtBitMap *bitmap, KxLONG y, const KxULONG *values, KxLONG width);

/* Reads a loaded picture by rows: the colours of every palette value made
 * once, the row's values gathered once per row. */
struct RowReader {
    IffPicture *picture;
    KxULONG *values;                     /* one row */
    KxUBYTE lookup[ILBM_MAX_COLOURS][4]; /* palette pictures: the colour of each value */
    enum Kind { NONE, PALETTE, TRUE_COLOUR, PIXELS } kind;
};
/* 1, or 0 when memory runs out. */
int row_reader_init(RowReader *reader, IffPicture *picture);
void row_reader_free(RowReader *reader);
/* Red, green and blue of the first pixels of row y into rgb (3 bytes a
 * pixel); pixels beyond the picture's width are black.  0 for a row outside
 * the picture. */
int row_reader_read(const RowReader *reader, KxLONG y, KxUBYTE *rgb, KxLONG pixels);

} // namespace ilbm

#endif

#endif
