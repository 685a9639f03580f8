// 4x4 matrices: access, products, application to points and directions,
// inversion with defined results for singular matrices, the normal matrix.
#include "kxmatrix.h"
#include "kxmathpriv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Count of elements that a row or column copy may move.
int clamp_count(int n) {
    return n < 0 ? 0 : n > 4 ? 4 : n;
}

// 2^e for -1022 <= e <= 1023, built directly: multiplying by it is exact.
KxFLOAT pow2(int e) {
    return std::bit_cast<KxFLOAT>(static_cast<uint64_t>(e + 1023) << 52);
}

// Exponent that brings the largest magnitude of a row or column into [1, 2),
// kept where 2^e and 2^-e are both normal; 0 for a zero or non-finite line,
// which is then left as it is.
int line_exponent(const KxFLOAT *first, int stride) {
    KxFLOAT m = 0;
    for (int i = 0; i < 4; i++) {
        const KxFLOAT a = std::fabs(first[i * stride]);
        if (a > m) m = a;
    }
    if (!(m > 0) || !std::isfinite(m)) return 0;
    const int biased = static_cast<int>(std::bit_cast<uint64_t>(m) >> 52);
    const int e = biased != 0 ? biased - 1023 : std::ilogb(m);
    return std::clamp(e, -1022, 1022);
}

// x 2^e for the sum of two line exponents.
KxFLOAT scale2(KxFLOAT x, int e) {
    return e >= -1022 && e <= 1023 ? x * pow2(e) : std::ldexp(x, e);
}

} // namespace

extern "C" KxBOOL KxMxEqual(const KxMATRIX *a, const KxMATRIX *b) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (!(a->m[r][c] == b->m[r][c])) return FALSE;
    return TRUE;
}

extern "C" KxBOOL KxMxAlmostEqual(const KxMATRIX *a, const KxMATRIX *b) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (std::fabs(a->m[r][c] - b->m[r][c]) > 1e-8) return FALSE;
    return TRUE;
}

extern "C" void KxMxColumnToVector(KxFLOAT *v, const KxMATRIX *m, int c, int n) {
    n = clamp_count(n);
    for (int k = 0; k < n; k++)
        v[k] = m->m[k][c];
}

extern "C" void KxMxVectorToColumn(const KxFLOAT *v, KxMATRIX *m, int c, int n) {
    n = clamp_count(n);
    for (int k = 0; k < n; k++)
        m->m[k][c] = v[k];
}

extern "C" void KxMxRowToVector(KxFLOAT *v, const KxMATRIX *m, int r, int n) {
    n = clamp_count(n);
    std::memmove(v, m->m[r], sizeof(KxFLOAT) * n);
}

extern "C" void KxMxVectorToRow(const KxFLOAT *v, KxMATRIX *m, int r, int n) {
    n = clamp_count(n);
    std::memmove(m->m[r], v, sizeof(KxFLOAT) * n);
}

extern "C" void KxMxNull(KxMATRIX *m) {
    for (auto &row : m->m)
        for (KxFLOAT &e : row)
            e = 0;
}

extern "C" void KxMxIdentity(KxMATRIX *m) {
    KxMxNull(m);
    for (int i = 0; i < 4; i++)
        m->m[i][i] = 1;
}

extern "C" void KxMxCopy(KxMATRIX *d, const KxMATRIX *s) {
    *d = *s;
}

extern "C" void KxMxTranspose(KxMATRIX *d, const KxMATRIX *s) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            d->m[i][j] = s->m[j][i];
}

extern "C" void KxMxConcat(KxMATRIX *d, const KxMATRIX *a, const KxMATRIX *b) {
    for (int i = 0; i < 4; i++) {
        const KxFLOAT *ai = a->m[i];
        for (int j = 0; j < 4; j++)
            d->m[i][j] = ((ai[0] * b->m[0][j] + ai[1] * b->m[1][j]) + ai[2] * b->m[2][j]) +
                         ai[3] * b->m[3][j];
    }
}

extern "C" void KxMxFConcat(KxMATRIX *a, const KxMATRIX *b) {
    KxMATRIX t;
    KxMxConcat(&t, a, b);
    *a = t;
}

extern "C" void KxMxTransform4(KxVECTOR4 *d, const KxMATRIX *m, const KxVECTOR4 *v) {
    const KxFLOAT x = v->x, y = v->y, z = v->z, w = v->w;
    KxFLOAT r[4];
    for (int k = 0; k < 4; k++) {
        const KxFLOAT *mk = m->m[k];
        r[k] = ((mk[0] * x + mk[1] * y) + mk[2] * z) + mk[3] * w;
    }
    V4Set(d, r[0], r[1], r[2], r[3]);
}

extern "C" void KxMxTransform(KxVECTOR *d, const KxMATRIX *m, const KxVECTOR *p) {
    const KxFLOAT x = p->x, y = p->y, z = p->z;
    const KxFLOAT w = ((x * m->m[3][0] + y * m->m[3][1]) + z * m->m[3][2]) + m->m[3][3];
    if (w == 0) {
        VSet(d, 0, 0, 0);
        return;
    }
    KxFLOAT r[3];
    for (int k = 0; k < 3; k++) {
        const KxFLOAT *mk = m->m[k];
        r[k] = (mk[3] + ((x * mk[0] + y * mk[1]) + z * mk[2])) / w;
    }
    VSet(d, r[0], r[1], r[2]);
}

extern "C" void KxMxFTransform(KxVECTOR *p, const KxMATRIX *m) {
    KxMxTransform(p, m, p);
}

extern "C" void KxMxTransformL(KxVECTOR *d, const KxMATRIX *m, const KxVECTOR *v) {
    const KxFLOAT x = v->x, y = v->y, z = v->z;
    KxFLOAT r[3];
    for (int k = 0; k < 3; k++) {
        const KxFLOAT *mk = m->m[k];
        r[k] = (mk[0] * x + mk[1] * y) + mk[2] * z;
    }
    VSet(d, r[0], r[1], r[2]);
}

extern "C" void KxMxFTransformL(KxVECTOR *v, const KxMATRIX *m) {
    KxMxTransformL(v, m, v);
}

extern "C" void KxMxDeform(KxVECTOR *d, KxFLOAT t, const KxMATRIX *m, const KxVECTOR *p) {
    KxVECTOR moved, step;
    KxMxTransform(&moved, m, p);
    VMul(&step, t, VSub(&moved, p, &moved));
    VAdd(d, p, &step);
}

// The inverse is built row by row from 4-dimensional cross products of the
// columns, each row divided by its own determinant; a determinant that is
// found (nearly) zero is clamped, so that every row has a defined value.
//
// The matrix is first equilibrated: every row and then every column is
// scaled by a power of two that brings its largest element into [1, 2).
// Scaling by powers of two is exact, so wherever nothing overflows or
// underflows the result is bit for bit that of the plain computation; but the
// singularity test then measures the determinant against the size of the
// elements, so that a well-conditioned matrix in very small or very large
// units is neither reported singular nor lost to overflow.
extern "C" KxBOOL KxMxInvert(KxMATRIX *d, const KxMATRIX *s) {
    KxMATRIX a = *s;
    int er[4], ec[4];
    for (int r = 0; r < 4; r++) {
        er[r] = line_exponent(&a.m[r][0], 1);
        if (er[r] == 0) continue;
        const KxFLOAT f = pow2(-er[r]);
        for (KxFLOAT &e : a.m[r])
            e = e * f;
    }
    for (int c = 0; c < 4; c++) {
        ec[c] = line_exponent(&a.m[0][c], 4);
        if (ec[c] == 0) continue;
        const KxFLOAT f = pow2(-ec[c]);
        for (auto &row : a.m)
            row[c] = row[c] * f;
    }

    KxVECTOR4 col[4], u[4];
    for (int j = 0; j < 4; j++)
        V4Set(&col[j], a.m[0][j], a.m[1][j], a.m[2][j], a.m[3][j]);
    for (int i = 0; i < 4; i++)
        V4Cross(&u[i], &col[(i + 1) & 3], &col[(i + 2) & 3], &col[(i + 3) & 3]);

    KxBOOL ok = TRUE;
    for (int i = 0; i < 4; i++) {
        KxFLOAT det = P4Mul(&col[i], &u[i]);
        if (std::fabs(det) < 1e-40) {
            ok = FALSE;
            if (V4Len(&u[i]) < 1e-40) {
                // No direction left orthogonal to the other columns: use the
                // column itself, sized like a regular row would be.
                KxFLOAT size = 1;
                for (int j = 0; j < 4; j++)
                    if (j != i) size = size * V4Len(&col[j]);
                u[i] = col[i];
                V4Norm(&u[i]);
                V4FMul(&u[i], size);
            }
            det = det >= 0 ? 1e-40 : -1e-40;
        }
        V4FMul(&u[i], 1 / det);
    }
    for (int i = 0; i < 4; i++) {
        const KxFLOAT *row = kxmath::comps(&u[i]);
        for (int j = 0; j < 4; j++)
            d->m[i][j] = scale2(row[j], -ec[i] - er[j]);
    }
    return ok;
}

extern "C" KxBOOL KxMxFInvert(KxMATRIX *m) {
    return KxMxInvert(m, m);
}

extern "C" void KxMxDelta(KxMATRIX *d, const KxMATRIX *a, const KxMATRIX *b) {
    KxMATRIX inv;
    KxMxInvert(&inv, a);
    KxMATRIX r;
    KxMxConcat(&r, b, &inv);
    *d = r;
}

extern "C" void KxMxNormal(KxMATRIX *d, const KxMATRIX *m) {
    auto a = [m](int r, int c) { return m->m[r][c]; };
    d->m[0][0] = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    d->m[0][1] = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    d->m[0][2] = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    d->m[1][0] = a(2, 1) * a(0, 2) - a(0, 1) * a(2, 2);
    d->m[1][1] = a(2, 2) * a(0, 0) - a(2, 0) * a(0, 2);
    d->m[1][2] = a(2, 0) * a(0, 1) - a(2, 1) * a(0, 0);
    d->m[2][0] = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    d->m[2][1] = a(0, 2) * a(1, 0) - a(1, 2) * a(0, 0);
    d->m[2][2] = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    d->m[0][3] = d->m[1][3] = d->m[2][3] = 0;
    d->m[3][0] = d->m[3][1] = d->m[3][2] = 0;
    d->m[3][3] = 1;
}

extern "C" KxBOOL KxMxPrint(const KxMATRIX *m) {
    for (const auto &row : m->m) {
        for (KxFLOAT e : row)
            std::printf("%.2f ", e); // the debug print's documented output
        std::printf("\n");          // documented output
    }
    return TRUE;
}
