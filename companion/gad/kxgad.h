/* Stand-in for the companion gadget library libkxgad: the property window
 * base and its object window, the file-name field, and the helpers with
 * which property windows apply an edit to an object and show an object's
 * value in a gadget.  The windows and the field are widgets of the kernel;
 * what the library only needs to answer, the stand-in answers and counts,
 * for tests to read. */
#ifndef KXGAD_H
#define KXGAD_H

#include "kxoops.h"

KX_BEGIN_DECLS

/* Property window (167), a widget: the panel in which the user edits an
 * object's attributes.  It makes a vertical packer for its content (167503),
 * keeps the edited object (41518, no reference held) and, told of a change
 * (KxRM_UPDATE, the changed attribute's tag in the place of the tag list),
 * asks itself NEEDSREFRESH and, on 1, sends itself REFRESH with the edited
 * object.  Message 10 with an object as argument is the notice that the
 * object goes: the edited object is forgotten when it is that one (the
 * argument is only compared) and the window keeps its references; without
 * an argument it is the plain unreference.  Windows are not copied. */
#define KxPROPWINDOW_CLID 167
#define KxPWM_ADDWINDOWCLASS 167000  /* class message: p1 window class, p2 edited class -> 1 */
#define KxPWM_WINDOWCLASSFOR 167001  /* class message: p1 edited class -> its window class, or 0 */
#define KxPWM_NEEDSREFRESH 167002    /* arg a changed attribute's tag -> 0 here */
#define KxPWM_REFRESH 167003         /* arg the edited object -> 1 */
#define KxPWA_Value 167500           /* stored and answered only */
#define KxPWA_ContentManager 167503  /* get: the packer of the window's content */
#define KxPWA_ValueLayout 167504     /* get: 0 */
#define KxPWA_Channels 167505        /* stored and answered only */
#define KxPWA_Refreshes 167598       /* get: the REFRESH messages this level was sent */

/* Object property window (677): a property window, nothing of its own. */
#define KxOBJPROPWINDOW_CLID 677

/* File-name field (278), a gadget: a text with a browse button.  It keeps
 * its value (7502) in a buffer of its own, and the directory and pattern
 * buffers (7500, 7501) of its caller, each KxFILEFIELD_TEXTSIZE bytes, which
 * its browser starts from and writes the chosen folder back to.  A value
 * that the user types or browses is handed on with KxWidgetDoMap (the value
 * in the place of the tag list); a plain set of 7502 is not.  Names that do
 * not fit the buffer are refused with a report. */
#define KxFILEFIELD_CLID 278
#define KxFILEFIELD_TEXTSIZE 256
#define KxFFA_Directory 7500
#define KxFFA_Pattern 7501
#define KxFFA_Value 7502
#define KxFFA_Flags 7503
#define KxFFA_ButtonLabel 278501
/* Stand-ins for the user: */
#define KxFFM_TESTBROWSE 278098      /* arg a path chosen in the browser -> 1 or 0 */
#define KxFFM_TESTTYPE 278099        /* arg the text typed -> 1 or 0 */

/* Register functions: each registers its class and its bases once; 1 when
 * the class exists afterwards; a failure is tried again by the next call. */
KX_EXPORT int KxRegisterPropertyWindowClass(KxAPP *app);
KX_EXPORT int KxRegisterObjectPropertyWindowClass(KxAPP *app);
KX_EXPORT int KxRegisterFileFieldClass(KxAPP *app);
/* The library's set-up, made by the host before it loads the plug-ins:
 * every class of it.  1 when all are registered. */
KX_EXPORT int KxGadSetup(KxAPP *app);

/* Property helpers.  KxOWuSetString sets the object's attribute tag to the
 * text; KxOWuSetStringGad shows the object's text attribute objtag in the
 * gadget's attribute gadtag.  1 when they set, 0 (doing nothing) for a null
 * object or gadget. */
KX_EXPORT int KxOWuSetString(KxOBJ obj, KxULONG tag, const char *text);
KX_EXPORT int KxOWuSetStringGad(KxOBJ obj, KxOBJ gadget, KxULONG objtag, KxULONG gadtag);

KX_END_DECLS

#endif
