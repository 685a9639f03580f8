/* The FLC settings window kxflcgd (574), in libkxflc: an animation settings
 * window (kxgad.h) that shows the speed of an FLC output (kxoflc.h) in an
 * integer field.  It is made only with a parent. */
#ifndef KXFLCGD_H
#define KXFLCGD_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxFLCGD_CLID 574
/* The field's change: the value as argument -> the window. */
#define KxFLCGDM_SPEED 574000

KX_PLUGIN_EXPORT int KxRegisterFlcSettingsGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
