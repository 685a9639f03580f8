// What the two camera-track formats share: the importer's instance data and
// its creation, attribute handling and reading brackets; the line reader
// and the reading of numbers; the objects an import makes; and the options
// model and its editor, one template over the ids of each format.
#ifndef KXCAMTRACK_H
#define KXCAMTRACK_H

#include "kxoops.h"
#include "kxplugin.h"
#include "kxregister.h"

#include <array>

#include <cstdint>
#include <cstdio>

namespace kx::camtrack {

// ---------------------------------------------------------------------------
// Numbers, read as the system library's atoi, atof and the scan
// conversions %d and %lf read them in the "C" locale: leading blanks
// skipped, an optional sign, reading stops at the first character that
// cannot continue the number.

// An integer; 0 when there is none.  Values beyond 32 bits are held at the
// nearest 32-bit value.  end, when given, gets the character after the
// number (s itself when there was none).
KxLONG read_int(const char *s, const char **end = nullptr);
// A double; false when there is none (value 0).  Values out of range read
// as the system reads them (infinite or 0).
bool read_double(const char *s, KxFLOAT *value, const char **end = nullptr);
// a - b, held within 32 bits.
KxLONG difference(KxLONG a, KxLONG b);
// A frame rate a format can divide by: at most 0 counts as 25.
inline KxLONG usable_rate(KxLONG fps) { return fps > 0 ? fps : 25; }

// ---------------------------------------------------------------------------
// Lines

// The longest piece of a line handled as one line: a longer line is read in
// pieces of this many characters.
inline constexpr int kPiece = 510;

struct Line {
    char text[kPiece + 1]; // the piece without its line break
};

// The next piece of the stream into line; false at the end of the stream.
// The line break (and a carriage return before it) is taken off.
bool read_line(std::FILE *stream, Line *line);

// ---------------------------------------------------------------------------
// The importer

// The instance data both importers begin with.
struct Track {
    KxOBJ objects;  // objects target
    KxOBJ progress; // progress object, or null
    KxOBJ time;     // the scene's time object, or null
    std::FILE *stream;
    KxLONG count;
    KxLONG start;
    KxLONG fps;
    KxFLOAT length;
    KxFLOAT scale;
    KxOBJ options;
    KxLONG direction;
    bool scale_warned;
};

// What makes the two formats differ at the shared steps.
struct Format {
    const char *module;      // error positions
    const char *extension;   // appended to a name without any '.'
    KxULONG scale_tag;       // the options model's "Scale"
    const char *read_done;   // the progress text at the end of reading
    Track *(*track)(KxCLASS *cl, KxOBJ obj);
};

// Reports through the error path with the given source position.
void report(const char *module, int line, const char *format, ...) KX_PRINTF(3, 4);
// Information and warnings to the application's information object.
void info(int level, const char *format, ...) KX_PRINTF(2, 3);
// The application the formats were registered with.
void set_app(KxAPP *app);
KxAPP *app();

// Creation: the name completed, the base made with it, the creation tags
// applied, the file object's stream taken.  Null (the object deleted) when
// any of it fails.
KxOBJ create(const Format &f, KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
             char (*completed)[256]);
// The set handling: the importer's own tags, the others up (skipped while
// creating); the last tag nobody handled.
KxTAGDATA set(const Format &f, KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating);
// 109006 and 109007.
KxTAGDATA begin_read(Track *d, KxTAG *tags);
KxTAGDATA end_read(const Format &f, Track *d);
// The scale positions are multiplied by: the options model's, or 1.0 (with
// one warning per import or export) when there is none or it is 0 or not
// finite.
KxFLOAT scale(const Format &f, Track *d);
// The frame rate of an import: the scene's when it has a time object, else
// the file's; at most 0 counts as 25.
void scene_rate(KxOBJ self, Track *d, KxOBJ *images = nullptr);

// The brackets around an import into the objects target.
void begin_objects(Track *d, bool replace);
void end_objects(Track *d, const char *label);
void progress_total(Track *d, const char *format, KxLONG count);
void progress_at(Track *d, KxLONG at);

// A camera made, keyed and added to the objects target; null (reported at
// the given line) when it cannot be made.
KxOBJ open_camera(Track *d, const char *module, int line);
void close_camera(KxOBJ camera);
// Moves the camera's animation time from *previous to t.
void time_step(KxOBJ camera, KxFLOAT *previous, KxFLOAT t);
// A tracked point at position (already scaled), added to the objects.
void add_point(Track *d, const char *name, const KxVECTOR *position);

// A format's importer class on the import/export base, announced to the
// format list for reading (and writing, when it writes).  A host whose base
// gives no positive class version cannot drive it: reported at the given
// position, not registered.
struct FormatClass {
    KxCLID id;
    const char *name;
    KxDISPATCHER dispatch;
    KxULONG size;
    bool writes;
    const char *module;
    int too_old_line;
    const char *too_old;
};
int register_format(kx::ClassRegistration &registration, KxAPP *app, const FormatClass &f);

// A library's initialisation: the importer with the host's format list
// (its failure ends it with 0); the options model and editor with the
// option registry (a failure ends it with 1); the three announced to both
// registries once they are registered.
inline constexpr std::array<kx::plugin::Step, 5> library_steps(
    kx::plugin::RegisterFn importer, kx::plugin::RegisterFn model,
    kx::plugin::RegisterFn gadget, KxCLID importer_id, KxCLID model_id, KxCLID gadget_id) {
    using namespace kx::plugin;
    constexpr KxCLID kFormats = 98, kOptions = 17, kEditors = 16;
    constexpr KxULONG kAddOptions = 17007, kAddEditor = 16007;
    return {probe_register(kFormats, importer, 0), probe_register(kOptions, model, 1),
            probe_register(kOptions, gadget, 1),
            announce_class(gadget_id, kOptions, kAddOptions, value(importer_id), value(model_id),
                           value(gadget_id)),
            announce_class(gadget_id, kEditors, kAddEditor, value(importer_id), value(model_id),
                           value(gadget_id))};
}

// ---------------------------------------------------------------------------
// The options model and its editor

struct OptionIds {
    KxCLID model;
    KxCLID gadget;
    KxULONG scale_tag;
    KxULONG value_msg;
};

// The classes of one format.  Each register function keeps its class in
// its registration: a failure leaves it unregistered, to be tried again.
struct OptionClasses {
    const OptionIds ids;
    kx::ClassRegistration model_reg{};
    kx::ClassRegistration gadget_reg{};
};

int register_model(OptionClasses &c, KxAPP *app, KxDISPATCHER dispatch);
int register_gadget(OptionClasses &c, KxAPP *app, KxDISPATCHER dispatch);
KxTAGDATA model_dispatch(OptionClasses &c, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                         KxTAGDATA p2, KxTAG *tags);
KxTAGDATA gadget_dispatch(OptionClasses &c, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                          KxTAGDATA p2, KxTAG *tags);

// One format's pair: the template gives each its own dispatchers.
template <OptionClasses &C> struct Options {
    static KxTAGDATA model(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
        return model_dispatch(C, cl, obj, msg, p1, p2, tags);
    }
    static KxTAGDATA gadget(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
        return gadget_dispatch(C, cl, obj, msg, p1, p2, tags);
    }
    static int register_model(KxAPP *app) {
        set_app(app);
        return camtrack::register_model(C, app, model);
    }
    static int register_gadget(KxAPP *app) {
        set_app(app);
        return camtrack::register_gadget(C, app, gadget);
    }
};

} // namespace kx::camtrack

#endif
