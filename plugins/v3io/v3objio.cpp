// Object records of a version-3 scene file: the record header, the type
// readers that make the host's objects, the record's tag list and its
// subtree of child records.
#include "v3read.h"
#include "kxiff.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxvector.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

using kx::v3::read_c4;
using kx::v3::read_f64;
using kx::v3::read_i16;
using kx::v3::read_i32;
using kx::v3::read_i8;
using kx::v3::read_v3;

namespace {

constexpr const char *kModule = "v3objio";
// The positions these reports have always carried in the error log.
constexpr int kLineUnknownTag = 294;
constexpr int kLineTooManyTags = 375;
constexpr int kLineUnsupported = 1608;

// A tree of records deeper than this is refused: it is read with a stack of
// its own, so the limit bounds memory, not the thread's stack.
constexpr KxULONG kMaxLevels = 1000;
// A creation takes at most this many of a reader's items.
constexpr int kMaxItems = 63;

// Attribute word.
constexpr KxULONG kWire = 0x10000000;
constexpr KxULONG kAlternative = 0x800;
// Record flags.
constexpr KxUBYTE kSibling = 0x01, kChildren = 0x02, kColour = 0x04, kTags = 0x08;

constexpr KxULONG kSmat = KxIFF_ID('S', 'M', 'A', 'T');
constexpr KxTAGDATA kMaterialBase = 792;

struct Record {
    char name[17]; // the 16 bytes of the field, terminated
    KxUBYTE flags;
    KxUWORD type;
    KxULONG attributes;
    bool has_colour;
    KxCOLOR colour;
};

// Each byte of a colour word over 255, divided once here rather than three
// times a record.
constexpr auto kByteFraction = [] {
    std::array<KxFLOAT, 256> f{};
    for (int i = 0; i < 256; ++i) f[static_cast<size_t>(i)] = i / 255.0;
    return f;
}();

KxULONG be32(const KxUBYTE *b) {
    return KxULONG{b[0]} << 24 | KxULONG{b[1]} << 16 | KxULONG{b[2]} << 8 | b[3];
}

KxTAGDATA send(KxOBJ target, KxULONG msg, KxOBJ argument = nullptr) {
    return KxSendMsgA(target, msg, 0, 0, reinterpret_cast<KxTAG *>(argument));
}

// The record's flag bits and the primitive's flag bits they become.
constexpr KxULONG kFlagMap[][2] = {{0x01, 0x08},  {0x02, 0x20},       {0x04, 0x40},
                                   {0x10, 0x200}, {0x200000, 0x10000}, {0x400000, 0x20000}};

// The record's flag bits as the primitive's flag word has them: each group
// of bits moves by one shift, a record's every time.
constexpr KxULONG convert_flags(KxULONG a) {
    return (a & 0x01) << 3 | (a & 0x06) << 4 | (a & 0x10) << 5 | (a & 0x600000) >> 5;
}

// The shifts above say what the map says, bit for bit.
constexpr bool flags_follow_map() {
    for (int bit = 0; bit < 32; ++bit) {
        const KxULONG a = KxULONG{1} << bit;
        KxULONG want = 0;
        for (const auto &m : kFlagMap)
            if (a & m[0]) want |= m[1];
        if (convert_flags(a) != want) return false;
    }
    return true;
}
static_assert(flags_follow_map());

// Creates an object of clid with the record's name, its converted flag word
// and the reader's items (up to an END, or up to and with a MORE).
KxOBJ createprim(KxCLID clid, KxULONG attributes, const char *name,
                 std::initializer_list<KxTAG> items) {
    KxTAG list[2 + kMaxItems + 1];
    list[0] = {KxRA_Name, kx::word(name)};
    list[1] = {KxPRA_Flags, convert_flags(attributes)};
    int n = 2;
    for (const KxTAG &item : items) {
        if (item.ident == KxTAG_END) break;
        if (n - 2 == kMaxItems) {
            kx::v3::report(kModule, kLineTooManyTags, "too many tags");
            break;
        }
        list[n++] = item;
        if (item.ident == KxTAG_MORE) break;
    }
    list[n] = {KxTAG_END, 0};
    KxOBJ obj = KxObjectCreateA(clid, list);
    // The kernel or the class has said why.
    if (!obj) kx::v3::mark_reported();
    return obj;
}

// The wire block: read and dropped.  Its counts are held against what the
// chunk has left before anything is read for them.
bool read_wire(KxOBJ file) {
    KxWORD counts[3];
    KxLONG long_count;
    if (!read_i16(counts, 3, file) || !read_i32(&long_count, 1, file)) return false;
    const std::uint64_t vertices = static_cast<KxUWORD>(counts[0]);
    std::uint64_t indices = static_cast<KxUWORD>(counts[1]);
    if (indices == 0) indices = static_cast<KxULONG>(long_count);
    const std::uint64_t n = vertices * sizeof(KxVECTOR) + indices * 2;
    return n <= kx::v3::bytes_left(file) && kx::v3::drop(file, n);
}

bool wire_if_any(const Record &r, KxOBJ file) {
    return !(r.attributes & kWire) || read_wire(file);
}

// Reading the payload.  Before a fixed part or an array is read, its size
// in the file is held against what the chunk has left, so that a record
// that would run past its chunk fails before its object is made, and no
// count read from the file asks for memory the chunk cannot fill.
bool fits(KxOBJ file, std::uint64_t bytes) { return bytes <= kx::v3::bytes_left(file); }

bool vectors(KxOBJ file, KxVECTOR *v, KxULONG n) {
    return fits(file, std::uint64_t{n} * sizeof(KxVECTOR)) && read_v3(v, n, file);
}

// Lattice data: per entry 4 vectors, a double and a 32-bit word; dropped.
constexpr std::uint64_t kLatticeEntry = 4 * sizeof(KxVECTOR) + sizeof(KxFLOAT) + 4;

bool drop_checked(KxOBJ file, std::uint64_t bytes) {
    return fits(file, bytes) && kx::v3::drop(file, bytes);
}

// A block of memory the reader owns until it is done with it.
class Block {
  public:
    Block() = default;
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    ~Block() {
        if (p_) KxFreeMem(p_, static_cast<long>(size_));
    }
    // bytes more than a long can say are refused like a shortage.
    bool allocate(std::uint64_t bytes, KxULONG flags = 0) {
        if (bytes == 0) return true;
        if (bytes > 0x7fffffff) return false;
        p_ = KxAllocMem(static_cast<long>(bytes), flags);
        if (!p_) kx::v3::mark_reported();
        size_ = bytes;
        return p_ != nullptr;
    }
    template <class T> T *as() const { return static_cast<T *>(p_); }

  private:
    void *p_ = nullptr;
    std::uint64_t size_ = 0;
};

// n vectors read from the file into a block of their own.
bool read_points(KxOBJ file, std::uint64_t n, Block *points) {
    if (!fits(file, n * sizeof(KxVECTOR))) return false;
    if (!points->allocate(n * sizeof(KxVECTOR))) return false;
    return read_v3(points->as<KxVECTOR>(), static_cast<KxULONG>(n), file);
}

constexpr KxULONG kWrap = 0x08;
constexpr KxULONG kKeepAngles = 0x1000;
constexpr KxULONG kCurvePolygon = 0x100000;
constexpr KxULONG kColourTag = KxTYPEDTAG('C', KxPRA_Color);
constexpr KxFLOAT kFullTurn = 6.283185307179586;

KxTAG colour_item(const Record &r) {
    return r.has_colour ? KxTAG{kColourTag, kx::word(&r.colour)} : KxTAG{KxTAG_IGNORE, 0};
}

KxTAG vec(KxULONG ident, const KxVECTOR &v) { return {ident, kx::word(&v)}; }
KxTAG dbl(KxULONG ident, const KxFLOAT &d) { return {ident, kx::word(&d)}; }

KxVECTOR sum(const KxVECTOR &a, const KxVECTOR &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The wrapper of bit 0x08 holding shape, made by make(); the wrapper is the
// record's object.  A shape that cannot be made takes its wrapper with it.
template <class Make> KxOBJ wrapped(const Record &r, Make make) {
    KxOBJ wrapper = createprim(KxWRAPLEVEL_CLID, r.attributes, r.name, {});
    if (!wrapper) return nullptr;
    KxOBJ shape = make();
    if (!shape) {
        KxObjectDelete(wrapper);
        return nullptr;
    }
    if (!send(wrapper, KxLVM_ADDCHILD, shape)) {
        KxObjectDelete(shape);
        KxObjectDelete(wrapper);
        kx::v3::mark_reported();
        return nullptr;
    }
    return wrapper;
}

// The type readers: each reads its payload and makes the record's object.
struct Reading {
    const Record &r;
    KxOBJ file;
    const V3ReadContext *ctx;
};
using TypeReader = bool (*)(const Reading &in, KxOBJ *result);

bool KxReadLevel(const Reading &in, KxOBJ *result) {
    if (!wire_if_any(in.r, in.file)) return false;
    *result = createprim(KxLEVEL_CLID, in.r.attributes, in.r.name, {{KxLVA_Kind, in.r.type == 1}});
    return *result != nullptr;
}

bool KxReadSymLink(const Reading &in, KxOBJ *result) {
    if (!wire_if_any(in.r, in.file)) return false;
    *result = createprim(KxLEVEL_CLID, in.r.attributes, "Links not supported", {});
    return *result != nullptr;
}

bool KxReadAttr(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    if (r.attributes & kAlternative)
        *result = createprim(KxATTRPRIM_CLID, r.attributes, r.name,
                             {{KxMPA_MaterialClass, kMaterialBase}, {KxAPA_Value, 0}});
    else
        *result = createprim(KxLEVEL_CLID, r.attributes, r.name, {});
    return *result != nullptr;
}

// Types 10 and 12.
bool KxReadRectangle(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR c[4];
    if (!vectors(in.file, c, 4) || !wire_if_any(r, in.file)) return false;
    const KxULONG a = r.attributes;
    if (a & kAlternative) {
        const KxVECTOR c03 = sum(c[0], c[3]);
        *result = createprim(KxALTRECTANGLE_CLID, a, r.name,
                             {{KxMPA_MaterialClass, kMaterialBase}, vec(515500, c[0]), vec(515501, c[1]),
                              vec(515502, c[2]), vec(515503, c03), colour_item(r)});
    } else if (a & kWrap) {
        *result = wrapped(r, [&] {
            return createprim(KxRECTANGLE_CLID, a, r.name,
                              {vec(151501, c[0]), vec(151502, c[1]), vec(151503, c[2]),
                               {151506, a & 0x20}, colour_item(r)});
        });
    } else {
        // The second and third corners in orientation order: the fourth
        // says which side is up.
        KxVECTOR d1, d2, d3, n;
        VSub(&d1, &c[0], &c[1]);
        VSub(&d2, &c[0], &c[2]);
        VSub(&d3, &c[0], &c[3]);
        const bool swap = PMul(VCross(&n, &d1, &d2), &d3) > 0;
        *result = createprim(KxRECTANGLE_CLID, a, r.name,
                             {vec(151501, c[0]), vec(151502, c[swap ? 2 : 1]),
                              vec(151503, c[swap ? 1 : 2]), colour_item(r)});
    }
    return *result != nullptr;
}

bool KxReadCube(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR c[4];
    if (!vectors(in.file, c, 4) || !wire_if_any(r, in.file)) return false;
    const KxVECTOR c03 = sum(c[0], c[3]);
    auto make = [&] {
        return createprim(KxCUBE_CLID, r.attributes, r.name,
                          {vec(152501, c[0]), vec(152502, c[1]), vec(152503, c[2]),
                           vec(152504, c03), colour_item(r)});
    };
    *result = (r.attributes & kWrap) ? wrapped(r, make) : make();
    return *result != nullptr;
}

bool KxReadCutPyramid(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR c[6];
    if (!vectors(in.file, c, 6) || !wire_if_any(r, in.file)) return false;
    *result = createprim(KxCUTPYRAMID_CLID, r.attributes, r.name,
                         {vec(156501, c[0]), vec(156502, c[1]), vec(156503, c[2]), vec(156504, c[3]),
                          vec(156505, c[4]), vec(156506, c[5]), colour_item(r)});
    return *result != nullptr;
}

// The head of types 14, 15 and 16: the count, two unused words, a vector.
bool polygon_head(const Reading &in, KxULONG *n, KxVECTOR *a) {
    KxWORD w[3];
    if (!fits(in.file, 6 + sizeof(KxVECTOR)) || !read_i16(w, 3, in.file) || !read_v3(a, 1, in.file))
        return false;
    *n = static_cast<KxUWORD>(w[0]);
    return wire_if_any(in.r, in.file);
}

// Polygons, polyhedra and polymids are made with their tags directly.
KxOBJ create_direct(KxCLID clid, const Record &r, std::initializer_list<KxTAG> items,
                    bool flags = true) {
    KxTAG list[16];
    int n = 0;
    list[n++] = {KxRA_Name, kx::word(r.name)};
    if (flags) list[n++] = {KxPRA_Flags, convert_flags(r.attributes)};
    for (const KxTAG &t : items) list[n++] = t;
    list[n++] = colour_item(r);
    list[n] = {KxTAG_END, 0};
    KxOBJ obj = KxObjectCreateA(clid, list);
    if (!obj) kx::v3::mark_reported();
    return obj;
}

bool KxReadPolygon(const Reading &in, KxOBJ *result) {
    KxULONG n;
    KxVECTOR unused;
    Block points;
    if (!polygon_head(in, &n, &unused) || !read_points(in.file, n, &points)) return false;
    if (in.r.attributes & kCurvePolygon) {
        *result = reinterpret_cast<KxOBJ>(KxSendClassMsgA(
            KxSPLINE_CLID, KxSPM_FROMPOINTS, n, 4, reinterpret_cast<KxTAG *>(points.as<KxVECTOR>())));
    } else {
        *result = create_direct(KxPOLYGON_CLID, in.r,
                                {{KxPGA_Points, kx::word(points.as<KxVECTOR>())}, {KxPGA_Count, n}});
    }
    return *result != nullptr;
}

bool KxReadPolyhedron(const Reading &in, KxOBJ *result) {
    KxULONG n;
    KxVECTOR a;
    Block points;
    if (!polygon_head(in, &n, &a) || !read_points(in.file, n, &points)) return false;
    // The apex is held relative to the first point; without one, as read.
    const KxVECTOR apex = n ? sum(a, points.as<KxVECTOR>()[0]) : a;
    *result = create_direct(KxPOLYHEDRON_CLID, in.r,
                            {{KxPGA_Points, kx::word(points.as<KxVECTOR>())}, {KxPGA_Count, n},
                             vec(KxPHA_Apex, apex)});
    return *result != nullptr;
}

bool KxReadPolymid(const Reading &in, KxOBJ *result) {
    KxULONG n;
    KxVECTOR a;
    Block points;
    if (!polygon_head(in, &n, &a) || !read_points(in.file, n, &points)) return false;
    *result = create_direct(KxPOLYMID_CLID, in.r,
                            {{KxPGA_Points, kx::word(points.as<KxVECTOR>())}, {KxPGA_Count, n},
                             vec(KxPMA_Apex, a)});
    return *result != nullptr;
}

bool KxReadCutPolymid(const Reading &in, KxOBJ *result) {
    KxWORD count;
    KxLONG unused;
    Block points;
    if (!fits(in.file, 6) || !read_i16(&count, 1, in.file) || !read_i32(&unused, 1, in.file) ||
        !wire_if_any(in.r, in.file))
        return false;
    const KxULONG n = 2u * static_cast<KxUWORD>(count);
    if (!read_points(in.file, n, &points)) return false;
    *result = createprim(KxCURVE_CLID, in.r.attributes, "Polymid not ready yet",
                         {{KxCVA_Count, n}, {KxCVA_Order, 2},
                          {KxCVA_Vectors, kx::word(points.as<KxVECTOR>())}, {KxCVA_Closed, 1},
                          colour_item(in.r)});
    return *result != nullptr;
}

bool KxReadEllipse(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR v[4]; // C, A, B, N
    KxWORD unused;
    KxFLOAT angle[2];
    if (!fits(in.file, 4 * sizeof(KxVECTOR) + 2 + 2 * sizeof(KxFLOAT)) || !read_v3(v, 4, in.file) ||
        !read_i16(&unused, 1, in.file) || !read_f64(angle, 2, in.file) || !wire_if_any(r, in.file))
        return false;
    const KxULONG keep = r.attributes & kKeepAngles;
    if (r.attributes & kAlternative) {
        *result = createprim(KxALTELLIPSE_CLID, r.attributes, r.name,
                             {{KxMPA_MaterialClass, kMaterialBase}, vec(524500, v[0]), vec(524501, v[1]),
                              vec(524502, v[2]), dbl(524510, angle[0]), dbl(524511, angle[1]),
                              {KxQDA_KeepAngles, keep}, colour_item(r)});
    } else {
        if (!keep) {
            angle[0] = 0;
            angle[1] = kFullTurn;
            KxVECTOR n;
            if (PMul(VCross(&n, &v[1], &v[2]), &v[3]) > 0) VNeg(&v[1]);
        }
        *result = createprim(KxELLIPSE_CLID, r.attributes, r.name,
                             {vec(159501, v[0]), vec(159502, v[1]), vec(159503, v[2]),
                              dbl(159504, angle[0]), dbl(159505, angle[1]), {KxPRA_KeepAngles, keep},
                              colour_item(r)});
    }
    return *result != nullptr;
}

// The quadric block of types 19, 21, 23 and 24: ten vectors, the start and
// end angles, the wire block.
bool read_quadric(const Reading &in, KxVECTOR v[10], KxFLOAT angle[2]) {
    return fits(in.file, 10 * sizeof(KxVECTOR) + 2 * sizeof(KxFLOAT)) && read_v3(v, 10, in.file) &&
           read_f64(angle, 2, in.file) && wire_if_any(in.r, in.file);
}

// Ten vectors from first on, the two angles, the angle flag and colour.
KxOBJ make_quadric(const Record &r, KxCLID clid, KxULONG first, KxULONG flag_tag,
                   const KxVECTOR v[10], const KxFLOAT angle[2], bool alternative) {
    const KxULONG keep = r.attributes & kKeepAngles;
    return createprim(clid, r.attributes, r.name,
                      {alternative ? KxTAG{KxMPA_MaterialClass, kMaterialBase} : KxTAG{KxTAG_IGNORE, 0},
                       vec(first, v[0]), vec(first + 1, v[1]), vec(first + 2, v[2]),
                       vec(first + 3, v[3]), vec(first + 4, v[4]), vec(first + 5, v[5]),
                       vec(first + 6, v[6]), vec(first + 7, v[7]), vec(first + 8, v[8]),
                       vec(first + 9, v[9]), dbl(first + 10, angle[0]), dbl(first + 11, angle[1]),
                       {flag_tag, keep}, colour_item(r)});
}

bool KxReadCylinder(const Reading &in, KxOBJ *result) {
    KxVECTOR v[10];
    KxFLOAT angle[2];
    if (!read_quadric(in, v, angle)) return false;
    if (!(in.r.attributes & kKeepAngles)) {
        angle[0] = 0;
        angle[1] = kFullTurn;
    }
    *result = (in.r.attributes & kAlternative)
                  ? make_quadric(in.r, KxALTCYLINDER_CLID, 520500, KxQDA_KeepAngles, v, angle, true)
                  : make_quadric(in.r, KxCYLINDER_CLID, 172500, KxQDA_KeepAngles, v, angle, false);
    return *result != nullptr;
}

// The cut cone, hyperboloid and ellipsoid segment always take a full turn.
template <KxCLID Clid, KxULONG First> bool read_full_quadric(const Reading &in, KxOBJ *result) {
    KxVECTOR v[10];
    KxFLOAT angle[2];
    if (!read_quadric(in, v, angle)) return false;
    const KxFLOAT full[2] = {0, kFullTurn};
    *result = make_quadric(in.r, Clid, First, KxPRA_KeepAngles, v, full, false);
    return *result != nullptr;
}

bool KxReadCutCone(const Reading &in, KxOBJ *result) {
    return read_full_quadric<KxCUTCONE_CLID, 175501>(in, result);
}
bool KxReadHyperbol(const Reading &in, KxOBJ *result) {
    return read_full_quadric<KxHYPERBOL_CLID, 177501>(in, result);
}
bool KxReadEllipseg(const Reading &in, KxOBJ *result) {
    return read_full_quadric<KxELLIPSEG_CLID, 179501>(in, result);
}

bool KxReadCone(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR v[7];
    KxFLOAT d[2];
    if (!fits(in.file, 7 * sizeof(KxVECTOR) + 2 * sizeof(KxFLOAT)) || !read_v3(v, 7, in.file) ||
        !read_f64(d, 2, in.file) || !wire_if_any(r, in.file))
        return false;
    *result = createprim(KxCONE_CLID, r.attributes, r.name,
                         {vec(173501, v[0]), vec(173502, v[1]), vec(173503, v[2]), vec(173504, v[3]),
                          vec(173505, v[4]), vec(173506, v[5]), vec(173507, v[6]), dbl(173508, d[0]),
                          dbl(173509, d[1]), {KxPRA_KeepAngles, r.attributes & kKeepAngles},
                          colour_item(r)});
    return *result != nullptr;
}

bool KxReadEllipsoid(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR v[4];
    KxFLOAT unused[2];
    if (!fits(in.file, 4 * sizeof(KxVECTOR) + 2 * sizeof(KxFLOAT)) || !read_v3(v, 4, in.file) ||
        !read_f64(unused, 2, in.file) || !wire_if_any(r, in.file))
        return false;
    const bool alternative = r.attributes & kAlternative;
    *result = createprim(alternative ? KxALTCOORD_CLID : KxPOINT_CLID, r.attributes, r.name,
                         {alternative ? KxTAG{KxMPA_MaterialClass, kMaterialBase} : KxTAG{KxTAG_IGNORE, 0},
                          vec(131501, v[0]), vec(131502, v[1]), vec(131503, v[2]), vec(131504, v[3]),
                          colour_item(r)});
    return *result != nullptr;
}

bool KxReadCoord(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR v[4];
    if (!vectors(in.file, v, 4) || !wire_if_any(r, in.file)) return false;
    *result = createprim(KxPOINT_CLID, r.attributes, r.name,
                         {vec(131501, v[0]), vec(131502, v[1]), vec(131503, v[2]), vec(131504, v[3]),
                          colour_item(r)});
    return *result != nullptr;
}

// Spline kinds 0 and 1 are linear, 3 cubic; any other keeps the geometry
// of a cubic.
KxULONG spline_order(KxUWORD kind) { return kind == 0 || kind == 1 ? 2 : 4; }

bool KxReadSpline(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxWORD w[2], sf[2];
    KxLONG unused;
    if (!fits(in.file, 12) || !read_i16(w, 2, in.file) || !read_i32(&unused, 1, in.file) ||
        !read_i16(sf, 2, in.file) || !wire_if_any(r, in.file))
        return false;
    const KxULONG nu = static_cast<KxUWORD>(w[0]), nv = static_cast<KxUWORD>(w[1]);
    const auto flags = static_cast<KxUWORD>(sf[0]);
    const std::uint64_t n = std::uint64_t{nu} * nv;
    Block points;
    if (!read_points(in.file, n, &points)) return false;
    if (in.ctx->major >= 3 && (flags & 0x20) && !drop_checked(in.file, n * kLatticeEntry))
        return false;
    const KxULONG order = spline_order(static_cast<KxUWORD>(sf[1]));
    *result = createprim(KxSPLINE_CLID, r.attributes, r.name,
                         {{KxSPA_Points, kx::word(points.as<KxVECTOR>())}, {KxSPA_OrderU, order},
                          {KxSPA_OrderV, order}, {KxSPA_CountU, nu}, {KxSPA_CountV, nv},
                          {128512, flags & 1u}, {128513, flags & 2u}, colour_item(r)});
    return *result != nullptr;
}

bool KxReadGroup(const Reading &in, KxOBJ *result) {
    KxWORD n;
    KxLONG unused[2];
    if (!fits(in.file, 10) || !read_i16(&n, 1, in.file) || !read_i32(unused, 2, in.file) ||
        !wire_if_any(in.r, in.file) ||
        !drop_checked(in.file, std::uint64_t{static_cast<KxUWORD>(n)} * 4))
        return false;
    *result = createprim(KxLEVEL_CLID, in.r.attributes, in.r.name, {});
    return *result != nullptr;
}

// Faces of a triangle set as the file has them: three 16-bit vertex
// indices, a colour word and, from version 3.2, one more 16-bit word.
bool read_faces(const Reading &in, KxULONG nf, KxULONG nv, bool v32, Block *faces) {
    const std::uint64_t in_file = v32 ? 12 : 10;
    if (!fits(in.file, nf * in_file)) return false;
    if (!faces->allocate(std::uint64_t{nf} * KxTRISET_FACESIZE, KxMEMF_CLEAR)) return false;
    KxWORD w[4];
    KxULONG colour;
    for (KxULONG i = 0; i < nf; ++i) {
        if (!read_i16(w, 3, in.file) || !read_c4(&colour, 1, in.file) ||
            (v32 && !read_i16(w + 3, 1, in.file)))
            return false;
        KxULONG index[3];
        for (int k = 0; k < 3; ++k) {
            index[k] = static_cast<KxUWORD>(w[k]);
            // The host would index past its vertices: no repair is right.
            if (index[k] >= nv) return false;
        }
        std::memcpy(faces->as<KxUBYTE>() + std::uint64_t{i} * KxTRISET_FACESIZE, index, sizeof index);
    }
    return true;
}

bool KxReadTriset(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxWORD nv_word, nf_word, unused16;
    KxLONG unused[2];
    if (!fits(in.file, 14) || !read_i16(&nv_word, 1, in.file) || !read_i32(unused, 1, in.file) ||
        !read_i16(&nf_word, 1, in.file) || !read_i32(unused + 1, 1, in.file) ||
        !read_i16(&unused16, 1, in.file) || !wire_if_any(r, in.file))
        return false;
    const bool v32 = in.ctx->major > 3 || (in.ctx->major == 3 && in.ctx->minor >= 2);
    KxLONG set_flags = 0;
    if (v32 && (!fits(in.file, 4) || !read_i32(&set_flags, 1, in.file))) return false;
    const KxULONG nv = static_cast<KxUWORD>(nv_word), nf = static_cast<KxUWORD>(nf_word);
    Block vertices, faces;
    if (!read_points(in.file, nv, &vertices) || !read_faces(in, nf, nv, v32, &faces)) return false;
    if ((set_flags & 0x20) && !drop_checked(in.file, nv * kLatticeEntry)) return false;
    *result = create_direct(KxTRISET_CLID, r,
                            {{KxTSA_VertexCount, nv}, {KxTSA_Vertices, kx::word(vertices.as<KxVECTOR>())},
                             {KxTSA_FaceCount, nf}, {KxTSA_Faces, kx::word(faces.as<KxUBYTE>())}},
                            false);
    return *result != nullptr;
}

bool KxReadOffset(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR p;
    if (!vectors(in.file, &p, 1) || !wire_if_any(r, in.file)) return false;
    if (r.attributes & kWrap) {
        *result = createprim(KxOFFSET_CLID, r.attributes, r.name,
                             {vec(501500, p), {501502, 0}, {301502, 2}, colour_item(r)});
    } else {
        static const KxVECTOR x{0.001, 0, 0}, y{0, 0.001, 0}, z{0, 0, 0.001};
        *result = createprim(KxPOINT_CLID, r.attributes, r.name,
                             {vec(131501, p), vec(131502, x), vec(131503, y), vec(131504, z),
                              colour_item(r)});
    }
    return *result != nullptr;
}

bool KxReadLine(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxWORD w[2];
    KxLONG unused;
    if (!fits(in.file, 10) || !read_i16(w, 1, in.file) || !read_i32(&unused, 1, in.file) ||
        !read_i16(w + 1, 1, in.file) || !read_i16(w + 1, 1, in.file) || !wire_if_any(r, in.file))
        return false;
    const KxULONG n = static_cast<KxUWORD>(w[0]);
    const auto flags = static_cast<KxUWORD>(w[1]);
    Block points;
    if (!read_points(in.file, n, &points)) return false;
    if ((flags & 0x10) && !drop_checked(in.file, std::uint64_t{n} * sizeof(KxFLOAT))) return false;
    if ((flags & 0x20) && !drop_checked(in.file, n * kLatticeEntry)) return false;
    const KxULONG order = std::min<KxULONG>((flags & 0x01) ? 2 : 4, n);
    auto make = [&] {
        return createprim(KxCURVE_CLID, r.attributes, r.name,
                          {{KxCVA_Count, n}, {KxCVA_Vectors, kx::word(points.as<KxVECTOR>())},
                           {KxCVA_Order, order}, {KxCVA_Closed, flags & 1u}, colour_item(r)});
    };
    *result = (r.attributes & kWrap) ? wrapped(r, make) : make();
    return *result != nullptr;
}

// The camera looks from the midpoint of P0 and P1; a camera that cannot be
// made skips the record without failing it.
bool KxReadViewPoint(const Reading &in, KxOBJ *result) {
    const Record &r = in.r;
    KxVECTOR p[3];
    KxFLOAT d[3];
    if (!fits(in.file, 3 * sizeof(KxVECTOR) + 3 * sizeof(KxFLOAT)) || !read_v3(p, 3, in.file) ||
        !read_f64(d, 3, in.file) || !wire_if_any(r, in.file))
        return false;
    KxVECTOR dir, mid, x, y;
    VSub(&dir, &p[0], &p[1]);
    VMid(&mid, &p[0], &p[1]);
    VCross(&x, &p[2], &dir);
    VNorm(&x);
    VMul(&y, d[2] * 0.1, &p[2]);
    static const KxFLOAT one = 1.0;
    const bool reported = kx::v3::was_reported();
    *result = createprim(KxCAMERA_CLID, r.attributes, r.name,
                         {vec(332500, mid), vec(332501, y), vec(332502, x), dbl(332503, one),
                          {332508, 0}});
    // The import goes on without the camera: a failure further on has not
    // been reported yet.
    if (!*result && !reported) kx::v3::clear_reported();
    return true;
}

TypeReader reader_for(KxUWORD type) {
    switch (type) {
    case 1:
    case 2: return KxReadLevel;
    case 10:
    case 12: return KxReadRectangle;
    case 11: return KxReadCube;
    case 13: return KxReadCutPyramid;
    case 14: return KxReadPolygon;
    case 15: return KxReadPolyhedron;
    case 16: return KxReadPolymid;
    case 17: return KxReadCutPolymid;
    case 18: return KxReadEllipse;
    case 19: return KxReadCylinder;
    case 20: return KxReadCone;
    case 21: return KxReadCutCone;
    case 22: return KxReadEllipsoid;
    case 23: return KxReadHyperbol;
    case 24: return KxReadEllipseg;
    case 26: return KxReadSpline;
    case 27: return KxReadGroup;
    case 28: return KxReadSymLink;
    case 29:
    case 32: return KxReadTriset;
    case 33:
    case 37: return KxReadOffset;
    case 34: return KxReadLine;
    case 35: return KxReadCoord;
    case 36: return KxReadViewPoint;
    case 38: return KxReadAttr;
    default: return nullptr;
    }
}

// One record without its children: header, colour block, payload, tag list;
// its object, when one was made, is added to the objects target.  False on
// failure (reported with its own text where it has one).
bool read_record(KxOBJ file, V3ReadContext *ctx, Record *r, KxOBJ *made) {
    KxUBYTE head[18];
    KxWORD type;
    KxLONG words[3];
    *made = nullptr;
    if (!fits(file, sizeof head + 2 + sizeof words) || !read_i8(head, sizeof head, file) || !read_i16(&type, 1, file) ||
        !read_i32(words, 3, file))
        return false;
    std::memcpy(r->name, head, 16);
    r->name[16] = '\0';
    r->flags = head[16];
    r->type = static_cast<KxUWORD>(type);
    r->attributes = static_cast<KxULONG>(words[0]);
    if (r->type == 28 || r->type == 38) r->flags &= static_cast<KxUBYTE>(~(kColour | kChildren));
    r->has_colour = false;
    if (r->flags & kColour) {
        KxUBYTE unused_byte;
        KxULONG word;
        KxLONG unused_word;
        if (!fits(file, 10) || !read_i8(&unused_byte, 1, file) || !read_c4(&word, 1, file) ||
            !read_i8(&unused_byte, 1, file) || !read_i32(&unused_word, 1, file))
            return false;
        r->colour = {kByteFraction[word >> 24 & 0xff], kByteFraction[word >> 16 & 0xff],
                     kByteFraction[word >> 8 & 0xff], 0.0};
        r->has_colour = true;
    }
    TypeReader read = reader_for(r->type);
    if (!read) {
        kx::v3::report(kModule, kLineUnsupported, "Sorry, %s not supported yet", r->name);
        return false;
    }
    KxOBJ obj = nullptr;
    if (!read(Reading{*r, file, ctx}, &obj)) return false;
    if ((r->flags & kTags) && !V3TagRead(obj, r->attributes, file, 0)) {
        if (obj) KxObjectDelete(obj);
        return false;
    }
    if (obj) {
        send(ctx->objects, KxCNM_BEGINCHANGE);
        send(ctx->objects, KxLYM_ADDOBJECT, obj);
        send(ctx->objects, KxCNM_ENDCHANGE);
        // An object that no target took would be lost: it is deleted, and
        // its children go where it would have.
        if (obj->ref_count == 0) {
            KxObjectDelete(obj);
            obj = nullptr;
        }
    }
    *made = obj;
    return true;
}

// The records whose children are being read, innermost last.
struct Frame {
    KxOBJ obj;       // the record's object, the target's current parent; or null
    KxTAGDATA saved; // the target's current parent before it
    KxUBYTE flags;
};

class Frames {
  public:
    Frames() = default;
    Frames(const Frames &) = delete;
    Frames &operator=(const Frames &) = delete;
    ~Frames() {
        if (items_) KxFreeMem(items_, static_cast<long>(capacity_ * sizeof(Frame)));
    }
    KxULONG size() const { return count_; }
    bool push(const Frame &f) {
        if (count_ == capacity_) {
            const KxULONG capacity = capacity_ ? capacity_ * 2 : 16;
            auto *items = static_cast<Frame *>(KxAllocMem(static_cast<long>(capacity * sizeof(Frame)), 0));
            if (!items) return false;
            if (items_) {
                std::memcpy(items, items_, count_ * sizeof(Frame));
                KxFreeMem(items_, static_cast<long>(capacity_ * sizeof(Frame)));
            }
            items_ = items;
            capacity_ = capacity;
        }
        items_[count_++] = f;
        return true;
    }
    Frame pop() { return items_[--count_]; }

  private:
    Frame *items_ = nullptr;
    KxULONG count_ = 0;
    KxULONG capacity_ = 0;
};

void leave(const Frame &f, V3ReadContext *ctx) {
    if (f.obj) KxSetAttrs(ctx->objects, KxLYA_CurrentParent, f.saved, KxTAG_END);
}

int fail(Frames &frames, V3ReadContext *ctx) {
    while (frames.size()) leave(frames.pop(), ctx);
    return -1;
}

// The typed items of a tag list, gathered in their order and set on the
// object in one message: every level answers the items of a set one by one,
// as it would answer sets of one item each.  What is gathered is sent before
// a text item, at the end of the list and when the list fails, so that the
// object holds every item read before a failure, as it always has.
class GatheredSets {
  public:
    explicit GatheredSets(KxOBJ obj) : obj_(obj) {}
    GatheredSets(const GatheredSets &) = delete;
    GatheredSets &operator=(const GatheredSets &) = delete;

    void word(KxULONG tag, KxTAGDATA value) {
        if (n_ == kMax) send();
        items_[n_++] = {tag, value};
    }
    // Room for the value of a double or vector item, which is the item's
    // value by its address.
    KxVECTOR *value(KxULONG tag) {
        if (n_ == kMax) send();
        KxVECTOR *v = &values_[n_];
        items_[n_++] = {tag, kx::word(v)};
        return v;
    }
    void send() {
        if (n_ == 0) return;
        items_[n_] = {KxTAG_END, 0};
        n_ = 0;
        KxSendMsgA(obj_, KxRM_SET, 0, 0, items_);
    }

  private:
    static constexpr int kMax = 16;
    KxOBJ obj_;
    int n_ = 0;
    KxTAG items_[kMax + 1];
    KxVECTOR values_[kMax];
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int V3TagRead(KxOBJ obj, KxULONG attributes, KxOBJ file, KxTAGDATA) {
    kx::v3::LeftScope scope;
    GatheredSets sets(obj);
    const auto failed = [&sets] {
        sets.send();
        return 0;
    };
    for (;;) {
        KxUBYTE head[8];
        if (!fits(file, sizeof head) || !read_i8(head, sizeof head, file)) return failed();
        const KxULONG id = be32(head);
        if (id == 0) {
            sets.send();
            return 1;
        }
        switch (id >> 24) {
        case 'D':
        case 'V':
        case 'M': {
            KxVECTOR v;
            if (!vectors(file, &v, 1)) return failed();
            const KxULONG tag = (id >> 24) == 'M' ? id | 0x50000000u : id;
            if (obj) *sets.value(tag) = v;
            break;
        }
        case 'F': {
            KxFLOAT d;
            if (!fits(file, sizeof d) || !read_f64(&d, 1, file)) return failed();
            if (obj) sets.value(id)->x = d;
            break;
        }
        case 'I': {
            KxLONG i;
            if (!fits(file, 4) || !read_i32(&i, 1, file)) return failed();
            if (obj) sets.word(id, kx::word(i));
            break;
        }
        case 'S': {
            sets.send();
            KxLONG stored;
            if (!fits(file, 4) || !read_i32(&stored, 1, file)) return 0;
            const auto n = static_cast<KxULONG>(stored);
            if (n > kx::v3::bytes_left(file)) return 0;
            if (!obj) {
                if (!kx::v3::drop(file, n)) return 0;
                break;
            }
            // Terminated whatever the file holds; the receiver copies it.
            const long size = static_cast<long>(n) + 1;
            auto *text = static_cast<char *>(KxAllocMem(size, 0));
            if (!text) {
                kx::v3::mark_reported();
                return 0;
            }
            const bool ok = read_i8(text, n, file);
            text[n] = '\0';
            if (ok) {
                const KxULONG tag = (attributes & kAlternative) && id == kSmat
                                        ? KxULONG{KxMPA_MaterialText}
                                        : id;
                KxSetAttrs(obj, tag, text, KxTAG_END);
            }
            KxFreeMem(text, size);
            if (!ok) return 0;
            break;
        }
        default:
            sets.send();
            kx::v3::report(kModule, kLineUnknownTag, "Unrecognized Tag");
            return 0;
        }
    }
}

extern "C" KX_PLUGIN_EXPORT int V3ObjRead(KxOBJ file, V3ReadContext *ctx) {
    if (!ctx) return -1;
    kx::v3::LeftScope scope;
    Frames frames;
    for (;;) {
        Record r;
        KxOBJ obj;
        if (!read_record(file, ctx, &r, &obj)) return fail(frames, ctx);
        if (r.flags & kChildren) {
            // The record is on level frames.size() + 1: its children would
            // be one further.
            if (frames.size() + 1 >= kMaxLevels) return fail(frames, ctx);
            Frame f{obj, 0, r.flags};
            if (obj) KxGetAttrs(ctx->objects, KxLYA_CurrentParent, &f.saved, KxTAG_END);
            if (!frames.push(f)) {
                kx::v3::mark_reported();
                return fail(frames, ctx);
            }
            if (obj) KxSetAttrs(ctx->objects, KxLYA_CurrentParent, obj, KxTAG_END);
            continue;
        }
        // The record is done: on to its sibling, or up to where one follows.
        bool sibling = r.flags & kSibling;
        for (;;) {
            if (frames.size() == 0) return sibling ? 1 : 0;
            if (sibling) break;
            const Frame f = frames.pop();
            leave(f, ctx);
            sibling = f.flags & kSibling;
        }
    }
}
