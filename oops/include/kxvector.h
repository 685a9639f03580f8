/* 3- and 4-component vectors and the geometric constructions built on them.
 *
 * Conventions of the whole interface:
 * - The destination comes first and is returned, so that calls nest; a scalar
 *   stands between the destination and the vector it scales.
 * - A name with F after the leading V, C or V4 works in place on its first
 *   argument.
 * - VSub(d, a, b) and V4Sub(d, a, b) store b - a, the vector from a to b;
 *   VFSub(a, b) makes a = a - b and VSubF(a, b) makes a = b - a.
 * - Component-wise functions allow the destination to be one of the sources
 *   unless their comment says otherwise.
 * - Sums of products run in component order; boolean results are 1 or 0;
 *   component indices are 0 for x, 1 for y, 2 for z.
 * - A length not greater than the smallest positive normal double counts as
 *   zero for normalisation. */
#ifndef KXVECTOR_H
#define KXVECTOR_H

#include "kxtypes.h"

KX_BEGIN_DECLS

typedef struct KxVECTOR {
    KxFLOAT x, y, z;
} KxVECTOR;

/* May be handed to any function that takes a KxVECTOR, which sees x, y, z. */
typedef struct KxVECTOR4 {
    KxFLOAT x, y, z, w;
} KxVECTOR4;

/* ---- Construction and the shared vectors (read only) ---- */
KX_EXPORT KxVECTOR *VSet(KxVECTOR *d, KxFLOAT x, KxFLOAT y, KxFLOAT z);
KX_EXPORT const KxVECTOR *VIdentityX(void);
KX_EXPORT const KxVECTOR *VIdentityY(void);
KX_EXPORT const KxVECTOR *VIdentityZ(void);
KX_EXPORT const KxVECTOR *VIdentityO(void);

/* ---- Arithmetic of 3-vectors ---- */
KX_EXPORT KxVECTOR *VAdd(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VSub(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VFAdd(KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VFSub(KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VSubF(KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VMul(KxVECTOR *d, KxFLOAT s, const KxVECTOR *v);
KX_EXPORT KxVECTOR *VDiv(KxVECTOR *d, KxFLOAT s, const KxVECTOR *v);
KX_EXPORT KxVECTOR *VFMul(KxVECTOR *a, KxFLOAT s);
KX_EXPORT KxVECTOR *VFDiv(KxVECTOR *a, KxFLOAT s);
KX_EXPORT KxVECTOR *VNeg(KxVECTOR *a);
KX_EXPORT KxVECTOR *VSetNeg(KxVECTOR *d, const KxVECTOR *v);
KX_EXPORT KxVECTOR *CMul(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *CFMul(KxVECTOR *a, const KxVECTOR *b);
/* d = b / a component by component; zero components of the divisor a are
 * first set to 1 in the caller's vector. */
KX_EXPORT KxVECTOR *CDiv(KxVECTOR *d, KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VMid(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VInterpolate(KxVECTOR *d, KxFLOAT t, const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VCross(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *NormCross(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b);
/* d = (v . u) u for a unit direction u (the second argument). */
KX_EXPORT KxVECTOR *VComp(KxVECTOR *d, const KxVECTOR *u, const KxVECTOR *v);
/* d = v - (v . u) u for a unit direction u (the third argument). */
KX_EXPORT KxVECTOR *VOrtUnit(KxVECTOR *d, const KxVECTOR *v, const KxVECTOR *u);
/* As VOrtUnit with a normalised copy of w. */
KX_EXPORT KxVECTOR *VOrt(KxVECTOR *d, const KxVECTOR *v, const KxVECTOR *w);
KX_EXPORT KxVECTOR *CoDir(KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *OppDir(KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *VSwap(KxVECTOR *a, KxVECTOR *b);
KX_EXPORT KxFLOAT FSwap(KxFLOAT *p, KxFLOAT *q);
KX_EXPORT int ISwap(int *p, int *q);

/* ---- Scalars of 3-vectors ---- */
KX_EXPORT KxFLOAT PMul(const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxFLOAT PFMul(const KxVECTOR *v);
KX_EXPORT KxFLOAT VLen(const KxVECTOR *v);
KX_EXPORT KxFLOAT VDist(const KxVECTOR *a, const KxVECTOR *b);
/* Normalises v in place and returns its former length.  A zero length sets
 * x to 1 and keeps y and z; a vector with a NaN component is left as it is
 * and NaN is returned. */
KX_EXPORT KxFLOAT VNorm(KxVECTOR *v);
/* As VNorm, but a zero vector is left unchanged. */
KX_EXPORT KxFLOAT TNorm(KxVECTOR *v);
KX_EXPORT KxFLOAT AbsCos(const KxVECTOR *a, const KxVECTOR *b);

/* ---- Comparison and classification ---- */
KX_EXPORT KxBOOL VEq(const KxVECTOR *a, const KxVECTOR *b);
/* TRUE when every component differs by less than eps. */
KX_EXPORT KxBOOL VAEq(const KxVECTOR *a, const KxVECTOR *b, KxFLOAT eps);
/* TRUE when some component differs by more than eps. */
KX_EXPORT KxBOOL VCompare(const KxVECTOR *a, const KxVECTOR *b, KxFLOAT eps);
KX_EXPORT int VMaxComp(const KxVECTOR *v);
KX_EXPORT int VMinComp(const KxVECTOR *v);

/* Results of KxFindVecType: which components are nearly zero (below 1e-8). */
#define KxVT_X 1    /* along the x axis */
#define KxVT_Y 2    /* along the y axis */
#define KxVT_Z 4    /* along the z axis, also the null vector */
#define KxVT_XY 8   /* in the x-y plane */
#define KxVT_XZ 16  /* in the x-z plane */
#define KxVT_YZ 32  /* in the y-z plane */
#define KxVT_ANY 64 /* general direction */
KX_EXPORT int KxFindVecType(const KxVECTOR *v);

/* ---- 4-vectors ---- */
KX_EXPORT KxVECTOR4 *V4Set(KxVECTOR4 *d, KxFLOAT x, KxFLOAT y, KxFLOAT z, KxFLOAT w);
KX_EXPORT KxVECTOR4 *V4Add(KxVECTOR4 *d, const KxVECTOR4 *a, const KxVECTOR4 *b);
KX_EXPORT KxVECTOR4 *V4Sub(KxVECTOR4 *d, const KxVECTOR4 *a, const KxVECTOR4 *b);
KX_EXPORT KxVECTOR4 *V4FAdd(KxVECTOR4 *a, const KxVECTOR4 *b);
KX_EXPORT KxVECTOR4 *V4FSub(KxVECTOR4 *a, const KxVECTOR4 *b);
KX_EXPORT KxVECTOR4 *V4Mul(KxVECTOR4 *d, KxFLOAT s, const KxVECTOR4 *v);
KX_EXPORT KxVECTOR4 *V4FMul(KxVECTOR4 *a, KxFLOAT s);
KX_EXPORT KxFLOAT P4Mul(const KxVECTOR4 *a, const KxVECTOR4 *b);
KX_EXPORT KxFLOAT V4Len(const KxVECTOR4 *v);
KX_EXPORT KxFLOAT V4Norm(KxVECTOR4 *v);
/* d = v - (v . u) u; returns v . u. */
KX_EXPORT KxFLOAT V4OrtUnit(KxVECTOR4 *d, const KxVECTOR4 *v, const KxVECTOR4 *u);
KX_EXPORT KxBOOL V4AEq(const KxVECTOR4 *a, const KxVECTOR4 *b, KxFLOAT eps);
KX_EXPORT KxBOOL V4Cmp(const KxVECTOR4 *a, const KxVECTOR4 *b, KxFLOAT eps);
/* The 4-dimensional cross product, orthogonal to p, q and r. */
KX_EXPORT KxVECTOR4 *V4Cross(KxVECTOR4 *d, const KxVECTOR4 *p, const KxVECTOR4 *q,
                             const KxVECTOR4 *r);
KX_EXPORT KxVECTOR4 *V4ClipTo3D(KxVECTOR4 *d, const KxVECTOR *v);
KX_EXPORT void KxProjectTo3D(KxVECTOR4 *v, int n);
KX_EXPORT void KxLiftTo4D(KxVECTOR4 *v, int n);
KX_EXPORT void KxLiftTo4DCopy(KxVECTOR4 *d, const KxVECTOR4 *s, int n);
KX_EXPORT void KxConvertTo3D(KxVECTOR *d, const KxVECTOR4 *s, int n);

KX_EXPORT void KxVPrint(const KxVECTOR *v);

/* ---- Storage through a file object ----
 * Every storage function of the mathematics (vectors, matrices, coordinate
 * systems, colours) sends one KxFM_WRITEFLOAT or KxFM_READFLOAT per component,
 * in order, and stores nothing else: 8-byte doubles in the file object's byte
 * order (most significant byte first on a plain file).  TRUE when every
 * component went through; FALSE at the first one the file object refused,
 * which keeps its error number (KxRA_Error).  The later components are then
 * neither written nor read: a failed read leaves the components before it
 * read and the rest unchanged.  KxVector2 stores x and y of a KxVECTOR. */
KX_EXPORT KxBOOL KxVectorWrite(const KxVECTOR *v, KxOBJ file);
KX_EXPORT KxBOOL KxVectorRead(KxVECTOR *v, KxOBJ file);
KX_EXPORT KxBOOL KxVector2Write(const KxVECTOR *v, KxOBJ file);
KX_EXPORT KxBOOL KxVector2Read(KxVECTOR *v, KxOBJ file);
KX_EXPORT KxBOOL KxVector4Write(const KxVECTOR4 *v, KxOBJ file);
KX_EXPORT KxBOOL KxVector4Read(KxVECTOR4 *v, KxOBJ file);

/* ---- Bases and coordinates ---- */
/* Solves v = k1 b1 + k2 b2 + k3 b3 by elimination with b1.x as pivot; a
 * coefficient whose denominator is exactly 0 is not written. */
KX_EXPORT void LinComp(KxFLOAT *k1, KxFLOAT *k2, KxFLOAT *k3, const KxVECTOR *v, const KxVECTOR *b1,
                       const KxVECTOR *b2, const KxVECTOR *b3);
/* k[i] = coefficient of b[i] in v = k0 b0 + k1 b1 + k2 b2. */
KX_EXPORT void VLinComp(KxFLOAT *k, const KxVECTOR *v, const KxVECTOR *b);
/* Coordinates of v in the orthonormal basis axes[3]; d must not be v. */
KX_EXPORT KxVECTOR *VRot(KxVECTOR *d, const KxVECTOR *v, const KxVECTOR *axes);
KX_EXPORT KxVECTOR *VUnRot(KxVECTOR *d, const KxVECTOR *q, const KxVECTOR *axes);

/* ---- Normals and planes ---- */
KX_EXPORT KxVECTOR *QxNormal(KxVECTOR *d, const KxVECTOR *q1, const KxVECTOR *q2,
                             const KxVECTOR *q3);
/* Unit normal of a polygon of n points; d is not written when there is none. */
KX_EXPORT KxVECTOR *PlaneNormal(KxVECTOR *d, const KxVECTOR *points, int n);
KX_EXPORT KxVECTOR *V4PlaneNormal(KxVECTOR *d, const KxVECTOR4 *points, int n);
KX_EXPORT KxBOOL LinePlaneHit(KxVECTOR *d, const KxVECTOR *p, const KxVECTOR *dir,
                              const KxVECTOR *q, const KxVECTOR *nrm);
KX_EXPORT KxVECTOR *VPtoPlane(KxVECTOR *d, const KxVECTOR *p, const KxVECTOR *q,
                              const KxVECTOR *nrm);
KX_EXPORT KxVECTOR *VMirr(KxVECTOR *d, const KxVECTOR *p, const KxVECTOR *q, const KxVECTOR *nrm);

/* ---- Point sets and perpendiculars ---- */
KX_EXPORT KxVECTOR *VAverage(KxVECTOR *d, int n, const KxVECTOR *points);
KX_EXPORT KxVECTOR *V4Average(KxVECTOR *d, int n, const KxVECTOR4 *points);
KX_EXPORT KxFLOAT VRadius(const KxVECTOR *o, const KxVECTOR *points, int n);
KX_EXPORT KxFLOAT V4Radius(const KxVECTOR *o, const KxVECTOR4 *points, int n);
/* a: horizontal unit vector perpendicular to v; b = v x a.  a must not be v. */
KX_EXPORT void VGetPerpVect(const KxVECTOR *v, KxVECTOR *a, KxVECTOR *b);

/* ---- Angles between vectors ---- */
KX_EXPORT KxFLOAT FindAngle(const KxVECTOR *v, const KxVECTOR *ref, const KxVECTOR *side);
KX_EXPORT KxFLOAT FindAngleUnit(const KxVECTOR *v, const KxVECTOR *ref, const KxVECTOR *side);

/* ---- Ellipses and axes ---- */
/* d = cos t a + sin t b; d must not be a. */
KX_EXPORT KxVECTOR *AngleToVec(KxVECTOR *d, const KxVECTOR *a, const KxVECTOR *b, KxFLOAT t);
KX_EXPORT void KxVEllipse(KxVECTOR *out, int n, const KxVECTOR *o, const KxVECTOR *a,
                          const KxVECTOR *b);
KX_EXPORT KxFLOAT FindEllipticAngle(const KxVECTOR *p, const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT void KxOrthSys2(KxVECTOR *d1, KxVECTOR *d2, const KxVECTOR *a, const KxVECTOR *b);
KX_EXPORT KxVECTOR *KxOrthSys3(KxVECTOR *axes);

/* ---- Angle arithmetic ---- */
KX_EXPORT KxFLOAT KxAngleMod(KxFLOAT x);
KX_EXPORT KxFLOAT KxAngleDiv(KxFLOAT x);
KX_EXPORT KxFLOAT KxAngleDist(KxFLOAT a, KxFLOAT b);
KX_EXPORT KxFLOAT KxNearestAngle(KxFLOAT a, KxFLOAT r);

KX_END_DECLS

#ifdef __cplusplus
namespace kx {
/* VMid and VInterpolate by value, to the last bit the same, for callers that
 * make points by the thousand. */
inline KxVECTOR mid(const KxVECTOR &a, const KxVECTOR &b) {
    return KxVECTOR{0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z)};
}
inline KxVECTOR interpolate(KxFLOAT t, const KxVECTOR &a, const KxVECTOR &b) {
    const KxFLOAT s = 1 - t;
    return KxVECTOR{t * b.x + s * a.x, t * b.y + s * a.y, t * b.z + s * a.z};
}
} // namespace kx
#endif

#endif
