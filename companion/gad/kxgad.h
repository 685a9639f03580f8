/* Stand-in for the companion gadget library libkxgad: the property window
 * base and its object window, the file-name field, the helpers with which
 * property windows apply an edit to an object and show an object's value in
 * a gadget, the bases of the output settings windows and the value gadgets
 * that those windows are made of.  The windows and gadgets are widgets of
 * the kernel and need no display; what the library only needs to answer,
 * the stand-in answers and counts, for tests to read. */
#ifndef KXGAD_H
#define KXGAD_H

#include "kxoops.h"
#include "kxvector.h"

KX_BEGIN_DECLS

/* Property window (167), a widget: the panel in which the user edits an
 * object's attributes.  It makes a vertical packer for its content (167503)
 * and follows the edited object, a model (41518), as its dependent: at once
 * and referenced by it (kx::Dependency, kxmodel.h), holding no reference on
 * it.  A new object is followed before the old one is left; a window that
 * cannot follow the object it is made with is not made.  Told of a change
 * (KxRM_UPDATE, the changed attribute's tag in the place of the tag list),
 * it asks itself NEEDSREFRESH and, on 1, sends itself REFRESH with the
 * edited object.  The object's unreference names it: the window forgets it
 * (the argument is only compared) and passes the unreference up, so that a
 * window the object alone held goes with it.  Deleted, the window leaves
 * the object first.  Windows are not copied. */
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

/* Property panel (653): a property window, nothing of its own. */
#define KxPROPPANEL_CLID 653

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

/* Settings window bases, gadgets (class 21): the data-type settings window
 * (554) of still-image formats and the animation settings window (571).
 * Creation takes the caller's tags (41500 parent, which the window joins)
 * and makes a vertical packer for the window's gadgets, answered by
 * KxSWA_Container (one reference held until the window is deleted).
 * 41518 is the settings object shown: the window holds a reference on it
 * and is its dependent (updated at once, no reference held by the model);
 * a new one replaces the old one, which the window leaves, and a set of a
 * new one after creation sends the window an update for every attribute
 * (argument 0).  Deletion leaves the settings object.  41511 is the
 * widget's visible flag.  An update that reaches the base is counted
 * (KxSWA_Updates) and answered 1.  Windows are not copied. */
#define KxDATATYPEGADGET_CLID 554
#define KxANIMSETTINGSGADGET_CLID 571
#define KxSWA_Container 554500
#define KxSWA_Updates 554598        /* get: the updates that reached the base */

/* The output gadget class: a gadget with nothing of its own, which the
 * settings windows register with their bases. */
#define KxOUTPUTGADGET_CLID 555

/* Value gadgets, under the gadget class (21).  Each keeps its label (21500)
 * and help text (21513), texts it does not copy, and the value attributes
 * below as they are set: a plain set never reports.  A change made by the
 * user (the stand-in's message "user", below) stores the new value and
 * reports it through the change-forwarding records (KxWidgetDoMap, p1 0,
 * the value as argument).  Each gadget counts the records mapped to it
 * (41001) and unmapped from it (41002).  The class attribute
 * KxSTANDINCA_FailCreation (kxsystem.h) makes a creation fail. */
#define KxCHECKBOX_CLID 28
#define KxCBA_Value 28500            /* 0 or 1 */
#define KxCBM_USER 28099             /* arg nonzero to check -> the gadget */
/* The operating-system gadget's click turns the box over and reports it as
 * a user's change.  The box is an operating-system gadget (26) when the
 * window library is loaded, else a plain gadget. */
#define KxCBM_CLICK 26099

/* Integer slider: a user's value is held within minimum and maximum. */
#define KxINTSLIDER_CLID 29
#define KxISA_Minimum 29500
#define KxISA_Maximum 29501
#define KxISA_Value 29502
#define KxISA_Flag 29506             /* stored and answered only */
#define KxISM_USER 29099             /* arg the value -> the gadget */

/* Choice button: labels (a null-ended array of texts, KxCHA_Labels 828502,
 * not copied) and the chosen ordinal (KxCHA_Ordinal 395500, kxmx.h).  A
 * user chooses one of the labels: another ordinal is refused (0).  A click
 * (the operating-system gadget's, also from its X window) takes the label
 * after the chosen one, the first after the last or when none is chosen,
 * and reports it as a user's choice; without labels it does nothing (0).
 * The choice is an operating-system gadget (26) when the window library is
 * loaded (its KxRegisterOSGadgetClass resolves and registers), else a
 * plain gadget. */
#define KxCHOICE_CLID 32
#define KxCGM_USER 32099             /* arg the ordinal -> the gadget, or 0 */
#define KxCGM_CLICK 26099            /* the operating-system gadget's click -> as USER, or 0 */

/* A class that the plug-ins only look for (225): under the root, nothing
 * of its own; its presence lets them register their property windows. */
#define KxPROPWINDOWPROBE_CLID 225

/* Integer field: any integer. */
#define KxINTFIELD_CLID 35
#define KxIFA_Value 35500
#define KxIFM_USER 35099             /* arg the value -> the gadget */

/* Number field: one double.  68500 is set with the address of a double,
 * which the field copies, and answered with the address of its copy (a set
 * of null leaves it).  68503, 68504, 68508, 68509, 68510, 21502, 21516 and
 * 21517 are words it keeps as set and answers (the field does not read
 * the addresses its callers give as 68508 and 68509).  Every set after the
 * creation goes to the trace (kxobj.h) as "68 <attribute> <value>", the
 * double as the number, and so do the focus messages 41011 and 41012
 * ("68 41011"), answered 1.  The user's message carries in p1 what the user
 * did: KxNFR_ENTERED with the address of the double entered (copied), or
 * one of the other three; each is reported through KxWidgetDoMap with p1
 * that reason and the address of the field's double.  Other reasons, and
 * any while 21502 is 1, are refused (0). */
#define KxFLOATGADGET_CLID 68
#define KxNFA_Value 68500
#define KxNFA_Target 68503
#define KxNFA_Units 68504
#define KxNFA_Minimum 68508
#define KxNFA_Increment 68509
#define KxNFA_Flag 68510
#define KxNFM_USER 68099             /* p1 a reason below, arg as it says -> the answer of 41003 */
#define KxNFM_FOCUS 41011
#define KxNFM_DONE 41012
#define KxNFR_ENTERED 42003          /* a value entered: arg the address of a double */
#define KxNFR_EDITING 42004          /* the user began to edit */
#define KxNFR_FOCUS 42017            /* the field took the focus */
#define KxNFR_UNFOCUS 42018          /* the field gave it up */

/* Effect gadget base (845), a gadget: the base of the settings gadgets of
 * the image effects.  845501 is a word it keeps as set and answers. */
#define KxEFFECTGADGET_CLID 845
#define KxEGA_Object 845501
#define KxEGM_USER 845099            /* arg a word for 845501 -> the gadget */

/* Channel chooser: the render phases whose channels it offers (631501, a
 * zero-ended array of class ids, the caller's, not copied), a flag (631502)
 * and the chosen channel's name (631503, copied; answered as the copy).
 * A user's choice copies the name and reports the tag list {631503, the
 * copy}. */
#define KxCHANNELGADGET_CLID 631
#define KxCHGA_Phases 631501
#define KxCHGA_Optional 631502
#define KxCHGA_Name 631503
#define KxCHGM_USER 631099           /* arg the name chosen -> the gadget, or 0 */

/* Colour field: a word it keeps (607502) and the colour (46500), set with
 * the address of a KxCOLOR3, which the field copies, and answered with the
 * address of its copy (a set of null leaves it).  A user's colour (its
 * address) is copied and reported by the address of the copy. */
#define KxCOLORGADGET_CLID 607
#define KxCOGA_Flags 607502
#define KxCOGA_Value 46500
#define KxCOGM_USER 607099           /* arg the address of a KxCOLOR3 -> the gadget, or 0 */

/* Cycle: a choice among the names of a list (34500, a KxLIST of named
 * nodes, the caller's, not copied) and the chosen index (395500).  A user
 * chooses one of the nodes: another index is refused (0). */
#define KxCYCLE_CLID 34
#define KxCYA_List 34500
#define KxCYM_USER 34099             /* arg the index -> the gadget, or 0 */

/* Channel-value gadget (633): a value (one double, or three when 633502 is
 * 10) that a named channel of a channel class may scale.  It keeps 633502,
 * 633503, 633504, 633505, 633510, 633514 and 633515 as set.  KxCVGM_SHOW
 * (p1 the value attribute, p2 the channel-class attribute; tags
 * KxCVGA_NameAttr the channel-name attribute, KxCVGA_Object the object)
 * shows the object's three attributes (an attribute 0 is not read): the
 * value (which the object copies, in its own form, to the address given),
 * the class id, the name copied (cut to 255 bytes); 0 without an object.
 * A user's change is reported through KxWidgetDoMap with p1 the
 * reason: KxCVGR_VALUE with the address of the gadget's value, or
 * KxCVGR_CHANNEL with the address of a KxCHANNELCHOICE. */
#define KxCHANNELVALUEGADGET_CLID 633
#define KxCVGM_SHOW 633003
#define KxCVGR_VALUE 633501
#define KxCVGR_CHANNEL 633507
#define KxCVGA_Type 633502           /* 2 one double, 10 three */
#define KxCVGA_Target 633503
#define KxCVGA_Kind 633504
#define KxCVGA_Layout 633505
#define KxCVGA_Digits 633510
#define KxCVGA_Object 633511
#define KxCVGA_NameAttr 633512
#define KxCVGA_Tip 633514
#define KxCVGA_Channels 633515
#define KxCVGA_Value 633590          /* get: the address of the value shown (three doubles) */
#define KxCVGA_ChannelClass 633591   /* get: the class id shown */
#define KxCVGA_ChannelName 633592    /* get: the name shown ("" for none) */
#define KxCVGA_Shown 633593          /* get: the KxCVGM_SHOW messages it answered */
/* Stand-in for the user: p1 KxCVGR_VALUE with the address of the value
 * (copied), or KxCVGR_CHANNEL with the address of a KxCHANNELCHOICE (the
 * name copied) -> the answer of 41003, 0 for another reason or no address. */
#define KxCVGM_USER 633099
typedef struct KxCHANNELCHOICE {
    KxULONG clid;     /* the channel class, 0 for none */
    const char *name; /* the channel's name */
} KxCHANNELCHOICE;
#define KxCHANNELVALUE_NAMESIZE 256

/* Vector gadget (69): three doubles (69500, set by address and copied, got
 * as the address of the copy; a set of null leaves them); 69501 and 69504
 * kept as set.  A user's change is reported through KxWidgetDoMap with p1
 * 0 and the address of the gadget's vector. */
#define KxVECTORGADGET_CLID 69
#define KxVEA_Value 69500
#define KxVEA_Units 69501
#define KxVEA_Angles 69504
#define KxVEM_USER 69099             /* arg the address of three doubles -> the answer of 41003 */

/* Format-options editor base (1734), a gadget: the base of a scene format's
 * options editor.  It follows its model (41518) as a dependent updated at
 * once (the model references it); the model's unreference, which names the
 * model, clears 41518; deleting the editor leaves the model first. */
#define KxFMTGADGET_CLID 1734

/* Material editor (1422), a gadget: shows the material 41518, holding a
 * reference on it; plug-ins add wizards to it as extension methods
 * (KxSendEMsg), each announced by the class message KxMEM_ADDWIZARD
 * (method name, 0, menu text), recorded in the trace (kxobj.h) as
 * "1422000 "<method>" "<text>"" and answered 1.  Editors are not copied. */
#define KxMATEDITOR_CLID 1422
#define KxMEM_ADDWIZARD 1422000

/* The counts of the value gadgets: class c answers c*1000 + 598 and 599. */
#define KxVGA_MAPPED(c) ((c) * 1000 + 598)
#define KxVGA_UNMAPPED(c) ((c) * 1000 + 599)

/* Register functions: each registers its class and its bases once; 1 when
 * the class exists afterwards; a failure is tried again by the next call. */
KX_EXPORT int KxRegisterPropertyWindowClass(KxAPP *app);
KX_EXPORT int KxRegisterObjectPropertyWindowClass(KxAPP *app);
KX_EXPORT int KxRegisterFileFieldClass(KxAPP *app);
KX_EXPORT int KxRegisterDataTypeGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterAnimSettingsGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterOutputGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterCheckBoxClass(KxAPP *app);
KX_EXPORT int KxRegisterIntSliderGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterChoiceGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterIntFieldGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterFloatGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterFormatGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterPropertyWindowProbeClass(KxAPP *app);
KX_EXPORT int KxRegisterImageEffectGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterChannelGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterColorGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterCycleGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterMaterialEditorClass(KxAPP *app);
KX_EXPORT int KxRegisterPropertyPanelClass(KxAPP *app);
KX_EXPORT int KxRegisterChannelValueGadgetClass(KxAPP *app);
KX_EXPORT int KxRegisterVectorGadgetClass(KxAPP *app);
/* The library's set-up, made by the host before it loads the plug-ins:
 * every class of it.  1 when all are registered. */
KX_EXPORT int KxGadSetup(KxAPP *app);

/* Property helpers.  KxOWuSetString sets the object's attribute tag to the
 * text; KxOWuSetStringGad shows the object's text attribute objtag in the
 * gadget's attribute gadtag.  1 when they set, 0 (doing nothing) for a null
 * object or gadget. */
KX_EXPORT int KxOWuSetString(KxOBJ obj, KxULONG tag, const char *text);
KX_EXPORT int KxOWuSetStringGad(KxOBJ obj, KxOBJ gadget, KxULONG objtag, KxULONG gadtag);
/* The same for a double (set by address), an integer and a vector (the
 * address of three doubles; null is left alone, answering 0); an integer
 * attribute shown in the gadget's attribute gadtag, and a vector attribute
 * (which the object copies to the address given) in a vector gadget
 * (KxVEA_Value). */
KX_EXPORT int KxOWuSetFloat(KxOBJ obj, KxULONG tag, KxFLOAT value);
KX_EXPORT int KxOWuSetInt(KxOBJ obj, KxULONG tag, KxTAGDATA value);
KX_EXPORT int KxOWuSetVector(KxOBJ obj, KxULONG tag, const KxVECTOR *value);
KX_EXPORT int KxOWuSetIntGad(KxOBJ obj, KxOBJ gadget, KxULONG objtag, KxULONG gadtag);
KX_EXPORT int KxOWuSetVectorGad(KxOBJ obj, KxOBJ gadget, KxULONG objtag);

KX_END_DECLS

#endif
