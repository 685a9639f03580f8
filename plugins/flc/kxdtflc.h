/* The FLC animation file class kxdtflc (573), in the plug-in libkxflc:
 * saves a rendered animation as an FLC file.  It is an animation file image
 * (567, kxdtype.h): the host begins the animation, sends each frame as a
 * begin, its true-colour rows (KxIDM_SETROW, 3 bytes per pixel) and an end,
 * and ends the animation.  Every row is reduced on arrival to a fixed palette
 * of 256 colours (a cube of 8 red, 8 green and 4 blue levels, or what a host
 * colour-reduction object, class 200, decides for each cube cell) with
 * serpentine error diffusion, and every frame is handed to the FLC stream
 * writer (kxflc.h).  FLC files cannot be loaded: in read mode the animation
 * does not begin. */
#ifndef KXDTFLC_H
#define KXDTFLC_H

#include "kxoflc.h" /* KxDTFLC_CLID, KxDTFLCA_Speed: frames per second, default 2 */
#include "kxplugin.h"

KX_BEGIN_DECLS

KX_PLUGIN_EXPORT int KxRegisterDtFlcClass(struct KxAPP *app);

KX_END_DECLS

#endif
