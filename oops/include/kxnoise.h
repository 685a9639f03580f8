/* Deterministic lattice noise: trilinear, cubic B-spline and cellular spot
 * noise, each summed over octaves.  The same point with the same parameters
 * gives the same value bit for bit in every run and on every machine.  The
 * functions keep no state and only read a fixed table: any thread may call
 * them at any time. */
#ifndef KXNOISE_H
#define KXNOISE_H

#include "kxtypes.h"
#include "kxvector.h"

KX_BEGIN_DECLS

/* Falloff numbers of the spot noise; any other number means no falloff. */
#define KxNOISE_FALLOFF_NONE 0
#define KxNOISE_FALLOFF_LINEAR 1
#define KxNOISE_FALLOFF_ROOT 2
#define KxNOISE_FALLOFF_CUBIC 3
#define KxNOISE_FALLOFF_QUARTIC 4

/* Spot shapes; any other number combines the raw spot values with no
 * distance test. */
#define KxNOISE_SHAPE_SPHERE 0
#define KxNOISE_SHAPE_CUBE 1
#define KxNOISE_SHAPE_ROUNDCUBE 2

/* Spots farther than this many lattice cells (1/25 of a unit each) from the
 * point are never visited, whatever the radius: it bounds the work of one
 * octave to (2 * 32 + 1)^3 cells. */
#define KxNOISE_SPOT_REACH 32

/* Octave sums.  p is sampled at frequencies 1, f, f^2, ... for n octaves,
 * octave k weighted by 1 / |f^k|; the results lie in 0 .. 1.  Fewer than one
 * octave gives 0; the sum ends early at an octave whose frequency is 0 or not
 * finite. */
KX_EXPORT void KxVectorNoise3D(KxVECTOR *d, const KxVECTOR *p, KxFLOAT f, int n);
KX_EXPORT KxFLOAT KxVectorNoise(const KxVECTOR *p, KxFLOAT f, int n);
KX_EXPORT void KxSmoothNoise3D(KxVECTOR *d, const KxVECTOR *p, KxFLOAT f, int n);
KX_EXPORT KxFLOAT KxSmoothNoise(const KxVECTOR *p, KxFLOAT f, int n);

/* Cellular spot noise: one randomly placed spot per lattice cell, of radius
 * radius (in lattice cells) shrunk by up to radvar, its value lowered by up to
 * valvar, its centre moved by up to jitter; the spots reaching the point are
 * added (combine nonzero) or their maximum taken (combine 0).  axisvar, when
 * not null, stretches the spots along the axes. */
KX_EXPORT void KxPoint3DTo3DNoise(KxVECTOR *d, const KxVECTOR *p, KxFLOAT f, int n, KxFLOAT radius,
                                  KxFLOAT valvar, KxFLOAT radvar, KxFLOAT jitter, int falloff,
                                  int combine, int shape, const KxVECTOR *axisvar);
KX_EXPORT KxFLOAT KxPoint3DTo1DNoise(const KxVECTOR *p, KxFLOAT f, int n, KxFLOAT radius,
                                     KxFLOAT valvar, KxFLOAT radvar, KxFLOAT jitter, int falloff,
                                     int combine, int shape, const KxVECTOR *axisvar);

KX_END_DECLS

#endif
