/* Stand-in for the companion object library libkxobj: the scene object
 * classes, as far as this system's code creates and drives them.  They are
 * recorders: every class is a row of one table (its id, its superclass and
 * the kinds of its attributes) and all of them share one dispatcher, which
 * keeps each attribute an object is given, in the order first set, as a
 * copy of its own, and the object's children.  What was recorded can be
 * read back (KxGetAttrs, the child functions) and dumped as text.
 *
 * The chain: model (6, the kernel's) -> object base KxObject (70) ->
 * primitive (140) -> level (143).  Under the primitive also the primitive
 * with a material class (514) with the attribute object (815) under it, and
 * the polygon (1648) with the polyhedron (1654) and the polymid (1658).
 *
 * The object base keeps every typed tag: a 32-bit tag whose top byte is the
 * letter of its value's kind and whose low 24 bits are an attribute number.
 * 'I' an integer (the value itself), 'F' a double, 'V', 'D', 'P' and ']'
 * (an 'M' item of a version-3 scene) a vector of three doubles, 'C' a
 * KxCOLOR, 'S' a text; all but 'I' by address.
 *
 * The library also holds the trace that every scene-host stand-in (this one,
 * the code, layer and render stand-ins) appends to: one line per message
 * they were sent, for tests and tools to read. */
#ifndef KXOBJ_H
#define KXOBJ_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxOBJECT_CLID 70
#define KxPRIMITIVE_CLID 140
#define KxLEVEL_CLID 143
#define KxMATPRIM_CLID 514
#define KxATTRPRIM_CLID 815
#define KxPOLYGON_CLID 1648
#define KxPOLYHEDRON_CLID 1654
#define KxPOLYMID_CLID 1658

/* Object base (70): every scene object and the models under it.
 * 70010 (address of the previous time, 0, address of the new time) moves
 * the object's time: each attribute with keys takes its value there
 * (doubles and vectors linear between the keys around it, held beyond the
 * first and last; every other kind the value of the key at or before it).
 * While KxOBA_Keying is 1 a set records a key at the object's time, as well
 * as the value.  The notices answer 1 and are traced. */
#define KxOBM_REMOVEID 70001     /* (0, 0, integer typed tag): removes it -> 1 */
#define KxOBM_CHANGED 70006      /* argument: the attribute changed */
#define KxOBM_TIME 70010
/* Identities.  70021 answers the object's own id, drawn when first asked
 * for (never one a live object holds as own id or integer typed tag), kept
 * for its life and stored with it; a copy has none until asked.  70020
 * (tag, value, 0) answers the live object other than the receiver whose own
 * id is value, else the earliest holding value under that integer typed
 * tag, else null; the receiver then follows the object found (once, as a
 * dependent without reference), so that it hears of its renaming: an object
 * renamed announces KxMM_CHANGED {KxRA_Name: itself}.  70022 (tag, 0,
 * value) sets an integer typed tag; 70023 (tag, 0, any) is traced. */
#define KxOBM_FIND 70020
#define KxOBM_OWNID 70021
#define KxOBM_SETID 70022
#define KxOBM_RECONNECTED 70023
#define KxOBM_BEFORECHANGE 70032 /* tags KxOBA_ChangeAttr, KxOBA_ChangeType */
#define KxOBM_BEFORECOPY 70045
#define KxOBM_BEGIN 70046        /* brackets a recording of keys */
#define KxOBM_END 70047
#define KxOBM_LINKTAG 70053      /* class message (0, 0, typed tag), traced -> 1 */
/* 70044 (object, message, 0): that message (0, 0, no tags) is delivered
 * to the object when the model thread is idle (KxAppDoMsgAWhenIdle, which
 * holds a reference on it until it has run); what is queued for an object
 * of the object base is withdrawn when it is deleted, so nothing reaches it
 * afterwards.  Before the application's idle system runs, the message is
 * sent at once, without a reference.  -> 1, 0 for no object. */
#define KxOBM_DOLATER 70044
#define KxOBA_ChangeAttr 70002
#define KxOBA_ChangeType 70003
#define KxOBA_Keying 70007       /* 1: sets record keys */
#define KxOBA_KeyMode 70014      /* kept and answered */

/* Primitive (140).  Its children messages and 143000, 143004 and 143500 are
 * answered for every object of the object base. */
#define KxPRM_ADDCHILD 140148    /* argument: the child, referenced -> 1 or 0 */
#define KxPRM_REMOVECHILD 140149 /* argument: the child, released -> 1 or 0 */
#define KxPRM_PLACEMENT 140081   /* as a changed tag: the primitive was moved */
#define KxPRM_CREATED 140055     /* after creation: traced -> 1 */
#define KxPRA_Parent 140501      /* get only: the parent, or null */
/* The local matrix: get the address of the object's 16 doubles, null while
 * unset; set copies 16 doubles, null clears.  Position and angles (heading,
 * pitch, bank) are vectors: a get answers the address of a copy; a set, or
 * a time move that changes them, builds the matrix again from them. */
#define KxPRA_Matrix 140502
#define KxPRA_Position 140787
#define KxPRA_Angles 140789
#define KxPRA_Flags 140509       /* the flag word */
#define KxPRA_Guide 140760       /* kept and answered */
/* Geometric messages a primitive answers with 1, traced: 140009, 140016,
 * 140017, 140042, 140050 to 140053, 140135, 140150, and the enumeration of
 * controlled objects 140159. */
#define KxPRM_MAPPOINT 140050
#define KxPRM_MAPVECTOR 140052
/* Placement through the parent chain.  140050 (0, 0, address of a point)
 * and 140052 (0, 0, address of a vector) map it in place from the object's
 * space to the world: the object's local matrix (140502, none the
 * identity) first, then its parent's, up to the top.  A vector takes no
 * translation.  140010 (0, 0, address of a KxMATRIX M) transforms the
 * object: its local matrix becomes M x local (position and angles follow).
 * 140006 (0, 0, flag bits) answers 1 when one of those bits is set in the
 * flag word 140509, else 0: with KxPRF_NOTINCHAIN (0x1000000) it tells
 * whether the object's matrix is left out of a chain (0: it counts).
 * 140012, the primitive's notice of a time step, answers 1.  The world
 * position KxPRA_WorldPosition, a typed 'P' tag, is get only: the address
 * of the position computed at that get (the object's copy, good until the
 * next get); a set of it is not handled, and is not stored. */
#define KxPRM_TESTFLAGS 140006
#define KxPRF_NOTINCHAIN 0x1000000u
#define KxPRM_TRANSFORM 140010
#define KxPRM_TIMENOTICE 140012
#define KxPRA_WorldPosition 0x50022518u
#define KxPRM_ENUMCONTROLLED 140159
/* The hook of 140159 (KxRA_Hook, with KxRA_HookData its data): called once
 * per object the receiver controls. */
typedef void (*KxCONTROLLEDHOOK)(KxOBJ target, KxTAGDATA data);
/* Channel sampling: 140109 (0, 0, object) begins and answers a fresh
 * non-zero context (0 while refused); 140176 (0, 0, object) selects the
 * object for the samples that follow; 140110 (scratch, address of the
 * point, items {KxPRA_ChannelSample, address of a KxCHANNELSAMPLE} ... END)
 * fills the result of each sample whose channel name was given a function
 * with KxStandInSetChannel, and no other; 140111 (0, 0, object) ends. */
#define KxPRM_BEGINSAMPLE 140109
#define KxPRM_SAMPLE 140110
#define KxPRM_ENDSAMPLE 140111
#define KxPRM_SELECTSAMPLE 140176
#define KxPRA_ChannelSample 140610
#define KxPRA_KeepAngles 140553
#define KxPRA_Color 140555       /* as a typed tag: KxTYPEDTAG('C', KxPRA_Color) */
#define KxPRA_CoordSys 140503    /* a KxCOORDSYS by address */
#define KxPRA_Frame 140505       /* as a changed attribute: the coordinate system */
/* Level (143). */
#define KxLVM_ADDCHILD 143000    /* argument: the child, referenced -> 1 or 0 */
#define KxLVM_CHILDAT 143004     /* argument: an index from 0 -> that child, or null */
#define KxLVA_Children 143500    /* get only: the KxLIST whose nodes are the children */
#define KxLVA_Kind 143501
/* Primitive with a material class (514). */
#define KxMPA_MaterialText 514500
#define KxMPA_MaterialClass 514502
/* Attribute object (815). */
#define KxAPA_Value 815500
/* Polygons.  1648500 points: 1648501 vectors, copied at creation or set. */
#define KxPGA_Points 1648500
#define KxPGA_Count 1648501
#define KxPHA_Apex 1654500
#define KxPMA_Apex 1658500

/* Point (131) and camera (332), under the primitive; the image sequence
 * (538) under the object base: the objects camera-track readers make. */
#define KxPOINT_CLID 131
#define KxPTA_Position 131501    /* a KxVECTOR by address */
#define KxPTA_Size 131505        /* a double by address */
#define KxCAMERA_CLID 332
#define KxCMA_Aspect 332503      /* doubles by address */
#define KxCMA_CoordSys 332504    /* a KxCOORDSYS by address */
#define KxCMA_Fov 332507         /* field of view in radians */
#define KxCMA_Kind 332508
#define KxIMAGESEQ_CLID 538
#define KxIMA_Pattern 538501     /* the file-name pattern, a text */
#define KxIMA_Frame 538503       /* the frame of the sequence shown */

/* Curve (130), under the primitive: a curve of count points, each four
 * doubles (x, y, z, weight).  It copies the points it is given, at
 * creation or in a set: from 130503 count points of four doubles, from
 * 130505 count vectors of three (weight 1).  It never reads more than
 * count times the size of the element of the attribute given.  A get of
 * 130503 answers its own array (count points of four doubles). */
#define KxCURVE_CLID 130
#define KxCVA_Count 130500
#define KxCVA_Order 130501       /* 2 linear, 3 quadratic, 4 cubic */
#define KxCVA_Points 130503
#define KxCVA_Vectors 130505     /* set only */
#define KxCVA_Closed 130506
#define KxCVA_Kind 130510        /* stored and answered only */
/* The points of its array (130503) were changed in place: traced -> 1. */
#define KxCVM_POINTSCHANGED 140015
/* The most points a curve takes; more are refused. */
#define KxCURVE_MAXPOINTS (1L << 24)

/* Outline (592), under the primitive: a text drawn in a font's letters.
 * It holds one reference on its font (592500); its font file name (592502)
 * is the font's own (KxFNA_FileName).  KxOLM_OUTLINE runs the font over
 * the text, one character after the other (UTF-8, a byte that is no part
 * of a sequence counting as the character of its value): the font's
 * begin, its outline message per character with this object as receiver
 * and KxOLM_ADDCURVE as the receiver's message, its end.  The curves that
 * come back are the outline's children (KxObjChildAt), replacing those of
 * the run before.  The text is stored with the object; a change of the
 * text or the font is announced to the dependents (KxMM_CHANGED). */
#define KxOUTLINE_CLID 592
#define KxOLM_OUTLINE 592000     /* -> 1, or 0 when the font cannot begin */
#define KxOLM_CHECKFONTFILE 592003 /* arg a file name -> 1 when a font can open it */
#define KxOLM_ADDCURVE 592004    /* arg a curve, which the outline takes over */
#define KxOLA_Font 592500
#define KxOLA_Text 592501
#define KxOLA_FontFile 592502
#define KxOLA_CurveCount 592503  /* get only: the curves of the last run */
/* The longest text that is stored and read back, terminator included. */
#define KxOUTLINE_TEXTSIZE 1024

/* The outline registry (1388): class message KxORM_ADDKIND (outline class,
 * gadget class, name) records a kind of text outline in the trace, as
 * "1388000 <outline class> <gadget class> "<name>"", and answers 1. */
#define KxOUTLINEKINDS_CLID 1388
#define KxORM_ADDKIND 1388000

/* The scene shapes, each under the primitive (140) but where said; the
 * attributes a scene reader sets on them are stored and dumped.  Vectors
 * and doubles are passed by address and copied.  Arrays (counted by other
 * attributes of the same object) are copied once the whole tag list of a
 * creation or set is seen, never past their counts. */
#define KxSPLINE_CLID 128       /* spline surface */
#define KxSPM_FROMPOINTS 128011 /* class message (n, order, vectors) -> a 128, or null when n < order */
#define KxSPA_CountU 128501
#define KxSPA_CountV 128502
#define KxSPA_OrderU 128503
#define KxSPA_OrderV 128504
#define KxSPA_Points 128508     /* 128501 x 128502 vectors */
#define KxRECTANGLE_CLID 151
#define KxCUBE_CLID 152
#define KxCUTPYRAMID_CLID 156
#define KxELLIPSE_CLID 159
#define KxCYLINDER_CLID 172
#define KxQDA_KeepAngles 172520 /* also on 520 and 524 */
#define KxCONE_CLID 173
#define KxCUTCONE_CLID 175
#define KxHYPERBOL_CLID 177
#define KxELLIPSEG_CLID 179
#define KxOFFSET_CLID 501
#define KxWRAPLEVEL_CLID 512    /* under the level (143) */
#define KxALTRECTANGLE_CLID 515 /* 515 to 530 under 514 */
#define KxALTCYLINDER_CLID 520
#define KxALTELLIPSE_CLID 524
#define KxALTCOORD_CLID 530
#define KxTRISET_CLID 532
#define KxTSA_VertexCount 532500
#define KxTSA_Vertices 532501   /* 532500 vectors */
#define KxTSA_FaceCount 532502
#define KxTSA_Faces 532503      /* 532502 records; the first three 32-bit words are vertex indices */
#define KxTRISET_FACESIZE 88
/* The update registry (83): class message KxURM_ADDATTRS (0, 0, zero-ended
 * array of 32-bit attribute numbers) records them in the trace, as "83011
 * <number> ...", and answers 1. */
#define KxUPDATEREGISTRY_CLID 83
#define KxURM_ADDATTRS 83011
/* The plug-in registry (19): class message KxPRGM_ADDCLASS (class id, a
 * text, tags) records it in the trace, as "19023 <class id> "<text>"
 * <tags word>", and answers 1. */
#define KxPLUGINREGISTRY_CLID 19
#define KxPRGM_ADDCLASS 19023

/* Material (53), under the object base: a network of nodes, all of the
 * node base (45), below its root node (53504, get only: made at creation,
 * the material's first child, stored and copied with it).
 * 53000 (0, channel class, tags 53502 node class, 53505 kind, 53503 parent
 * node, 53506 name) makes a node of that class named name, with 45500 the
 * channel class and 45501 the kind, last under the parent; null when the
 * node class is no node class, the channel class is not registered or the
 * parent is no node of this material.  53018 (0, 0, phase class) answers
 * the node of that render phase (45509 = phase, named "Phase <phase>"),
 * made under the root the first time it is asked for (null for phase 0).  53020 (node, attribute, flag) and 53021
 * (node, attribute, text) label an attribute: traced as
 * "53020 <node> <attribute> <flag>" and "53021 <node> <attribute> "text"",
 * 1 (0 without a node). */
#define KxMATERIAL_CLID 53
#define KxMTM_NEWNODE 53000
#define KxMTM_PHASENODE 53018
#define KxMTM_FLAGATTR 53020
#define KxMTM_LABELATTR 53021
#define KxMTA_NodeClass 53502
#define KxMTA_NodeParent 53503
#define KxMTA_RootNode 53504
#define KxMTA_NodeKind 53505
#define KxMTA_NodeName 53506
/* Node base (45).  45006 (tags 45503 n, 45534 address of n texts, 45505
 * address of n 32-bit class ids, 45504 address of n words) gives the node
 * its input channels: it takes n = 1 only, recording 45503 and the lists'
 * one elements (copied) under the same numbers, and answers 1; any other n
 * or a missing list answers 0 and records nothing; traced as
 * "45006 <node> <n>".  45005 is traced as "45005 <node>" and answers 1. */
#define KxMATNODE_CLID 45
#define KxMNM_INPUTS 45006
#define KxMNM_CONNECT 45005
#define KxMNA_Channel 45500      /* the channel class the node is made on */
#define KxMNA_Kind 45501         /* 53505 at its making */
#define KxMNA_InputCount 45503
#define KxMNA_InputWords 45504
#define KxMNA_InputIds 45505
#define KxMNA_Phase 45509        /* the render phase of a phase node */
#define KxMNA_Mode 45510
#define KxMNA_InputNames 45534
/* The node classes: 365 a constant, whose value 365500 is as many doubles
 * (by address) as the component count (209590) of the node's channel class:
 * one, a double; three, a vector; any other count, or a node without a
 * channel class, refuses the value.  846 a colour node, 1505 a colour
 * (1505500, three doubles by address), 366 a texture (366500 to 366507
 * words), 367 a bump (367500 to 367503 and 367505 words, 367504 a double by
 * address, 367506 a text, 367507 a word), 787 an illumination (787500,
 * 787501 doubles by address); 366 and 367 take the image-sequence
 * attributes 586500 to 586511 (586508 and 586511 texts, the rest words). */
#define KxCONSTNODE_CLID 365
#define KxTEXTURENODE_CLID 366
#define KxBUMPNODE_CLID 367
#define KxILMNODE_CLID 787
#define KxCOLORNODE_CLID 846
#define KxRGBNODE_CLID 1505
#define KxCNA_Value 365500
#define KxRNA_Color 1505500
#define KxINA_Angle 787500
#define KxINA_Spread 787501

/* A typed tag: the letter in the top byte, the attribute number below. */
#define KxTYPEDTAG(letter, attr) (((KxULONG)(KxUBYTE)(letter) << 24) | ((KxULONG)(attr) & 0xFFFFFFu))

typedef struct KxCHANNELSAMPLE {
    const char *name;
    KxVECTOR *result;
} KxCHANNELSAMPLE;
/* A channel's value at point, for the object selected (or null). */
typedef void (*KxCHANNELFN)(const char *name, const KxVECTOR *point, KxOBJ selected,
                            KxVECTOR *result);
/* Gives channel name its function (copied name); a null function forgets it. */
KX_EXPORT void KxStandInSetChannel(const char *name, KxCHANNELFN fn);
/* While on, 140109 answers 0.  Answers the previous state. */
KX_EXPORT int KxStandInRefuseChannels(int on);

/* Kinds of recorded attributes. */
#define KxRK_WORD 1    /* the word itself */
#define KxRK_DOUBLE 2  /* by address: one double */
#define KxRK_VECTOR 3  /* three doubles */
#define KxRK_COLOR 4   /* a KxCOLOR, four doubles */
#define KxRK_TEXT 5    /* a zero-ended text */
#define KxRK_MATRIX 6  /* sixteen doubles */
#define KxRK_COORDSYS 7 /* a KxCOORDSYS, twelve doubles */
#define KxRK_ARRAY 8   /* counted elements (the recorder's own table says how:
                        * 1648500, 128508, 532501, 532503); not stored */
#define KxRK_CHANNEL 9 /* by address: as many doubles as the component count
                        * of the object's channel class (45500), one or
                        * three; kept as a double or a vector */

typedef struct KxRECORDERKIND {
    KxULONG ident;
    KxULONG kind; /* KxRK_* */
} KxRECORDERKIND;

/* A class of recorded objects: its attributes (ident and kind) are kept in
 * the object's record, every other item goes up.  proc, when given, is the
 * class's dispatcher, which passes what it does not answer itself to
 * KxRecorderDispatch; size is the class's own instance part; registration
 * points at the kx::ClassRegistration that guards the class.  Every such
 * class takes the test switch KxSTANDINCA_FailCreation (kxsystem.h); the
 * creation it refuses is reported, as a shortage would be. */
typedef struct KxRECORDERROW {
    KxCLID id;
    KxCLID super;
    const char *name;
    const KxRECORDERKIND *kinds;
    int nkinds;
    int (*base)(KxAPP *app); /* registers the superclass */
    KxDISPATCHER proc;
    KxULONG size;
    void *registration;
} KxRECORDERROW;

/* Registers the class of row once (the row is kept, not copied); 1 when it
 * exists afterwards. */
KX_EXPORT int KxRegisterRecorderRow(KxAPP *app, const KxRECORDERROW *row);
KX_EXPORT KxTAGDATA KxRecorderDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                       KxTAGDATA p2, KxTAG *tags);
/* 1 when obj, of the object base, holds an attribute of that ident. */
KX_EXPORT int KxObjHasAttr(KxOBJ obj, KxULONG ident);

/* Register functions: each registers its class and its bases once; 1 when
 * the class exists afterwards; a failure is tried again by the next call. */
KX_EXPORT int KxRegisterObjectClass(KxAPP *app);
KX_EXPORT int KxRegisterPrimitiveClass(KxAPP *app);
KX_EXPORT int KxRegisterLevelClass(KxAPP *app);
KX_EXPORT int KxRegisterMatPrimClass(KxAPP *app);
KX_EXPORT int KxRegisterAttrPrimClass(KxAPP *app);
KX_EXPORT int KxRegisterPolygonClass(KxAPP *app);
KX_EXPORT int KxRegisterPolyhedronClass(KxAPP *app);
KX_EXPORT int KxRegisterPolymidClass(KxAPP *app);
KX_EXPORT int KxRegisterCurveClass(KxAPP *app);
KX_EXPORT int KxRegisterPointClass(KxAPP *app);
KX_EXPORT int KxRegisterCameraClass(KxAPP *app);
KX_EXPORT int KxRegisterImageSequenceClass(KxAPP *app);
KX_EXPORT int KxRegisterOutlineClass(KxAPP *app);
KX_EXPORT int KxRegisterOutlineKindsClass(KxAPP *app);
/* The scene shapes above and the polygons. */
KX_EXPORT int KxRegisterSceneShapeClasses(KxAPP *app);

KX_EXPORT int KxRegisterUpdateRegistryClass(KxAPP *app);
KX_EXPORT int KxRegisterPluginRegistryClass(KxAPP *app);
/* The material and its node classes. */
KX_EXPORT int KxRegisterMaterialClasses(KxAPP *app);

/* The library's set-up, made by the host before it loads the plug-ins:
 * registers the object base, primitive, level, 514, 815, the scene shapes
 * and polygons, the curve, the point, the camera, the image sequence, the
 * material with its nodes and the outline, update and plug-in registries
 * (the outline is left to whoever needs it).  1 when every class is
 * registered. */
KX_EXPORT int KxObjSetup(KxAPP *app);

/* Children of an object of the object base, in the order added.  Children
 * are objects of the object base with one parent: adding references the
 * child and takes it from its former parent first, removing releases it; a
 * child is not added to itself or to one of its own descendants.  Deleting
 * an object releases its children, copying or assigning one copies them,
 * and saving and loading one stores them (at most 1000 levels), however
 * deep the tree, without recursion. */
KX_EXPORT int KxObjAddChild(KxOBJ parent, KxOBJ child);
KX_EXPORT int KxObjRemoveChild(KxOBJ parent, KxOBJ child);
KX_EXPORT void KxObjClearChildren(KxOBJ parent);
KX_EXPORT int KxObjChildCount(KxOBJ parent);
KX_EXPORT KxOBJ KxObjChildAt(KxOBJ parent, int index);

/* Writes obj and its descendants depth first, one line each, through line:
 *   <two spaces per depth><class id> "<name>" {<tag>=<value>, ...}
 * attributes in the order first set; tags in decimal, typed tags in
 * hexadecimal; integers in decimal, doubles with %.17g, vectors and colours
 * in parentheses, texts quoted (bytes outside printable ASCII as \xNN);
 * an attribute with keys is followed by them, " keys{<time>: <value>, ...}".
 * A curve adds " curve{count=<n>, order=<n>, closed=<0|1>, (x, y, z, w) ...}".
 * An object that is not of the object base shows its id and name only. */
typedef void (*KxOBJDUMPLINE)(const char *line, void *data);
KX_EXPORT void KxObjDump(KxOBJ obj, int depth, KxOBJDUMPLINE line, void *data);

/* obj as the dump names it, <class id> "<name>", or null; cut to fit size
 * bytes and terminated.  Answers buffer. */
KX_EXPORT const char *KxObjDescribe(KxOBJ obj, char *buffer, size_t size);

/* The trace: one line per call, at most KxOBJTRACE_LINESIZE - 1 bytes. */
#define KxOBJTRACE_LINESIZE 320
KX_EXPORT void KxObjTrace(const char *format, ...) KX_PRINTF(1, 2);
KX_EXPORT int KxObjTraceCount(void);
KX_EXPORT const char *KxObjTraceLine(int index); /* null beyond the last */
KX_EXPORT void KxObjTraceClear(void);
/* Off: nothing is recorded (benchmarks).  Answers the previous state. */
KX_EXPORT int KxObjTraceEnable(int on);
/* 1 while lines are recorded: a caller may skip making a line. */
KX_EXPORT int KxObjTracing(void);

KX_END_DECLS

#endif
