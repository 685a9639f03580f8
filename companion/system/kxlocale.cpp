// Locale tables.  No catalogues are shipped, so every table falls back to the
// built-in texts that the caller gave: the caller's own table is the answer.
#include "kxsystem.h"

extern "C" KxLOCALESTR *KxAppOpenLocale(KxAPP *, const char *, const char *, KxLOCALESTR *table,
                                        int) {
    return table;
}

extern "C" void KxAppCloseLocale(KxAPP *, KxLOCALESTR *, int) {}
