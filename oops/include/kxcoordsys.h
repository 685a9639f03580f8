/* Coordinate systems: an origin and three axis vectors.
 *
 * These functions use their own z-up angle convention, which differs from
 * the y-up convention of the matrix functions (kxmatrix.h):
 *   X = (ch cp, sh cp, sp)       heading turns +x towards +y about z,
 *                                pitch raises X towards +z;
 *   Y = cb Y0 + sb Z0, Z = cb Z0 - sb Y0 with the unbanked axes
 *   Y0 = (-sh, ch, 0), Z0 = (-sp ch, -sp sh, cp);
 * the matrix with the columns X, Y, Z is Rz(h).Ry(-p).Rx(b).
 *
 * Fast angle of a: 1 - cos a for a >= 0, cos a - 1 for a < 0 (monotonic from
 * -2 to 2 over (-pi, pi]); the fast form of (h, p, b) is
 * (fast(h), sin p, fast(b)). */
#ifndef KXCOORDSYS_H
#define KXCOORDSYS_H

#include "kxtypes.h"
#include "kxvector.h"

KX_BEGIN_DECLS

typedef struct KxCOORDSYS {
    KxVECTOR orig;
    KxVECTOR hor;
    KxVECTOR vert;
    KxVECTOR norm;
} KxCOORDSYS;

/* The absolute system: origin 0 and the unit axes. */
KX_EXPORT extern const KxCOORDSYS _kxcs_abs;

/* ---- Angles and axes ---- */
KX_EXPORT void KxC_HPBToXYZ(KxVECTOR *x, KxVECTOR *y, KxVECTOR *z, KxFLOAT h, KxFLOAT p, KxFLOAT b);
/* From X and Y (Z is not read). */
KX_EXPORT void KxC_HPBFromXYZ(const KxVECTOR *x, const KxVECTOR *y, const KxVECTOR *z, KxFLOAT *h,
                              KxFLOAT *p, KxFLOAT *b);
/* S's axes become those of (h, p, b) in R; S's origin is kept.  S != R. */
KX_EXPORT void KxCsSetAngles(KxFLOAT h, KxFLOAT p, KxFLOAT b, const KxCOORDSYS *r, KxCOORDSYS *s);
/* R is assumed orthonormal. */
KX_EXPORT void KxCsGetAngles(KxFLOAT *h, KxFLOAT *p, KxFLOAT *b, const KxCOORDSYS *r,
                             const KxCOORDSYS *s);

/* ---- Fast angles ---- */
KX_EXPORT void KxCsHPBToFastAngle(KxFLOAT h, KxFLOAT p, KxFLOAT b, KxFLOAT *fh, KxFLOAT *fp,
                                  KxFLOAT *fb);
KX_EXPORT void KxCsHPBFromFastAngle(KxFLOAT *h, KxFLOAT *p, KxFLOAT *b, KxFLOAT fh, KxFLOAT fp,
                                    KxFLOAT fb);
KX_EXPORT void KxC_FastFromXYZ(const KxVECTOR *x, const KxVECTOR *y, const KxVECTOR *z, KxFLOAT *fh,
                               KxFLOAT *fp, KxFLOAT *fb);
KX_EXPORT void KxC_FastToXYZ(KxVECTOR *x, KxVECTOR *y, KxVECTOR *z, KxFLOAT fh, KxFLOAT fp,
                             KxFLOAT fb);
KX_EXPORT void KxCsSetFastAngles(KxFLOAT fh, KxFLOAT fp, KxFLOAT fb, const KxCOORDSYS *r,
                                 KxCOORDSYS *s);

/* ---- Polar coordinates relative to the axes of S ---- */
/* Normalises the caller's v in place. */
KX_EXPORT void KxCsVToPolar(KxFLOAT *h, KxFLOAT *p, KxFLOAT *len, KxVECTOR *v, const KxCOORDSYS *s);
KX_EXPORT void KxCsVFromPolar(KxVECTOR *v, KxFLOAT h, KxFLOAT p, KxFLOAT len, const KxCOORDSYS *s);
KX_EXPORT void KxCsPToPolar(KxFLOAT *h, KxFLOAT *p, KxFLOAT *len, const KxVECTOR *q,
                            const KxCOORDSYS *s);
KX_EXPORT void KxCsPFromPolar(KxVECTOR *q, KxFLOAT h, KxFLOAT p, KxFLOAT len, const KxCOORDSYS *s);

/* ---- Mapping between world and local coordinates ---- */
/* Local coordinates of q for orthonormal axes. */
KX_EXPORT KxVECTOR *KxCsMapV(KxVECTOR *out, const KxVECTOR *q, const KxCOORDSYS *s);
/* Local coordinates of q for orthogonal axes of any length (at least 1e-8). */
KX_EXPORT KxVECTOR *KxCsMapVExt(KxVECTOR *out, const KxVECTOR *q, const KxCOORDSYS *s);
KX_EXPORT KxVECTOR *KxCsUnmapV(KxVECTOR *out, const KxVECTOR *l, const KxCOORDSYS *s);
/* out must differ from c and s. */
KX_EXPORT KxCOORDSYS *KxCsMapCs(KxCOORDSYS *out, const KxCOORDSYS *c, const KxCOORDSYS *s);
/* out may be l but must differ from s. */
KX_EXPORT KxCOORDSYS *KxCsUnmapCs(KxCOORDSYS *out, const KxCOORDSYS *l, const KxCOORDSYS *s);

/* ---- Whole systems ---- */
KX_EXPORT void KxCSIdentity(KxCOORDSYS *s);
KX_EXPORT KxBOOL KxCsEq(const KxCOORDSYS *a, const KxCOORDSYS *b);
KX_EXPORT void KxCsNormalize(KxCOORDSYS *s);
/* Returns -1 when norm had to be flipped to keep the handedness, else 1. */
KX_EXPORT int KxCsNormalizeKeepSpin(KxCOORDSYS *s);
KX_EXPORT void KxCsRotate(KxCOORDSYS *s, KxFLOAT a1, KxFLOAT a2, KxFLOAT a3);
KX_EXPORT void KxCsFRotate2V(KxCOORDSYS *s, const KxVECTOR *a, const KxVECTOR *b,
                             const KxVECTOR *fallback);
KX_EXPORT void KxCsRemoveSkew(KxCOORDSYS *s);
KX_EXPORT void KxCsRemoveScale(KxCOORDSYS *s);
KX_EXPORT void KxCsRemoveRotation(KxCOORDSYS *s);

KX_EXPORT void KxCsPrint(const KxCOORDSYS *s);
/* orig, hor, vert and norm as KxVectorWrite/KxVectorRead (kxvector.h): 96
 * bytes. */
KX_EXPORT KxBOOL KxCsWrite(const KxCOORDSYS *s, KxOBJ file);
KX_EXPORT KxBOOL KxCsRead(KxCOORDSYS *s, KxOBJ file);

KX_END_DECLS

#endif
