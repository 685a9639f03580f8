/* Stand-in for the companion code library libkxcode: the import/export base
 * KxImportExport (109) that scene readers and writers extend, and the list
 * of scene file formats KxFiler (98) that they announce themselves to.  Both
 * record what they are sent in the scene-host trace (kxobj.h); the format
 * list keeps its rows for the host (and tests) to read. */
#ifndef KXCODE_H
#define KXCODE_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxFILER_CLID 98
#define KxIMPORTEXPORT_CLID 109

/* KxFiler (98): class messages (format name, 0, class that handles it),
 * answered 1; each adds a row. */
#define KxFLM_ADDWRITER 98005
#define KxFLM_ADDREADER 98006

/* KxImportExport (109), class version 1.  The host creates a reader or
 * writer with the file name, the two targets, the direction and the scene,
 * then sends it BEGINREAD, READOBJECTS (the replace flag in the place of the
 * tag list), ENDREAD, or BEGINWRITE, WRITEOBJECT per object, ENDWRITE.  The
 * base answers the begin and end messages with 1; reading and writing are
 * its subclasses'. */
#define KxIEM_WRITEOBJECT 109000
#define KxIEM_READOBJECTS 109001
#define KxIEM_BEGINREAD 109006
#define KxIEM_ENDREAD 109007
#define KxIEM_BEGINWRITE 109008
#define KxIEM_ENDWRITE 109009

/* Creation tags; but for the name and the direction, sets too.  The base
 * keeps the first name given, and opens a kernel file object on it ("rb"
 * for reading, "wb" else) only when
 * KxIEA_OpenFile is 1; a file that cannot be opened fails the creation.
 * Get answers the direction, the file object (null when none was opened)
 * and the scene. */
#define KxIEA_Name 109500
#define KxIEA_Objects 109501
#define KxIEA_Materials 109502
#define KxIEA_Direction 109503 /* 1 read, anything else write */
#define KxIEA_File 109504
#define KxIEA_Options 109505
#define KxIEA_Unused 109506    /* passed by readers at creation; not read here */
#define KxIEA_Progress 109507  /* BEGINREAD's tag: the progress object */
#define KxIEA_OpenFile 109508
#define KxIEA_Scene 109509

#define KxIE_READ 1

/* KxFileFormatModel (1691), under the kernel's model: the base of a scene
 * format's options model.  Its stored part is one 32-bit word, first. */
#define KxFILEFORMATMODEL_CLID 1691

/* The registries of format options (17) and of their editors (16): class
 * messages (importer class, options model class, editor class), traced and
 * answered 1.  Registry 17 keeps the pairs, for the host to make a format's
 * options model. */
#define KxFMTEDITORS_CLID 16
#define KxFMTOPTIONS_CLID 17
#define KxFEM_ADD 16007
#define KxFOM_ADD 17007

/* The effect model bases, under the object base (70): KxPostImageEffectModel
 * (220), the base of the image effects' models, and KxPostParticleEffectModel
 * (296), the base of the particle effects' models.  Both answer alike, each
 * under its own id (one row of a table, kxfxmodel.cpp):
 *   1211001 (p1, render class, render creation tags) creates and returns an
 *     object of the render class with those tags (KxObjectCreate), or null;
 *     the tag idents are kept, in order, for KxEffectModelRenderTags.
 *   1211002 ends the rendering: answered 1.
 *   class message c*1000+2 (0, 0, model class) accepts a model class:
 *     answered 1, or 0 while refused (KxEffectModelRefuse).
 * Each is traced ("1211001 <render class> <tag count>", "1211002",
 * "220002 <model class>").  Every other message goes to the object base. */
#define KxPOSTIMAGEEFFECTMODEL_CLID 220
#define KxEMM_RENDERBEGIN 1211001
#define KxEMM_RENDEREND 1211002
#define KxPIEM_ACCEPT 220002
KX_EXPORT int KxRegisterPostImageEffectModelClass(KxAPP *app);
#define KxPOSTPARTICLEEFFECTMODEL_CLID 296
KX_EXPORT int KxRegisterPostParticleEffectModelClass(KxAPP *app);

/* Stand-in only: while refuse is non-zero, base's acceptance message
 * answers 0.  Answers the previous state. */
KX_EXPORT int KxEffectModelRefuse(KxCLID base, int refuse);
/* Stand-in only: the idents of the tags of the last 1211001 that base
 * received (a MORE followed), at most max of them into idents; answers how
 * many there were, or -1 for a class that is no effect model base. */
KX_EXPORT int KxEffectModelRenderTags(KxCLID base, KxULONG *idents, int max);

/* A class that only exists (293): its presence tells the edge detection
 * library that the models are there. */
#define KxCODEPROBE_CLID 293
KX_EXPORT int KxRegisterCodeProbeClass(KxAPP *app);

/* KxMaterialBase (792), under the kernel's model: the base of a material
 * model.  KxMBM_MAKERENDER (p1, render class, creation tags) creates and
 * answers the render object of that class with those tags (null for class
 * 0 or a failed creation).  Its stored part is one 32-bit word, after the
 * kernel's part and before the subclass's. */
#define KxMATERIALBASE_CLID 792
#define KxMBM_MAKERENDER 792001
/* The registry of material editors (230): class message KxMER_ADD (model
 * class, 0, editor class) is traced as "230000 <model> <editor>" and
 * answered 1. */
#define KxMATEDITORS_CLID 230
#define KxMER_ADD 230000

KX_EXPORT int KxRegisterImportExportClass(KxAPP *app);
KX_EXPORT int KxRegisterFilerClass(KxAPP *app);
KX_EXPORT int KxRegisterFileFormatModelClass(KxAPP *app);
KX_EXPORT int KxRegisterFormatOptionsClass(KxAPP *app);
KX_EXPORT int KxRegisterFormatEditorsClass(KxAPP *app);
KX_EXPORT int KxRegisterMaterialBaseClass(KxAPP *app);
KX_EXPORT int KxRegisterMaterialEditorsClass(KxAPP *app);

/* The library's set-up, made by the host before it loads the plug-ins:
 * every class of it.  1 when all are registered. */
KX_EXPORT int KxCodeSetup(KxAPP *app);

/* Stand-in only: the rows of the format list, in the order announced. */
#define KxFILERROW_NAMESIZE 32
typedef struct KxFILERROW {
    char name[KxFILERROW_NAMESIZE]; /* a copy of the format name, cut to fit */
    KxCLID clid;
    KxULONG readable; /* 1 from ADDREADER, 0 from ADDWRITER */
} KxFILERROW;
KX_EXPORT int KxFilerRowCount(void);
/* 1 and the row copied out, or 0 beyond the last. */
KX_EXPORT int KxFilerRowAt(int index, KxFILERROW *row);

/* Stand-in only: the pairs of registry 17, in the order announced. */
typedef struct KxFORMATOPTIONS {
    KxCLID importer;
    KxCLID model;
    KxCLID editor;
} KxFORMATOPTIONS;
/* 1 and the row copied out, or 0 beyond the last. */
KX_EXPORT int KxFormatOptionsAt(int index, KxFORMATOPTIONS *row);

KX_END_DECLS

#endif
