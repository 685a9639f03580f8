// The FreeType font class kxftfont (1794), a font (11): it opens a font
// file's face for one outline run and hands every contour of each
// character's glyph to a receiver as a curve (130).
//
// The face is set to 100/64 point at 100 by 100 dots per inch and glyphs are
// loaded unhinted and without bitmaps, so the points are FreeType's scaled
// outline as it is, whatever FreeType's hinting would make of a face that
// small.  Kerning is applied unfitted (scaled, not rounded to pixels).
//
// The order of each contour is known from its points' kinds before
// FreeType's outline walk, so the walk writes the curves' points at once into
// one point buffer, with one contour table beside it, both kept and reused
// from character to character (and from run to run); each curve copies its
// contour's points from there.
#include "kxfretyp_int.h"
#include "kxfile.h"
#include "kxobj.h"
#include "kxsystem.h"
#include "kxwindow.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kModule = "kxftfont";

kx::ClassRegistration registration;

// The orders of a contour: the highest kind of segment it holds.
enum Order : KxLONG { kLine = 2, kConic = 3, kCubic = 4 };

// A point of a curve: x, y, z and the weight.
struct Point {
    KxFLOAT x, y, z, w;
};

// A contour of the character being outlined: its points in the point
// buffer, from first to the first of the next contour.
struct Contour {
    size_t first;
    KxLONG order;
    FT_Vector start, end; // its first and its last point, 26.6
};

struct FtFont {
    char *name;      // font file name (KxFNA_FileName), kernel string or null
    KxUBYTE kerning; // the face of the run has kerning pairs
    KxLONG error;    // the last FreeType error kept
    FT_Library library;
    FT_Face face;    // open between the begin and the end of a run
    FT_UInt glyph;   // the character being outlined
    FT_Outline_Funcs funcs;
    FT_UInt previous; // the run's previous glyph, 0 for none
    // The pen of the run, 26.6.  Wider than the 32 bits of a glyph's points,
    // so that no run of characters, however long, overflows it.
    std::int64_t pen;
    KxOBJ receiver;
    KxULONG message;
    // Reused from character to character and from run to run; kernel
    // memory.  The walk fills the contours it has met (walked, the last of
    // them current) and their points, up to the cursor.
    Contour *contours;
    size_t ncontours, walked, contour_room;
    Contour *current;
    Point *points, *cursor, *limit;
    size_t point_room;
    bool reported; // a character was skipped and reported in this run
};

FtFont *own(KxCLASS *cl, KxOBJ obj) { return static_cast<FtFont *>(KxInstData(cl, obj)); }

// ---------------------------------------------------------------------------
// Buffers

// Room for at least need elements of size bytes; false, the buffer as it
// was, when memory is short.
template <class T> bool ensure(T *&buffer, size_t &room, size_t need) {
    if (need <= room) return true;
    size_t grown = room ? room : 16;
    while (grown < need) grown *= 2;
    if (grown > static_cast<size_t>(LONG_MAX) / sizeof(T)) return false;
    void *p = KxReAllocMem(buffer, static_cast<long>(room * sizeof(T)),
                           static_cast<long>(grown * sizeof(T)), 0);
    if (!p) return false;
    buffer = static_cast<T *>(p);
    room = grown;
    return true;
}

template <class T> void release(T *&buffer, size_t &room) {
    if (buffer) KxFreeMem(buffer, static_cast<long>(room * sizeof(T)));
    buffer = nullptr;
    room = 0;
}

void forget_walk(FtFont *f) {
    f->ncontours = f->walked = 0;
    f->current = nullptr;
    f->cursor = f->limit = f->points;
}

void release_buffers(FtFont *f) {
    release(f->contours, f->contour_room);
    release(f->points, f->point_room);
    forget_walk(f);
}

// The order of each contour of the outline, from the kinds of its points,
// and room for every point the walk can make: a segment ends at one outline
// point, or back at the start, and adds at most three points.  False when
// memory is short.  The outline is FreeType's; the walk checks its contour
// ends, and this only reads within its points.
bool prepare(FtFont *f, const FT_Outline &outline) {
    const size_t ncontours = outline.n_contours > 0 ? static_cast<size_t>(outline.n_contours) : 0;
    const size_t npoints = outline.n_points > 0 ? static_cast<size_t>(outline.n_points) : 0;
    if (!ensure(f->contours, f->contour_room, ncontours) ||
        !ensure(f->points, f->point_room, 3 * npoints + 4 * ncontours))
        return false;
    // The walk takes every kind but on and conic for a cubic control.
    constexpr unsigned on = 1u << FT_CURVE_TAG_ON, conic = 1u << FT_CURVE_TAG_CONIC;
    long first = 0;
    for (size_t k = 0; k < ncontours; ++k) {
        const long last = std::min<long>(outline.contours[k], static_cast<long>(npoints) - 1);
        unsigned kinds = 0;
        for (long i = first; i <= last; ++i) kinds |= 1u << FT_CURVE_TAG(outline.tags[i]);
        f->contours[k].order = kinds & ~(on | conic) ? kCubic : kinds & conic ? kConic : kLine;
        first = std::max(first, last + 1);
    }
    forget_walk(f);
    f->ncontours = ncontours;
    f->limit = f->points + f->point_room;
    return true;
}

// ---------------------------------------------------------------------------
// The outline walk's callbacks.  Each point goes straight into the point
// buffer, placed at the pen, with the midpoints and thirds its contour's
// order needs.  Each answers 0 to go on; anything the outline's point kinds
// did not foretell ends the walk, and the character is dropped.

// A FreeType point placed at the pen, y turned over, in pixels.
KxVECTOR place(const FtFont *f, const FT_Vector &v) {
    return KxVECTOR{static_cast<KxFLOAT>(f->pen + v.x) / 64.0, -static_cast<KxFLOAT>(v.y) / 64.0,
                    0.0};
}

Point point(const KxVECTOR &v) { return Point{v.x, v.y, v.z, 1.0}; }

KxVECTOR vector(const Point &p) { return KxVECTOR{p.x, p.y, p.z}; }

// The contour that a segment of the given kind continues, with room for
// three more points; null when there is none.
Contour *segment(const FtFont *f, KxLONG kind) {
    Contour *c = f->current;
    return c && kind <= c->order && f->limit - f->cursor >= 3 ? c : nullptr;
}

int move_to(const FT_Vector *to, void *user) {
    auto *f = static_cast<FtFont *>(user);
    if (f->walked == f->ncontours || f->cursor == f->limit) return 1;
    Contour *c = f->current = &f->contours[f->walked++];
    c->first = static_cast<size_t>(f->cursor - f->points);
    c->start = c->end = *to;
    *f->cursor++ = point(place(f, *to));
    return 0;
}

int line_to(const FT_Vector *to, void *user) {
    auto *f = static_cast<FtFont *>(user);
    Contour *c = segment(f, kLine);
    if (!c) return 1;
    Point *p = f->cursor;
    const KxVECTOR p0 = vector(p[-1]), p3 = place(f, *to);
    if (c->order == kConic) {
        *p++ = point(kx::mid(p0, p3));
    } else if (c->order == kCubic) {
        *p++ = point(kx::interpolate(1.0 / 3.0, p0, p3));
        *p++ = point(kx::interpolate(2.0 / 3.0, p0, p3));
    }
    *p++ = point(p3);
    f->cursor = p;
    c->end = *to;
    return 0;
}

int conic_to(const FT_Vector *control, const FT_Vector *to, void *user) {
    auto *f = static_cast<FtFont *>(user);
    Contour *c = segment(f, kConic);
    if (!c) return 1;
    Point *p = f->cursor;
    const KxVECTOR ctl = place(f, *control), p3 = place(f, *to);
    if (c->order == kCubic) {
        const KxVECTOR p0 = vector(p[-1]);
        *p++ = point(kx::interpolate(2.0 / 3.0, p0, ctl));
        *p++ = point(kx::interpolate(1.0 / 3.0, ctl, p3));
    } else {
        *p++ = point(ctl);
    }
    *p++ = point(p3);
    f->cursor = p;
    c->end = *to;
    return 0;
}

int cubic_to(const FT_Vector *control1, const FT_Vector *control2, const FT_Vector *to,
             void *user) {
    auto *f = static_cast<FtFont *>(user);
    Contour *c = segment(f, kCubic);
    if (!c) return 1;
    Point *p = f->cursor;
    *p++ = point(place(f, *control1));
    *p++ = point(place(f, *control2));
    *p++ = point(place(f, *to));
    f->cursor = p;
    c->end = *to;
    return 0;
}

// ---------------------------------------------------------------------------
// Curves

// One curve per contour walked, to the receiver, which owns it.  A contour
// that ends where it began is closed and drops its last point; one left with
// fewer than two points is no curve.
void emit_contours(const FtFont *f) {
    for (size_t k = 0; k < f->walked; ++k) {
        const Contour &c = f->contours[k];
        const size_t end = k + 1 < f->walked ? f->contours[k + 1].first
                                             : static_cast<size_t>(f->cursor - f->points);
        const bool closed = c.start.x == c.end.x && c.start.y == c.end.y;
        const size_t n = end - c.first - (closed ? 1 : 0);
        if (end - c.first < 2 || n < 2) continue;
        KxOBJ curve = KxObjectCreate(KxCURVE_CLID, KxCVA_Count, n, KxCVA_Order, c.order,
                                     KxCVA_Closed, closed ? 1 : 0, KxCVA_Kind, 3, KxCVA_Points,
                                     f->points + c.first, KxTAG_END);
        KxSendMsgA(f->receiver, f->message, 0, 0, reinterpret_cast<KxTAG *>(curve));
    }
}

// ---------------------------------------------------------------------------
// Font files

bool regular_file(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Whether path opens as a file for reading.  Only a regular file counts
// (opening a FIFO would wait for a writer), and it is only asked about, not
// opened: every run begins here.
bool opens(const char *path) { return regular_file(path) && access(path, R_OK) == 0; }

// The path of a stored font file name: its native form when that opens or
// is absolute, else the name under the application's home folder.  False,
// reported, for a null name or one that has no native form.
bool resolve(const char *name, char (&path)[PATH_MAX]) {
    path[0] = '\0';
    if (!name) {
        KX_ERROR(kModule, "No font file name");
        return false;
    }
    char native[KxNATIVE_PATHSIZE];
    if (!KxFileNameToNative(native, name)) {
        KX_ERROR(kModule, "Font file name cannot be used: %.200s", name);
        return false;
    }
    std::snprintf(path, sizeof path, "%s", native);
    if (!opens(path) && !KxIsAbsolutePath(path)) {
        char home[KxCONFIG_PATHSIZE];
        KxAppConfigFileName(registration.app(), home, nullptr, native);
        std::snprintf(path, sizeof path, "%s", home);
    }
    return true;
}

// FT_New_Face on a plain file only, as the file class reads (anything else
// could wait for ever or is no font); what the path is instead goes to
// refused when asked for.
FT_Error new_face(FT_Library library, const char *path, FT_Face *face,
                  KxULONG *refused = nullptr) {
    *face = nullptr;
    KxULONG error = 0;
    const int d = KxOpenPlainFile(path, &error);
    if (d < 0) {
        if (refused) *refused = error;
        return FT_Err_Cannot_Open_Resource;
    }
    close(d);
    return FT_New_Face(library, path, 0, face);
}

// A path that is there but is no plain file is named with what it is.
void report_refused(KxULONG error, const char *path) {
    if (error != KxFERR_ISDIR && error != KxFERR_FIFO && error != KxFERR_DEVICE &&
        error != KxFERR_SOCKET)
        return;
    KxCLASS *file = KxClassFind(KxFILE_CLID);
    char text[KxFILE_ERRORSTRING_SIZE];
    if (file && KxFileCall(&file->object, KxFM_CREATEERRORSTRING, error, text, path))
        KX_ERROR(kModule, "%s", text);
}

// 1794001: whether FreeType opens a face from the name; nothing stays open.
KxTAGDATA check_font_file(const char *name) {
    char path[PATH_MAX];
    if (!resolve(name, path)) return 0;
    FT_Library library;
    if (FT_Init_FreeType(&library)) return 0;
    FT_Face face;
    const FT_Error error = new_face(library, path, &face);
    if (!error) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return error ? 0 : 1;
}

// ---------------------------------------------------------------------------
// The outline run

void close_face(FtFont *f) {
    if (f->face) FT_Done_Face(f->face);
    f->face = nullptr;
}

// Each character the run skips is reported, the first one only.
void skipped(FtFont *f, KxULONG c, const char *why) {
    if (f->reported) return;
    f->reported = true;
    KX_ERROR(kModule, "Character %lu %s in font %.200s", static_cast<unsigned long>(c), why,
             f->name ? f->name : "");
}

KX_HANDLER KxTAGDATA begin(FtFont *f) {
    // A run that was never ended leaves no face open.
    close_face(f);
    f->funcs = FT_Outline_Funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    f->pen = 0;
    f->previous = 0;
    f->reported = false;
    char path[PATH_MAX];
    if (!resolve(f->name, path)) return 0;
    KxULONG refused = 0;
    f->error = new_face(f->library, path, &f->face, &refused);
    if (f->error) {
        f->face = nullptr;
        report_refused(refused, path);
        // The documented output of a face that cannot be opened.
        std::fprintf(stderr, "FT_New_Face: Font %s could not be loaded\n", path);
        return 0;
    }
    f->error = FT_Set_Char_Size(f->face, 0, 100, 100, 100);
    if (f->error) {
        close_face(f);
        return 0;
    }
    f->kerning = FT_HAS_KERNING(f->face) ? 1 : 0;
    return 1;
}

KX_HANDLER KxTAGDATA outline_char(FtFont *f, KxOBJ receiver, KxULONG message, KxULONG c) {
    f->receiver = receiver;
    f->message = message;
    if (!f->face) {
        KX_ERROR(kModule, "Character %lu outside an outline run", static_cast<unsigned long>(c));
        return 0;
    }
    const FT_UInt glyph = FT_Get_Char_Index(f->face, c);
    if (!glyph) {
        skipped(f, c, "is not");
        return 0;
    }
    f->error = FT_Load_Glyph(f->face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (f->error || f->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        skipped(f, c, "cannot be loaded");
        return 0;
    }
    f->glyph = glyph;
    if (f->kerning && f->previous) {
        FT_Vector delta;
        if (!FT_Get_Kerning(f->face, f->previous, glyph, FT_KERNING_UNFITTED, &delta))
            f->pen += delta.x;
    }

    FT_Outline &outline = f->face->glyph->outline;
    const bool ready = prepare(f, outline);
    f->error = ready ? FT_Outline_Decompose(&outline, &f->funcs, f) : 0;
    f->pen += f->face->glyph->advance.x;
    f->previous = glyph;
    if (ready && !f->error && f->receiver) emit_contours(f);
    return 0;
}

// ---------------------------------------------------------------------------
// Creation, copies, deletion

bool set_name(FtFont *f, const char *name) {
    if (!kxft::name_fits(name, kModule)) return false;
    char *copy = nullptr;
    if (name && !(copy = KxStrDup(name))) return false;
    KxStrFree(f->name);
    f->name = copy;
    return true;
}

// A part that holds nothing of another object: no face, no buffers, a
// FreeType library of its own.
void fresh_part(FtFont *f) {
    f->face = nullptr;
    f->library = nullptr;
    f->contours = nullptr, f->points = nullptr;
    f->contour_room = f->point_room = 0;
    forget_walk(f);
    f->receiver = nullptr;
    f->previous = 0;
    f->pen = 0;
    f->error = FT_Init_FreeType(&f->library);
    if (f->error) f->library = nullptr;
}

void release_part(FtFont *f) {
    close_face(f);
    if (f->library) FT_Done_FreeType(f->library);
    f->library = nullptr;
    release_buffers(f);
    KxStrFree(f->name);
    f->name = nullptr;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAG named[] = {{KxRA_Name, kx::word("FreeType")}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, named));
    if (!obj) return 0;
    FtFont *f = own(cl, obj);
    fresh_part(f);
    for (KxTAG *t : kx::Tags(tags))
        if (t->ident == KxFNA_FileName) set_name(f, reinterpret_cast<const char *>(t->value));
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto c = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!c) return 0;
    FtFont *f = own(cl, c);
    const char *name = f->name;
    f->name = nullptr;
    fresh_part(f);
    if (!set_name(f, name)) {
        release_part(f);
        KxInheritA(cl, c, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(c);
}

// The source's name; a FreeType library made anew (the old one, with any
// face a run left open in it, goes).
KX_HANDLER KxTAGDATA assign(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same != 1) return same;
    FtFont *f = own(cl, obj);
    const FtFont *source = own(cl, reinterpret_cast<KxOBJ>(tags));
    if (source == f) return 1;
    if (!set_name(f, source->name)) return 0;
    close_face(f);
    if (f->library) FT_Done_FreeType(f->library);
    f->library = nullptr;
    f->error = FT_Init_FreeType(&f->library);
    if (f->error) f->library = nullptr;
    forget_walk(f);
    return 1;
}

KX_HANDLER KxTAGDATA write(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    KxOBJ file = kxft::file_of(tags);
    const char *name = own(cl, obj)->name;
    return file && KxFileCall(file, KxFM_WRITESTR, name ? name : "") ? 1 : 0;
}

// The stored name is taken only when it ends within its buffer.
KX_HANDLER KxTAGDATA read(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    if (!kxft::stored_form_known(KxFTFONT_CLID, tags, kModule)) return 0;
    KxOBJ file = kxft::file_of(tags);
    if (!file) return 0;
    char name[KxFT_NAMESIZE];
    if (!kx::read_ended_string(file, name, sizeof name)) {
        KX_ERROR(kModule, "Stored font file name cut or not ended");
        return 0;
    }
    return set_name(own(cl, obj), name[0] ? name : nullptr) ? 1 : 0;
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    FtFont *f = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [f](KxTAG *t) {
        if (t->ident != KxFNA_FileName) return false;
        set_name(f, reinterpret_cast<const char *>(t->value));
        return true;
    });
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    FtFont *f = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [f](KxTAG *t) {
        if (t->ident != KxFNA_FileName) return false;
        kx::put(t, kx::word(f->name));
        return true;
    });
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    case KxFTFM_CHECKFONTFILE: return check_font_file(reinterpret_cast<const char *>(tags));
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    FtFont *f = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE: release_part(f); break;
    case KxRM_SET: return set(cl, obj, tags);
    case KxRM_GET: return get(cl, obj, tags);
    case KxRM_READ: return read(cl, obj, p1, p2, tags);
    case KxRM_WRITE: return write(cl, obj, p1, p2, tags);
    case KxRM_COPY: return copy(cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return assign(cl, obj, p1, p2, tags);
    case KxFNM_BEGINOUTLINE: return begin(f);
    case KxFNM_ENDOUTLINE: close_face(f); return kx::word(obj);
    case KxFNM_OUTLINECHAR:
        return outline_char(f, reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(p2),
                            static_cast<KxULONG>(reinterpret_cast<KxTAGDATA>(tags)));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFreetypeFontClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterFontClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxFONT_CLID, KxFTFONT_CLID, dispatch, sizeof(FtFont), KxTAG_END);
        },
        [](KxCLASS *) {});
}
