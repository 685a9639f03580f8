/* Stand-in for the companion rendering library libkxraytr: the progress class
 * (247) that long operations report through, and what the render effects
 * extend and call: the effect base (709) with the post-processor (251) under
 * it, the particle effect base (703), the render context (404) with its
 * rasteriser, the phase system (488) with its phases, the ray-sample layout
 * (325), the attribute transfer (761) and the host's effect lists (380,
 * 298).
 *
 * The render context works for real (it hands the image to the effects);
 * the others answer and record what they are sent in the scene-host trace
 * (kxobj.h), for tests and tools to read. */
#ifndef KXRAYTR_H
#define KXRAYTR_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxPROGRESS_CLID 247

/* Progress (247); each message answers 1. */
#define KxPGM_SET 247000    /* argument: the current count */
#define KxPGM_BEGIN 247001  /* argument: the total */
#define KxPGM_END 247002    /* argument: a closing text, or 0 */
#define KxPGA_Label 247500  /* set: the label text, copied */

KX_EXPORT int KxRegisterProgressClass(KxAPP *app);

/* Stand-in only: a function that every progress object calls with each of
 * the three messages it is sent, after recording it (the argument as the
 * message carries it), so that a test can act at a given count (set an
 * effect's abort flag, say).  Null removes it. */
typedef void (*KxPROGRESSHOOK)(KxOBJ progress, KxULONG msg, KxTAGDATA argument, void *data);
KX_EXPORT void KxProgressSetHook(KxPROGRESSHOOK hook, void *data);

/* The effect base (709), under the root: what every effect that the
 * renderer drives is.  It keeps the abort pointer. */
#define KxEFFECT_CLID 709
/* Argument a KxLIST of nodes named after the rendering's channels -> the
 * object.  The base has no state to change. */
#define KxEFM_CHECKAUTOSTATE 709002
#define KxEFA_Abort 709500  /* pointer to a 32-bit integer, non-zero to stop */

/* The post-processor (251), under 709: an effect applied to the finished
 * image.  The base has nothing to do: render answers 1 and leaves the image
 * as it is; it needs no channels and asks for no border. */
#define KxPOSTPROC_CLID 251
/* p1 the render context (404), p2 a matrix (KxMATRIX *), tags the render
 * tags -> 1 done, 0 failed or stopped. */
#define KxPOM_RENDER 251000
#define KxPOA_Channels 251500 /* get: null-ended array of the channel names it reads or writes */
#define KxPOA_BorderX 251515  /* get: the border, in pixels, it reads beyond a pixel */
#define KxPOA_BorderY 251516
#define KxPOA_FactorX 251517  /* get: address of a double (glow) */
#define KxPOA_FactorY 251518
/* Render tags. */
#define KxPOT_Progress 251526 /* the progress object (247) to report to */
#define KxPOT_Camera 251501   /* the camera matrix (KxMATRIX *) */
#define KxPOT_Measure 251504  /* address of a double: the unit of the radius bound */
#define KxPOT_Extent 251508   /* address of a double: the extent of the radius bound */
#define KxPOT_Flat 251512     /* non-zero: sizes do not shrink with depth */

/* The render context (404): one rendering's image.  404501 is taken at
 * creation and read with get; 404502 is a double, read and set by address,
 * 1.0 unless a creation gives another. */
#define KxRENDERCONTEXT_CLID 404
#define KxRXA_Image 404501
#define KxRXA_Aspect 404502
/* Get: a nonzero word of the context's own, or what a creation gave.  A
 * context created with a nonzero value is a rasteriser (below); one created
 * with 0 answers 0 and is a plain context. */
#define KxRXA_Rasteriser 404500
/* Get on a rasteriser: nonzero when drawing is to stop. */
#define KxRXA_Stop 404503

/* A rasteriser draws values into the image through vertices, each value
 * combined with the image per channel component by a mode (1 Replace,
 * 2 Add, 3 Max, 4 Min, 5 Mul).  Messages (p1, p2, argument); each answers 1
 * on a rasteriser, 0 on a plain context.  This stand-in draws nothing: it
 * records every message in the scene-host trace, in order, with the values
 * read at the call, as "404001 Color 0 0.5" ("null" for a null name or
 * address, numbers as %.17g). */
#define KxRXM_VERTEX 404000     /* (0, 0, vertex index): starts a vertex */
#define KxRXM_VALUE 404001      /* (channel name or null for coverage, component, address of the double) */
#define KxRXM_MODE 404002       /* (channel name, component, mode) */
#define KxRXM_RESET 404003      /* (0, 0, 0) */
#define KxRXM_POINT 404004      /* (address of x, 0, address of y) */
#define KxRXM_DISC 404006       /* (address of x, address of y, address of three doubles) */
#define KxRXM_DEPTHACCESS 404010 /* (depth channel name, 0, 0) -> an accessor, or 0 */
#define KxRXM_DEPTHRELEASE 404011 /* (0, 0, accessor) */
/* (accessor, 0, address of a point): sets the point's z to the depth held
 * at its pixel -> 1. */
#define KxRXM_DEPTHTEST 404012

/* Stand-in only: what the rasterisers share.  A test sets stop (what
 * 404503 reads), depth (held at every pixel while depth_set is nonzero;
 * otherwise far, HUGE_VAL) and counting (rasterisers record nothing but
 * count their messages in messages); live and accessors count the
 * rasterisers not deleted and the accessors not released.  Clearing the
 * record to zero resets it. */
typedef struct KxRASTERSTANDIN {
    int stop;
    int counting;
    int depth_set;
    double depth;
    long live;
    long accessors;
    unsigned long messages;
} KxRASTERSTANDIN;
KX_EXPORT KxRASTERSTANDIN *KxRasteriserStandIn(void);

/* The particle effect base (703), under 709: an effect the renderer calls
 * once per particle in the post-processing phase (704).  The base draws
 * nothing: each message below answers 1, get 703500 null. */
#define KxPOSTPARTICLE_CLID 703
/* p1 the render context, p2 the address of a matrix (16 doubles), argument
 * the render tags -> 1 ready, 0 failed. */
#define KxPPM_BEGIN 703000
#define KxPPM_END 703001
#define KxPPA_Channels 703500 /* get: null-ended array of the channel names it needs */
/* Render tags of the begin message. */
#define KxPPT_Measure 703504    /* address of a double: the size of a pixel */
#define KxPPT_Extent 703508     /* address of a double */
#define KxPPT_Parallel 703512   /* nonzero: a parallel view */
#define KxPPT_Visibility 703520 /* an object that tells whether a point is seen */
#define KxPPT_VisibilityMsg 703521 /* the message it is asked with */

/* The phase system (488) and the render phases under it (class messages).
 * The phases are one table, numbered in this order from 0 whether their
 * classes are registered or not: image processing 745, post-processing
 * 704, surface 489, illuminate 490, volume 491, filter 493. */
#define KxPHASESYSTEM_CLID 488
/* Argument a phase class -> its number 0 to 31, or -1 (not a phase);
 * traced as "488000 <phase class>" while KxRaytrTraceLookups is on. */
#define KxPSM_PHASEINDEX 488000
/* p1 a phase class, argument a channel class: the phase reads (488002) or
 * writes (488003) the channel -> 1, 0 when the phase is not one or the
 * channel class is not registered.  Traced as "<message> <phase> <channel>". */
#define KxPSM_INPUTCHANNEL 488002
#define KxPSM_OUTPUTCHANNEL 488003
#define KxPHASEIMAGEPROC_CLID 745
#define KxPHASEPOSTPROC_CLID 704
#define KxPHASESURFACE_CLID 489
#define KxPHASEILLUMINATE_CLID 490
#define KxPHASEVOLUME_CLID 491
#define KxPHASEFILTER_CLID 493

/* Stand-in only: while refuse is non-zero, KxPSM_PHASEINDEX answers -1. */
/* Stand-in only: while on, the lookups KxPSM_PHASEINDEX and
 * KxRSM_CHANNELSLOT go to the trace too (off at first: every rendering asks
 * them).  Answers the previous state. */
KX_EXPORT int KxRaytrTraceLookups(int on);
KX_EXPORT void KxPhaseSystemRefuse(int refuse);
/* Stand-in only: while refuse is non-zero, KxPSM_INPUTCHANNEL and
 * KxPSM_OUTPUTCHANNEL answer 0 (and are still recorded). */
KX_EXPORT void KxPhaseSystemRefuseChannels(int refuse);

/* The ray-sample layout (325), class messages.  A ray sample is a record
 * of words; a channel with a place in it has a slot there, at a byte
 * offset, holding the address of the channel's value (three doubles for a
 * colour or a direction, one for a scalar). */
#define KxRAYSAMPLE_CLID 325
/* Argument a channel class -> the byte offset of its slot in a ray sample:
 * slot i (from 1, in the order the channels first asked, the same at every
 * call) lies at i * sizeof(KxTAGDATA); 0 when the class is not registered
 * (offset 0 is no slot).  Traced as "325012 <channel class>" while
 * KxRaytrTraceLookups is on. */
#define KxRSM_CHANNELSLOT 325012
/* p1 an object, argument a message: sends the object the message once per
 * channel with a slot, in slot order, with the tag KxRCA_Name = the
 * channel's name -> the number of channels. */
#define KxRSM_ENUMCHANNELS 325013

/* The value address kept in a ray sample's slot at offset (an answer of
 * KxRSM_CHANNELSLOT, not 0). */
static inline void *KxRaySampleValue(const void *record, KxTAGDATA offset) {
    void *value;
    __builtin_memcpy(&value, (const unsigned char *)record + offset, sizeof value);
    return value;
}

/* Stand-in only: KxRSM_CHANNELSLOT answers 0 for this channel class (0:
 * for none). */
KX_EXPORT void KxRaySampleRefuse(KxCLID channel);

/* The attribute transfer (761): render classes move their own attributes
 * through its class messages (p1 and p2 the sender's stream, argument a
 * pointer to one tag item).  A write keeps a copy of the value under the
 * item's tag; a read stores the kept value through the item's value, which
 * is the address of a text pointer, a word, a double or a KxCOLOR3 (the
 * text stays the stand-in's).  Each answers 1; a read of a tag never
 * written, a null item or a null address answers 0. */
#define KxATTRXFER_CLID 761
#define KxAXM_WRITETAG 761000   /* to a render object: write one of its attributes */
#define KxAXM_READTAG 761001    /* to a render object: read one */
#define KxAXM_WRITESTRING 761002
#define KxAXM_WRITEINT 761006
#define KxAXM_WRITEDOUBLE 761008
#define KxAXM_WRITECOLOR 761014
#define KxAXM_READSTRING 761016
#define KxAXM_READINT 761020
#define KxAXM_READDOUBLE 761022
#define KxAXM_READCOLOR 761028

/* The host's effect list (380), class message (effect model class, display
 * name, gadget class) -> 1, or 0 while refusing. */
#define KxEFFECTLIST_CLID 380
#define KxELM_ADDEFFECT 380000
/* Stand-in only: while refuse is non-zero, KxELM_ADDEFFECT answers 0. */
KX_EXPORT void KxEffectListRefuse(int refuse);

/* The particle effect list (298), class message (effect model class,
 * display name, gadget class) -> 1, or 0 while refusing.  298500 is what a
 * particle effect's gadget is given to hand on to its number fields. */
#define KxPARTICLELIST_CLID 298
#define KxPLM_ADDEFFECT 298000
#define KxPLA_List 298500
/* Stand-in only: while refuse is non-zero, KxPLM_ADDEFFECT answers 0. */
KX_EXPORT void KxParticleEffectListRefuse(int refuse);

KX_EXPORT int KxRegisterEffectClass(KxAPP *app);
KX_EXPORT int KxRegisterPostProcessorClass(KxAPP *app);
KX_EXPORT int KxRegisterRenderContextClass(KxAPP *app);
KX_EXPORT int KxRegisterPhaseSystemClass(KxAPP *app);
KX_EXPORT int KxRegisterPhaseImageProcessingClass(KxAPP *app);
KX_EXPORT int KxRegisterPhasePostProcessingClass(KxAPP *app);
KX_EXPORT int KxRegisterPhaseSurfaceClass(KxAPP *app);
KX_EXPORT int KxRegisterPhaseIlluminateClass(KxAPP *app);
KX_EXPORT int KxRegisterPhaseVolumeClass(KxAPP *app);
KX_EXPORT int KxRegisterPhaseFilterClass(KxAPP *app);
KX_EXPORT int KxRegisterRaySampleClass(KxAPP *app);
KX_EXPORT int KxRegisterAttrTransferClass(KxAPP *app);
KX_EXPORT int KxRegisterEffectListClass(KxAPP *app);
KX_EXPORT int KxRegisterPostParticleEffectClass(KxAPP *app);
KX_EXPORT int KxRegisterParticleEffectListClass(KxAPP *app);

/* The render material base (791), under the root: what the renderer makes
 * per material for one rendering and sends, per ray sample and phase, the
 * messages below.  The base holds nothing: 761000 and 761001 to one of its
 * objects answer 0. */
#define KxFRMATBASE_CLID 791
/* p1 the phase number, argument the address of two ray-sample record
 * addresses (the surface's, then the light's) -> 1. */
#define KxEvaluate 705000
/* p1 a receiver, p2 a mask of phase bits, argument a message number: the
 * receiver is sent that message once per channel the material writes
 * (705001) or reads (705002) in those phases, with p1 the phase's bit and
 * argument the channel's name -> 1, or 0 when the receiver answered 0. */
#define KxEnumOC 705001
#define KxEnumIC 705002
/* Argument the address of a 32-bit phase mask: the material ors in the
 * bits of the phases it takes part in -> 1. */
#define KxPhaseQuery 705003
#define KxReadTag KxAXM_READTAG
#define KxWriteTag KxAXM_WRITETAG
KX_EXPORT int KxRegisterFRMatBaseClass(KxAPP *app);

/* A bare class whose presence says the renderer is there (213). */
#define KxRAYTRPROBE_CLID 213
KX_EXPORT int KxRegisterRaytrProbeClass(KxAPP *app);

/* Stand-in only: the last (message, p1, p2) the attribute transfer was sent
 * (a null pointer is skipped). */
KX_EXPORT void KxAttrTransferLast(KxULONG *msg, KxTAGDATA *p1, KxTAGDATA *p2);

/* The library's set-up, made by the host before it loads the plug-ins.
 * 1 when every class is registered. */
KX_EXPORT int KxRaytrSetup(KxAPP *app);

KX_END_DECLS

#endif
