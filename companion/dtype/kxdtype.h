/* Stand-in for the companion image library libkxdtype: the image data base
 * class KxImageData (201), the file image base KxDtFile (204), the animation
 * file base KxDtAnimation (567), the raw image
 * KxRawImage (558), the image loader list kximgldr (541), and two registries
 * of the host that the image plug-ins announce themselves to: the catalogue
 * of selectable classes (62) and the list of settings windows (547).
 *
 * The image classes work for real: a file image opens its file, the base
 * converts rows between bytes and the subclass's raw rows, a raw image keeps
 * its layers in memory, and the loader list tries its loaders on a file.
 * The two registries record what they are sent, for tests to read. */
#ifndef KXDTYPE_H
#define KXDTYPE_H

#include "kxerrdb.h"
#include "kxoops.h"

KX_BEGIN_DECLS

#define KxCLASSCATALOGUE_CLID 62
#define KxIMAGEDATA_CLID 201
#define KxDTFILE_CLID 204
#define KxIMAGELOADER_CLID 541
#define KxRAWIMAGE_CLID 558
#define KxDTANIMATION_CLID 567
#define KxSETTINGSWINDOWS_CLID 547

/* KxImageData (201).  Rows are numbered from 0 at the top.  A subclass keeps
 * its pixels as raw rows: width times components samples of its sample type,
 * which the base asks for on every row (KxIDA_Components, KxIDA_SampleType,
 * KxIDA_Maximum) and converts from and to rows of bytes.  A byte v becomes
 * the raw value v * max / 255 rounded (a double v / 255), a raw value r the
 * byte r * 255 / max rounded (a double is clamped to 0..1 first); a raw
 * value above the maximum reads as the maximum. */
#define KxIDM_BEGIN 201000      /* -> the object, or 0 (no width or height) */
#define KxIDM_END 201001        /* -> the object, or 0 */
/* Byte rows: p1 the row, p2 the components per pixel of the bytes (0: the
 * subclass's count).  A count other than the subclass's is converted for 1
 * from 3 (the first component) and for 3 from 1 (three copies); any other
 * fails.  The raw row that a get hands the subclass is filled with the
 * maximum first: what the subclass does not write reads as the maximum. */
#define KxIDM_SETROW 201002     /* argument: the bytes -> the subclass's answer */
#define KxIDM_GETROW 201007     /* argument: the destination -> the subclass's answer */
/* Raw rows, answered by the subclass: p1 the row, the raw row as argument;
 * nonzero on success. */
#define KxIDM_SETROWRAW 201006
#define KxIDM_GETROWRAW 201011
/* Rows of doubles, answered by the raw image (558) for its selected layer
 * (the base answers 0): p1 the row, p2 the doubles per pixel of the
 * caller's row (1 to 4), the row as argument -> the object, or 0.  A count
 * other than the layer's follows the byte rows' rule: 1 from 3 reads the
 * first component and writes all three, 3 from 1 reads three copies and
 * writes the first; any other is refused.  A layer of another sample type
 * reads as raw / maximum; written doubles are clamped to 0 to 1 and
 * rounded (NaN becomes 0). */
#define KxIDM_SETROWDOUBLE 201005
#define KxIDM_GETROWDOUBLE 201010
/* A pixel accessor of the selected layer, answered by the raw image (the
 * base answers null): tags KxIDA_GetPixel and KxIDA_PutPixel, each the
 * address of a function pointer that receives the accessor's get or put
 * function (give only KxIDA_GetPixel for reading) -> the accessor, or null
 * (no layer, no such layer's size, short memory).  The accessor keeps the
 * layer it was made for, whatever is selected later.  get and put copy one
 * pixel, as many doubles as the layer has components, with the conversion
 * of the double rows; they answer 0 for a pixel outside the layer. */
#define KxIDM_PIXELACCESSOR 201016
/* Argument an accessor: releases it -> 1.  To an image or as a class
 * message to the raw-image class; null does nothing. */
#define KxIDM_FREEACCESSOR 201017
typedef int (*KxPIXELGET)(void *accessor, double *pixel, KxLONG x, KxLONG y);
typedef int (*KxPIXELPUT)(void *accessor, const double *pixel, KxLONG x, KxLONG y);

#define KxIDA_Components 201501 /* 3 colour, 1 one channel; default 3 */
#define KxIDA_SampleType 201502 /* KxSAMPLE_...; default KxSAMPLE_BYTE */
#define KxIDA_Maximum 201503    /* largest raw value; default by type */
#define KxIDA_Width 201504
#define KxIDA_Height 201505
/* Asked on every row with the layout: nonzero when the subclass's get raw
 * row writes every sample of the row, so that no filling is needed; 0 (the
 * base's answer) when it may leave samples as they were. */
#define KxIDA_FillsRow 201506
#define KxIDA_GetPixel 201510   /* KxIDM_PIXELACCESSOR: address of a KxPIXELGET */
#define KxIDA_PutPixel 201511   /* KxIDM_PIXELACCESSOR: address of a KxPIXELPUT */

#define KxSAMPLE_U16IN32 1 /* values up to 65535 in 32-bit words */
#define KxSAMPLE_DOUBLE 2  /* doubles, 0 to 1 */
#define KxSAMPLE_U12IN16 3 /* values up to 4095 in 16-bit words */
#define KxSAMPLE_BYTE 4    /* one unsigned byte */

/* KxDtFile (204), under 201: an image on a kernel file object.  Creation
 * takes the file object to use (KxDFA_FileObject) or opens one (class 5)
 * from KxDFA_Name and KxDFA_Mode, with KxRA_Error for the creation's error
 * number; without a file object creation fails.  The object deletes the file
 * object it holds when it is deleted; setting KxDFA_FileObject to null
 * forgets it (its holder closed it).  End never closes the file; in write
 * mode it flushes it and answers 0 when that fails.  Its own
 * KxIDM_SETROWRAW appends the raw row's bytes to the file. */
#define KxDFA_FileObject 204500
#define KxDFA_Name 204501
#define KxDFA_Mode 204502       /* 1 write, anything else read */

/* KxDtAnimation (567), under 204: a file image that takes an animation.
 * The host sends KxDAM_BEGINANIMATION before the first frame and
 * KxDAM_ENDANIMATION after the last, and sets KxDAA_Frame to the number of
 * each frame (from 0) before it begins it; every frame is a begin, its rows
 * and an end.  The base answers both messages with the object. */
#define KxDAM_BEGINANIMATION 567000
#define KxDAM_ENDANIMATION 567001
#define KxDAA_Frame 567500

/* Colour reduction (200): a host class that this library does not provide.
 * Created without tags; get KxCRA_Colours gives its palette size;
 * KxCRM_INDEX (p1 the address of three doubles red, green, blue in 0..1,
 * p2 0, argument the address of a 32-bit integer) stores the palette index
 * of that colour. */
#define KxCOLORREDUCTION_CLID 200
#define KxCRM_INDEX 200002
#define KxCRA_Colours 200500

/* KxRawImage (558), under 201: a picture in memory as layers, each the
 * pixels of one channel (a channel class and an index among the layers of
 * that class) in its own row layout.  Create with KxIDA_Width, KxIDA_Height
 * and KxRIA_Layers = 1.  Row messages (the raw ones and the base's byte
 * rows) and KxIDA_Components, KxIDA_SampleType and KxIDA_Maximum address the
 * selected layer; without one, rows fail.  A layer keeps the size the image
 * had when it was added: once the size changes, its rows fail.  Copies
 * have layers of their own. */
#define KxRIA_Layers 558500     /* create: 1, the pixels are kept in layers */
/* p1 the index, p2 the channel class; tags KxIDA_SampleType (default
 * KxSAMPLE_BYTE), KxIDA_Components (1 to 4, default 3), KxLYA_SubChannels,
 * KxLYA_Name (copied).  Adds the layer, its pixels cleared, and selects it.
 * -> 1; 0 when the image has no size, the layout is none, the layer exists
 * already or memory is short. */
#define KxLYM_ADD 784000
/* p1 the index, the channel class as argument -> 1, or 0 (no such layer;
 * the selection stays). */
#define KxLYM_SELECT 784003
/* The layer's name as argument -> 1, or 0 (the selection stays).  A layer
 * added without a name goes by its channel class's name. */
#define KxLYM_SELECTBYNAME 784004
#define KxLYA_SubChannels 784500 /* the channel class's sub-channel list, kept */
#define KxLYA_Name 784501        /* get: the selected layer's name, or null */
#define KxLYA_ChannelClass 784502 /* get: the selected layer's channel class, 0 for none */
#define KxLYA_Index 784503       /* get: the selected layer's index */
#define KxLYA_Count 784504       /* get: the number of layers */

/* kximgldr (541). */
/* (class) argument: a file image class id; adds it to the loaders, once. */
#define KxILM_ADDLOADER 541001
/* (class) p1 the file name, p2 a KxULONG * or null: each loader in the
 * order added creates an object of its class on the file in read mode; the
 * first object made is the answer.  When none is made the answer is null and
 * *p2 the error of the first loader that recognised the file and failed on
 * it later (or could not open it): one that stored an error other than its
 * refusal (KxILM_SETREFUSAL).  When every loader refused the file,
 * KxILERR_NOLOADER. */
#define KxILM_LOAD 541002
/* (class) p1 a loader class id, argument the error number its creation
 * stores for a file that does not begin like one of its own.  A loader that
 * names none recognises every file it fails on. */
#define KxILM_SETREFUSAL 541003

#define KxIMAGELOADER_ERRORS(X) \
    X(KxILERR_NOLOADER, 541500, "No image loader recognises the file %s")
KX_DECLARE_ERRORS(KxIMAGELOADER_ERRORS)

/* Catalogue of selectable classes (62): class messages (class, 0, display
 * name), answered 1. */
#define KxCCM_ADDMATERIAL 62020
#define KxCCM_ADDIMAGEEFFECT 62022
#define KxCCM_ADDPARTICLEEFFECT 62023
#define KxCCM_ADDOUTPUTFORMAT 62032
/* Settings windows (547): class message (window class, settings class,
 * name), answered 1. */
#define KxSWM_ADDWINDOW 547000

KX_EXPORT int KxRegisterImageDataClass(KxAPP *app);
KX_EXPORT int KxRegisterDtFileClass(KxAPP *app);
KX_EXPORT int KxRegisterDtAnimationClass(KxAPP *app);
KX_EXPORT int KxRegisterImageLoaderClass(KxAPP *app);
KX_EXPORT int KxRegisterRawImageClass(KxAPP *app);
KX_EXPORT int KxRegisterClassCatalogueClass(KxAPP *app);
KX_EXPORT int KxRegisterSettingsWindowsClass(KxAPP *app);

/* The library's set-up: registers all of its classes.  The host calls it
 * before it loads the plug-ins, whose initialisation looks for them.  1 when
 * every class is registered. */
KX_EXPORT int KxDtSetup(KxAPP *app);

/* Stand-in only: what the registries of the image stand-ins (62, 541 and
 * 547 here, 548 in the output library) were sent, in order, since their
 * class was registered.  The text is a copy of the name that a message of
 * 62 or 547 carries ("" for others). */
#define KxDTRECORD_TEXTSIZE 80
typedef struct KxDTRECORD {
    KxULONG msg;
    KxTAGDATA p1;
    KxTAGDATA p2;
    KxTAGDATA argument;
    char text[KxDTRECORD_TEXTSIZE];
} KxDTRECORD;
KX_EXPORT int KxDtRecordCount(KxCLID registry);
/* Records one class message of a registry; text: the argument is a name,
 * copied.  KxDtForgetRecords forgets what the registry recorded (its class
 * is being freed). */
KX_EXPORT void KxDtRecord(KxCLID registry, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAGDATA argument, int text);
KX_EXPORT void KxDtForgetRecords(KxCLID registry);
/* 1 and the record copied out, or 0 beyond the last. */
KX_EXPORT int KxDtRecordAt(KxCLID registry, int index, KxDTRECORD *record);

KX_END_DECLS

#endif
