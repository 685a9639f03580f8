/* The error database kxerrdb (class 596): one process-wide table that maps
 * the error numbers classes report to printf formats with one string
 * argument.  Both messages are class messages with the value in the place of
 * the tag list. */
#ifndef KXERRDB_H
#define KXERRDB_H

#include "kxclass.h"

KX_BEGIN_DECLS

#define KxERRDB_CLID 596

/* p1 the error number, the text in the place of the tag list: enters or
 * replaces the text (the caller's pointer, not copied).  1, or 0 when the
 * table cannot grow. */
#define KxEDM_REGISTERERROR 596000
/* The error number in the place of the tag list: the text, or null. */
#define KxEDM_GETERRORSTRING 596001

/* The table grows by this many entries at a time. */
#define KxERRDB_GROWTH 20

KX_EXPORT int KxRegisterErrorDatabaseClass(struct KxAPP *app);

/* One error of a module: its number, its built-in text and, for a text that
 * is one of its class's locale texts, the locale key (else null). */
typedef struct KxERRORTEXT {
    KxULONG number;
    const char *text;
    const char *key;
} KxERRORTEXT;

/* Each module declares its errors once, as one list:
 *
 *   #define KxFILE_ERRORS(X) \
 *       X(KxFERR_NONE, 5500, "No error") \
 *       X(KxFERR_NOENT, 5501, "No such file or directory:\n %s")
 *   KX_DECLARE_ERRORS(KxFILE_ERRORS)                 (the header: the numbers)
 *   const KxERRORTEXT errors[] = {KxFILE_ERRORS(KX_ERROR_ENTRY)};  (the module)
 *   KxRegisterErrorTexts(errors, count);             (its registration)
 *
 * so that the numbers and the texts registered for them cannot drift.  A
 * class whose error texts are locale texts lists each with its key, and its
 * locale table and its error table come from the same list:
 *
 *   #define KxIFF_ERRORS(X) \
 *       X(KxIFFERR_NOTIFF, 127500, "NotIFF", "%s is not Tarnwell4D IFF File")
 *   KX_DECLARE_KEYED_ERRORS(KxIFF_ERRORS)
 *   KxLOCALESTR texts[] = {KxIFF_ERRORS(KX_LOCALE_ENTRY)};
 *   const KxERRORTEXT errors[] = {KxIFF_ERRORS(KX_KEYED_ERROR_ENTRY)};
 *   KxRegisterLocaleErrorTexts(errors, count, opened_texts, count);
 *
 * The numbers are 32-bit unsigned constants (in C, enumerators). */
#define KX_ERROR_ENTRY(name, number, text) {number, text, 0},
#define KX_KEYED_ERROR_ENTRY(name, number, key, text) {number, text, key},
#define KX_LOCALE_ENTRY(name, number, key, text) {key, text, 0},
#ifdef __cplusplus
#define KX_ERROR_CONSTANT_(name, number, text) inline constexpr KxULONG name = number;
#define KX_KEYED_ERROR_CONSTANT_(name, number, key, text) inline constexpr KxULONG name = number;
#define KX_DECLARE_ERRORS(list) list(KX_ERROR_CONSTANT_)
#define KX_DECLARE_KEYED_ERRORS(list) list(KX_KEYED_ERROR_CONSTANT_)
#else
#define KX_ERROR_ENUMERATOR_(name, number, text) name = number,
#define KX_KEYED_ERROR_ENUMERATOR_(name, number, key, text) name = number,
#define KX_DECLARE_ERRORS(list) enum { list(KX_ERROR_ENUMERATOR_) };
#define KX_DECLARE_KEYED_ERRORS(list) enum { list(KX_KEYED_ERROR_ENUMERATOR_) };
#endif

/* Enters every text of table into the error database (which keeps the
 * pointers).  1, or 0 when the database is missing or cannot grow. */
KX_EXPORT int KxRegisterErrorTexts(const KxERRORTEXT *table, int count);
/* The same, each keyed entry with the text that locale (an opened locale
 * table of locale_count entries) holds under its key, the translation; the
 * built-in text where the table has none. */
KX_EXPORT int KxRegisterLocaleErrorTexts(const KxERRORTEXT *table, int count,
                                         const struct KxLOCALESTR *locale, int locale_count);

/* 1 when text, used as a printf format, converts nothing but what signature
 * (itself a format, such as "%s" or "%s%d") passes, in that order: each of
 * its conversions is of the same kind and length as the signature's at that
 * place, it may have fewer, and it has no '*' width or precision and no %n.
 * An error text that does not fit its caller's arguments is used as plain
 * text instead. */
KX_EXPORT int KxFormatFits(const char *text, const char *signature);

KX_END_DECLS

#endif
