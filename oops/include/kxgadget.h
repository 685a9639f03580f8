/* The gadget base kxgadget (21), the vocabulary of every control, and its
 * empty subclass kxspgdgt (43).  C header, usable from C and C++. */
#ifndef KXGADGET_H
#define KXGADGET_H

#include "kxwidget.h"

KX_BEGIN_DECLS

#define KxGADGET_CLID 21
#define KxSPGADGET_CLID 43

/* Placeholders that subclasses may answer; the base answers 0. */
#define KxGDM_RESERVED0 21000
#define KxGDM_RESERVED1 21001

/* Gadget attributes.  The base answers the model, the two flags and the
 * selection states (as not selectable); the label, image, help and states
 * belong to the concrete gadget classes. */
#define KxGDA_Label 21500
#define KxGDA_Model 21501            /* the gadget holds one reference on it */
#define KxGDA_Disabled 21502         /* 1: the gadget accepts no input */
#define KxGDA_AlwaysNotify 21506     /* handed on by groups; notify an unchanged choice */
#define KxGDA_Image 21507
#define KxGDA_Selectable 21508
#define KxGDA_Selected 21509
#define KxGDA_Selected2 21510        /* set by groups together with 21509 */
#define KxGDA_ConflictColorText 21512 /* class attribute: "r,g,b" */
#define KxGDA_Help 21513
#define KxGDA_ConflictColor 21515    /* class attribute: three doubles */
#define KxGDA_Flag0 21516
#define KxGDA_Flag1 21517

/* Entries of the gadget class's text table (KxRCM_GETSTR to class 21). */
enum {
    KxGDSTR_NOWINDOWFORGADGET = 0,
    KxGDSTR_CLOSE,
    KxGDSTR_NAME,
    KxGDSTR_YES,
    KxGDSTR_NO,
    KxGDSTR_CANCEL,
    KxGDSTR_OK,
    KxGDSTR_APPLY,
    KxGDSTR_CLOSEKEY,
    KxGDSTR_YESKEY,
    KxGDSTR_NOKEY,
    KxGDSTR_CANCELKEY,
    KxGDSTR_OKKEY,
    KxGDSTR_APPLYKEY,
    KxGDSTR_CLASSDESCRIPTION = 20,
    KxGDSTR_COUNT = 21
};

KX_EXPORT int KxRegisterGadgetClass(struct KxAPP *app);
KX_EXPORT int KxRegisterSPGadgetClass(struct KxAPP *app);

KX_END_DECLS

#endif
