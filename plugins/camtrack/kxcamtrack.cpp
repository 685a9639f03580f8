// The importer steps and the reading both camera-track formats share.
#include "kxcamtrack.h"
#include "kxcode.h"
#include "kxfile.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxraytr.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace kx::camtrack {

namespace {

// Helpers for importers that read camera tracks: number and line parsing, object creation and
// attributes, class registration, progress display, and building cameras and points. A format
// passes its Format description, through which the shared code reaches the object's Track, where
// stream, scale, frame rate, target and progress are kept between calls. An object is made by
// create, which leaves an open stream in the Track; a read is then framed by begin_read and
// end_read, and the objects it adds by begin_objects and end_objects. The application pointer is
// shared by all formats and set on registration.
KxAPP *the_app = nullptr;

// Made on the first call and kept from then on. Numbers in the files use a decimal point, which
// the user's locale might not accept.
locale_t c_locale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

KxOBJ object(KxTAGDATA w) { return reinterpret_cast<KxOBJ>(w); }

} // namespace

void set_app(KxAPP *app) { the_app = app; }
KxAPP *app() { return the_app; }

// Reads a decimal integer after optional blanks and a sign, held to the 32-bit range.
KxLONG read_int(const char *s, const char **end) {
    const char *p = s;
    while (blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Without a digit, end goes back to the very start, before blanks and sign, so a caller can
    // tell a missing number from a real 0.
    if (*p < '0' || *p > '9') {
        if (end) *end = s;
        return 0;
    }
    std::int64_t v = 0;
    // Once v is past 2147483648 further digits are skipped but still consumed, so v cannot
    // overflow and end lands after the whole number. For 99999999999, v stops at 9999999999 and
    // the result is 2147483647; -2147483648 still comes out exact.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= INT32_MAX + std::int64_t{1}) v = v * 10 + (*p - '0');
    if (end) *end = p;
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<KxLONG>(v);
}

// False when no number was found, with value then 0. errno is put back, so a range error from the
// conversion does not show to the caller.
bool read_double(const char *s, KxFLOAT *value, const char **end) {
    char *stop = nullptr;
    const int saved = errno;
    *value = strtod_l(s, &stop, c_locale());
    errno = saved;
    if (end) *end = stop;
    return stop != s;
}

// Subtracts in 64 bits and clamps: -2147483648 minus 1 gives -2147483648 instead of overflowing.
KxLONG difference(KxLONG a, KxLONG b) {
    const std::int64_t d = std::int64_t{a} - b;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<KxLONG>(d);
}

bool read_line(std::FILE *stream, Line *line) {
    if (!stream || !std::fgets(line->text, sizeof line->text, stream)) return false;
    size_t n = std::strlen(line->text);
    // The newline goes first, so that the carriage return of a CR LF ending becomes the last
    // character and can go too. A last line without a newline is still returned.
    if (n && line->text[n - 1] == '\n') line->text[--n] = '\0';
    if (n && line->text[n - 1] == '\r') line->text[--n] = '\0';
    return true;
}

void report(const char *module, int line, const char *format, ...) {
    char text[KxERROR_BUFSIZE];
    va_list ap;
    va_start(ap, format);
    if (std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
    va_end(ap);
    KxErrPos(module, line);
    // The finished text goes through "%s", so a percent sign from a file name is not taken as a
    // format again.
    Kx_Error("%s", text);
}

void info(int level, const char *format, ...) {
    // Messages are dropped until set_app has been called.
    if (!the_app) return;
    char text[KxERROR_BUFSIZE];
    va_list ap;
    va_start(ap, format);
    if (std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
    va_end(ap);
    KxAppInfo(the_app, level, "%s", text);
}

// ---------------------------------------------------------------------------
// Creation and attributes

namespace {

// True means the tag is used up here; false lets set pass it on to the superclass, even where its
// value was also noted in d.
bool own_item(const Format &f, Track *d, KxTAG *t) {
    switch (t->ident) {
    case KxIEA_Options:
        d->options = object(t->value);
        // The scale is fetched once, when the options arrive, and resetting scale_warned lets new
        // options warn again. It stays 0.0, which scale refuses, if the options do not supply one.
        d->scale = 0.0;
        if (d->options) KxGetAttrs(d->options, f.scale_tag, &d->scale, KxTAG_END);
        d->scale_warned = false;
        return true;
    case KxIEA_Objects: d->objects = object(t->value); return false;
    case KxIEA_Scene:
        if (KxOBJ scene = object(t->value)) {
            KxTAGDATA time = 0;
            KxGetAttrs(scene, KxSCA_Time, &time, KxTAG_END);
            d->time = object(time);
            if (d->direction == 0 && d->time) {
                KxTAGDATA fps = 0, count = 0, length = 0;
                KxGetAttrs(d->time, KxTMA_Fps, &fps, KxTMA_Frames, &count, KxTMA_Length, &length,
                           KxTAG_END);
                d->fps = static_cast<KxLONG>(fps);
                d->count = static_cast<KxLONG>(count);
                // The length comes back as the address of a double, unlike the rate and the frame
                // count, which are the values themselves.
                d->length = length ? *reinterpret_cast<const KxFLOAT *>(length) : 0.0;
            }
        }
        return false;
    default: return false;
    }
}

} // namespace

KxTAGDATA set(const Format &f, KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Track *d = f.track(cl, obj);
    KxTAG *last = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        const bool own = own_item(f, d, t);
        if (own) continue;
        // In creation the superclass has already had the whole tag list with KxRM_CREATE, so only
        // the objects and the scene are sent to it again.
        const bool up = !creating || t->ident == KxIEA_Objects || t->ident == KxIEA_Scene;
        if (up && KxInheritTag(cl, obj, KxRM_SET, t) && !creating) last = t;
    }
    // The last tag the superclass answered with nonzero, or null if there was none; always null in
    // creation.
    return kx::word(last);
}

// Completes the file name into the caller's buffer, lets the superclass create the object with it,
// then applies the tags and fetches the stream. Every failure is reported or returns null, and an
// object without a stream is deleted again.
KxOBJ create(const Format &f, KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
             char (*completed)[256]) {
    KxTAGDATA given = 0;
    KxTagGet(tags, KxIEA_Name, &given, KxTAG_END);
    const char *name = reinterpret_cast<const char *>(given);
    if (!name) {
        report(f.module, __LINE__, "No file name");
        return nullptr;
    }
    if (!std::strchr(name, '.')) {
        const int n = std::snprintf(*completed, sizeof *completed, "%s%s", name, f.extension);
        // snprintf returns the length it needed, so a result of 256 or more means the name was
        // cut; 255 characters still fit with the terminator.
        if (n < 0 || static_cast<size_t>(n) >= sizeof *completed) {
            report(f.module, __LINE__, "File name too long: %.200s...", name);
            return nullptr;
        }
    } else if (std::snprintf(*completed, sizeof *completed, "%s", name) >=
               static_cast<int>(sizeof *completed)) {
        report(f.module, __LINE__, "File name too long: %.200s...", name);
        return nullptr;
    }
    auto obj = reinterpret_cast<KxOBJ>(KxInherit3(cl, rec, KxRM_CREATE, p1, p2, KxIEA_Name,
                                                  *completed, KxIEA_Unused, 0, KxIEA_OpenFile, 1,
                                                  KxTAG_MORE, tags, KxTAG_END));
    if (!obj) return nullptr;
    Track *d = f.track(cl, obj);
    set(f, cl, obj, tags, true);
    KxTAGDATA file = 0, direction = 0, stream = 0;
    KxInherit(cl, obj, KxRM_GET, KxIEA_File, &file, KxIEA_Direction, &direction, KxTAG_END);
    d->direction = static_cast<KxLONG>(direction);
    if (file) KxGetAttrs(object(file), KxRA_SysObject, &stream, KxTAG_END);
    d->stream = reinterpret_cast<std::FILE *>(stream);
    if (!d->stream) {
        report(f.module, __LINE__, "Cannot use %s as a file", *completed);
        KxObjectDelete(obj);
        return nullptr;
    }
    return obj;
}

// Does nothing when the class already exists. The base class must be registered first, since its
// version is checked before the format class is derived from it; the format is then announced to
// the filer as a reader, and as a writer only if it writes.
int register_format(kx::ClassRegistration &registration, KxAPP *app, const FormatClass &f) {
    if (registration.registered()) return 1;
    set_app(app);
    if (!KxRegisterImportExportClass(app)) return 0;
    KxTAGDATA version = 0;
    KxGetClassAttrs(KxIMPORTEXPORT_CLID, KxRCA_Version, &version, KxTAG_END);
    if (static_cast<KxLONG>(version) <= 0) {
        report(f.module, f.too_old_line, "%s", f.too_old);
        return 0;
    }
    return registration.define(
        app, {KxRegisterFilerClass}, {},
        [&f](KxLOCALESTR *) {
            return KxClassCreate(KxIMPORTEXPORT_CLID, f.id, f.dispatch, f.size, KxRCA_Name, f.name,
                                 KxRCA_Version, 1, KxTAG_END);
        },
        [&f](KxCLASS *) {
            if (f.writes)
                kx::plugin::class_message(KxFILER_CLID, KxFLM_ADDWRITER, kx::word(f.name), 0,
                                          f.id);
            kx::plugin::class_message(KxFILER_CLID, KxFLM_ADDREADER, kx::word(f.name), 0, f.id);
        });
}

// Zero, infinite and NaN scales are refused and 1.0 is used. The warning comes once, until new
// options are set.
KxFLOAT scale(const Format &f, Track *d) {
    if (d->options && d->scale != 0.0 && std::isfinite(d->scale)) return d->scale;
    if (!d->scale_warned) {
        if (d->options)
            info(KxAPP_WARNING, "Scale %g cannot be used: 1.0 is taken", d->scale);
        else
            info(KxAPP_WARNING, "No scale given: 1.0 is taken");
        (void)f;
        d->scale_warned = true;
    }
    return 1.0;
}

// Refreshes the rate from the scene's time object. Without one, the rate already in d is kept, and
// either way it passes through usable_rate. images is optional and is left untouched when there is
// no scene.
void scene_rate(KxOBJ self, Track *d, KxOBJ *images) {
    KxTAGDATA scene = 0;
    KxGetAttrs(self, KxIEA_Scene, &scene, KxTAG_END);
    if (scene) {
        KxTAGDATA time = 0, im = 0;
        KxGetAttrs(object(scene), KxSCA_Time, &time, KxSCA_Images, &im, KxTAG_END);
        if (images) *images = object(im);
        if (time) {
            KxTAGDATA fps = 0;
            KxGetAttrs(object(time), KxTMA_Fps, &fps, KxTAG_END);
            d->fps = static_cast<KxLONG>(fps);
        }
    }
    d->fps = usable_rate(d->fps);
}

KxTAGDATA begin_read(Track *d, KxTAG *tags) {
    // Starting from the present progress object keeps it when the tags name no other.
    KxTAGDATA progress = kx::word(d->progress);
    KxTagGet(tags, KxIEA_Progress, &progress, KxTAG_END);
    d->progress = object(progress);
    return 1;
}

KxTAGDATA end_read(const Format &f, Track *d) {
    if (d->progress) {
        KxSendMsgA(d->progress, KxPGM_SET, 0, 0, nullptr);
        KxSendMsgA(d->progress, KxPGM_END, 0, 0,
                   reinterpret_cast<KxTAG *>(kx::word(f.read_done)));
    }
    return 1;
}

namespace {

// Hands obj to the objects target, which holds it from then on; an object
// the target does not take is deleted.
bool adopt(Track *d, KxOBJ obj) {
    if (d->objects &&
        KxSendMsgA(d->objects, KxLYM_ADDOBJECT, 0, 0, reinterpret_cast<KxTAG *>(obj)))
        return true;
    // Also reached when there is no target at all, so the caller must not use obj after false.
    KxObjectDelete(obj);
    return false;
}

void send(KxOBJ obj, KxULONG msg) {
    if (obj) KxSendMsgA(obj, msg, 0, 0, nullptr);
}

} // namespace

// The change is opened before the batch, and end_objects closes them in the reverse order; each
// call needs its partner. Clearing happens inside both.
void begin_objects(Track *d, bool replace) {
    send(d->objects, KxCNM_BEGINCHANGE);
    send(d->objects, KxCNM_BEGINBATCH);
    if (replace) send(d->objects, KxCNM_CLEAR);
}

void end_objects(Track *d, const char *label) {
    if (d->progress) {
        KxSendMsgA(d->progress, KxPGM_END, 0, 0, nullptr);
        KxSetAttrs(d->progress, KxPGA_Label, label, KxTAG_END);
    }
    send(d->objects, KxCNM_ENDBATCH);
    send(d->objects, KxCNM_ENDCHANGE);
}

void progress_total(Track *d, const char *format, KxLONG count) {
    if (!d->progress) return;
    char label[96];
    std::snprintf(label, sizeof label, format, static_cast<int>(count));
    KxSetAttrs(d->progress, KxPGA_Label, label, KxTAG_END);
    // The count travels as a plain integer in the tag pointer argument; it is not an address.
    KxSendMsgA(d->progress, KxPGM_BEGIN, 0, 0,
               reinterpret_cast<KxTAG *>(static_cast<KxTAGDATA>(static_cast<KxTAGDATA>(count))));
}

void progress_at(Track *d, KxLONG at) {
    if (d->progress)
        KxSendMsgA(d->progress, KxPGM_SET, 0, 0,
                   reinterpret_cast<KxTAG *>(static_cast<KxTAGDATA>(at)));
}

// Returns a camera already held by the objects target, so the caller does not delete it, but must
// finish it with close_camera.
KxOBJ open_camera(Track *d, const char *module, int line) {
    KxOBJ camera = KxObjectCreate(KxCAMERA_CLID, KxCMA_Kind, 0, KxRA_Name,
                                  "REALViZ imported camera", KxTAG_END);
    if (camera) {
        KxSendMsgA(camera, KxPRM_CREATED, 0, 0, nullptr);
        KxSendMsgA(camera, KxOBM_BEGIN, 0, 0, nullptr);
        // adopt has deleted a refused camera, so the pointer is cleared and the failure shares the
        // report below.
        if (!adopt(d, camera)) camera = nullptr;
    }
    if (!camera) {
        report(module, line, "Cannot create camera");
        return nullptr;
    }
    KxSetAttrs(camera, KxOBA_Keying, 1, KxOBA_KeyMode, 0, KxTAG_END);
    return camera;
}

void close_camera(KxOBJ camera) {
    KxSendMsgA(camera, KxOBM_END, 0, 0, nullptr);
    // Reverses the two keying settings that open_camera made.
    KxSetAttrs(camera, KxOBA_Keying, 0, KxOBA_KeyMode, 1, KxTAG_END);
}

void time_step(KxOBJ camera, KxFLOAT *previous, KxFLOAT t) {
    // Both times are passed by address; that of t is valid only during this call.
    KxSendMsgA(camera, KxOBM_TIME, kx::word(previous), 0, reinterpret_cast<KxTAG *>(&t));
}

void add_point(Track *d, const char *name, const KxVECTOR *position) {
    KxFLOAT size = 0.1;
    KxOBJ point = KxObjectCreate(KxPOINT_CLID, KxRA_Name, name, KxPTA_Position, position,
                                 KxPTA_Size, &size, KxTAG_END);
    if (!point) return;
    KxSendMsgA(point, KxPRM_CREATED, 0, 0, nullptr);
    // The result is ignored: a point the target refuses is deleted and the import goes on without
    // it.
    adopt(d, point);
}

} // namespace kx::camtrack
