/* 4x4 matrices, the builders of particular transformations, heading/pitch/
 * bank angles, the decomposed form of a matrix and quaternions.
 *
 * Conventions:
 * - Row-major: element (r, c) is m[r][c]; points are column vectors
 *   multiplied from the right, p' = M p; the translation of an affine matrix
 *   stands in the last column and its last row is (0, 0, 0, 1).
 * - KxMxConcat(d, A, B) stores A.B: B is applied to points first.  The
 *   KxMxConcat... builders replace M by M.B.
 * - The destination comes first, except KxMxVectorToColumn/KxMxVectorToRow
 *   (vector first), KxMxSpaceFromMatrix (matrix first) and the functions
 *   named KxQTo... and KxHPBFromXYZ (input first).
 * - KxMxConcat, KxMxTranspose and KxMxNormal need a destination other than
 *   their sources; every other function allows the destination to be a
 *   source.
 * - Rotations built here turn by minus the given angle in the right-hand
 *   sense about their axis.
 * - Angles (y-up): heading turns +z towards +x about y, positive pitch lowers
 *   the view direction, bank turns +x towards -y about the view direction;
 *   the rotation with columns X, Y, Z is Ry(h).Rx(p).Rz(-b). */
#ifndef KXMATRIX_H
#define KXMATRIX_H

#include "kxtypes.h"
#include "kxvector.h"

KX_BEGIN_DECLS

typedef struct KxMATRIX {
    KxFLOAT m[4][4];
} KxMATRIX;

/* The decomposed form of a matrix, laid out like a KxMATRIX.  The w of each
 * row is neither read nor written. */
typedef struct KxMXINTUI {
    KxVECTOR4 pos;   /* position x, y, z */
    KxVECTOR4 scale; /* lengths of the first three columns */
    KxVECTOR4 hpb;   /* heading, pitch, bank */
    KxVECTOR4 skew;  /* skew angle, skew direction heading and pitch */
} KxMXINTUI;

/* x, y, z, w with w last.  The rotation by the angle a about the unit axis u
 * (in the turning sense of KxMxRotateUnit) is (u sin(-a/2), cos(-a/2)). */
typedef KxVECTOR4 KxQUATERNION;

/* ---- Element access, comparison and copies ---- */
KX_EXPORT KxBOOL KxMxEqual(const KxMATRIX *a, const KxMATRIX *b);
/* FALSE as soon as an element pair differs by more than 1e-8. */
KX_EXPORT KxBOOL KxMxAlmostEqual(const KxMATRIX *a, const KxMATRIX *b);
/* Row and column copies of n (0 to 4) elements; v is a KxVECTOR (n = 3) or
 * a KxVECTOR4 (n = 4) seen as an array of KxFLOAT. */
KX_EXPORT void KxMxColumnToVector(KxFLOAT *v, const KxMATRIX *m, int c, int n);
KX_EXPORT void KxMxVectorToColumn(const KxFLOAT *v, KxMATRIX *m, int c, int n);
KX_EXPORT void KxMxRowToVector(KxFLOAT *v, const KxMATRIX *m, int r, int n);
KX_EXPORT void KxMxVectorToRow(const KxFLOAT *v, KxMATRIX *m, int r, int n);
KX_EXPORT void KxMxNull(KxMATRIX *m);
KX_EXPORT void KxMxIdentity(KxMATRIX *m);
KX_EXPORT void KxMxCopy(KxMATRIX *d, const KxMATRIX *s);
KX_EXPORT void KxMxTranspose(KxMATRIX *d, const KxMATRIX *s);

/* ---- Products and application ---- */
KX_EXPORT void KxMxConcat(KxMATRIX *d, const KxMATRIX *a, const KxMATRIX *b);
KX_EXPORT void KxMxFConcat(KxMATRIX *a, const KxMATRIX *b);
KX_EXPORT void KxMxTransform4(KxVECTOR4 *d, const KxMATRIX *m, const KxVECTOR4 *v);
/* The point divided by its transformed w; the zero vector when w is 0. */
KX_EXPORT void KxMxTransform(KxVECTOR *d, const KxMATRIX *m, const KxVECTOR *p);
KX_EXPORT void KxMxFTransform(KxVECTOR *p, const KxMATRIX *m);
/* A direction: the upper-left 3x3 block only. */
KX_EXPORT void KxMxTransformL(KxVECTOR *d, const KxMATRIX *m, const KxVECTOR *v);
KX_EXPORT void KxMxFTransformL(KxVECTOR *v, const KxMATRIX *m);
/* p moved the fraction t of the way to its transformed position. */
KX_EXPORT void KxMxDeform(KxVECTOR *d, KxFLOAT t, const KxMATRIX *m, const KxVECTOR *p);

/* ---- Inversion and derived matrices ---- */
/* FALSE when the matrix was found singular; d gets a defined result then too. */
KX_EXPORT KxBOOL KxMxInvert(KxMATRIX *d, const KxMATRIX *s);
KX_EXPORT KxBOOL KxMxFInvert(KxMATRIX *m);
/* d = B.inverse(A). */
KX_EXPORT void KxMxDelta(KxMATRIX *d, const KxMATRIX *a, const KxMATRIX *b);
/* Cofactor matrix of the upper-left 3x3: transforms surface normals (not
 * normalised). */
KX_EXPORT void KxMxNormal(KxMATRIX *d, const KxMATRIX *m);

KX_EXPORT KxBOOL KxMxPrint(const KxMATRIX *m);
/* The 16 elements row by row as doubles (see the storage functions in
 * kxvector.h): 128 bytes. */
KX_EXPORT KxBOOL KxMxWrite(const KxMATRIX *m, KxOBJ file);
KX_EXPORT KxBOOL KxMxRead(KxMATRIX *m, KxOBJ file);

/* ---- Builders ---- */
KX_EXPORT void KxMxTranslate(KxMATRIX *m, KxFLOAT x, KxFLOAT y, KxFLOAT z);
KX_EXPORT void KxMxConcatTranslate(KxMATRIX *m, KxFLOAT x, KxFLOAT y, KxFLOAT z);
KX_EXPORT void KxMxScale(KxMATRIX *m, KxFLOAT sx, KxFLOAT sy, KxFLOAT sz);
KX_EXPORT void KxMxConcatScale(KxMATRIX *m, KxFLOAT sx, KxFLOAT sy, KxFLOAT sz);
KX_EXPORT void KxMxRotateUnit(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre,
                              const KxVECTOR *axis);
KX_EXPORT void KxMxRotate(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre, const KxVECTOR *axis);
KX_EXPORT void KxMxConcatRotate(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre,
                                const KxVECTOR *axis);
KX_EXPORT void KxMxSkew(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre, const KxVECTOR *a,
                        const KxVECTOR *b);
KX_EXPORT void KxMxConcatSkew(KxMATRIX *m, KxFLOAT angle, const KxVECTOR *centre, const KxVECTOR *a,
                              const KxVECTOR *b);
KX_EXPORT void KxMxSkew3p(KxMATRIX *m, const KxVECTOR *p0, const KxVECTOR *p1, const KxVECTOR *p2);
/* Columns hor, vert, norm, origin: local coordinates to world coordinates. */
KX_EXPORT void KxMxSpace(KxMATRIX *m, const KxVECTOR *origin, const KxVECTOR *hor,
                         const KxVECTOR *vert, const KxVECTOR *norm);
KX_EXPORT void KxMxSpaceTranspose(KxMATRIX *m, const KxVECTOR *origin, const KxVECTOR *hor,
                                  const KxVECTOR *vert, const KxVECTOR *norm);
KX_EXPORT void KxMxSpaceFromMatrix(const KxMATRIX *m, KxVECTOR *origin, KxVECTOR *hor,
                                   KxVECTOR *vert, KxVECTOR *norm);
KX_EXPORT KxBOOL KxMxInvSpace(KxMATRIX *m, const KxVECTOR *origin, const KxVECTOR *hor,
                              const KxVECTOR *vert, const KxVECTOR *norm);
KX_EXPORT void KxMxSpaceRotation(KxMATRIX *m, const KxVECTOR *hor1, const KxVECTOR *vert1,
                                 const KxVECTOR *norm1, const KxVECTOR *hor2, const KxVECTOR *vert2,
                                 const KxVECTOR *norm2);
KX_EXPORT void KxMxSpaceWarp(KxMATRIX *m, const KxVECTOR *origin1, const KxVECTOR *hor1,
                             const KxVECTOR *vert1, const KxVECTOR *norm1, const KxVECTOR *origin2,
                             const KxVECTOR *hor2, const KxVECTOR *vert2, const KxVECTOR *norm2);
KX_EXPORT void KxMxOrthoWarp(KxMATRIX *m, const KxVECTOR *origin1, const KxVECTOR *hor1,
                             const KxVECTOR *vert1, const KxVECTOR *norm1, const KxVECTOR *origin2,
                             const KxVECTOR *hor2, const KxVECTOR *vert2, const KxVECTOR *norm2);
/* The rotation that takes a onto b; fallback is the axis for opposite
 * directions and should not be parallel to a. */
KX_EXPORT void KxMxRotate2V(KxMATRIX *m, const KxVECTOR *a, const KxVECTOR *b,
                            const KxVECTOR *fallback);
KX_EXPORT void KxMxRotate2VUnit(KxMATRIX *m, const KxVECTOR *a, const KxVECTOR *b,
                                const KxVECTOR *fallback);
KX_EXPORT void KxMxWarp2VUnit(KxMATRIX *m, const KxVECTOR *centre, const KxVECTOR *a,
                              const KxVECTOR *b, const KxVECTOR *fallback);
KX_EXPORT void KxMxOrthogonal(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1,
                              KxFLOAT z0, KxFLOAT z1);
KX_EXPORT void KxMxConcatOrthogonal(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1,
                                    KxFLOAT z0, KxFLOAT z1);
KX_EXPORT void KxMxOrtho(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1, KxFLOAT z0,
                         KxFLOAT z1);
KX_EXPORT void KxMxPerspective(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1,
                               KxFLOAT d, KxFLOAT z1);
KX_EXPORT void KxMxConcatPerspective(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1,
                                     KxFLOAT d, KxFLOAT z1);
KX_EXPORT void KxMxPersp(KxMATRIX *m, KxFLOAT x0, KxFLOAT x1, KxFLOAT y0, KxFLOAT y1, KxFLOAT z0,
                         KxFLOAT z1);
/* Projections onto the plane through p with normal n; both return p . n. */
KX_EXPORT KxFLOAT KxMxPlaneHitByDirection(KxMATRIX *m, const KxVECTOR *p, const KxVECTOR *n);
KX_EXPORT KxFLOAT KxMxPlaneHitBySource(KxMATRIX *m, const KxVECTOR *p, const KxVECTOR *n);

/* ---- Heading, pitch and bank; the decomposed form ---- */
/* Angle triples are KxVECTOR: x = heading, y = pitch, z = bank. */
KX_EXPORT void KxHPToDir(KxVECTOR *d, KxFLOAT h, KxFLOAT p);
/* Stores the heading of d and returns its pitch. */
KX_EXPORT KxFLOAT KxDirToHP(KxFLOAT *h, const KxVECTOR *d);
KX_EXPORT void KxHPBToXYZ(KxVECTOR *x, KxVECTOR *y, KxVECTOR *z, KxFLOAT h, KxFLOAT p, KxFLOAT b);
/* The angles of a frame from its X and Z axes (Y is not read). */
KX_EXPORT void KxHPBFromXYZ(const KxVECTOR *x, const KxVECTOR *y, const KxVECTOR *z, KxFLOAT *h,
                            KxFLOAT *p, KxFLOAT *b);
KX_EXPORT void KxChooseNearestHPB(KxVECTOR *t, const KxVECTOR *r);
/* prev may be null. */
KX_EXPORT void KxMxToIntui(KxMXINTUI *out, const KxMATRIX *m, const KxMXINTUI *prev);
KX_EXPORT void KxMxFromIntui(KxMATRIX *m, const KxMXINTUI *form);
KX_EXPORT void KxMxIntuiSpace(KxMATRIX *m);
KX_EXPORT void KxMxIntuiIdentity(KxMXINTUI *form);

/* ---- Quaternions ---- */
KX_EXPORT void KxAxAngleToQ(KxQUATERNION *q, const KxVECTOR *axis, KxFLOAT angle);
/* Stores a unit axis and returns the angle. */
KX_EXPORT KxFLOAT KxQToAxAngle(const KxQUATERNION *q, KxVECTOR *axis);
KX_EXPORT void KxQToMatrix(const KxQUATERNION *q, KxMATRIX *m);
KX_EXPORT void KxMatrixToQ(KxQUATERNION *q, const KxMATRIX *m);
/* Normalises q in place first. */
KX_EXPORT void KxQToHPB(KxQUATERNION *q, KxVECTOR *hpb);
KX_EXPORT void KxHPBToQ(KxQUATERNION *q, const KxVECTOR *hpb);
KX_EXPORT KxFLOAT KxHPBToAxAngle(KxVECTOR *axis, const KxVECTOR *hpb);
/* Normalises the caller's axis in place first. */
KX_EXPORT void KxAxAngleToHPB(KxVECTOR *hpb, KxVECTOR *axis, KxFLOAT angle);
KX_EXPORT KxBOOL KxTestQ(void);

KX_END_DECLS

#endif
