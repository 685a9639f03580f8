// Outline runs of 1000 characters through the FreeType plug-in's font class
// (the face opened, every character's contours made into curves and handed
// to a receiver, which drops them), against the same FreeType calls made
// directly: the face opened and sized, each character's index, kerning,
// unhinted glyph and the walk of its outline.  Before anything is timed,
// each character's curves from the plug-in are held against FreeType's
// points of the same run: every point the walk ends a segment on, placed at
// the pen, in pixels, in order.
#include "bench_ratios.h"
#include "kxfile.h"
#include "kxfretyp.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxwindow.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr KxCLID kReceiverClass = 9860;
constexpr KxULONG kTakeCurve = 9860000;

struct Point {
    double x, y;
    bool operator==(const Point &) const = default;
};

// While the check runs, the points of each curve the receiver takes, a
// closed curve's first point repeated at its end; null while timing.
std::vector<Point> *collected = nullptr;

KxTAGDATA receiver_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg != kTakeCurve) return KxInheritA(cl, obj, msg, p1, p2, tags);
    auto curve = reinterpret_cast<KxOBJ>(tags);
    if (!curve) return 1;
    if (collected) {
        KxTAGDATA count = 0, points = 0, closed = 0;
        KxGetAttrs(curve, KxCVA_Count, &count, KxCVA_Points, &points, KxCVA_Closed, &closed,
                   KxTAG_END);
        const auto *p = reinterpret_cast<const double *>(points);
        for (KxTAGDATA i = 0; p && i < count; ++i) collected->push_back({p[4 * i], p[4 * i + 1]});
        if (p && count && closed) collected->push_back({p[0], p[1]});
    }
    KxObjectDelete(curve);
    return 1;
}

struct Host {
    KxAPP app{};
    KxOBJ receiver = nullptr;
    Host() {
        if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxRegisterFileClass(&app) ||
            !KxObjSetup(&app) || !KxRegisterFreetypeFontClass(&app) ||
            !KxClassCreate(KxROOT_CLID, kReceiverClass, receiver_dispatch, 0, KxTAG_END) ||
            !(receiver = KxObjectCreate(kReceiverClass, KxTAG_END)))
            std::abort();
    }
};

Host &host() {
    static Host h;
    return h;
}

// 1000 characters: printable ASCII over and over.
const std::string &text() {
    static const std::string t = [] {
        std::string s;
        while (s.size() < 1000) s += static_cast<char>(32 + s.size() % 95);
        return s;
    }();
    return t;
}

// One run of the text through the font; false when the font does not open.
bool plugin_run(KxOBJ font, KxOBJ receiver) {
    if (!KxSendMsgA(font, KxFNM_BEGINOUTLINE, 0, 0, nullptr)) return false;
    for (unsigned char c : text())
        KxSendMsgA(font, KxFNM_OUTLINECHAR, kx::word(receiver), kTakeCurve,
                   reinterpret_cast<KxTAG *>(KxTAGDATA{c}));
    KxSendMsgA(font, KxFNM_ENDOUTLINE, 0, 0, nullptr);
    return true;
}

void Plugin(benchmark::State &state, const char *path) {
    Host &h = host();
    KxOBJ font = KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, path, KxTAG_END);
    for (auto _ : state) {
        if (!plugin_run(font, h.receiver)) {
            state.SkipWithError("the font does not open");
            break;
        }
    }
    KxObjectDelete(font);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}

int count_point(const FT_Vector *, void *user) {
    ++*static_cast<long *>(user);
    return 0;
}

// The same run through FreeType's own calls; false when the face does not
// open.
bool freetype_run(FT_Library library, const char *path, long *points) {
    static const FT_Outline_Funcs funcs{
        count_point, count_point,
        [](const FT_Vector *, const FT_Vector *to, void *u) { return count_point(to, u); },
        [](const FT_Vector *, const FT_Vector *, const FT_Vector *to, void *u) {
            return count_point(to, u);
        },
        0, 0};
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face)) return false;
    if (FT_Set_Char_Size(face, 0, 100, 100, 100)) {
        FT_Done_Face(face);
        return false;
    }
    FT_UInt previous = 0;
    FT_Pos pen = 0;
    for (unsigned char c : text()) {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
        if (FT_HAS_KERNING(face) && previous) {
            FT_Vector delta;
            if (!FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &delta))
                pen += delta.x;
        }
        FT_Outline_Decompose(&face->glyph->outline, &funcs, points);
        pen += face->glyph->advance.x;
        previous = glyph;
    }
    benchmark::DoNotOptimize(pen);
    FT_Done_Face(face);
    return true;
}

void FreeType(benchmark::State &state, const char *path) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) std::abort();
    long points = 0;
    for (auto _ : state) {
        if (!freetype_run(library, path, &points)) {
            state.SkipWithError("the font does not open");
            break;
        }
    }
    benchmark::DoNotOptimize(points);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}

// FreeType's points of one run, per character: where each segment of the
// walk ends, at the pen, y turned over, in pixels.
// A contour whose points, its closing one not counted, are fewer than two
// makes no curve, and is left out.
struct Walk {
    FT_Pos pen = 0;
    std::vector<std::vector<Point>> contours;
    void add(const FT_Vector *v) {
        contours.back().push_back(
            {static_cast<double>(pen + v->x) / 64.0, -static_cast<double>(v->y) / 64.0});
    }
    void take(std::vector<Point> *points) {
        for (const auto &c : contours) {
            const size_t n = c.size() - (c.size() > 1 && c.front() == c.back() ? 1 : 0);
            if (n >= 2) points->insert(points->end(), c.begin(), c.end());
        }
        contours.clear();
    }
};

int walk_point(const FT_Vector *to, void *user) {
    static_cast<Walk *>(user)->add(to);
    return 0;
}

int walk_move(const FT_Vector *to, void *user) {
    static_cast<Walk *>(user)->contours.emplace_back();
    return walk_point(to, user);
}

std::vector<std::vector<Point>> freetype_points(const char *path) {
    static const FT_Outline_Funcs funcs{
        walk_move, walk_point,
        [](const FT_Vector *, const FT_Vector *to, void *u) { return walk_point(to, u); },
        [](const FT_Vector *, const FT_Vector *, const FT_Vector *to, void *u) {
            return walk_point(to, u);
        },
        0, 0};
    std::vector<std::vector<Point>> out(text().size());
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) return {};
    if (FT_New_Face(library, path, 0, &face) || FT_Set_Char_Size(face, 0, 100, 100, 100)) {
        FT_Done_FreeType(library);
        return {};
    }
    Walk walk;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text().size(); ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text()[i]));
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
        if (FT_HAS_KERNING(face) && previous) {
            FT_Vector delta;
            if (!FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &delta))
                walk.pen += delta.x;
        }
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk);
        walk.take(&out[i]);
        walk.pen += face->glyph->advance.x;
        previous = glyph;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// Whether every character's curves hold FreeType's points in their order
// (the curves add the midpoints and thirds their order needs).
bool curves_are_freetypes(const char *path) {
    const auto theirs = freetype_points(path);
    if (theirs.size() != text().size()) return false;
    Host &h = host();
    KxOBJ font = KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, path, KxTAG_END);
    bool ok = font && KxSendMsgA(font, KxFNM_BEGINOUTLINE, 0, 0, nullptr);
    size_t compared = 0;
    for (size_t i = 0; ok && i < text().size(); ++i) {
        std::vector<Point> ours;
        collected = &ours;
        KxSendMsgA(font, KxFNM_OUTLINECHAR, kx::word(h.receiver), kTakeCurve,
                   reinterpret_cast<KxTAG *>(KxTAGDATA{static_cast<unsigned char>(text()[i])}));
        collected = nullptr;
        size_t at = 0;
        for (const Point &p : ours)
            if (at < theirs[i].size() && p == theirs[i][at]) ++at;
        // A contour of a single point makes no curve: only those may be
        // missing.
        if (at != theirs[i].size()) {
            std::fprintf(stderr, "%s: character %d: %zu of FreeType's %zu points in the curves\n",
                         path, text()[i], at, theirs[i].size());
            ok = false;
        }
        compared += at;
    }
    if (font) {
        KxSendMsgA(font, KxFNM_ENDOUTLINE, 0, 0, nullptr);
        KxObjectDelete(font);
    }
    return ok && compared > text().size();
}

// Both sides of both fonts run for a while before anything is timed: the
// first benchmark of the program otherwise pays alone for a machine that is
// still coming up to speed (caches, the allocator's heap, the clock).
void warm_up(double seconds) {
    Host &h = host();
    FT_Library library;
    if (FT_Init_FreeType(&library)) std::abort();
    KxOBJ fonts[] = {KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, KX_FONT_DEJAVU, KxTAG_END),
                     KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, KX_FONT_NIMBUS, KxTAG_END)};
    long points = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
           seconds) {
        for (KxOBJ font : fonts) plugin_run(font, h.receiver);
        freetype_run(library, KX_FONT_DEJAVU, &points);
        freetype_run(library, KX_FONT_NIMBUS, &points);
    }
    for (KxOBJ font : fonts) KxObjectDelete(font);
    FT_Done_FreeType(library);
}

BENCHMARK_CAPTURE(Plugin, DejaVu, KX_FONT_DEJAVU)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FreeType, DejaVu, KX_FONT_DEJAVU)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Plugin, Nimbus, KX_FONT_NIMBUS)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FreeType, Nimbus, KX_FONT_NIMBUS)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    for (const char *path : {KX_FONT_DEJAVU, KX_FONT_NIMBUS}) {
        if (!curves_are_freetypes(path)) {
            std::fprintf(stderr, "bench_fretyp: the plug-in's curves are not FreeType's outline\n");
            return 1;
        }
    }
    warm_up(0.5);
    kxbench::RatioReporter reporter;
    if (!kxbench::run_benchmarks(&argc, argv, reporter)) return 1;
    kxbench::print_ratios(reporter, "Plug-in runs against FreeType's own calls",
                          {{"DejaVu Sans", "Plugin/DejaVu", "FreeType/DejaVu", 2.0},
                           {"Nimbus Sans", "Plugin/Nimbus", "FreeType/Nimbus", 1.5}});
    KxObjectDelete(host().receiver);
    KxOopsFree(&host().app);
    benchmark::Shutdown();
    return 0;
}
