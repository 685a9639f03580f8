/* The edge detection render class kxdetedr (1501), in the plug-in
 * libkxdetedg: turns one layer into an edge map, 0.0 at edges and 1.0
 * elsewhere, written into the same or another layer. */
#ifndef KXDETEDR_H
#define KXDETEDR_H

#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxEDGE_CLID 1501

#define KxEDA_Threshold 1501500 /* address of a double: a step is a difference above it */
#define KxEDA_Input 1501501     /* the channel (layer) read; a copy is kept */
#define KxEDA_Output 1501502    /* the channel written; the input when equal */

/* The effect model and gadget classes it is announced with. */
#define KxEDGEMODEL_CLID 1502
#define KxEDGEGADGET_CLID 1503

/* The edge detection model kxdetedm (1502): the threshold (address of a
 * double, 0.1 at creation; a negative one is kept as 0) and the input and
 * output channels (texts, copied; the colour channel's name at creation). */
#define KxEDMA_Threshold 1502500
#define KxEDMA_Input 1502501
#define KxEDMA_Output 1502502

KX_PLUGIN_EXPORT int KxRegisterEdgeDetectionRenderClass(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxRegisterEdgeDetectionModelClass(struct KxAPP *app);

KX_END_DECLS

#endif
