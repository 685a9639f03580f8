/* The Targa output settings class kxotga (553), in libkxtga: a model under
 * the output settings base (kxfrio.h) that keeps whether a Targa output
 * carries alpha, creates the Targa file object (kxtga.h) at begin output,
 * answers the channel questions (the colour channel, and the alpha channel
 * when alpha is on, selected by their channel classes) and copies a loaded
 * Targa picture into a raw image.  Objects are named "Targa0", "Targa1", ... */
#ifndef KXOTGA_H
#define KXOTGA_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxOTGA_CLID 553

/* Nonzero: the file carries alpha (stored as 1).  Every set is told to the
 * dependents, KxON_Settings first, then the whole list set. */
#define KxOTGAA_Alpha 553500

KX_PLUGIN_EXPORT int KxRegisterTgaSettingsClass(struct KxAPP *app);

KX_END_DECLS

#endif
