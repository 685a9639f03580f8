// Storage of vectors, matrices, coordinate systems and colours through a file
// object: each component is one typed double message, so the file object
// chooses the byte order and keeps the error of a refusal.  The && chains
// stop at the first component refused: later ones are neither written nor
// read.
#include "kxcolor.h"
#include "kxcoordsys.h"
#include "kxfile.h"
#include "kxmatrix.h"
#include "kxvector.h"

namespace {

// The direction follows the constness of the component: a const one is
// written, any other read.  The storage functions thus share one list of
// components per type for both directions.
bool move(KxOBJ file, const KxFLOAT &v) { return KxFileCall(file, KxFM_WRITEFLOAT, &v) != 0; }
bool move(KxOBJ file, KxFLOAT &v) { return KxFileCall(file, KxFM_READFLOAT, &v) != 0; }

template <class... C> KxBOOL each(KxOBJ file, C &...c) { return (move(file, c) && ...); }

template <class V> KxBOOL xy(V *v, KxOBJ file) { return each(file, v->x, v->y); }
template <class V> KxBOOL xyz(V *v, KxOBJ file) { return each(file, v->x, v->y, v->z); }
template <class V> KxBOOL xyzw(V *v, KxOBJ file) { return each(file, v->x, v->y, v->z, v->w); }
template <class C> KxBOOL rgb(C *c, KxOBJ file) { return each(file, c->r, c->g, c->b); }
template <class C> KxBOOL rgba(C *c, KxOBJ file) { return each(file, c->r, c->g, c->b, c->a); }

template <class M> KxBOOL rows(M *m, KxOBJ file) {
    for (auto &row : m->m)
        for (auto &e : row)
            if (!move(file, e)) return FALSE;
    return TRUE;
}

template <class S> KxBOOL axes(S *s, KxOBJ file) {
    return xyz(&s->orig, file) && xyz(&s->hor, file) && xyz(&s->vert, file) &&
           xyz(&s->norm, file);
}

} // namespace

extern "C" KxBOOL KxVectorWrite(const KxVECTOR *v, KxOBJ file) { return xyz(v, file); }
extern "C" KxBOOL KxVectorRead(KxVECTOR *v, KxOBJ file) { return xyz(v, file); }
extern "C" KxBOOL KxVector2Write(const KxVECTOR *v, KxOBJ file) { return xy(v, file); }
extern "C" KxBOOL KxVector2Read(KxVECTOR *v, KxOBJ file) { return xy(v, file); }
extern "C" KxBOOL KxVector4Write(const KxVECTOR4 *v, KxOBJ file) { return xyzw(v, file); }
extern "C" KxBOOL KxVector4Read(KxVECTOR4 *v, KxOBJ file) { return xyzw(v, file); }
extern "C" KxBOOL KxMxWrite(const KxMATRIX *m, KxOBJ file) { return rows(m, file); }
extern "C" KxBOOL KxMxRead(KxMATRIX *m, KxOBJ file) { return rows(m, file); }
extern "C" KxBOOL KxCsWrite(const KxCOORDSYS *s, KxOBJ file) { return axes(s, file); }
extern "C" KxBOOL KxCsRead(KxCOORDSYS *s, KxOBJ file) { return axes(s, file); }
extern "C" KxBOOL KxColorWrite(const KxCOLOR *c, KxOBJ file) { return rgba(c, file); }
extern "C" KxBOOL KxColorRead(KxCOLOR *c, KxOBJ file) { return rgba(c, file); }
extern "C" KxBOOL KxColor3Write(const KxCOLOR3 *c, KxOBJ file) { return rgb(c, file); }
extern "C" KxBOOL KxColor3Read(KxCOLOR3 *c, KxOBJ file) { return rgb(c, file); }
