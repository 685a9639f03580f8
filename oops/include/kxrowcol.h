/* The row-column manager kxrowcol (23), a packer whose slaves are rows:
 * packers of its own making that take the items in turn and wrap after a
 * given number of items or when the next would not fit the available size.
 * C header, usable from C and C++. */
#ifndef KXROWCOL_H
#define KXROWCOL_H

#include "kxpacker.h"

KX_BEGIN_DECLS

#define KxROWCOL_CLID 23

#define KxReset 23000                 /* rebuilds every row -> the row-column, 0 on short memory */

/* 22500 is the direction of the items: 1 rows (items left to right, rows
 * stacked top to bottom), 0 columns.  41507 and 41508 are the available
 * size that rows fill before they wrap. */
#define KxRWA_ItemsPerRow 23500       /* > 0 a fixed count, 0 by the available size, < 0 one row */

KX_EXPORT int KxRegisterRowColClass(struct KxAPP *app);

KX_END_DECLS

#endif
