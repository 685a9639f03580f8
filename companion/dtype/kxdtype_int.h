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

// The largest maximum a sample type holds, which is also its default.
inline KxULONG type_max(KxTAGDATA type) {
    switch (type) {
    case KxSAMPLE_U16IN32: return 65535;
    case KxSAMPLE_U12IN16: return 4095;
    case KxSAMPLE_BYTE: return 255;
    default: return 1;
    }
}

} // namespace kx::dtype

#endif
