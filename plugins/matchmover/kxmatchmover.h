// The MatchMover camera-track format: its class ids, for the programs that
// drive it.
#ifndef KXMATCHMOVER_H
#define KXMATCHMOVER_H

#include "kxoops.h"
#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxREALVIZ_CLID 1008       /* importer and exporter, on 109 */
#define KxREALVIZGADGET_CLID 1009 /* the options editor, on 1734 */
#define KxREALVIZMODEL_CLID 1010  /* the options model, on 1691 */
#define KxRVMA_Scale 1010521      /* the model's "Scale", a double by address */
#define KxRVGM_VALUE 1000000      /* the editor's number field reports an edit */

KX_PLUGIN_EXPORT int RegisterREALViZClass(KxAPP *app);
KX_PLUGIN_EXPORT int RegisterREALViZModelClass(KxAPP *app);
KX_PLUGIN_EXPORT int RegisterREALViZGadgetClass(KxAPP *app);

KX_END_DECLS

#endif
