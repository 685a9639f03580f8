/* The Cineon settings window kxcinegd (858), in libkxcineon: a settings
 * window (kxgad.h) that shows the bits per sample, the colour groups and
 * the black-and-white channels of a Cineon output (kxocine.h) in three
 * sliders.  The sliders of the two counts never offer more than eight
 * channels together. */
#ifndef KXCINEGD_H
#define KXCINEGD_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxCINEGD_CLID 858
/* The sliders' changes: the value as argument -> the window. */
#define KxCINEGDM_BITS 858000
#define KxCINEGDM_COLOURGROUPS 858001
#define KxCINEGDM_BWCHANNELS 858002

KX_PLUGIN_EXPORT int KxRegisterCineonSettingsGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
