/* The FLC output settings class "FLC" (575), in libkxflc: a model under the
 * animation output settings (kxfrio.h) that keeps the speed of an FLC
 * output and creates the FLC file object (class 573) at the begin of an
 * animation's output.  Objects are named "FLC0", "FLC1", ... */
#ifndef KXOFLC_H
#define KXOFLC_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxOFLC_CLID 575

/* Frames per second (default 2).  A set list that holds it is told to the
 * dependents whole. */
#define KxOFLCA_Speed 575500

/* The FLC file class that an output creates, and its speed. */
#define KxDTFLC_CLID 573
#define KxDTFLCA_Speed 573500

KX_PLUGIN_EXPORT int KxRegisterFlcSettingsClass(struct KxAPP *app);

KX_END_DECLS

#endif
