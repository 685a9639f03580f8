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

KX_PLUGIN_EXPORT int KxRegisterEdgeDetectionRenderClass(struct KxAPP *app);

KX_END_DECLS

#endif
