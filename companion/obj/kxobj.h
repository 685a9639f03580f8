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

/* Primitive (140). */
#define KxPRM_ADDCHILD 140148    /* argument: the child, referenced -> 1 or 0 */
#define KxPRM_REMOVECHILD 140149 /* argument: the child, released -> 1 or 0 */
#define KxPRA_Flags 140509       /* the flag word */
#define KxPRA_KeepAngles 140553
#define KxPRA_Color 140555       /* as a typed tag: KxTYPEDTAG('C', KxPRA_Color) */
/* Level (143). */
#define KxLVM_ADDCHILD 143000    /* argument: the child, referenced -> 1 or 0 */
#define KxLVA_Kind 143501
/* Primitive with a material class (514). */
#define KxMPA_MaterialText 514500
#define KxMPA_MaterialClass 514502
/* Attribute object (815). */
#define KxAPA_Value 815500
/* Polygons. */
#define KxPGA_Count 1648501
#define KxPHA_Apex 1654500
#define KxPMA_Apex 1658500

/* A typed tag: the letter in the top byte, the attribute number below. */
#define KxTYPEDTAG(letter, attr) (((KxULONG)(KxUBYTE)(letter) << 24) | ((KxULONG)(attr) & 0xFFFFFFu))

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

/* The library's set-up, made by the host before it loads the plug-ins:
 * registers the object base, primitive, level, 514 and 815 (the polygons
 * are left to whoever needs them).  1 when every class is registered. */
KX_EXPORT int KxObjSetup(KxAPP *app);

/* Children of an object of the object base, in the order added.  Adding
 * references the child, removing releases it; a child is not added to
 * itself or to one of its own descendants.  Deleting an object releases its
 * children, however deep the tree, without recursion. */
KX_EXPORT int KxObjAddChild(KxOBJ parent, KxOBJ child);
KX_EXPORT int KxObjRemoveChild(KxOBJ parent, KxOBJ child);
KX_EXPORT void KxObjClearChildren(KxOBJ parent);
KX_EXPORT int KxObjChildCount(KxOBJ parent);
KX_EXPORT KxOBJ KxObjChildAt(KxOBJ parent, int index);

/* Writes obj and its descendants depth first, one line each, through line:
 *   <two spaces per depth><class id> "<name>" {<tag>=<value>, ...}
 * attributes in the order first set; tags in decimal, typed tags in
 * hexadecimal; integers in decimal, doubles with %.17g, vectors and colours
 * in parentheses, texts quoted (bytes outside printable ASCII as \xNN).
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

KX_END_DECLS

#endif
