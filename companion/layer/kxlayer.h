/* Stand-in for the companion layer library libkxlayer: the containers that
 * scene readers fill, the scene that holds them, its time and the
 * application's information object.  All of them sit on the recorder of the
 * object-library stand-in (kxobj.h): a container's contents are its
 * children there, and every message they answer goes into the scene-host
 * trace. */
#ifndef KXLAYER_H
#define KXLAYER_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxCONTAINER_CLID 75
#define KxLAYER_CLID 73
#define KxSCENE_CLID 63
#define KxTIME_CLID 87
#define KxINFO_CLID 604

/* Container (75), under the object base: its contents are its children.
 * Each message answers 1. */
#define KxCNM_ADD 75004          /* argument: the object, referenced */
#define KxCNM_REMOVE 75005       /* argument: the object, released */
#define KxCNM_BEGINCHANGE 75018
#define KxCNM_ENDCHANGE 75020
#define KxCNM_BEGINEDIT 75019    /* an editor refreshes what it shows of a change: traced -> 1 */
#define KxCNM_BEGINBATCH 75028
#define KxCNM_ENDBATCH 75029
#define KxCNM_CLEAR 75052        /* releases every object */
/* NEWIMAGE adds a new image sequence object (538) and answers it, or null
 * while the stand-in's switch KxCNA_RefuseImages is set. */
#define KxCNM_NEWIMAGE 75006
#define KxCNA_Progress 75505     /* the host's progress object: kept and answered */
#define KxCNA_RefuseImages 75598 /* the stand-in's own */

/* The container's selection (75500, get only): made on the first get,
 * held by the container until it is deleted; a copy has its own. */
#define KxCNA_Selection 75500

/* Selection (66): entries, each an object (referenced) or none, in the
 * order a test added them (KxSelectionAdd); 66004 and 66005 bracket their
 * reading and are counted. */
#define KxSELECTION_CLID 66
#define KxSLM_BEGIN 66004
#define KxSLM_END 66005
#define KxSLA_Entries 66500  /* get only: the KxLIST of KxSELENTRY */
#define KxSLA_Begins 66598   /* the stand-in's own: 66004 received */
#define KxSLA_Ends 66599     /* the stand-in's own: 66005 received */
typedef struct KxSELENTRY {
    KxNODE node;
    KxOBJ object; /* or null */
} KxSELENTRY;
KX_EXPORT int KxRegisterSelectionClass(KxAPP *app);
/* Appends an entry for obj (may be null); 1, or 0 without memory. */
KX_EXPORT int KxSelectionAdd(KxOBJ selection, KxOBJ obj);
KX_EXPORT void KxSelectionClear(KxOBJ selection);

/* Layer (73), a container of scene objects: ADDOBJECT adds the argument
 * under the current parent, or to the layer itself while that is null.  The
 * current parent is a plain word: clearing the layer resets it. */
#define KxLYM_EMPTY 73003      /* releases each object -> 1 */
#define KxLYM_ADDOBJECT 73015
#define KxLYA_CurrentParent 73501

/* Scene (63): made with its objects target (a layer named "objects"), its
 * materials target (a container named "materials"), its images target (a
 * container named "images") and its time (named "time"), which it holds
 * until it is deleted. */
#define KxSCA_Images 63506
#define KxSCA_Time 63508
/* 63000 (p1, p2) starts an interactor of class p2 when that is non-zero,
 * else p1, made with KxIAA_Target the objects layer and KxIAA_Feedback the
 * scene's feedback layer; the interactor running (63510) is first sent
 * KxIAM_CANCEL and let go.  Answers the new one, or null (none runs). */
#define KxSCM_STARTINTERACTOR 63000
#define KxSCA_Interactor 63510    /* get only */
#define KxSCA_Feedback 63597      /* the stand-in's own: get only */
#define KxIAA_Target 126503
#define KxIAA_Feedback 126504
#define KxIAM_CANCEL 126006
#define KxSCA_Objects 63598   /* the stand-in's own: get only */
#define KxSCA_Materials 63599 /* the stand-in's own: get only */

/* Time (87), a recorded object: its frames, frames per second and flag
 * are words, its length a double (get: its address); a length never set
 * answers the frames over the frames per second (0 without them). */
#define KxTMA_Frames 87504
#define KxTMA_Fps 87523
#define KxTMA_Length 87528
#define KxTMA_Flag 87544

/* Information object (604): receives KxAppInfo lines once the host made it
 * the application's (KxAppSetInfo).  p1 the level, the line in the place of
 * the tag list. */
#define KxINM_LINE 604000

KX_EXPORT int KxRegisterContainerClass(KxAPP *app);
KX_EXPORT int KxRegisterLayerClass(KxAPP *app);
KX_EXPORT int KxRegisterSceneClass(KxAPP *app);
KX_EXPORT int KxRegisterTimeClass(KxAPP *app);
KX_EXPORT int KxRegisterInfoClass(KxAPP *app);

/* The library's set-up, made by the host before it loads the plug-ins:
 * every class of it.  1 when all are registered. */
KX_EXPORT int KxLayerSetup(KxAPP *app);

KX_END_DECLS

#endif
