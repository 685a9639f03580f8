// Inside libkxflc: what the FLC file class uses of the writer beyond its
// exported functions.
#ifndef KXFLC_INT_H
#define KXFLC_INT_H

#include "kxflc.h"

namespace kx::flc {

// True for a picture size the writer takes; otherwise reports why not.
bool size_fits(KxLONG width, KxLONG height);

// Releases the record and its kept frames without ending the file.
void release(KxFLC *flc);

} // namespace kx::flc

#endif
