/* The Targa settings window kxtgagd (552), in libkxtga: a settings window
 * (kxgad.h) that shows whether a Targa output carries alpha (kxotga.h) in a
 * check box.  It is made only with a parent. */
#ifndef KXTGAGD_H
#define KXTGAGD_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxTGAGD_CLID 552
/* The check box's change: the value as argument -> the window. */
#define KxTGAGDM_ALPHA 552000

KX_PLUGIN_EXPORT int KxRegisterTgaSettingsGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
