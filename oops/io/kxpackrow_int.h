// Inside the kernel: the unpacker with the one fact a reader of whole
// blocks needs besides the count.
#ifndef KXPACKROW_INT_H
#define KXPACKROW_INT_H

#include "kxpackrow.h"

namespace kx {

// KxUnPackRow that also tells, through cut, whether it stopped at a literal
// or run that did not fit (true) rather than at the end of a count.
KxLONG unpack_row(KxUBYTE **source, KxUBYTE **dest, KxLONG srccount, KxLONG dstcount, bool *cut);

} // namespace kx

#endif
