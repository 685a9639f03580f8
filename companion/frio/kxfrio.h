/* Stand-in for the companion output library libkxfrio: the output settings
 * base KxOutput (548) and the animation output settings KxAnimOutputSettings
 * (569), both models (class 6); the channel classes, one table under the
 * channel base (209): "Color" (431), "Alpha" (423) and the channels a ray
 * carries through the render material (422 to 467, 1514); and the raw-image
 * output settings (KxRAWIMAGESETTINGS_CLID).
 *
 * An output settings object is what the host's output system keeps per
 * chosen format.  A format's settings class (a subclass) creates the
 * format's file object at begin output and answers it as KxOA_FileObject;
 * the base then gives it the picture's size.  The host begins the file
 * object, sends it the rows, one channel group at a time (selected through
 * the settings), ends it, and ends the output, which deletes the file
 * object.  Pairings of settings classes with file classes (KxOM_PAIR) are
 * recorded with the image library's records (KxDtRecordAt). */
#ifndef KXFRIO_H
#define KXFRIO_H

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxCHANNEL_CLID 209
#define KxNORMALCHANNEL_CLID 422
#define KxRAYCHANNEL_CLID 425
#define KxILMCHANNEL_CLID 427
#define KxRNCHANNEL_CLID 457
#define KxREFLRAYCHANNEL_CLID 458
#define KxTRANSPARENCYCHANNEL_CLID 460
#define KxOPTHICKCHANNEL_CLID 462
#define KxREFLECTIONCHANNEL_CLID 463
#define KxTURBIDITYCHANNEL_CLID 467
#define KxBUMPCHANNEL_CLID 1514
#define KxASCCHANNEL_CLID 415
#define KxFADECHANNEL_CLID 744
#define KxALPHACHANNEL_CLID 423
#define KxZCHANNEL_CLID 424
#define KxCOLORCHANNEL_CLID 431
#define KxFLOATCHANNEL_CLID 432
#define KxOUTPUT_CLID 548
#define KxRAWIMAGESETTINGS_CLID 559
#define KxANIMOUTPUT_CLID 569

/* Channel classes (209 and under it): "Color" (431, three components),
 * "Alpha" (423), "Depth" (424) and "Float" (432, one each).  Class
 * attributes (KxGetClassAttrs), which a class made under one of these
 * answers as that nearest one does unless it answers them itself: KxRCA_Name
 * the channel's name; the two sub-channel lists (null for a channel of one
 * component); a word of the class's own, which nothing reads as a list or a
 * count (those of this library answer 0); and the component count. */
#define KxCHA_SubChannelKeys 209503  /* "R", "G", "B"; what a layer keeps as 784500 */
#define KxCHA_SubChannelNames 209504 /* "Red", "Green", "Blue" */
#define KxCHA_ClassWord 209505
/* Stand-in only: the number of doubles a value of the channel holds, for
 * whatever sizes a value by its channel. */
#define KxCHA_Components 209590
/* Class message (0, 0, a name buffer of at least KxCHANNEL_NAMESIZE bytes):
 * a channel class that once went by another name renames the buffer's old
 * name in place -> 1, else 0.  None of these does. */
#define KxCHM_RENAME 209002
#define KxCHANNEL_NAMESIZE 64

/* KxOutput (548).  Messages answered by the base where a settings class
 * does not: a format of one colour channel ("Color", 3 components of
 * bytes). */
#define KxOM_SELECTCHANNEL 548000       /* argument the selector -> object, or 0 */
#define KxOM_SELECTCHANNELBYNAME 548001 /* argument the name -> object, or 0 */
/* p1 the target, argument the message m: for each channel of the format,
 * KxSendMsg3(target, m, sample type, name, KxOA_Components = n,
 * KxOA_SubChannelNames = the names or 0) -> 1, or 0 when an answer was 0. */
#define KxOM_ENUMCHANNELS 548002
/* Begin output: the file object (asked of the object, KxOA_FileObject) gets
 * the width and height -> the object, or 0 without a file object. */
#define KxOM_BEGIN 548003
#define KxOM_END 548004                 /* -> 1 */
#define KxOM_QUERYCHANNEL 548019        /* argument the name -> nonzero when the format has it */
/* Argument a loaded file image of the format -> a raw image (558), or null
 * (the base copies nothing). */
#define KxOM_COPYTORAWIMAGE 548023
/* Class message (settings class, 0, file class) -> 1: the pairing. */
#define KxOM_PAIR 548024

#define KxOA_FileName 548500      /* copied */
#define KxOA_Width 548501
#define KxOA_Height 548502
#define KxOA_FileObject 548508    /* get: the subclass's file object; the base's is null */
#define KxOA_Extension 548509     /* create: the default extension, copied */
#define KxOA_Channels 548512      /* create: 1, the format answers the channel questions */
#define KxOA_SubChannelNames 548515 /* get: of the selected channel */
#define KxOA_Components 548516    /* get: of the selected channel */
#define KxOA_Selected 548517      /* get: the selected channel */
#define KxOA_SampleType 548518    /* get: of the selected channel */
/* Change notices (KxMM_CHANGED) of settings classes: the channels may have
 * changed; any setting has changed. */
#define KxON_Channels 548520
#define KxON_Settings 548521

/* The base's stored part is width, height (32 bits each) and the file name
 * with its terminator; a name holds at most this many bytes, terminator
 * included. */
#define KxOUTPUT_NAMESIZE 256

/* KxAnimOutputSettings (569), under 548: begin and end of an animation's
 * output, as KxOM_BEGIN and KxOM_END. */
#define KxAOM_BEGIN 569000
#define KxAOM_END 569001

KX_EXPORT int KxRegisterChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterColorChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterAlphaChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterZChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterFloatChannelClass(KxAPP *app);
/* The ray channels: "Illumination" (427), "Transparency" (460), "Reflection"
 * (463), "Normal" (422), "Ray" (425), "Reflected ray" (458) of three
 * components; "Optical thickness" (462), "RN" (457), "Turbidity" (467),
 * "Bump" (1514) of one.  KxRegisterRayChannelClasses registers them all. */
KX_EXPORT int KxRegisterIlmChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterTransparencyChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterReflectionChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterOpThickChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterNormalChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterRayChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterRNChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterReflRayChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterTurbidityChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterBumpChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterRayChannelClasses(KxAPP *app);
/* The particle channels: "Position" (415), three components, and "Fade"
 * (744), one. */
KX_EXPORT int KxRegisterASCChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterFadeChannelClass(KxAPP *app);
KX_EXPORT int KxRegisterOutputClass(KxAPP *app);
KX_EXPORT int KxRegisterAnimOutputSettingsClass(KxAPP *app);
KX_EXPORT int KxRegisterRawImageSettingsClass(KxAPP *app);

/* The library's set-up: registers all of its classes, as KxDtSetup does for
 * the image library.  1 when every class is registered. */
KX_EXPORT int KxFrioSetup(KxAPP *app);

KX_END_DECLS

#endif
