/* The PPM output settings class kxoppm (576), in libkxppm: a model under
 * the output settings base (kxfrio.h) that keeps the form and the maximum
 * sample value of a PPM output and creates the PPM file object (kxppm.h)
 * at begin output.  Objects are named "PPM0", "PPM1", ... */
#ifndef KXOPPM_H
#define KXOPPM_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxOPPM_CLID 576

/* 0 text ("P3", the default), 1 bytes ("P6"); any nonzero value stores 1. */
#define KxOPPMA_Type 576500
/* The largest sample value, kept within 1 to 65535 (default 255); a byte
 * file is written with at most 255.  Each set is told to the dependents. */
#define KxOPPMA_Maximum 576501

KX_PLUGIN_EXPORT int KxRegisterPPMSettingsClass(struct KxAPP *app);

KX_END_DECLS

#endif
