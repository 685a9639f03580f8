/* The programming-language class kxprglng (class 260): the base of the
 * application's scripting languages.  A language is a subclass that answers
 * KxPLM_PRINT; this class keeps the process-wide registry of languages and
 * walks the object tree by dotted attribute paths (see KxGetPubAttr in
 * kxtypids.h), every path resolved from the root object and every line of
 * output handed back to the object as KxPLM_PRINT. */
#ifndef KXPRGLNG_H
#define KXPRGLNG_H

#include "kxclass.h"

KX_BEGIN_DECLS

#define KxPRGLNG_CLID 260

/* Messages, all in the value form: a direct call of the object's dispatcher
 * (KxSendMsgA) with p1, p2 and one value in the place of the tag list (the
 * "slot").  Answers are 1 for success and 0 for failure unless noted; a
 * failing path command leaves its reason in the status of the object's part. */
#define KxPLM_PRINT 260002            /* p1 format or null, slot its argument: the subclass prints */
#define KxPLM_REGISTERLANGUAGE 260003 /* p1 class id, p2 name: KxRegisterLanguage */
#define KxPLM_ENUMLANGUAGES 260004    /* p1 object, p2 message, slot a word: KxEnumLanguages */
#define KxPLM_CLEAR 260008            /* reports that it is not implemented; 0 */
#define KxPLM_MAKECURRENT 260011      /* slot path */
#define KxPLM_GETPUBATTR 260012       /* p1 path, p2 descriptor out, slot value address */
#define KxPLM_SETPUBATTR 260013       /* p1 path, p2 descriptor out, slot value address */
#define KxPLM_LISTPUBATTRS 260014     /* slot path */
#define KxPLM_PRINTCURRENT 260015     /* -> 1 */
#define KxPLM_PARENT 260016
#define KxPLM_NEXT 260017
#define KxPLM_PREV 260018
#define KxPLM_PRINTCLASS 260019       /* slot path */
#define KxPLM_REMOVE 260020           /* slot path; resolves it, removes nothing; 0 */

/* Creation tags and attributes. */
#define KxPLA_RootObject 260503  /* the object every path starts from; not referenced */
#define KxPLA_CurrentPath 260505 /* set: copied (null: none); get: the object's copy */

/* Codes of status: why the last failing path command failed. */
#define KxPLS_NOTRESOLVED 0 /* the path did not resolve */
#define KxPLS_NOTANOBJECT 3 /* the path names no object */
#define KxPLS_NOOBJECT 4    /* no root object, no parent path or no sibling */
#define KxPLS_NOLIST 5      /* the attribute list was not made */

/* A joined path holds at most this many characters. */
#define KxPL_MAXPATH 511
/* At most this many languages can be registered. */
#define KxPL_MAXLANGUAGES 19

/* The own part of an instance. */
typedef struct KxPRGLNG {
    KxOBJ root_object;
    char *current_path; /* private copy, or null */
    KxLONG status;      /* code of the last failing path command */
} KxPRGLNG;

/* 1 when the class exists afterwards (also when it did already), 0 when it
 * could not be created; a later call tries again. */
KX_EXPORT int KxRegisterPrgLngClass(struct KxAPP *app);

/* The language registry of the process: a private copy of name and the class
 * id in the next slot.  1, or 0 when 19 languages are registered already
 * (reported) or the name cannot be copied.  cl and word are not used.  The
 * registry is emptied when class 260 is freed. */
KX_EXPORT int KxRegisterLanguage(KxCLASS *cl, KxCLID clid, const char *name, KxTAGDATA word);
/* Calls obj's dispatcher with msg, p1 the name, p2 the class id and word in
 * the place of the tag list, once per language in registration order.  1.
 * cl is not used. */
KX_EXPORT int KxEnumLanguages(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA word);

KX_END_DECLS

#endif
