// Kernel-internal helpers of the object model, shared by its modules.
#ifndef KXOOPS_INT_H
#define KXOOPS_INT_H

#include "kxclass.h"

#include <cstdarg>
#include <string>

namespace kx {

// Gathers the (ident, value) words that follow a variable-argument call's
// fixed arguments into out, KxTAG_GATHERSIZE items: up to and with the first
// END or MORE, at most 63 ordinary items ("too many tags" beyond, reported
// from module).
void gather(KxTAG *out, va_list ap, const char *module);

// text with every byte that could end a line or drive a terminal written as
// an escape (\n, \r, \t, \\, \xHH): control bytes, DEL, and bytes that are
// not well-formed UTF-8 of a printable character.  With keep_line_breaks,
// line breaks and tabs stay (and a backslash stays single), for texts shown
// as several lines.
std::string printable(const char *text, bool keep_line_breaks);

// Cleared blocks for whole instances, and their release with the same size;
// failures are reported and counted as those of KxAllocMem.
void *alloc_instance(long size);
void free_instance(void *block, long size);
// Gives the blocks that wait for new instances back to the system.
void release_instance_blocks();

} // namespace kx

// Declares the tag list name of a variable-argument entry point and gathers
// the items that follow its last fixed argument last.
#define KX_GATHER(name, last, module)                                                              \
    KxTAG name[KxTAG_GATHERSIZE];                                                                  \
    do {                                                                                           \
        va_list kx_ap_;                                                                            \
        va_start(kx_ap_, last);                                                                    \
        kx::gather(name, kx_ap_, module);                                                          \
        va_end(kx_ap_);                                                                            \
    } while (0)

#endif
