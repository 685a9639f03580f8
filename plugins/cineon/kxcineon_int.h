// Inside libkxcineon: what the file class and the settings class share.
#ifndef KXCINEON_INT_H
#define KXCINEON_INT_H

#include "kxdtype.h"

namespace kx::cineon {

// The sample type of a group whose largest channel has bits bits.
inline KxLONG sample_type(KxLONG bits) {
    return bits <= 8 ? KxSAMPLE_BYTE : bits <= 12 ? KxSAMPLE_U12IN16 : bits <= 16 ? KxSAMPLE_U16IN32 : KxSAMPLE_DOUBLE;
}

} // namespace kx::cineon

#endif
