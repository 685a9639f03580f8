// REALViZ (1008): MatchMover camera exports read into the scene as animated
// cameras and tracked points, and the scene's cameras and points written in
// the same form.
#include "kxcamtrack.h"
#include "kxcode.h"
#include "kxerrdb.h"
#include "kxfile.h"
#include "kxlayer.h"
#include "kxmatchmover.h"
#include "kxmatrix.h"
#include "kxobj.h"
#include "kxraytr.h"

#include <cmath>
#include <cstring>
#include <locale.h>

namespace {

namespace ct = kx::camtrack;

// Reads and writes a line-based text form of camera keys and points. Creation settles the
// direction: a reader parses the header at once and a writer emits one, both through the Track
// kept in the instance. Reading objects then goes on from where the header left the stream, while
// writing appends one object per message and the end of writing checks the file for errors.
// Positions are multiplied by the scale on reading and by its inverse on writing; the field of
// view is in degrees in the file and in radians in the scene.
constexpr const char *kModule = "realviz";
constexpr KxFLOAT kPi = 3.141592653589793;

kx::ClassRegistration registration;

ct::Track *track_of(KxCLASS *cl, KxOBJ obj) { return static_cast<ct::Track *>(KxInstData(cl, obj)); }

const ct::Format kFormat{kModule, ".ms", KxRVMA_Scale, "REALVIZ file read", track_of};

bool starts(const char *text, const char *with) {
    return std::strncmp(text, with, std::strlen(with)) == 0;
}

// ---------------------------------------------------------------------------
// Reading

// The next line holding what; false at the end of the stream.
bool search(ct::Track *d, ct::Line *l, const char *what) {
    // Lines passed over are consumed, so a failed search leaves the stream at its end and a caller
    // that wants to go on must seek back.
    while (ct::read_line(d->stream, l))
        if (std::strstr(l->text, what)) return true;
    return false;
}

// Each search starts where the last one stopped, so the revision tag, the range and the frame rate
// must come in this order. False means a wrong first line or no usable range; create then gives up
// the object.
bool read_header(ct::Track *d) {
    ct::Line l;
    if (ct::read_line(d->stream, &l)) {
        if (!starts(l.text, "-- REALViZ")) return false;
        ct::info(KxAPP_INFO, "%s", l.text);
    }
    KxLONG major = 0, minor = 0;
    if (search(d, &l, "-- Export tag: $Revision:")) {
        // The text searched for holds a colon itself, so this cannot be null. In "$Revision: 1.3
        // $" the last colon is followed by a blank and the number, which gives major 1 and, after
        // the dot, minor 3.
        const char *colon = std::strrchr(l.text, ':');
        // The number stands two characters after the colon; a line that
        // ends before that has none.
        if (std::strlen(colon) > 2) major = ct::read_int(colon + 2);
        if (const char *dot = std::strchr(colon, '.')) minor = ct::read_int(dot + 1);
    }
    if (major == 0)
        ct::info(KxAPP_WARNING, "Cannot find version tag, file may be corrupted");
    else
        ct::info(KxAPP_INFO, "%s", l.text);
    // The minor number is compared as a whole number, so 1.3 is older than 1.11. A newer file gets
    // a warning but is still read.
    if (major > 1 || (major == 1 && minor > 11))
        ct::info(KxAPP_WARNING, "Can only handle versions 1.11 or older");

    static const char kRange[] = "animationRange = interval ";
    // Stays negative until a line with both ends of the range is found, which is how the check
    // after the loop knows that there was none.
    d->count = -1;
    while (search(d, &l, kRange)) {
        // sizeof counts the terminating zero, hence the - 1. With "animationRange = interval 0f
        // 100f" this points at "0f 100f": the start is 0 and the text from the blank on gives the
        // end, 100.
        const char *from = std::strstr(l.text, kRange) + sizeof kRange - 1;
        d->start = ct::read_int(from);
        const char *blank = std::strchr(from, ' ');
        // A range line without a second number is passed over and the search goes on with later
        // lines.
        if (!blank) continue;
        const KxLONG end = ct::read_int(blank);
        d->count = ct::difference(end, d->start);
        ct::info(KxAPP_INFO, "Frame range: %d - %d", static_cast<int>(d->start),
                 static_cast<int>(end));
        break;
    }
    if (d->count < 0) {
        ct::report(kModule, 99, "Cannot find key frames");
        return false;
    }
    // Files without a frame rate are read on from the line after the range.
    const long after_range = std::ftell(d->stream);
    if (search(d, &l, "frameRate = ")) {
        d->fps = ct::read_int(std::strchr(l.text, '=') + 1);
        ct::info(KxAPP_INFO, "Frame rate: %d fps", static_cast<int>(d->fps));
    } else if (after_range >= 0) {
        // The failed search ran to the end of the stream, so its end mark is cleared before going
        // back. A position of -1 from ftell means there is no place to return to, and then no seek
        // is tried.
        std::clearerr(d->stream);
        std::fseek(d->stream, after_range, SEEK_SET);
    }
    return true;
}

void report_line(int line, const char *what, const ct::Line &l) {
    ct::report(kModule, line, "%s\n%s\nLine may be corrupted", what, l.text);
}

// The three numbers after the last '[' and the two commas that follow it;
// false when a mark is missing or a number is not finite.
bool read_position(const char *text, KxVECTOR *v) {
    const char *p = std::strrchr(text, '[');
    if (!p) return false;
    KxFLOAT xyz[3];
    // The first number follows the bracket and the other two each follow the next comma, so
    // "[1,2,3]" gives 1, 2 and 3. The caller's vector is written only after all three have passed,
    // so a failure leaves it untouched.
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !(p = std::strchr(p + 1, ','))) return false;
        xyz[i] = 0.0;
        ct::read_double(p + 1, &xyz[i]);
        if (!std::isfinite(xyz[i])) return false;
    }
    VSet(v, xyz[0], xyz[1], xyz[2]);
    return true;
}

// The four numbers of a rotation key: read for their form only.
bool get_rotation(const char *text) {
    const char *p = std::strstr(text, "quat");
    if (!p) return false;
    // Looks for four blanks after "quat". From the second round on the search starts one character
    // further, or it would find the same blank again. The numbers are dropped, so a rotation key
    // does not turn the camera.
    for (int i = 0; i < 4; ++i) {
        if (!(p = std::strchr(p + (i ? 1 : 0), ' '))) return false;
        KxFLOAT unused;
        ct::read_double(p + 1, &unused);
    }
    return true;
}

// A line that cannot be read is reported and leaves the camera's position as it was; the key's
// time step has already been taken by then.
void get_position(ct::Track *d, KxOBJ camera, const ct::Line &l, KxFLOAT scale) {
    KxVECTOR v;
    if (!read_position(l.text, &v)) {
        report_line(483, "Cannot read position", l);
        return;
    }
    VFMul(&v, scale);
    KxSetAttrs(camera, KxPRA_Position, &v, KxTAG_END);
    (void)d;
}

void get_fov(KxOBJ camera, const ct::Line &l) {
    const char *eq = std::strrchr(l.text, '=');
    KxFLOAT degrees = 0.0;
    if (eq) ct::read_double(eq + 1, &degrees);
    // The mark is tested as well as the number, because without a '=' degrees is still 0.0 and
    // would pass as finite.
    if (!eq || !std::isfinite(degrees)) {
        report_line(493, "Cannot read field of vision", l);
        return;
    }
    // Degrees become radians: 90 / 360 * 2 * pi is about 1.5708. The attribute is handed over by
    // address.
    KxFLOAT f = degrees / 360 * 2 * kPi;
    KxSetAttrs(camera, KxCMA_Fov, &f, KxTAG_END);
}

// The state of the camera block being read. It is replaced as a whole when a new block starts, so
// nothing of one camera's timing reaches the next.
struct Camera {
    KxOBJ obj = nullptr;
    bool open = false;
    // The key number last stepped to; -1 makes a first key at 0 count as new.
    KxLONG last = -1;
    // The time of that key in seconds, from which the next time step starts.
    KxFLOAT previous = 0.0;
};

// Handles one line of an open camera block. The rotation, position and field of view lines of one
// key carry the same number, so only the first of them moves the time; the value is set after that
// step.
void get_key(ct::Track *d, Camera &c, const ct::Line &l, KxFLOAT scale) {
    const char *at = std::strstr(l.text, "at time");
    enum { None, Rotation, Position, Fov } kind = None;
    if (std::strstr(l.text, ".rotation"))
        kind = Rotation;
    else if (std::strstr(l.text, ".position"))
        kind = Position;
    else if (std::strstr(l.text, ".fov"))
        kind = Fov;
    // A line without a time or one of the three kinds is logged and skipped; the block stays open.
    if (!at || kind == None) {
        ct::info(KxAPP_WARNING, "Cannot parse %s", l.text);
        return;
    }
    // The 7 is the length of "at time". For "at time 12f c.fov = 45" k is 12, which at 24 frames
    // per second is 0.5 seconds; the cast below keeps that division from being done in whole
    // numbers.
    const KxLONG k = ct::read_int(at + 7);
    if (k != c.last) {
        const KxFLOAT t = static_cast<KxFLOAT>(k) / d->fps;
        ct::time_step(c.obj, &c.previous, t);
        c.previous = t;
        c.last = k;
        // Progress counts from the start of the range, which need not be 0.
        ct::progress_at(d, ct::difference(k, d->start));
    }
    switch (kind) {
    case Rotation:
        if (!get_rotation(l.text)) report_line(457, "Cannot read rotation", l);
        break;
    case Position: get_position(d, c.obj, l, scale); break;
    default: get_fov(c.obj, l); break;
    }
}

// Takes a point line such as point pos:[1,2,3] name:"P1". A line without a quote or a readable
// position is skipped without a report.
void get_tracker(ct::Track *d, const ct::Line &l, KxFLOAT scale) {
    KxVECTOR v;
    const char *q1 = std::strchr(l.text, '"');
    if (!q1 || !read_position(l.text, &v)) return;
    const char *q2 = std::strrchr(l.text, '"');
    // As large as the whole line, so any part of it fits together with the terminating zero.
    char name[sizeof l.text];
    // The name lies between the first and the last quote: for "P1" the quotes are 3 apart, so n is
    // 2. With a single quote both pointers are equal and the rest of the line is taken.
    const size_t n = q2 > q1 ? static_cast<size_t>(q2 - q1 - 1) : std::strlen(q1 + 1);
    std::memcpy(name, q1 + 1, n);
    name[n] = '\0';
    VFMul(&v, scale);
    ct::add_point(d, name, &v);
}

// Walks the lines after the header with the open flag as its only state: inside a camera block
// lines are keys, and outside it only point lines count. It answers 1 even when the loop stopped
// early.
KxTAGDATA kxiem_readobjects(KxOBJ obj, ct::Track *d, bool replace) {
    ct::scene_rate(obj, d);
    ct::begin_objects(d, replace);
    ct::progress_total(d, "Reading %d frames from REALViZ file...", d->count);
    const KxFLOAT scale = ct::scale(kFormat, d);
    Camera c;
    ct::Line l;
    while (ct::read_line(d->stream, &l)) {
        if (std::strstr(l.text, "animate on (")) {
            c = Camera{};
            c.obj = ct::open_camera(d, kModule, 417);
            // Without a camera the rest of the file is not read, but the closing steps after the
            // loop still run.
            if (!c.obj) break;
            c.open = true;
        } else if (std::strchr(l.text, ')')) {
            // The closing bracket ends the block before the test below, so that line itself is not
            // taken for a key.
            if (c.obj) ct::close_camera(c.obj);
            c.open = false;
        }
        if (c.open)
            get_key(d, c, l, scale);
        else if (std::strstr(l.text, "point pos"))
            get_tracker(d, l, scale);
    }
    ct::end_objects(d, "REALViZ file succesfully imported");
    if (d->time) KxSetAttrs(d->time, KxTMA_Fps, d->fps, KxTMA_Frames, d->count, KxTAG_END);
    return 1;
}

// ---------------------------------------------------------------------------
// Writing

// Writes in the "C" locale, whatever locale the toolkit chose.
class CLocale {
  public:
    // A null base asks for a new locale. uselocale changes the calling thread only, and if
    // newlocale fails the current locale stays in use. A decimal comma would break "[x,y,z]",
    // which is split at its commas.
    CLocale() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_) old_ = uselocale(c_);
    }
    ~CLocale() {
        if (c_) {
            // The former locale must be back in use before this one is freed.
            uselocale(old_);
            freelocale(c_);
        }
    }
    // A copy would free the same locale twice.
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;

  private:
    locale_t c_;
    locale_t old_ = LC_GLOBAL_LOCALE;
};

// A name as written: control characters become '_', no name is "".
void written_name(KxOBJ obj, char (*out)[256]) {
    const char *name = obj->name ? obj->name : "";
    // out points to the array itself, so sizeof gives 256 and a longer name is cut to 255
    // characters.
    std::snprintf(*out, sizeof *out, "%s", name);
    for (char *p = *out; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) *p = '_';
}

// The form must satisfy read_header: the first line begins with "-- REALViZ", revision 1.3 is
// within the accepted versions, and the range comes before the rate. The range starts at 0, so its
// end is the frame count.
void write_header(ct::Track *d) {
    CLocale c;
    std::fprintf(d->stream,
                 "-- REALViZ MatchMover exported file\n"
                 "-- Camera track written by Tarnwell 3D\n"
                 "-- Export tag: $Revision: 1.3 $\n"
                 "-- Tarnwell 3D : scale: %g\n"
                 "\n"
                 "-- Creation date : ....\n"
                 "\n"
                 "animationRange = interval 0f %df\n"
                 "frameRate = %d\n"
                 "\n"
                 "-- The camera and its keyframes\n",
                 ct::scale(kFormat, d), static_cast<int>(d->count),
                 static_cast<int>(ct::usable_rate(d->fps)));
}

// An attribute word here is the address of doubles; a word left at 0 falls back to none, so an
// unanswered attribute is written as zeros.
const KxFLOAT *doubles(KxTAGDATA w, const KxFLOAT *none) {
    return w ? reinterpret_cast<const KxFLOAT *>(w) : none;
}

// Writes one object per call. Null, or an object that is neither camera nor point, writes nothing
// and still answers 1.
KxTAGDATA kxiem_writeobjects(ct::Track *d, KxOBJ o) {
    if (!o) return 1;
    static const KxFLOAT zero[3] = {0.0, 0.0, 0.0};
    const KxFLOAT inverse = 1 / ct::scale(kFormat, d);
    char name[256];
    written_name(o, &name);
    CLocale c;
    if (KxObjectIsOfKind(o, KxCAMERA_CLID)) {
        std::fprintf(d->stream, "animate on (\nc = freecamera name:\"%s\"\n", name);
        // Sent before the first time step and matched by KxOBM_END after the last, so that the
        // stepping lies between the two.
        KxSendMsgA(o, KxOBM_BEGIN, 0, 0, nullptr);
        KxFLOAT previous = 0.0;
        for (KxLONG i = 0; i < d->count; ++i) {
            // With 100 frames and a length of 4, frame 25 falls at 1.0. The last frame stays one
            // step short of the full length, and a count of 0 skips the loop and with it the
            // division.
            KxFLOAT t = static_cast<KxFLOAT>(i) / d->count * d->length;
            ct::time_step(o, &previous, t);
            KxTAGDATA pos = 0, hpb = 0, fov = 0;
            // Asked after the time step, so the values belong to this frame's time.
            KxGetAttrs(o, KxPRA_Position, &pos, KxPRA_Angles, &hpb, KxCMA_Fov, &fov, KxTAG_END);
            const KxFLOAT *p = doubles(pos, zero), *h = doubles(hpb, zero);
            KxVECTOR angles, axis;
            VSet(&angles, h[0], h[1], h[2]);
            // The scene keeps three angles; the file gets the axis and then the angle as the four
            // numbers after "quat".
            const KxFLOAT angle = KxHPBToAxAngle(&axis, &angles);
            KxVECTOR v;
            VSet(&v, p[0], p[1], p[2]);
            VFMul(&v, inverse);
            const int frame = static_cast<int>(i);
            // Three lines with the same frame number, which get_key reads as one key. The field of
            // view goes from radians to degrees: pi / 2 divided by 2 pi and times 360 is 90.
            std::fprintf(d->stream,
                         "at time %df c.rotation = quat %f %f %f %f\n"
                         "at time %df c.position = [%f,%f,%f]\n"
                         "at time %df c.fov = %f\n",
                         frame, axis.x, axis.y, axis.z, angle, frame, v.x, v.y, v.z, frame,
                         *doubles(fov, zero) / 6.283185307179586 * 360);
        }
        // This bracket is what closes the camera block when the file is read.
        std::fputs(")\n\n", d->stream);
        KxSendMsgA(o, KxOBM_END, 0, 0, nullptr);
    } else if (KxObjectIsOfKind(o, KxPOINT_CLID)) {
        KxTAGDATA pos = 0;
        KxGetAttrs(o, KxPTA_Position, &pos, KxTAG_END);
        const KxFLOAT *p = doubles(pos, zero);
        KxVECTOR v;
        VSet(&v, p[0], p[1], p[2]);
        VFMul(&v, inverse);
        std::fprintf(d->stream, "point pos:[%f,%f,%f] name:\"%s\"\n", v.x, v.y, v.z, name);
    }
    return 1;
}

// The end of writing: whatever the stream could not write shows now.
KxTAGDATA end_write(KxCLASS *cl, KxOBJ obj, ct::Track *d, KxTAGDATA p1, KxTAGDATA p2,
                    KxTAG *tags) {
    // The superclass goes first, and its refusal is passed on without looking at the file.
    if (!KxInheritA(cl, obj, KxIEM_ENDWRITE, p1, p2, tags)) return 0;
    KxTAGDATA file = 0;
    KxInherit(cl, obj, KxRM_GET, KxIEA_File, &file, KxTAG_END);
    auto f = reinterpret_cast<KxOBJ>(file);
    // The results of fprintf are not looked at while writing, so a failure is caught here, either
    // by the flush or by the error state left from an earlier write. The order matters: a null
    // file is never called.
    if (!f || KxFileCall(f, KxFM_FLUSH, 0) != 0 || KxFileCall(f, KxFM_FERROR, 0)) {
        KxTAGDATA error = 0, path = 0;
        if (f) KxGetAttrs(f, KxRA_Error, &error, KxFA_Name, &path, KxTAG_END);
        // A failure without an error number of its own is reported as a lack of space.
        if (!error) error = KxFERR_NOSPACE;
        auto text = reinterpret_cast<const char *>(KxSendClassMsgA(
            KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0, reinterpret_cast<KxTAG *>(error)));
        const char *where = path ? reinterpret_cast<const char *>(path) : "";
        // The error text serves as a format only if it fits one string argument; otherwise it is
        // printed as plain text, so a stray percent sign in it does no harm.
        if (text && KxFormatFits(text, "%s"))
            ct::report(kModule, __LINE__, text, where);
        else
            ct::report(kModule, __LINE__, "%s", text ? text : "Cannot write file");
        return 0;
    }
    if (d->progress) {
        KxSendMsgA(d->progress, KxPGM_SET, 0, 0, nullptr);
        KxSendMsgA(d->progress, KxPGM_END, 0, 0,
                   reinterpret_cast<KxTAG *>(kx::word("REALVIZ file written")));
    }
    return 1;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    char name[256];
    KxOBJ obj = ct::create(kFormat, cl, rec, p1, p2, tags, &name);
    if (!obj) return 0;
    ct::Track *d = track_of(cl, obj);
    if (d->direction == KxIE_READ) {
        if (!read_header(d)) {
            // A half-read object is deleted here, so the caller gets either a usable object or 0.
            KxObjectDelete(obj);
            return 0;
        }
    } else {
        write_header(d);
    }
    return kx::word(obj);
}

KxTAGDATA KxREALViZDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    KxTAGDATA answer;
    // Creation and the other class messages are answered before instance data is taken from obj.
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    ct::Track *d = track_of(cl, obj);
    switch (msg) {
    case KxRM_SET: return ct::set(kFormat, cl, obj, tags, false);
    // The stream is the base's file object's.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    // For this message and the next, tags carries a plain value and not a list: the object to
    // write, or the flag that says whether to replace.
    case KxIEM_WRITEOBJECT: return kxiem_writeobjects(d, reinterpret_cast<KxOBJ>(tags));
    case KxIEM_READOBJECTS: return kxiem_readobjects(obj, d, kx::word(tags) != 0);
    case KxIEM_BEGINREAD: return ct::begin_read(d, tags);
    case KxIEM_ENDREAD: return ct::end_read(kFormat, d);
    // Stores the container's progress object, which may be null, and then goes on to the
    // superclass; end_write relies on it.
    case KxIEM_BEGINWRITE:
        if (d->objects) {
            KxTAGDATA progress = 0;
            KxGetAttrs(d->objects, KxCNA_Progress, &progress, KxTAG_END);
            d->progress = reinterpret_cast<KxOBJ>(progress);
            if (d->progress) KxSetAttrs(d->progress, KxPGA_Label, "Saving REALVIZ file...", KxTAG_END);
        }
        break;
    case KxIEM_ENDWRITE: return end_write(cl, obj, d, p1, p2, tags);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The template takes this by reference, so it must be an object with static storage.
ct::OptionClasses options{{KxREALVIZMODEL_CLID, KxREALVIZGADGET_CLID, KxRVMA_Scale, KxRVGM_VALUE}};
using Options = ct::Options<options>;

} // namespace

extern "C" KX_PLUGIN_EXPORT int RegisterREALViZClass(KxAPP *app) {
    return ct::register_format(registration, app,
                               {KxREALVIZ_CLID, "REALViZ", KxREALViZDispatch, sizeof(ct::Track),
                                true, kModule, 668,
                                "REALViZ plug-in requires newer version of Tarnwell 3D\n"
                                "Plug-in not installed"});
}

extern "C" KX_PLUGIN_EXPORT int RegisterREALViZModelClass(KxAPP *app) {
    return Options::register_model(app);
}

extern "C" KX_PLUGIN_EXPORT int RegisterREALViZGadgetClass(KxAPP *app) {
    return Options::register_gadget(app);
}
