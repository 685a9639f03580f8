// The host side of the FreeType plug-in tests: an object system with the
// object and gadget libraries set up as the host sets them up, the plug-in
// opened from the build's plug-in folder, a receiver that collects the
// curves of an outline run, and the same glyphs taken from FreeType
// directly, to hold the plug-in's curves against.
#ifndef FRETYP_HOST_H
#define FRETYP_HOST_H

#include "alloc_failure.h"
#include "file_fixture.h"
#include "kxfretyp.h"
#include "kxgad.h"
#include "kxobj.h"
#include "kxsystem.h"
#include "kxwindow.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace fretyp {

// The fonts of the Debian packages (found when the build was configured).
inline const char *const kDejaVu = KX_FONT_DEJAVU;  // TrueType outlines
inline const char *const kNimbus = KX_FONT_NIMBUS;  // CFF outlines

struct Point {
    double x, y, z, w;
    bool operator==(const Point &) const = default;
};

struct Curve {
    KxTAGDATA order = 0;
    KxTAGDATA closed = 0;
    KxTAGDATA kind = 0;
    std::vector<Point> points;
    bool operator==(const Curve &) const = default;
};

inline void PrintTo(const Curve &c, std::ostream *os) {
    *os << "order " << c.order << (c.closed ? " closed" : " open") << ", " << c.points.size()
        << " points";
}

// What a curve object holds; null reads as an empty curve of order 0.
inline Curve curve_of(KxOBJ obj) {
    Curve c;
    if (!obj) return c;
    KxTAGDATA count = 0, points = 0;
    KxGetAttrs(obj, KxCVA_Count, &count, KxCVA_Order, &c.order, KxCVA_Closed, &c.closed,
               KxCVA_Kind, &c.kind, KxCVA_Points, &points, KxTAG_END);
    auto *p = reinterpret_cast<const Point *>(points);
    c.points.assign(p, p + count);
    return c;
}

// The receiver of the curves: class 9700, whose message 9700000 takes a
// curve (null included) into the list of the current character.
constexpr KxCLID kReceiverClass = 9700;
constexpr KxULONG kTakeCurve = 9700000;

inline std::vector<KxOBJ> &received() {
    static std::vector<KxOBJ> r;
    return r;
}

inline KxTAGDATA receiver_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                   KxTAGDATA p2, KxTAG *tags) {
    if (msg == kTakeCurve) {
        received().push_back(reinterpret_cast<KxOBJ>(tags));
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The curves received since the last call, as data; the objects are
// deleted (the receiver owns them).
inline std::vector<Curve> take_curves() {
    std::vector<Curve> out;
    for (KxOBJ o : received()) {
        out.push_back(curve_of(o));
        if (o) KxObjectDelete(o);
    }
    received().clear();
    return out;
}

inline KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1 = 0, KxTAGDATA p2 = 0,
                      KxTAGDATA arg = 0) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(arg));
}

// ---------------------------------------------------------------------------
// The same glyphs from FreeType directly: the face at 100/64 point and 100
// dots per inch, unhinted, unfitted kerning; each contour turned into the
// points of a curve of its order, the midpoint of each line in a contour of
// conics, the thirds of each line and each conic in a contour of cubics.

struct Segment {
    int kind; // 1 move, 2 line, 3 conic, 4 cubic
    FT_Vector to, c1, c2;
};

inline int collect(int kind, const FT_Vector *to, const FT_Vector *c1, const FT_Vector *c2,
                   void *user) {
    auto *contours = static_cast<std::vector<std::vector<Segment>> *>(user);
    if (kind == 1) contours->emplace_back();
    contours->back().push_back({kind, *to, c1 ? *c1 : FT_Vector{}, c2 ? *c2 : FT_Vector{}});
    return 0;
}

class Reference {
  public:
    explicit Reference(const char *path) {
        ok_ = !FT_Init_FreeType(&library_) && !FT_New_Face(library_, path, 0, &face_) &&
              !FT_Set_Char_Size(face_, 0, 100, 100, 100);
    }
    ~Reference() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    bool ok() const { return ok_; }
    FT_Face face() const { return face_; }

    // The curves of each character of the run, the pen before each.
    struct Char {
        std::vector<Curve> curves;
        FT_Pos pen = 0;
        bool missing = false;
    };
    std::vector<Char> run(const std::vector<KxULONG> &codes) const {
        std::vector<Char> out;
        FT_Pos pen = 0;
        FT_UInt previous = 0;
        for (KxULONG c : codes) {
            Char ch;
            FT_UInt glyph = FT_Get_Char_Index(face_, c);
            if (!glyph || FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) {
                ch.missing = true;
                ch.pen = pen;
                out.push_back(ch);
                continue;
            }
            if (FT_HAS_KERNING(face_) && previous) {
                FT_Vector delta;
                FT_Get_Kerning(face_, previous, glyph, FT_KERNING_UNFITTED, &delta);
                pen += delta.x;
            }
            ch.pen = pen;
            std::vector<std::vector<Segment>> contours;
            FT_Outline_Funcs funcs{
                [](const FT_Vector *to, void *u) { return collect(1, to, nullptr, nullptr, u); },
                [](const FT_Vector *to, void *u) { return collect(2, to, nullptr, nullptr, u); },
                [](const FT_Vector *c, const FT_Vector *to, void *u) {
                    return collect(3, to, c, nullptr, u);
                },
                [](const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *u) {
                    return collect(4, to, c1, c2, u);
                },
                0, 0};
            FT_Outline_Decompose(&face_->glyph->outline, &funcs, &contours);
            for (const auto &segments : contours)
                if (auto curve = to_curve(segments, pen); !curve.points.empty())
                    ch.curves.push_back(curve);
            pen += face_->glyph->advance.x;
            previous = glyph;
            out.push_back(ch);
        }
        return out;
    }

    static Curve to_curve(const std::vector<Segment> &segments, FT_Pos pen) {
        Curve c;
        for (const Segment &s : segments) c.order = std::max<KxTAGDATA>(c.order, s.kind == 1 ? 0 : s.kind);
        if (c.order == 0) return c;
        auto at = [pen](const FT_Vector &v) {
            return KxVECTOR{static_cast<double>(pen + v.x) / 64.0, -static_cast<double>(v.y) / 64.0,
                            0.0};
        };
        std::vector<KxVECTOR> p;
        KxVECTOR a;
        for (const Segment &s : segments) {
            const KxVECTOR to = at(s.to);
            if (s.kind == 2 && c.order == 3) p.push_back(*VMid(&a, &p.back(), &to));
            if (s.kind == 2 && c.order == 4) {
                const KxVECTOR p0 = p.back();
                p.push_back(*VInterpolate(&a, 1.0 / 3.0, &p0, &to));
                p.push_back(*VInterpolate(&a, 2.0 / 3.0, &p0, &to));
            }
            if (s.kind == 3 && c.order == 3) p.push_back(at(s.c1));
            if (s.kind == 3 && c.order == 4) {
                const KxVECTOR p0 = p.back(), control = at(s.c1);
                p.push_back(*VInterpolate(&a, 2.0 / 3.0, &p0, &control));
                p.push_back(*VInterpolate(&a, 1.0 / 3.0, &control, &to));
            }
            if (s.kind == 4) {
                p.push_back(at(s.c1));
                p.push_back(at(s.c2));
            }
            p.push_back(to);
        }
        c.closed = VDist(&p.front(), &p.back()) < 1e-4;
        if (c.closed) p.pop_back();
        if (p.size() < 2) return Curve{};
        for (const KxVECTOR &v : p) c.points.push_back({v.x, v.y, v.z, 1.0});
        c.kind = 3;
        return c;
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

// The characters of a text, one byte each.
inline std::vector<KxULONG> codes(const std::string &text) {
    std::vector<KxULONG> out;
    for (unsigned char c : text) out.push_back(c);
    return out;
}

inline std::string printable_ascii() {
    std::string s;
    for (char c = 32; c < 127; ++c) s += c;
    return s;
}

// ---------------------------------------------------------------------------

class FretypTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        received().clear();
        ASSERT_NO_FATAL_FAILURE(host());
    }
    void TearDown() override {
        take_curves();
        if (receiver) KxObjectDelete(receiver);
        FileTest::TearDown();
    }

    // What the host has before it loads the plug-in, the plug-in, and the
    // receiver of the curves.
    void host() {
        ASSERT_EQ(KxObjSetup(&app), 1);
        ASSERT_EQ(KxGadSetup(&app), 1);
        std::string path = std::string(KX_PLUGIN_DIR) + "/libkxfretyp.so";
        ASSERT_NE(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr) << path;
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kReceiverClass, receiver_dispatch, 0, KxTAG_END),
                  nullptr);
        receiver = KxObjectCreate(kReceiverClass, KxTAG_END);
        ASSERT_NE(receiver, nullptr);
    }

    // A fresh object system, set up as the first.
    void restart() {
        take_curves();
        KxObjectDelete(receiver);
        receiver = nullptr;
        KxOopsFree(&app);
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        ASSERT_EQ(KxRegisterIFFClass(&app), 1);
        ASSERT_NO_FATAL_FAILURE(host());
    }

    KxOBJ receiver = nullptr;

    static KxOBJ font(const char *name) {
        return KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, name, KxTAG_END);
    }

    // An outline run of the characters; the curves of each character.  An
    // empty result when the run does not begin.
    std::vector<std::vector<Curve>> run(KxOBJ f, const std::vector<KxULONG> &chars) {
        std::vector<std::vector<Curve>> out;
        if (!send(f, KxFNM_BEGINOUTLINE)) return out;
        for (KxULONG c : chars) {
            EXPECT_EQ(send(f, KxFNM_OUTLINECHAR, kx::word(receiver), kTakeCurve, c), 0u);
            out.push_back(take_curves());
        }
        send(f, KxFNM_ENDOUTLINE);
        return out;
    }

    // The stored form of obj, saved in the file name.
    static std::string saved(KxOBJ obj, const char *name = "saved.obj") {
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "wb", KxTAG_END);
        EXPECT_EQ(KxObjectSave(obj, KxRA_FileObject, file, KxTAG_END), 1u);
        KxObjectDelete(file);
        return kxtest::read_file(name);
    }
    // The object loaded from bytes, or null.
    static KxOBJ load(const std::string &bytes) {
        kxtest::write_file("load.obj", bytes);
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "load.obj", KxFA_Mode, "rb", KxTAG_END);
        KxOBJ obj = KxObjectLoad(nullptr, KxRA_FileObject, file, KxTAG_END);
        KxObjectDelete(file);
        return obj;
    }
    // A copy of obj, obj saved, and what was saved loaded back, each with
    // every kernel allocation failing in turn; whole tells whether a copy or
    // a loaded object came out whole.
    static void copy_save_load_short_of_memory(KxOBJ obj,
                                               const std::function<bool(KxOBJ)> &whole) {
        kxtest::each_allocation_failing([&] {
            auto copy = reinterpret_cast<KxOBJ>(send(obj, KxRM_COPY));
            if (!copy) return false;
            const bool ok = whole(copy);
            KxObjectDelete(copy);
            return ok;
        });
        kxtest::each_allocation_failing([obj] {
            KxOBJ file =
                KxObjectCreate(KxFILE_CLID, KxFA_Name, "saved.obj", KxFA_Mode, "wb", KxTAG_END);
            if (!file) return false;
            const bool ok = KxObjectSave(obj, KxRA_FileObject, file, KxTAG_END) != 0;
            KxObjectDelete(file);
            return ok;
        });
        const std::string bytes = kxtest::read_file("saved.obj");
        kxtest::each_allocation_failing([&] {
            KxOBJ loaded = load(bytes);
            if (!loaded) return false;
            const bool ok = whole(loaded);
            KxObjectDelete(loaded);
            return ok;
        });
    }

    // Error reports of the run so far (the application's error hook).
    static size_t report_count(const std::string &part) {
        return static_cast<size_t>(std::count_if(reports().begin(), reports().end(),
                                                 [&](const Report &r) {
                                                     return r.text.find(part) != std::string::npos;
                                                 }));
    }
};

} // namespace fretyp

#endif
