// What the output settings classes of the image plug-ins share: the naming
// of new objects, the file object held from begin output to end output, the
// stored fields behind the base's, the channel names and the change
// notices.  A settings class is a subclass of the output settings base
// (548, or 569 for animations) and a model.
#ifndef KXSETTINGS_H
#define KXSETTINGS_H

#include "kxplugin.h"
#include "kxfile.h"
#include "kxfrio.h"
#include "kxobjio.h"

#include <cstddef>

namespace kx::plugin::settings {

// The room a channel or object name has, terminator included.
constexpr std::size_t kNameSize = KxCHANNEL_NAMESIZE;

// base alone for index 0, else base followed by index in decimal; cut to
// the buffer.
void indexed_name(char *buffer, std::size_t size, const char *base, int index);

// How a settings class creates its objects: named prefix and a number
// counted per class, with the format's default extension.
struct Naming {
    const char *prefix;
    const char *extension;
    bool channels;   // KxOA_Channels = 1: the class answers the channel questions
    KxULONG counter; // objects created so far
};

// The superclass creates the object with the default extension,
// KxOA_Channels when the class gives it, the name, then the caller's tags.
KxOBJ create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags, Naming &naming);

// Begin output.  A held file object is kept only when it was made for the
// file name the base has now; otherwise it is deleted and make(name) makes
// one.  A failed making answers 0 and the base is not asked; else the
// message goes up.
template <class Make>
KxTAGDATA begin_output(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags, KxOBJ *file, Make make);
// End output: the message goes up first, then the file object is deleted;
// the answer is the base's.
KxTAGDATA end_output(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags, KxOBJ *file);
// Deletes the held file object, if any.
void drop_file(KxOBJ *file);

// The file object that read and write name in their tags, or null.
KxOBJ stored_file(KxTAG *tags);
// Read and write: the base's part first (the message goes up); false
// without a file object, when the base fails, or (reading) when the class's
// fields were stored by a newer version than the class's.
bool base_part(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags);

// The root messages that every settings class answers alike, for a part
// that holds the file object of the running output (file) and the error
// number its file objects report into (error): delete takes the file
// object with it, a copy holds none (an output is never shared), assign
// takes the other's settings and keeps its own output.  True, with the
// answer, when msg was one of them.
template <class Part>
bool shared_messages(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags, KxTAGDATA *answer);

// Read and write: the base's part (base_part), then the class's fields,
// moved by transfer(file, reading, the version stored for the class), which
// answers whether all moved.
template <class Transfer>
KxTAGDATA stored_fields(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags, Transfer transfer);

using kx::put;

// One stored field: read into *v, or written from it; 32 bits, or 16 (the
// word read as unsigned).  False when it did not move.
bool move_long(KxOBJ file, bool reading, KxLONG *v);
bool move_word(KxOBJ file, bool reading, KxUWORD *v);

// The output attributes every settings class answers from its part: the
// error number and the file object.  False for any other tag.
template <class Part> bool output_attribute(const Part *s, KxTAG *t);

// Change notices to the object's dependents (KxMM_CHANGED).
void notify(KxOBJ obj, KxULONG tag, KxTAGDATA value);

// The names of the colour and alpha channel classes and the colour
// channel's sub-channel names, read from their classes at registration.
struct ChannelNames {
    const char *colour = nullptr;
    const char *alpha = nullptr;
    KxTAGDATA sub_names = 0;
    void read();
};

bool same_text(const char *a, const char *b);

// Copying a loaded picture into a raw image (558) of its size: start, the
// layers, begin, the rows, finish.  Finish selects the first layer of the
// class given, ends both images and answers the raw image, or deletes it
// and answers null after any failure (ok false).
struct RawCopy {
    KxOBJ image = nullptr;
    KxOBJ raw = nullptr;
    KxLONG width = 0;
    KxLONG height = 0;
    void *buffer = nullptr; // a row, of bytes_per_pixel x width bytes
    size_t size = 0;
    bool ok = false;
    bool begun = false; // begin was sent: end goes to both

    bool start(KxOBJ picture, size_t bytes_per_pixel);
    bool add_layer(KxLONG index, KxCLID channel, KxLONG type, KxLONG components,
                   KxTAGDATA sub_channels, const char *name);
    bool begin();
    bool select(KxLONG index, KxCLID channel);
    KxOBJ finish(KxCLID first);
};

// ---------------------------------------------------------------------------

const char *file_name_of(KxOBJ obj);
bool made_for(KxOBJ file, const char *name);

template <class Make>
KxTAGDATA begin_output(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags, KxOBJ *file, Make make) {
    const char *name = file_name_of(obj);
    if (*file && !made_for(*file, name)) drop_file(file);
    if (!*file) *file = make(name);
    if (!*file) return 0;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

template <class Part>
bool shared_messages(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags, KxTAGDATA *answer) {
    Part *s = static_cast<Part *>(KxInstData(cl, obj));
    switch (msg) {
    case KxRM_DELETE:
        drop_file(&s->file);
        *answer = KxInheritA(cl, obj, msg, p1, p2, tags);
        return true;
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (copy) {
            Part *c = static_cast<Part *>(KxInstData(cl, copy));
            c->file = nullptr;
            c->error = 0;
        }
        *answer = kx::word(copy);
        return true;
    }
    case KxRM_ASSIGN:
        *answer = KxInheritA(cl, obj, msg, p1, p2, tags);
        if (*answer == 1) {
            const KxOBJ file = s->file;
            const KxULONG error = s->error;
            *s = *static_cast<const Part *>(KxInstData(cl, reinterpret_cast<KxOBJ>(tags)));
            s->file = file;
            s->error = error;
        }
        return true;
    default: return false;
    }
}

template <class Transfer>
KxTAGDATA stored_fields(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags, Transfer transfer) {
    if (!base_part(cl, obj, msg, p1, p2, tags)) return 0;
    return transfer(stored_file(tags), msg == KxRM_READ, KxVersionForClid(cl->object.clid, tags)) ? 1 : 0;
}

template <class Part> bool output_attribute(const Part *s, KxTAG *t) {
    KxTAGDATA value;
    switch (t->ident) {
    case KxRA_Error: value = s->error; break;
    case KxOA_FileObject: value = kx::word(s->file); break;
    default: return false;
    }
    put(t, value);
    return true;
}

} // namespace kx::plugin::settings

#endif
