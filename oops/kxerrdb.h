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

KX_END_DECLS

#endif
