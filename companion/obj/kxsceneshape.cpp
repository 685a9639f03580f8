// The scene shapes of the object library: recorded rows under the primitive
// (or the level and 514), whose attributes a scene reader sets and the dump
// shows, and the spline surface made from a row of points.
#include "kxobj.h"
#include "kxregister.h"

namespace {

// Vectors idents first..last, then doubles.
#define KX_VECTORS2(a, b) {a, KxRK_VECTOR}, {b, KxRK_VECTOR}
#define KX_VECTORS4(a) {a, KxRK_VECTOR}, {a + 1, KxRK_VECTOR}, {a + 2, KxRK_VECTOR}, {a + 3, KxRK_VECTOR}
// Ten consecutive idents from a: KX_VECTORS10(172500) gives 172500 to 172503, 172504 to 172507,
// then 172508 and 172509. The next free ident is a + 10, which is where the doubles of the
// cylinder table start.
#define KX_VECTORS10(a) KX_VECTORS4(a), KX_VECTORS4(a + 4), KX_VECTORS2(a + 8, a + 9)

// Each of these tables pairs an attribute ident with the kind of value it holds, and reaches the
// recorder through the row of the same shape below. A new attribute needs only an entry here,
// since the row takes its length from the array.
const KxRECORDERKIND rectangle_kinds[] = {KX_VECTORS4(151501), {151506, KxRK_WORD}};
const KxRECORDERKIND cube_kinds[] = {KX_VECTORS4(152501)};
const KxRECORDERKIND cutpyramid_kinds[] = {KX_VECTORS4(156501), KX_VECTORS2(156505, 156506)};
const KxRECORDERKIND ellipse_kinds[] = {KX_VECTORS2(159501, 159502), {159503, KxRK_VECTOR},
                                        {159504, KxRK_DOUBLE}, {159505, KxRK_DOUBLE}};
// The first vector is 172500 here but 173501 in the cone table, so the base passed to the macro
// can't be carried over from one shape to the next. KxQDA_KeepAngles is a shared ident that also
// stands in the altcylinder and altellipse tables.
const KxRECORDERKIND cylinder_kinds[] = {KX_VECTORS10(172500), {172510, KxRK_DOUBLE},
                                         {172511, KxRK_DOUBLE}, {KxQDA_KeepAngles, KxRK_WORD}};
const KxRECORDERKIND cone_kinds[] = {KX_VECTORS4(173501), KX_VECTORS2(173505, 173506),
                                     {173507, KxRK_VECTOR}, {173508, KxRK_DOUBLE},
                                     {173509, KxRK_DOUBLE}};
const KxRECORDERKIND cutcone_kinds[] = {KX_VECTORS10(175501), {175511, KxRK_DOUBLE},
                                        {175512, KxRK_DOUBLE}};
const KxRECORDERKIND hyperbol_kinds[] = {KX_VECTORS10(177501), {177511, KxRK_DOUBLE},
                                         {177512, KxRK_DOUBLE}};
const KxRECORDERKIND ellipseg_kinds[] = {KX_VECTORS10(179501), {179511, KxRK_DOUBLE},
                                         {179512, KxRK_DOUBLE}};
// Idents need not share one number range: 301502 stands beside two from the 501 range.
const KxRECORDERKIND offset_kinds[] = {{501500, KxRK_VECTOR}, {501502, KxRK_WORD},
                                       {301502, KxRK_WORD}};
const KxRECORDERKIND triset_kinds[] = {{KxTSA_VertexCount, KxRK_WORD}, {KxTSA_Vertices, KxRK_ARRAY},
                                       {KxTSA_FaceCount, KxRK_WORD}, {KxTSA_Faces, KxRK_ARRAY}};
// spline_from_points sets the first five of these at creation and leaves 128512 and 128513 unset.
const KxRECORDERKIND spline_kinds[] = {{KxSPA_CountU, KxRK_WORD}, {KxSPA_CountV, KxRK_WORD},
                                       {KxSPA_OrderU, KxRK_WORD}, {KxSPA_OrderV, KxRK_WORD},
                                       {KxSPA_Points, KxRK_ARRAY}, {128512, KxRK_WORD},
                                       {128513, KxRK_WORD}};
const KxRECORDERKIND altrect_kinds[] = {KX_VECTORS4(515500)};
const KxRECORDERKIND altcylinder_kinds[] = {KX_VECTORS10(520500), {520510, KxRK_DOUBLE},
                                            {520511, KxRK_DOUBLE}, {KxQDA_KeepAngles, KxRK_WORD}};
const KxRECORDERKIND altellipse_kinds[] = {KX_VECTORS2(524500, 524501), {524502, KxRK_VECTOR},
                                           {524510, KxRK_DOUBLE}, {524511, KxRK_DOUBLE},
                                           {KxQDA_KeepAngles, KxRK_WORD}};
const KxRECORDERKIND altcoord_kinds[] = {KX_VECTORS4(131501)};

#undef KX_VECTORS2
#undef KX_VECTORS4
#undef KX_VECTORS10

// The parameter is a reference to an array, so N is deduced from the initialiser; a plain pointer
// would not compile. For rectangle_kinds it gives 5, four vectors and one word.
template <size_t N> constexpr int count(const KxRECORDERKIND (&)[N]) {
    return static_cast<int>(N);
}

// A spline surface of one row of n points of the given order, from the
// caller's vectors (copied); null when there are fewer points than the
// order asks.
KxTAGDATA spline_from_points(KxTAGDATA n, KxTAGDATA order, KxTAG *points) {
    // Four points of order 4 pass, three of order 4 answer 0. Order 0 needs its own test, because
    // no count is below it.
    if (n < order || order == 0) return 0;
    return kx::word(KxObjectCreate(KxSPLINE_CLID, KxSPA_CountU, n, KxSPA_CountV, 1, KxSPA_OrderU,
                                   order, KxSPA_OrderV, order, KxSPA_Points, points, KxTAG_END));
}

// The from-points message is answered only on the class record, as it makes a new object and needs
// no instance. There p1 is the point count, p2 the order, and tags is the address of the vectors,
// not a tag list. Sent to an instance, the same number goes to the recorder like any other
// message.
KxTAGDATA spline_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxSPM_FROMPOINTS && KxIsClassRecord(obj)) return spline_from_points(p1, p2, tags);
    return KxRecorderDispatch(cl, obj, msg, p1, p2, tags);
}

// One registration slot per row, 0 to 16. The rows keep addresses into this array, so it has to
// have static lifetime and grow whenever a row is added.
kx::ClassRegistration regs[17];

// n picks the slot in regs and must differ from row to row, or two classes would share one
// registration. A null proc is for shapes with no messages of their own; only the spline passes
// one.
#define KX_ROW(id, super, name, kinds, base, n, proc)                                             \
    KxRECORDERROW { id, super, name, kinds, count(kinds), base, proc, 0, &regs[n] }
// For a class that adds no attributes: a null table goes with a count of 0.
#define KX_BARE(id, super, name, base, n)                                                         \
    KxRECORDERROW { id, super, name, nullptr, 0, base, nullptr, 0, &regs[n] }

// One row each, in the order registered.
const KxRECORDERROW rows[] = {
    KX_ROW(KxRECTANGLE_CLID, KxPRIMITIVE_CLID, "kxrectangle", rectangle_kinds, KxRegisterPrimitiveClass, 0, nullptr),
    KX_ROW(KxCUBE_CLID, KxPRIMITIVE_CLID, "kxcube", cube_kinds, KxRegisterPrimitiveClass, 1, nullptr),
    KX_ROW(KxCUTPYRAMID_CLID, KxPRIMITIVE_CLID, "kxcutpyramid", cutpyramid_kinds, KxRegisterPrimitiveClass, 2, nullptr),
    KX_ROW(KxELLIPSE_CLID, KxPRIMITIVE_CLID, "kxellipse", ellipse_kinds, KxRegisterPrimitiveClass, 3, nullptr),
    KX_ROW(KxCYLINDER_CLID, KxPRIMITIVE_CLID, "kxcylinder", cylinder_kinds, KxRegisterPrimitiveClass, 4, nullptr),
    KX_ROW(KxCONE_CLID, KxPRIMITIVE_CLID, "kxcone", cone_kinds, KxRegisterPrimitiveClass, 5, nullptr),
    KX_ROW(KxCUTCONE_CLID, KxPRIMITIVE_CLID, "kxcutcone", cutcone_kinds, KxRegisterPrimitiveClass, 6, nullptr),
    KX_ROW(KxHYPERBOL_CLID, KxPRIMITIVE_CLID, "kxhyperbol", hyperbol_kinds, KxRegisterPrimitiveClass, 7, nullptr),
    KX_ROW(KxELLIPSEG_CLID, KxPRIMITIVE_CLID, "kxellipseg", ellipseg_kinds, KxRegisterPrimitiveClass, 8, nullptr),
    KX_ROW(KxOFFSET_CLID, KxPRIMITIVE_CLID, "kxoffset", offset_kinds, KxRegisterPrimitiveClass, 9, nullptr),
    KX_ROW(KxTRISET_CLID, KxPRIMITIVE_CLID, "kxtriset", triset_kinds, KxRegisterPrimitiveClass, 10, nullptr),
    KX_ROW(KxSPLINE_CLID, KxPRIMITIVE_CLID, "kxspline", spline_kinds, KxRegisterPrimitiveClass, 11, spline_dispatch),
    KX_BARE(KxWRAPLEVEL_CLID, KxLEVEL_CLID, "kxwraplevel", KxRegisterLevelClass, 12),
    KX_ROW(KxALTRECTANGLE_CLID, KxMATPRIM_CLID, "kxaltrectangle", altrect_kinds, KxRegisterMatPrimClass, 13, nullptr),
    KX_ROW(KxALTCYLINDER_CLID, KxMATPRIM_CLID, "kxaltcylinder", altcylinder_kinds, KxRegisterMatPrimClass, 14, nullptr),
    KX_ROW(KxALTELLIPSE_CLID, KxMATPRIM_CLID, "kxaltellipse", altellipse_kinds, KxRegisterMatPrimClass, 15, nullptr),
    KX_ROW(KxALTCOORD_CLID, KxMATPRIM_CLID, "kxaltcoord", altcoord_kinds, KxRegisterMatPrimClass, 16, nullptr),
};

#undef KX_ROW
#undef KX_BARE

} // namespace

extern "C" int KxRegisterSceneShapeClasses(KxAPP *app) {
    // The single & runs all four registrations even when one fails, where && would stop at the
    // first 0. Their order among themselves is not fixed by the language, so none may count on
    // another having run before it.
    int ok = KxRegisterPolyhedronClass(app) & KxRegisterPolymidClass(app) &
             KxRegisterPointClass(app) & KxRegisterCameraClass(app);
    // A failed row doesn't end the loop: the later rows are still tried, and the result stays 0.
    for (const KxRECORDERROW &row : rows) ok &= KxRegisterRecorderRow(app, &row);
    return ok;
}
