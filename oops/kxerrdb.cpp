// The error database kxerrdb: error numbers to message formats.
#include "kxerrdb.h"
#include "kxmemory.h"
#include "kxroot.h"

namespace {

struct Entry {
    KxULONG number;
    const char *text; // the registering class's string
};

// The class record while the class is registered; the table lives until the
// class is freed.
KxCLASS *errdb_class;
Entry *table;
KxULONG count;
KxULONG capacity;

long bytes(KxULONG entries) { return static_cast<long>(entries * sizeof(Entry)); }

KxTAGDATA KxRegisterError(KxULONG number, const char *text) {
    for (KxULONG i = 0; i < count; ++i) {
        if (table[i].number == number) {
            table[i].text = text;
            return 1;
        }
    }
    if (count == capacity) {
        auto *grown =
            static_cast<Entry *>(KxAllocMem(bytes(capacity + KxERRDB_GROWTH), KxMEMF_CLEAR));
        if (!grown) return 0;
        for (KxULONG i = 0; i < count; ++i) grown[i] = table[i];
        if (table) KxFreeMem(table, bytes(capacity));
        table = grown;
        capacity += KxERRDB_GROWTH;
    }
    table[count++] = Entry{number, text};
    return 1;
}

KxTAGDATA KxGetErrorString(KxULONG number) {
    for (KxULONG i = 0; i < count; ++i)
        if (table[i].number == number) return reinterpret_cast<KxTAGDATA>(table[i].text);
    return 0;
}

void free_table() {
    if (table) KxFreeMem(table, bytes(capacity));
    table = nullptr;
    count = capacity = 0;
}

KxTAGDATA KxErrDbDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    const auto arg = reinterpret_cast<KxTAGDATA>(tags);
    switch (msg) {
    case KxEDM_REGISTERERROR:
        return KxRegisterError(static_cast<KxULONG>(p1), reinterpret_cast<const char *>(arg));
    case KxEDM_GETERRORSTRING:
        return KxGetErrorString(static_cast<KxULONG>(arg));
    case KxRCM_FREECLASS:
        // A later object system registers the class again, with a new table.
        if (errdb_class && obj == &errdb_class->object) {
            free_table();
            errdb_class = nullptr;
        }
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterErrorDatabaseClass(KxAPP *) {
    if (errdb_class) return 1;
    // The guard is the class itself: a failed registration is tried again by
    // the next call.
    errdb_class = KxClassCreate(KxROOT_CLID, KxERRDB_CLID, KxErrDbDispatch, 0, KxRCA_Name,
                                "kxerrdb", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                                "kxkernel", KxTAG_END);
    return errdb_class ? 1 : 0;
}
