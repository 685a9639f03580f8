/* Stand-in for the companion interactor-gadget library libkxiagad: the
 * base of an interactor's gadgets (1320), the interactor gadget (1342) on
 * it, and the registry (1314) that pairs an interactor class with its
 * gadget class. */
#ifndef KXIAGAD_H
#define KXIAGAD_H

#include "kxoops.h"

KX_BEGIN_DECLS

/* Interactor gadget base (1320), a gadget (21).  At creation it makes a
 * packer for its controls (1320501, one reference held), laid out from
 * left to right while the orientation (41546) is 1, the default, else from
 * top to bottom.  It keeps the field target (1320500) and the model
 * (41518) as given, and follows the interactor (1320503) and the container
 * (1320504) as their dependent: at once, and referenced by each (so a
 * gadget that only they hold goes with the last of them); a new one is
 * followed before the old one is left; the unreference that names one
 * clears it.  Deleting the gadget leaves both first.
 * A change reaches it as KxRM_UPDATE with the changed attribute's tag in
 * the place of the tag list (0: everything); it asks itself NEEDSUPDATE
 * with that tag and, on a non-zero answer, sends itself UPDATE with it.  At
 * the base NEEDSUPDATE answers 0 and UPDATE is counted.  Gadgets are not
 * copied. */
#define KxIAGADGET_CLID 1320
#define KxIGM_UPDATE 1320000        /* (0, 0, change) -> 1 */
#define KxIGM_NEEDSUPDATE 1320001   /* (0, 0, change) -> 0 here */
#define KxIGA_FieldTarget 1320500
#define KxIGA_Manager 1320501       /* get only */
#define KxIGA_Interactor 1320503
#define KxIGA_Container 1320504
#define KxIGA_Updates 1320598       /* the stand-in's own, get only: UPDATEs at the base */
#define KxIGA_LastChange 1320599    /* the stand-in's own, get only: the last one's change */

/* Interactor gadget (1342): 1342502 kept as given. */
#define KxINTERACTORGADGET_CLID 1342
#define KxIGA_Controls 1342502

/* Numeric interactor gadget (1323): a gadget base, nothing of its own. */
#define KxNUMIAGADGET_CLID 1323

/* Interactor gadget registries, of the interactive gadgets (1314) and of
 * the numeric ones (1303): class message ADDGADGET (interactor class, 0,
 * gadget class) goes to the trace (kxobj.h) as "1315000 <interactor class>
 * <gadget class>" and answers 1. */
#define KxIAGADGETREGISTRY_CLID 1314
#define KxNUMGADGETREGISTRY_CLID 1303
#define KxIGRM_ADDGADGET 1315000

KX_EXPORT int KxRegisterIaGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterInteractorGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterIaGadgetRegistryClass(KxAPP *app);
KX_EXPORT int KxRegisterNumInteractorGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterNumGadgetRegistryClass(KxAPP *app);

/* The library's set-up, made by the host before it loads the plug-ins:
 * every class of it.  1 when all are registered. */
KX_EXPORT int KxIaGadSetup(KxAPP *app);

KX_END_DECLS

#endif
