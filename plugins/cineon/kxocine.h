/* The Cineon output settings class kxocine (857), in libkxcineon: a model
 * under the output settings base (kxfrio.h) that keeps the options of a
 * Cineon output, creates the Cineon file object (kxcineon.h) at begin
 * output, answers the channel questions and copies a loaded Cineon picture
 * into a raw image.  Objects are named "Cineon0", "Cineon1", ...
 *
 * Channels are selected (KxOM_SELECTCHANNEL) as the file class selects its
 * groups: k > 0 the k-th colour group, k < 0 the black-and-white channel
 * ~k.  Their names are the colour channel class's name, then that name with
 * 1 and 2 appended, and the alpha channel class's name, then with 1 to 5. */
#ifndef KXOCINE_H
#define KXOCINE_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxOCINE_CLID 857

/* Bits per sample, kept within 1 to 32 (default 10); colour groups, kept
 * within 0 to 2 (default 1); black-and-white channels, kept within 0 to
 * 8 - 3 x colour groups (default 0), also when the colour groups rise.
 * Each change is told to the dependents with the value given; a change of
 * either count also with KxON_Channels. */
#define KxOCINEA_Bits 857500
#define KxOCINEA_ColourGroups 857501
#define KxOCINEA_BWChannels 857502

KX_PLUGIN_EXPORT int KxRegisterCineonSettingsClass(struct KxAPP *app);

KX_END_DECLS

#endif
