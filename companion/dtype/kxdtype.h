/* Stand-in for the companion image library libkxdtype: the image data base
 * class KxImageData (201), the file image base KxDtFile (204), the raw image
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

#include "kxoops.h"

KX_BEGIN_DECLS

#define KxCLASSCATALOGUE_CLID 62
#define KxIMAGEDATA_CLID 201
#define KxDTFILE_CLID 204
#define KxIMAGELOADER_CLID 541
#define KxRAWIMAGE_CLID 558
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

#define KxIDA_Components 201501 /* 3 colour, 1 one channel; default 3 */
#define KxIDA_SampleType 201502 /* KxSAMPLE_...; default KxSAMPLE_BYTE */
#define KxIDA_Maximum 201503    /* largest raw value; default by type */
#define KxIDA_Width 201504
#define KxIDA_Height 201505
/* Asked on every row with the layout: nonzero when the subclass's get raw
 * row writes every sample of the row, so that no filling is needed; 0 (the
 * base's answer) when it may leave samples as they were. */
#define KxIDA_FillsRow 201506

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
/* The layer's name as argument -> 1, or 0 (the selection stays). */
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
 * *p2 the last error number a loader stored (0: none stored). */
#define KxILM_LOAD 541002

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
