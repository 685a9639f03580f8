/* The blur render class kxblur (1532), in the plug-in libkxblur: a box blur
 * of one layer of the rendered image, optionally only among the pixels that
 * a second layer marks. */
#ifndef KXBLUR_H
#define KXBLUR_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxBLUR_CLID 1532

/* 1 to 10 (values below 1 become 1, above 10 become 10; default 1): size 1
 * averages each pixel with its left neighbour and the pixel below, size s
 * over a square of 2s - 1 pixels around it. */
#define KxBLA_Size 1532500
/* The channel (layer) to blur; a copy is kept. */
#define KxBLA_Channel 1532501
/* The channel whose values mark the pixels to blur: those where any of its
 * values exceeds the threshold.  Null or "" blurs every pixel. */
#define KxBLA_ThresholdChannel 1532502
#define KxBLA_Threshold 1532503 /* address of a double */

/* The effect model and gadget classes it is announced with. */
#define KxBLURMODEL_CLID 1533
#define KxBLURGADGET_CLID 1534

/* The blur model kxblurmd (1533): the settings of a blur in a scene, which
 * make its render objects.  Size 1, threshold 0.1, channel "Color" (the
 * colour channel's name), threshold channel "" at creation; the model
 * stores any size (the render object holds it to 1 to 10). */
#define KxBLMA_Size 1533500             /* an integer */
#define KxBLMA_Channel 1533502          /* a text, copied; a get answers the model's own */
#define KxBLMA_ThresholdChannel 1533503 /* likewise */
#define KxBLMA_Threshold 1533504        /* address of a double, copied in and out */

KX_PLUGIN_EXPORT int KxRegisterBlurRenderClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterBlurModelClass(struct KxAPP *app);

KX_END_DECLS

#endif
