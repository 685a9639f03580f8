/* The base of every window element: the widget class kxwidget (41), with
 * its trees, value binding, change forwarding, paths, coordinates and drag
 * and drop, and the abstract geometry manager kxgmanag (24).  C header,
 * usable from C and C++. */
#ifndef KXWIDGET_H
#define KXWIDGET_H

#include "kxclass.h"

KX_BEGIN_DECLS

#define KxWIDGET_CLID 41
#define KxGMANAGER_CLID 24

/* A point: two signed 16-bit numbers, passed by address. */
typedef struct KxPOINT {
    KxWORD x;
    KxWORD y;
} KxPOINT;

/* Widget messages.  "arg" is the value in the place of the tag list. */
#define KxWGM_REFRESH 41000          /* sent on to every child -> the widget */
#define KxWidgetMapChanges 41001     /* tags 41514..41517 -> the widget, 0 on short memory */
#define KxWidgetUnmapChanges 41002   /* the same tags: drops the first equal record */
#define KxWidgetDoMap 41003          /* p1 reason, p2 mode (0 value, 1 drag), arg the value */
#define KxAddChildren 41004          /* arg the child -> 1 when this widget is realized */
#define KxRemChildren 41005          /* arg the child -> 0 */
#define KxRealize 41006              /* realizes the children, then itself -> the widget */
#define KxWindowToScreen 41008       /* arg a KxPOINT * -> 1 */
#define KxScreenToWindow 41009       /* arg a KxPOINT * -> 1 */
#define KxWGM_TOPARENT 41013         /* sent on to the parent with the same tags -> 0 */
#define KxWGM_DRAG 41014             /* arg the drag argument -> the drag handler's answer */
#define KxWGM_DROP 41015             /* p1 object, p2 KxPOINT * (screen), tags passed up */
#define KxWGM_CANDROP 41016          /* the same, a question -> first nonzero answer */
#define KxWGM_DRAGNOTIFY3 41017      /* p1 value, arg argument: the third drag method */
#define KxWGM_DRAGNOTIFY2 41018      /* p1 value, arg argument: the second drag method */
#define KxDetach 41019               /* leaves the parent -> the widget */
#define KxMakeName 41022             /* p1 buffer size, arg the buffer -> 1 or 0 */
#define KxFindByName 41023           /* arg the path -> the widget or null */
#define KxWGM_RECORD 41024           /* p1 value, arg argument -> the drop handler's answer */
#define KxGetExpandFlags 41025       /* -> bit 0 expand width, bit 1 expand height */
#define KxFindByNameAnywhere 41026   /* arg the path -> the widget or null */
#define KxWGM_SHOWING 41030          /* -> 1 when it and all its ancestors are visible */
#define KxRegisterCanDropToHandler 41031 /* p1 class id, p2 handler, arg method -> 1 or 0 */
#define KxPaletteChanged 41032       /* sent on to every child with the same tags */

/* Widget attributes. */
#define KxWGA_Parent 41500
#define KxWGA_X 41501
#define KxWGA_Y 41502
#define KxWGA_Width 41503
#define KxWGA_Height 41504
#define KxWGA_MinWidth 41505
#define KxWGA_MinHeight 41506
#define KxWGA_AvailWidth 41507       /* answered by the row-column */
#define KxWGA_AvailHeight 41508
#define KxWGA_AlignX 41509           /* alignment offsets, answered by the packer */
#define KxWGA_AlignY 41510
#define KxWGA_Visible 41511
#define KxWGA_Object 41512           /* a second object, stored and answered only */
#define KxWGA_Font 41513             /* inherited from the nearest ancestor that answers it */
#define KxWGA_MapTarget 41514        /* change records (tags of 41001 and 41002) */
#define KxWGA_MapSourceAttr 41515
#define KxWGA_MapTargetAttr 41516
#define KxWGA_MapTargetMethod 41517
#define KxWGA_Target 41518           /* the object that receives the widget's value */
#define KxWGA_TargetAttr 41519
#define KxWGA_TargetMethod 41520
#define KxWGA_InsetLeft 41522        /* frame insets, answered by frame widgets */
#define KxWGA_InsetTop 41523
#define KxWGA_InsetRight 41524
#define KxWGA_InsetBottom 41525
#define KxWGA_MessagePort 41528      /* inherited like the font */
#define KxWGA_DragHandler 41531      /* drag and drop record */
#define KxWGA_DragMethod 41532
#define KxWGA_DragData 41533
#define KxWGA_DropHandler 41534
#define KxWGA_CanDropMethod 41535
#define KxWGA_DropMethod 41536
#define KxWGA_DropData 41537
#define KxWGA_Children 41538         /* get: the address of the children KxLIST */
#define KxWGA_Extension 41539        /* the toolkit-side twin; cleared before deletion */
#define KxWGA_DrawDropFrame 41540    /* class attribute, boolean, default 0 */
#define KxWGA_DragMethod2 41541
#define KxWGA_DragMethod3 41542
#define KxWGA_GManager 41543         /* the manager that lays the widget out */
#define KxWGA_Realized 41544
#define KxWGA_RecordMethod 41545
#define KxWGA_Orientation 41546      /* 1 horizontal */
#define KxWGA_ExpandWidth 41547
#define KxWGA_ExpandHeight 41548
#define KxWGA_Flag04 41549           /* stored and answered only */
#define KxWGA_ExtOffsetX 41550       /* answered by subclasses; 0 in the base */
#define KxWGA_ExtOffsetY 41551
#define KxWGA_DragThreshold 41552    /* class attribute, integer, default 20 */
#define KxWGA_TargetIndex 41553      /* below 0: the target attribute is not indexed */
#define KxWGA_DragTimeThreshold 41554 /* class attribute, integer, default 0 */
#define KxWGA_Word 41555             /* stored and answered only; 1 at creation */
#define KxWGA_StretchV 41556         /* may stretch in a vertical packer */
#define KxWGA_StretchH 41557         /* may stretch in a horizontal packer */

/* Widget flags. */
#define KxWGF_EXPANDWIDTH 0x01
#define KxWGF_EXPANDHEIGHT 0x02
#define KxWGF_FLAG04 0x04
#define KxWGF_VISIBLE 0x08
#define KxWGF_REALIZED 0x10
#define KxWGF_STRETCHV 0x20
#define KxWGF_STRETCHH 0x40

/* At most this many can-drop handlers are registered. */
#define KxWG_MAXCANDROP 99

/* Geometry-manager messages. */
#define KxGMM_INSERT 24000           /* tags 24500 the slave and insert parameters */
#define KxGMM_REMOVE 24001           /* tags 24500 the slave */
#define KxGMM_LAYOUT 24002           /* answered by every concrete manager */
#define KxGMM_LAYOUTIFDIRTY 24003
#define KxEnumGadgets 24004          /* p1 hook object, p2 message, arg data */
#define KxGMM_ISVISIBLE 24005
#define KxSetInsertParams 24006      /* tags 24500 and the insert parameters */
#define KxGetInsertParams 24007      /* the same, values are result addresses */

/* Geometry-manager attributes. */
#define KxGMA_Slave 24500
#define KxGMA_Frame 24501            /* answered by the packer and the placer */
#define KxGMA_Frozen 24502
#define KxGMA_Constrain 24503
#define KxGMA_MaxWidth 24504
#define KxGMA_MaxHeight 24505
#define KxGMA_Owner 24506            /* the manager that holds this one as a slave */

KX_EXPORT int KxRegisterWidgetClass(struct KxAPP *app);
KX_EXPORT int KxRegisterGmanagerClass(struct KxAPP *app);

KX_END_DECLS

#endif
