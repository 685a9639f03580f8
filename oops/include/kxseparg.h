/* The separator kxseparg (1465): a window of the window library that draws an
 * etched line and stretches along one direction in a packer.  Its class may
 * carry a colour scheme of its own that, switched on, replaces the window
 * class's scheme for separators.  C header, usable from C and C++. */
#ifndef KXSEPARG_H
#define KXSEPARG_H

#include "kxwindow.h"

KX_BEGIN_DECLS

#define KxSEPARATOR_CLID 1465

/* Class attribute: nonzero switches the separator's own colours on (the
 * colours are the window class's 20578 to 20581). */
#define KxSPCA_DefineColorScheme 20583

/* Nonzero when class 1465 exists.  It needs the window library. */
KX_EXPORT int KxRegisterSeparatorGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
