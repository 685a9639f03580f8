// The RZ3 camera-track format: its class ids, for the programs that drive
// it.
#ifndef KXRZ3_H
#define KXRZ3_H

#include "kxoops.h"
#include "kxplugin.h"

KX_BEGIN_DECLS

#define KxRZ3_CLID 1744       /* importer, on 109 */
#define KxRZ3MODEL_CLID 1745  /* the options model, on 1691 */
#define KxRZ3GADGET_CLID 1746 /* the options editor, on 1734 */
#define KxRZMA_Scale 1745511  /* the model's "Scale", a double by address */
#define KxRZGM_VALUE 1746000  /* the editor's number field reports an edit */

KX_PLUGIN_EXPORT int RegisterRZ3Class(KxAPP *app);
KX_PLUGIN_EXPORT int RegisterRZ3ModelClass(KxAPP *app);
KX_PLUGIN_EXPORT int RegisterRZ3GadgetClass(KxAPP *app);

KX_END_DECLS

#endif
