// RZ3 (1744): RZ3 camera tracks read into the scene: the image sequence the
// cameras were tracked on, the cameras with a record per frame, and the
// tracked points.
#include "kxcamtrack.h"
#include "kxcode.h"
#include "kxlayer.h"
#include "kxmatrix.h"
#include "kxobj.h"
#include "kxrz3.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

namespace ct = kx::camtrack;

constexpr const char *kModule = "kxrz3";
constexpr KxFLOAT kPi = 3.141592653589793;

kx::ClassRegistration registration;

struct Rz3 {
    ct::Track track; // start is the sequence's first frame
    KxLONG width;
    KxLONG height;
    char pattern[512];
    KxOBJ images;
    bool sequence; // an image-sequence block was read
};

Rz3 *rz3_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Rz3 *>(KxInstData(cl, obj)); }
ct::Track *track_of(KxCLASS *cl, KxOBJ obj) { return &rz3_of(cl, obj)->track; }

const ct::Format kFormat{kModule, ".rz3", KxRZMA_Scale, "RZ3 file read", track_of};

// The next line holding c (the line given counts when it holds it); false
// at the end of the stream.
bool skip_to(std::FILE *s, ct::Line *l, char c, bool this_one) {
    if (this_one && std::strchr(l->text, c)) return true;
    while (ct::read_line(s, l))
        if (std::strchr(l->text, c)) return true;
    return false;
}

// Up to n doubles after the last '(' of text (from from on), as %lf reads
// them one after the other; the count read.  A value that is not finite
// ends the reading.
int read_doubles(const char *text, KxFLOAT *v, int n) {
    const char *p = std::strrchr(text, '(');
    if (!p) return 0;
    ++p;
    int i = 0;
    for (; i < n; ++i) {
        const char *end;
        KxFLOAT x;
        if (!ct::read_double(p, &x, &end) || !std::isfinite(x)) break;
        v[i] = x;
        p = end;
    }
    return i;
}

bool read_vector(const char *text, KxVECTOR *v) {
    KxFLOAT xyz[3];
    if (read_doubles(text, xyz, 3) != 3) return false;
    VSet(v, xyz[0], xyz[1], xyz[2]);
    return true;
}

// The image line: width and height, the pattern between "f(" and the first
// ")" after it without its last two characters, the first and last frame
// after "b(" behind the "f(".  Parts that cannot be read keep their values.
void read_image(Rz3 *r, const ct::Line &l) {
    bool whole = true;
    const char *end;
    const KxLONG w = ct::read_int(l.text, &end);
    const char *after = end;
    const KxLONG h = ct::read_int(after, &end);
    if (after != l.text && end != after) {
        r->width = w;
        r->height = h;
    } else {
        whole = false;
    }
    const char *f = std::strstr(l.text, "f(");
    const char *close = f ? std::strchr(f + 2, ')') : nullptr;
    if (close) {
        const size_t n = static_cast<size_t>(close - (f + 2));
        const size_t keep = n >= 2 ? n - 2 : 0;
        std::memcpy(r->pattern, f + 2, keep);
        r->pattern[keep] = '\0';
    } else {
        whole = false;
    }
    const char *b = f ? std::strstr(f, "b(") : nullptr;
    const char *second = nullptr;
    KxLONG first = 0, last = 0;
    if (b) {
        first = ct::read_int(b + 2, &end);
        if (end != b + 2) {
            second = end;
            last = ct::read_int(second, &end);
            if (end == second) second = nullptr;
        }
    }
    if (second) {
        r->track.start = first;
        r->track.count = ct::difference(last, first);
    } else {
        whole = false;
    }
    if (!whole) ct::report(kModule, 196, "Cannot read image %s", l.text);
}

void image_sequence(Rz3 *r, ct::Line &l) {
    ct::Track *d = &r->track;
    skip_to(d->stream, &l, '{', true);
    ct::Line image;
    if (!ct::read_line(d->stream, &image)) {
        ct::report(kModule, 193, "Cannot read file");
        image = l;
    }
    read_image(r, image);
    r->sequence = true;
    ct::progress_total(d, "Reading %d frames from .RZ3 file...", d->count);
    skip_to(d->stream, &l, '}', false);
}

void point_track(Rz3 *r, const ct::Line &l, KxFLOAT scale) {
    const char *q1 = std::strchr(l.text, '"');
    const char *q2 = q1 ? std::strchr(q1 + 1, '"') : nullptr;
    char name[sizeof l.text] = "";
    if (!q1)
        ct::report(kModule, 317, "Error in reading %s", l.text);
    else if (!q2)
        ct::report(kModule, 314, "Error in reading %s", l.text);
    else {
        const size_t n = static_cast<size_t>(q2 - q1 - 1);
        std::memcpy(name, q1 + 1, n);
        name[n] = '\0';
    }
    const char *numbers = q2 ? q2 + 1 : q1 ? q1 + 1 : l.text;
    KxVECTOR v;
    VSet(&v, 0.0, 0.0, 0.0);
    if (!read_vector(numbers, &v)) {
        ct::report(kModule, 319, "Cannot read track position");
        VSet(&v, 0.0, 0.0, 0.0);
    }
    VFMul(&v, scale);
    ct::add_point(&r->track, name, &v);
}

struct Focal {
    bool known = false;
    KxFLOAT length = 0.0;
    KxFLOAT ratio = 0.0;
};

// "F (" and the focal length, "Pr (" and the pixel ratio.
bool read_focal(const char *text, Focal *f) {
    const char *a = std::strstr(text, "F (");
    const char *b = std::strstr(text, "Pr (");
    KxFLOAT length, ratio;
    if (!a || !b || !ct::read_double(a + 3, &length) || !ct::read_double(b + 4, &ratio) ||
        !std::isfinite(length) || !std::isfinite(ratio))
        return false;
    *f = Focal{true, length, ratio};
    return true;
}

void set_lens(const Rz3 *r, KxOBJ camera, const Focal &f) {
    if (!f.known) return;
    const auto width = static_cast<KxFLOAT>(r->width), height = static_cast<KxFLOAT>(r->height);
    const KxFLOAT fov = 2 * std::atan(width * 0.5 / f.length);
    if (std::isfinite(fov)) KxSetAttrs(camera, KxCMA_Fov, &fov, KxTAG_END);
    const KxFLOAT aspect = height / width / f.ratio;
    if (std::isfinite(aspect)) KxSetAttrs(camera, KxCMA_Aspect, &aspect, KxTAG_END);
}

// The rotation rows turned half round their third row: the camera looks
// along the third row, with the first two mirrored.
void set_rotation(KxOBJ camera, const KxMATRIX &m, const KxVECTOR &position) {
    KxVECTOR row[3];
    for (int i = 0; i < 3; ++i) {
        VSet(&row[i], m.m[i][0], m.m[i][1], m.m[i][2]);
        VNorm(&row[i]);
    }
    KxMATRIX turn;
    KxVECTOR origin;
    VSet(&origin, 0.0, 0.0, 0.0);
    KxMxRotate(&turn, kPi, &origin, &row[2]);
    KxCOORDSYS cs;
    cs.orig = position;
    cs.hor = row[0];
    cs.vert = row[1];
    cs.norm = row[2];
    KxMxFTransform(&cs.hor, &turn);
    KxMxFTransform(&cs.vert, &turn);
    KxSendMsg(camera, KxOBM_BEFORECHANGE, KxOBA_ChangeAttr, KxPRA_Frame, KxTAG_END);
    KxSetAttrs(camera, KxCMA_CoordSys, &cs, KxTAG_END);
    KxSendMsgA(camera, KxOBM_CHANGED, 0, 0,
               reinterpret_cast<KxTAG *>(KxTAGDATA{KxPRA_Frame}));
    KxSetAttrs(camera, KxPRA_CoordSys, &cs, KxTAG_END);
}

enum class Next { Camera, Main, End };

// One record of five lines, from its key line on.  Main when the key line
// holds no digit: camera mode ends there.
Next record(Rz3 *r, KxOBJ camera, const ct::Line &key, Focal &focal, KxVECTOR &position,
            KxFLOAT scale) {
    ct::Track *d = &r->track;
    const char *digit = std::strpbrk(key.text, "0123456789");
    if (!digit) return Next::Main;
    const KxLONG f = ct::read_int(digit);
    KxFLOAT previous = 0.0;
    ct::time_step(camera, &previous, static_cast<KxFLOAT>(f) / d->fps);
    ct::progress_at(d, ct::difference(f, d->start));
    ct::Line l;
    if (ct::read_line(d->stream, &l)) {
        if (!read_focal(l.text, &focal)) ct::report(kModule, 264, "Cannot read %s", l.text);
        set_lens(r, camera, focal);
    }
    if (ct::read_line(d->stream, &l)) {
        KxVECTOR v;
        if (read_vector(l.text, &v)) {
            VFMul(&v, scale);
            position = v;
        } else {
            ct::report(kModule, 276, "Cannot read position\n%s\nLine may be corrupted", l.text);
        }
    }
    if (ct::read_line(d->stream, &l)) {
        KxMATRIX m;
        KxMxIdentity(&m);
        KxFLOAT nine[9];
        const int n = read_doubles(l.text, nine, 9);
        if (n == 0) ct::report(kModule, 285, "Cannot read rotation");
        for (int i = 0; i < n; ++i) m.m[i / 3][i % 3] = nine[i];
        set_rotation(camera, m, position);
    }
    ct::read_line(d->stream, &l);
    return Next::Camera;
}

// Camera mode, from the line after "Camera" on: Main when a key line
// without a digit ends it, End at the end of the stream or when a camera
// cannot be made.
Next camera_mode(Rz3 *r, KxFLOAT scale) {
    ct::Track *d = &r->track;
    KxOBJ camera = nullptr;
    bool open = false;
    Focal focal;
    KxVECTOR position;
    VSet(&position, 0.0, 0.0, 0.0);
    ct::Line l;
    while (ct::read_line(d->stream, &l)) {
        if (std::strchr(l.text, '{')) {
            camera = ct::open_camera(d, kModule, 217);
            if (!camera) return Next::End;
            open = true;
        } else if (std::strchr(l.text, '}')) {
            if (camera) ct::close_camera(camera);
            open = false;
        } else if (open && record(r, camera, l, focal, position, scale) == Next::Main) {
            return Next::Main;
        }
    }
    return Next::End;
}

void add_image(Rz3 *r) {
    ct::Track *d = &r->track;
    if (!r->images || !r->sequence) return;
    KxSendMsgA(r->images, KxCNM_BEGINCHANGE, 0, 0, nullptr);
    auto image = reinterpret_cast<KxOBJ>(KxSendMsgA(r->images, KxCNM_NEWIMAGE, 0, 0, nullptr));
    if (image) {
        KxSetAttrs(image, KxRA_Name, "REALViZ Image", KxIMA_Pattern, r->pattern, KxTAG_END);
        KxSendMsgA(image, KxOBM_BEGIN, 0, 0, nullptr);
        KxSetAttrs(image, KxOBA_Keying, 1, KxOBA_KeyMode, 0, KxTAG_END);
        // Frame f of the sequence shows at f / fps, where the camera's key of
        // frame f lies.
        const KxLONG first = d->start;
        const KxLONG last = d->count >= 1 ? ct::difference(first, 1 - d->count) : first;
        const KxLONG frames[] = {first, last, first};
        for (KxLONG f : frames) {
            if (f != first && d->count < 1) continue;
            KxFLOAT previous = 0.0;
            ct::time_step(image, &previous, static_cast<KxFLOAT>(f) / d->fps);
            KxSetAttrs(image, KxIMA_Frame, f, KxTAG_END);
        }
        KxSetAttrs(image, KxOBA_Keying, 0, KxOBA_KeyMode, 1, KxTAG_END);
        KxSendMsgA(image, KxOBM_END, 0, 0, nullptr);
    }
    KxSendMsgA(r->images, KxCNM_ENDCHANGE, 0, 0, nullptr);
}

KxTAGDATA kxiem_readobjects(KxOBJ obj, Rz3 *r, bool replace) {
    ct::Track *d = &r->track;
    ct::scene_rate(obj, d, &r->images);
    ct::begin_objects(d, replace);
    const KxFLOAT scale = ct::scale(kFormat, d);
    ct::Line l;
    Next next = Next::Main;
    while (next == Next::Main && ct::read_line(d->stream, &l)) {
        if (std::strstr(l.text, "imageSequence"))
            image_sequence(r, l);
        else if (std::strstr(l.text, "Camera"))
            next = camera_mode(r, scale);
        else if (std::strstr(l.text, "PointTrack"))
            point_track(r, l, scale);
    }
    ct::end_objects(d, "REALViZ file succesfully imported");
    if (d->time && d->direction == KxIE_READ) {
        if (d->count >= 1)
            KxSetAttrs(d->time, KxTMA_Fps, d->fps, KxTMA_Frames, d->count, KxTMA_Flag, 1,
                       KxTAG_END);
        else
            KxSetAttrs(d->time, KxTMA_Fps, d->fps, KxTMA_Flag, 1, KxTAG_END);
    }
    add_image(r);
    return 1;
}

bool rz3_name(const char *name) {
    const char *dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, ".rz3") == 0;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // Refused before the base opens the file, which writing would empty.
    KxTAGDATA direction = 0, given = 0;
    KxTagGet(tags, KxIEA_Direction, &direction, KxIEA_Name, &given, KxTAG_END);
    if (direction != KxIE_READ) {
        ct::report(kModule, 463, "RZ3 doesn't support export");
        return 0;
    }
    const char *name = reinterpret_cast<const char *>(given);
    if (name && std::strchr(name, '.') && !rz3_name(name)) return 0;
    char completed[256];
    KxOBJ obj = ct::create(kFormat, cl, rec, p1, p2, tags, &completed);
    if (!obj) return 0;
    // The base's direction is the one read above.
    std::rewind(rz3_of(cl, obj)->track.stream);
    return kx::word(obj);
}

KxTAGDATA KxRZ3Dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    KxTAGDATA answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    Rz3 *r = rz3_of(cl, obj);
    switch (msg) {
    case KxRM_SET: return ct::set(kFormat, cl, obj, tags, false);
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxIEM_READOBJECTS: return kxiem_readobjects(obj, r, kx::word(tags) != 0);
    case KxIEM_BEGINREAD: return ct::begin_read(&r->track, tags);
    case KxIEM_ENDREAD: return ct::end_read(kFormat, &r->track);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

ct::OptionClasses options{{KxRZ3MODEL_CLID, KxRZ3GADGET_CLID, KxRZMA_Scale, KxRZGM_VALUE}};
using Options = ct::Options<options>;

} // namespace

extern "C" KX_PLUGIN_EXPORT int RegisterRZ3Class(KxAPP *app) {
    return ct::register_format(registration, app,
                               {KxRZ3_CLID, "RZ3", KxRZ3Dispatch, sizeof(Rz3), false, kModule, 523,
                                "KxRZ3 plug-in requires newer version of Tarnwell 3D\n"
                                "Installing KxRZ3 Plug-in Failed"});
}

extern "C" KX_PLUGIN_EXPORT int RegisterRZ3ModelClass(KxAPP *app) {
    return Options::register_model(app);
}

extern "C" KX_PLUGIN_EXPORT int RegisterRZ3GadgetClass(KxAPP *app) {
    return Options::register_gadget(app);
}
