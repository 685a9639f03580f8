/* The saturation render class kxsatura (804), in the plug-in libkxsatura:
 * scales the saturation of every pixel of the colour layer. */
#ifndef KXSATURA_H
#define KXSATURA_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxSATURATION_CLID 804
/* Address of a double: the factor (0 greys every pixel at its largest
 * component, 1 keeps it, above 1 may give negative components). */
#define KxSAA_Factor 804500

/* The effect model and gadget classes it is announced with. */
#define KxSATURATIONMODEL_CLID 806
#define KxSATURATIONGADGET_CLID 805

/* The saturation model kxsatumd (806): the factor, the address of a double
 * (1 at creation), held to 0 to 1 when set. */
#define KxSAMA_Factor 806500

KX_PLUGIN_EXPORT int KxRegisterSaturationRenderClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterSaturationModelClass(struct KxAPP *app);

KX_END_DECLS

#endif
