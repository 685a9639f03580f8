// The shell of the render classes of the effect plug-ins.  Every render
// class is a post-processor (251) that the renderer creates with the
// effect's settings, asks which channels it needs and how far it reads
// beyond a pixel, sends one render message per image and deletes.  What
// differs between them is a table (RenderClass): the fields of its own part,
// its attributes, its catalogue and its filter.  The shell does the rest:
// registration, creation, copies, the attribute messages, the attribute
// transfer, and the protocol by which a filter reaches the image (Render).
//
//   struct Blur { kx::fx::Effect effect; KxLONG size; char *channel; ... };
//   const kx::fx::Attr blur_attrs[] = {
//       {KxBLA_Size, kx::fx::Kind::Size, offsetof(Blur, size)}, ...};
//   kx::fx::RenderClass blur_class{KxBLUR_CLID, "kxblur", {"kxblur", "kxblur", texts, 1},
//                                  sizeof(Blur), blur_attrs, bases, ...};
//   extern "C" int KxRegisterBlurRenderClass(KxAPP *app) {
//       return kx::fx::register_render_class(blur_class, app);
//   }
#ifndef KXFXFRAME_H
#define KXFXFRAME_H

#include "kxdtype.h"
#include "kxfxmodel.h"
#include "kxmatrix.h"
#include "kxplugin.h"
#include "kxraytr.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx::fx {

// The head of every render object's own part.  Without an abort pointer a
// rendering points it at an integer that stays 0.
struct Effect {
    KxLONG *abort;
};

// How a render class keeps one attribute in a field of its own part.
enum class Kind : unsigned char {
    Integer,      // KxLONG
    Size,         // KxLONG, clamped: 0 and below become 1, above 10 become 10
    Text,         // char *, a private copy (null clears it)
    OptionalText, // char *, a private copy; null and "" clear it
    Double,       // double, given by address; a null address changes nothing
    Colour,       // KxCOLOR3, given by address; likewise
    Accuracy,     // double given by address, kept as (1 - value) * 0.1
};

// One attribute, and how a command line gives it (imgtool fx): the option
// --NAME, and the value it takes when the option is not given (null: the
// tag is not passed; "=NAME": the value of option NAME).  Attributes that
// share an option take its comma-separated values in table order; a colour
// takes three.
struct Attr {
    KxULONG tag;
    Kind kind;
    std::size_t offset;
    const char *option = nullptr;
    const char *fallback = nullptr;
};

class Render;

struct RenderClass {
    KxCLID id;
    const char *module;                 // what its reports go out under
    kx::ClassRegistration registration; // with its catalogue: entry 0 labels the progress
    std::size_t size;                   // of its own part, which begins with an Effect
    std::span<const Attr> attrs;
    std::span<const plugin::RegisterFn> bases; // registered first, in order
    // After the bases, before the class is made; 0 fails the registration.
    int (*prepare)(KxAPP *app) = nullptr;
    // Fields that no creation tag sets start here, after the part is cleared.
    void (*defaults)(Effect *own) = nullptr;
    // The channels it reads or writes (get 251500): a null-ended array that
    // stays valid while the names it holds do; null leaves the question to
    // the superclass.
    const char *const *(*needs)(Effect *own) = nullptr;
    // How far it reads beyond a pixel (get 251515 and 251516); null leaves
    // the question to the superclass.
    KxLONG (*border)(Effect *own) = nullptr;
    // The filter (251000): 1 done, 0 failed or stopped.
    KxTAGDATA (*render)(Effect *own, Render &r) = nullptr;
    // What a command line calls the effect, and the layer it writes: the
    // value of the option of that name, or the name itself when no
    // attribute has it as its option.
    const char *command = nullptr;
    const char *output = nullptr;
    // Tells a render class's table, kept as its record's data, from any
    // other data a class under the post-processor may keep.
    std::uint32_t signature = kSignature;
    static constexpr std::uint32_t kSignature = 0x6b786678; // "kxfx"

    // The channel classes whose names (class attribute 502), read once the
    // class is made, fill channel_names, null-ended: the needs of an effect
    // whose channels are fixed.
    std::span<const KxCLID> channels{};
    std::array<const char *, 5> channel_names{};
    // A message of the class's own (its record never receives it) and its
    // handler.
    KxULONG message = 0;
    KxTAGDATA (*on_message)(Effect *own, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) =
        nullptr;
    // The factors it answers for get 251517 and 251518; false leaves the
    // question to the superclass.
    bool (*factor)(Effect *own, double *value) = nullptr;
};

// The needs of a class with fixed channels: its channel names.
const char *const *channel_needs(const RenderClass &rc);

// The table of a render class, or null when the class is not one of the
// shell's.
inline const RenderClass *render_class_of(const KxCLASS *cl) {
    const auto *rc = cl ? reinterpret_cast<const RenderClass *>(cl->data) : nullptr;
    if (!rc || rc->signature != RenderClass::kSignature || rc->id != cl->object.clid) return nullptr;
    return rc;
}

// Registers the class (its bases first) once; a failure is tried again by
// the next call.  1 when the class exists.
int register_render_class(RenderClass &rc, KxAPP *app);

// The initialisation of an effect library whose render class comes first
// and whose model is registered where the effect gadgets' base is: the
// render class (its failure ends with 0); then, where the gadgets' base
// is, the register function of that step (the gadget's, which registers
// the model first; its failure ends with 1); the effect list, to which the
// model is announced under the catalogue's entry 0 with its gadget (a
// refusal ends with 1); then, where the host has a class catalogue, the
// model as an image effect.  Both announcements wait for the gadget class
// (and so for its model): no registry lists a class that is not there, and
// without the gadgets' base nothing is announced.
constexpr std::array<plugin::Step, 7> effect_steps(plugin::RegisterFn render,
                                                   plugin::RegisterFn gadget_register,
                                                   KxCLID model, KxCLID gadget) {
    using namespace plugin;
    return {
        probe_register(KxPOSTPROC_CLID, render, 0),
        probe_register(kEffectGadgetBase, gadget_register, 1),
        open_catalogue(KxEFFECTLIST_CLID),
        announce_class(gadget, KxEFFECTLIST_CLID, KxELM_ADDEFFECT, value(model), text(0),
                       value(gadget), 1),
        require(KxCLASSCATALOGUE_CLID),
        open_catalogue(),
        announce_class(gadget, KxCLASSCATALOGUE_CLID, KxCCM_ADDIMAGEEFFECT, value(model), value(0),
                       text(0)),
    };
}

// A library's steps with one step before them (a model that the library
// registers itself, before its render class).
template <std::size_t N>
constexpr std::array<plugin::Step, N + 1> model_first(plugin::Step first,
                                                      const std::array<plugin::Step, N> &rest) {
    std::array<plugin::Step, N + 1> all{};
    all[0] = first;
    for (std::size_t i = 0; i < N; ++i) all[i + 1] = rest[i];
    return all;
}

// One rendering's access to the image, in the order a filter takes it:
// open (the image and its size), begin (the progress), choose a layer by
// its channel name, read and write rows, report progress, look at the abort
// flag.  Every failure is reported (under the class's module) before the
// filter answers 0.  The buffers it hands out and the progress end are
// released when it goes.
class Render {
  public:
    Render(const RenderClass &rc, Effect *own, KxOBJ context, KxTAG *tags);
    ~Render();
    Render(const Render &) = delete;
    Render &operator=(const Render &) = delete;

    // The image of the context and its size: false without an image or for
    // a negative width or height.
    bool open();
    // No rows or no columns: nothing to do, and done.
    bool empty() const { return width_ == 0 || height_ == 0; }
    KxLONG width() const { return width_; }
    KxLONG height() const { return height_; }
    KxOBJ image() const { return image_; }

    // The progress begin (the image's height as the total) and label, when
    // the render tags name a progress object.
    void begin();
    // Selects the layer of the channel; false when the image has none.
    bool choose(const char *name);
    // The chosen layer's components as the filters count them: 1, or 3 for
    // any other count.
    int components();
    // Row transfer of doubles, n per pixel; false when the image refuses.
    bool read(KxLONG row, int n, double *buffer);
    bool write(KxLONG row, int n, const double *buffer);

    // A pixel accessor of the layer of a channel, whose component count
    // must be components: get only, or get and put with write.  Released
    // when the rendering ends, to the image or, with to_raw_class, as a
    // class message to the raw-image class.  False (reported) when the
    // layer is refused, of another count, or the accessor cannot be had.
    struct Pixels {
        void *accessor = nullptr;
        KxPIXELGET get = nullptr;
        KxPIXELPUT put = nullptr;
        bool read(double *pixel, KxLONG x, KxLONG y) const { return get(accessor, pixel, x, y) != 0; }
        bool write(const double *pixel, KxLONG x, KxLONG y) const {
            return put(accessor, pixel, x, y) != 0;
        }
    };
    bool pixels(const char *channel, int components, bool write, bool to_raw_class, Pixels *p);

    bool stopped() const { return *own_->abort != 0; }
    // Progress at every fourth value.
    void progress(KxLONG value) const {
        if (progress_ && value % 4 == 0) send(progress_, KxPGM_SET, kx::word(value));
    }
    // Progress at every value.
    void progress_each(KxLONG value) const {
        if (progress_) send(progress_, KxPGM_SET, kx::word(value));
    }
    bool has_progress() const { return progress_ != nullptr; }
    KxTAG *tags() const { return tags_; }
    // The matrix that came with the render message (null without one).
    void set_matrix(const KxMATRIX *m) { matrix_ = m; }
    const KxMATRIX *matrix() const { return matrix_; }
    KxOBJ context() const { return context_; }
    const char *module() const { return rc_.module; }

    // count elements of T, freed when the rendering ends; null (reported)
    // when they do not fit in memory.  Cleared ones are all zero bits.
    template <class T> T *buffer(std::size_t count, bool cleared = false) {
        return static_cast<T *>(allocate(count, sizeof(T), cleared));
    }
    // rows * columns * per elements: the size of a buffer of rows, checked.
    static std::size_t count(std::size_t rows, std::size_t columns, std::size_t per);

  private:
    static KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA argument);
    void *allocate(std::size_t count, std::size_t size, bool cleared);

    static constexpr int kBuffers = 12;
    static constexpr int kAccessors = 4;
    struct Held {
        void *accessor;
        bool to_raw_class;
    };
    Held held_[kAccessors] = {};
    int nheld_ = 0;
    KxTAG *tags_ = nullptr;
    const KxMATRIX *matrix_ = nullptr;
    struct Block {
        void *at;
        long size;
    };

    const RenderClass &rc_;
    Effect *own_;
    KxOBJ context_;
    KxOBJ progress_ = nullptr;
    KxOBJ image_ = nullptr;
    KxLONG width_ = 0, height_ = 0;
    bool begun_ = false;
    const char *chosen_ = nullptr;
    Block blocks_[kBuffers] = {};
    int nblocks_ = 0;
};

} // namespace kx::fx

#endif
