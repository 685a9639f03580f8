/* What the kernel's window elements use of the companion window library
 * libkxwid: the window class (20), a widget subclass with a draw context,
 * pens and a colour scheme.  The library implements it; the kernel and the
 * plug-ins reach it by class id and these numbers.  C header, usable from C
 * and C++. */
#ifndef KXWINDOW_H
#define KXWINDOW_H

#include "kxwidget.h"

KX_BEGIN_DECLS

#define KxWINDOW_CLID 20

/* The record that comes with KxWNM_NEWSIZE in the place of the tag list. */
typedef struct KxWNSIZE {
    KxLONG reason; /* 0 */
    KxLONG width;
    KxLONG height;
} KxWNSIZE;

/* Messages a window sends itself (its subclasses answer them). */
#define KxWNM_NEWSIZE 20011          /* arg a KxWNSIZE *: the window's new size */
#define KxWNM_REDRAW 20013           /* the window needs drawing */
/* Messages a window answers. */
#define KxWNM_GRAB 20021             /* arg the pointer event: grabs the pointer */
#define KxWNM_RELEASE 20022          /* p1 1: releases it */

/* A pointer event record carries the pointer's position as two signed
 * 16-bit numbers at these byte offsets. */
#define KxWN_EVENT_X_OFFSET 12
#define KxWN_EVENT_Y_OFFSET 14

/* Creation tags whose meaning belongs to the window library. */
#define KxWNA_Kind 20500
#define KxWNA_EventMask 20501
#define KxWNA_Override 20517
#define KxWNA_Border 20519
#define KxWNA_Plain 20525
#define KxWNA_Style 20526

/* Attributes. */
#define KxWNA_ExtentWidth 20510      /* what keeps a pop-up inside: x up to this minus its size */
#define KxWNA_ExtentHeight 20511
#define KxWNA_DrawContext 20523      /* the window's draw context (kxdc.h) */
#define KxWNA_BackgroundPen 20535
#define KxWNA_ForegroundPen 20536
#define KxWNA_TopShadowPen 20537
#define KxWNA_BottomShadowPen 20538
#define KxWNA_HighlightPen 20539     /* background of a highlighted label */
#define KxWNA_HighlightTextPen 20543

/* Class attributes: the colour scheme, each three doubles (r, g, b). */
#define KxWNCA_BackgroundColor 20578
#define KxWNCA_ForegroundColor 20579
#define KxWNCA_TopShadowColor 20580
#define KxWNCA_BottomShadowColor 20581

/* The frame (37): a window drawn around a manager's slaves.  It answers its
 * insets (41522 to 41525), the offsets of its origin (41509, 41510) and the
 * minimum width it was created with (41505, the room its title needs), and
 * keeps and answers its title (21500) and help text (21513) as the caller's
 * words, not copied. */
#define KxFRAME_CLID 37

/* The splitter (284): a thin window between two slaves of a placer.  A drag
 * leaves its displacement in 284501 and hands it on with KxWidgetDoMap
 * (p1 = 284501); the placer sets back the part it did not apply. */
#define KxSPLITTER_CLID 284
#define KxSPA_Displacement 284501    /* signed pixels not yet applied */

/* The window library's register functions: nonzero when the class exists. */
KX_EXPORT int KxRegisterWindowClass(struct KxAPP *app);
KX_EXPORT int KxRegisterFrameClass(struct KxAPP *app);
KX_EXPORT int KxRegisterSplitterClass(struct KxAPP *app);

/* The operating-system gadget (26): a gadget in a window of its own that
 * shows a label or an image, can be chosen (21508 to 21510) and may carry
 * a popup menu.  A user's click chooses it and hands the change on with
 * KxWidgetDoMap (p2 = 0); a plain set of 21509 never does.  It holds one
 * reference on its image (21507). */
#define KxOSGADGET_CLID 26
#define KxOGM_REPORTCHOICE 42003     /* arg a KxTAG {42003, n}: hands n on with KxWidgetDoMap */
#define KxOGA_Frame 42503            /* 0: no frame around an image */
#define KxOGA_ImageOnly 42512        /* 1: the image alone, no label */
#define KxOGA_Menu 42535             /* its popup menu (class 13), no reference held */

/* The label (30): a gadget that shows a text.  30501 is the body text it
 * shows (copied), 30502 the number of lines it keeps room for. */
#define KxLABEL_CLID 30
#define KxLBA_Style 30500
#define KxLBA_Text 30501
#define KxLBA_Lines 30502

/* The image (80, the system library's icon class, kxsysapi.h): made from a
 * picture, 80500, an image name or an array of XPM text lines.  The icon
 * keeps that word as given and answers it, never reading nor copying it:
 * the caller keeps it alive while the icon lives, and a copy shares it.
 * Its creation fails without one, or when the image cannot be had. */
#define KxICON_CLID 80
#define KxIMA_Name 80500
#define KxIMA_Width 80501
#define KxIMA_Height 80502
#define KxIMA_Depth 80503

/* The menu (13): a popup menu that copies its items at creation and
 * references their images.  A chosen entry sends the owner the entry's
 * message with the entry's argument in the place of the tag list. */
#define KxMENU_CLID 13
#define KxMNA_Owner 13502
#define KxMNA_Items 13503            /* a KxMENUITEM array ended by an item of kind 0 */
#define KxMNA_Popup 13509

#define KxMENUITEM_END 0
#define KxMENUITEM_ENTRY 2

/* One menu item.  Every word is pointer-wide. */
typedef struct KxMENUITEM {
    KxUBYTE kind;                /* KxMENUITEM_ENTRY, or KxMENUITEM_END */
    KxUBYTE pad[3];
    const char *label;           /* or null */
    KxTAGDATA reserved[2];
    KxTAGDATA message;           /* sent to the owner when the entry is chosen */
    KxTAGDATA argument;          /* in the place of the tag list */
    KxOBJ image;                 /* or null */
    KxTAGDATA reserved2;
} KxMENUITEM;

/* The font (11), in both of its roles.  As the window library's font it
 * answers the metrics of the X server's "fixed" font, asked of the server
 * when the first font of class 11 itself is made or a metric is first
 * wanted.
 * As the font base (KxFontBase) it is the class that outline fonts extend:
 * an outline run is BEGINOUTLINE, any number of OUTLINECHAR, ENDOUTLINE;
 * the base itself has no outlines (BEGINOUTLINE answers 0). */
#define KxFONT_CLID 11
#define KxFNM_TEXTWIDTH 11000        /* arg the text -> its width in pixels */
#define KxFNM_BEGINOUTLINE 11001     /* -> 1 when the font is ready for outlines */
#define KxFNM_ENDOUTLINE 11002       /* -> the font */
#define KxFNM_OUTLINECHAR 11003      /* p1 receiver, p2 its message, arg the character code */
#define KxFNA_FileName 11500         /* the font file's name (answered by subclasses) */
#define KxFNA_Height 11501           /* text height in pixels */
#define KxFNA_Baseline 11504         /* baseline offset from the top of the text */

/* The font gadget (590), a gadget: the base of the gadgets that choose a
 * font file.  Its subclasses answer the font file's name. */
#define KxFONTGADGET_CLID 590
#define KxFGA_FileName 590500

/* The operating-system gadget's register function: nonzero when class 26
 * exists. */
KX_EXPORT int KxRegisterOSGadgetClass(struct KxAPP *app);

/* Nonzero when the class exists afterwards. */
KX_EXPORT int KxRegisterFontClass(struct KxAPP *app);
KX_EXPORT int KxRegisterFontGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
