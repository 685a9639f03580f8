/* Stand-in for the application-window library: the application's main class
 * (1737), which the launcher creates with its option record and runs, and
 * the window class (20, kxwindow.h) with its toolkit-side twin and its
 * concrete draw context.  Where the library only needs to answer, the
 * stand-in records what it was sent, for tests to read. */
#ifndef KXWID_H
#define KXWID_H

#include "kxoops.h"
#include "kxsystem.h"

KX_BEGIN_DECLS

#define KxTARNWELL_CLID 1737
#define KxTWM_RUN 1737000            /* runs the application; returns when the user quits */
#define KxTWA_Options 1737502        /* the launcher's KxORVOOPTIONS */
#define KxTWA_ModelReadyCallback 1737503 /* called once, with the model, when it is ready */
#define KxTWA_MessagePort 41528      /* the main window's message port */

typedef void (*KxMODELREADYCALLBACK)(KxOBJ model);

/* The stand-in's own classes (its choice of ids), registered with the
 * window class. */
#define KxWIDTWIN_CLID 1738  /* a window's twin (41539): records every set it gets */
#define KxWIDDC_CLID 1739    /* the concrete draw context: records every drawing message */

/* One recorded message: a drawing message of the draw context, a message a
 * window answered, or (msg KxRM_SET) one item a twin was set. */
#define KxWIDLOG_DATA 32
#define KxWIDLOG_TEXT 64
typedef struct KxWIDLOGENTRY {
    KxULONG msg;
    KxULONG tag;            /* the item's ident, for a set */
    KxTAGDATA p1, p2;
    KxTAGDATA arg;          /* the value in the place of the tag list; a set item's value */
    KxULONG ndata;          /* numbers copied from what arg points to: */
    KxLONG data[KxWIDLOG_DATA]; /* rectangle, points, clip rectangle, event position, size */
    char text[KxWIDLOG_TEXT];   /* the text of KxDCM_TEXT */
} KxWIDLOGENTRY;
typedef struct KxWIDLOG {
    KxULONG count;
    const KxWIDLOGENTRY *entries; /* in the order they arrived */
} KxWIDLOG;

/* Understood by the window, the twin and the draw context of the stand-in. */
#define KxWIDA_Log 1738500        /* get: the address of the object's KxWIDLOG */
#define KxWIDM_CLEARLOG 1738000   /* forgets what was recorded */
/* The stand-in's window only. */
#define KxWNA_CreationTags 20598  /* get: the creation items, a list ended by END */
#define KxWNM_TESTEXPOSE 20099    /* an expose: the window sends itself KxWNM_REDRAW */
#define KxWNM_XCONFIGURED 20098   /* p1 width, p2 height: the server changed its size */
#define KxWNA_XWindow 20597       /* get: the X window made at realize (0 before, or no display) */
/* The stand-in's splitter only. */
#define KxSPM_TESTDRAG 284099     /* a drag by the pixels in the place of the tag list */

/* Pens of a new window, until set otherwise. */
#define KxWID_BACKGROUND_PEN 1
#define KxWID_FOREGROUND_PEN 2
#define KxWID_TOPSHADOW_PEN 3
#define KxWID_BOTTOMSHADOW_PEN 4
#define KxWID_HIGHLIGHT_PEN 5
#define KxWID_HIGHLIGHTTEXT_PEN 6

/* The operating-system gadget (26), the label (30), the menu (13) and the
 * font (11) register with KxRegisterOSGadgetClass.  Each offers the test aid
 * KxSTANDINCA_FailCreation (kxsystem.h). */
#define KxOGM_TESTCLICK 26099     /* a user's click: chooses the gadget, hands it on */
#define KxOGA_Window 26598        /* get: the gadget's X window (0 before realize) */
/* A user's drag: a press moved past the widgets' drag threshold (41552)
 * sends the gadget 41014 in place of a click; what that answers, an object
 * or none, is kept with one reference (in place of the last) until the
 * gadget goes, and answered by KxOGA_Dragged. */
#define KxOGM_TESTDRAG 26098
#define KxOGA_Dragged 26597       /* get only */
#define KxMNM_TESTCHOOSE 13099    /* p1 n: the user chose entry n -> the owner's answer */
#define KxMNA_Count 13598         /* get: the number of entries */
/* The font's metrics are those of the X server's "fixed" font; where no
 * server can be reached, those it has on Xvfb: 6 pixels a character, 13
 * high, baseline 11 below the top. */
#define KxFONT_FALLBACK_WIDTH 6
#define KxFONT_FALLBACK_HEIGHT 13
#define KxFONT_FALLBACK_ASCENT 11

KX_EXPORT int KxRegisterTarnwellClass(KxAPP *app);

KX_END_DECLS

#endif
