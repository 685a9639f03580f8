// Inside the image stand-in: what its classes share.
#ifndef KXDTYPE_INT_H
#define KXDTYPE_INT_H

#include "kxdtype.h"

#include <cstddef>

namespace kx::dtype {

// Bytes of one sample of a sample type; 0 for a type that is none.
inline std::size_t sample_size(KxTAGDATA type) {
    switch (type) {
    case KxSAMPLE_U16IN32: return 4;
    case KxSAMPLE_DOUBLE: return 8;
    case KxSAMPLE_U12IN16: return 2;
    case KxSAMPLE_BYTE: return 1;
    default: return 0;
    }
}

// A registry's record of one class message it was sent; text_in_argument:
// the argument is a name, copied into the record.
void record(KxCLID registry, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA argument,
            bool text_in_argument);
// Forgets what the registry recorded (its class is being freed).
void forget_records(KxCLID registry);

} // namespace kx::dtype

#endif
