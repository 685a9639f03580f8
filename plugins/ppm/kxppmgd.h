/* The PPM settings window kxppmgd (577), in libkxppm: a settings window
 * (kxgad.h) that shows the form of a PPM output (kxoppm.h) in a choice of
 * "P3" and "P6" and its maximum sample value in an integer field. */
#ifndef KXPPMGD_H
#define KXPPMGD_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxPPMGD_CLID 577
/* The gadgets' changes: the ordinal (0 "P3", 1 "P6") or the value as
 * argument -> the window. */
#define KxPPMGDM_TYPE 577000
#define KxPPMGDM_MAXIMUM 577001

KX_PLUGIN_EXPORT int KxRegisterPPMSettingsGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
