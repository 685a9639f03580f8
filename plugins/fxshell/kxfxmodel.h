// The shell of the effect models.  An effect model holds the user's settings
// of one effect in a scene: it is named and given its defaults at creation,
// changed through its attributes (with the object base's notices around
// each numeric change and one change notice to its dependents per set),
// saved and loaded, copied, and at render time asks its base class for a
// render object of its render class carrying its values.  What differs
// between the models is a table (ModelClass): the fields of its own part,
// its attributes with their clamps, its public attributes, its icon, the
// render creation tags, its stored layouts by version and its class tags.
//
//   struct Blur { KxLONG size; double threshold; char *channel; ... };
//   const kx::fx::Field blur_fields[] = {
//       {kx::fx::Value::Integer, offsetof(Blur, size), 1}, ...};
//   kx::fx::ModelClass blur_model{KxBLURMODEL_CLID, "kxblurmd", "kxblur", ...};
//   extern "C" int KxRegisterBlurModelClass(KxAPP *app) {
//       return kx::fx::register_model_class(blur_model, app);
//   }
#ifndef KXFXMODEL_H
#define KXFXMODEL_H

#include "kxplugin.h"
#include "kxtypids.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kx::fx {

// The image effect models' base and the bases a model registers first.
inline constexpr KxCLID kEffectModelBase = 220;
// The effect gadgets' base: the library rows register a model (through its
// gadget) only where it is.
inline constexpr KxCLID kEffectGadgetBase = 845;
// The longest name a model stores and loads.
inline constexpr KxLONG kMaxName = 65535;

// What a field of the model's own part holds.
enum class Value : unsigned char {
    Integer, // KxLONG
    Double,  // double
    Colour,  // KxCOLOR3
    Text,    // char *, a private copy or null
};

// What a text field holds when the model is created.
enum class Start : unsigned char { Null, Empty, ColourChannel };

struct Field {
    Value value;
    std::size_t offset;
    double number = 0;          // an integer's or a double's value at creation
    Start text = Start::Null;   // a text's
};

// How a set stores a double.
enum class Clamp : unsigned char {
    None,
    NotNegative, // below 0 becomes 0
    Unit,        // above 1 becomes 1, below 0 becomes 0
};

// The notices a set of a numeric attribute sends the model itself: 70032
// before the value is stored and 70006 after, 70006 alone, or neither.
// Texts send neither.
enum class Notice : unsigned char { Both, After, None };

// One attribute: its tag and the field it sets and gets.  Integers are
// given as the value, doubles and colours by address (copied in and out),
// texts as the string (a set keeps a private copy, a get answers the
// model's own string).
struct ModelAttr {
    KxULONG tag;
    int field;
    Clamp clamp = Clamp::None;
    Notice notice = Notice::Both;
};

// One tag of the render object's creation: the field's value (integers),
// its string (texts) or the address of its value (doubles, plus add, and
// colours).
struct RenderArg {
    KxULONG tag;
    int field;
    double add = 0;
};

// How a field is stored: big-endian 32-bit integers and doubles, a colour
// as three doubles, a text as its 32-bit length and that many bytes (null
// and "" as length 0 alone).  The older forms are read only.
enum class Form : unsigned char {
    Long,
    Double,
    Colour,
    Text,
    TextNotNull, // a text that reads back as "" where none was stored
    Percent,     // a 32-bit integer read into a double, divided by 100
    ClassName,   // a 32-bit class id read into a text, the class's name
};
struct Stored {
    Form form;
    int field;
};
// The fields stored from version on.
struct Layout {
    KxULONG version;
    std::span<const Stored> fields;
};

// Where the class's version goes among its class tags.
enum class VersionTag : unsigned char { Last, BeforeClassName, None };

struct ModelClass {
    KxCLID id;
    const char *class_name;              // the first name tag (kxblurmd)
    const char *library;                 // the library tag, the catalogue's module
    // With its catalogue: entry 0 the default name's prefix, entry 1 the
    // class's name and description.
    kx::ClassRegistration registration;
    KxULONG version;
    VersionTag version_tag;
    std::size_t size;                    // of its own part
    std::span<const Field> fields;
    std::span<const ModelAttr> attrs;
    // Its public attributes, ended by a null name; null: it answers none of
    // the descriptor messages itself.
    const KxTAGNAME *public_attrs;
    KxCLID render_class;
    std::span<const RenderArg> render;
    // Newest first: the first is written, the first whose version is not
    // above the stored one is read.
    std::span<const Layout> layouts;
    // Its 16 x 16 picture, as XPM lines.
    const char *const *icon;
    // Registered first, in order (the base class, the render class).
    std::span<const plugin::RegisterFn> bases;
    KxCLID super = kEffectModelBase;
    // Assignment takes the source's fields (with copies of its texts).
    bool assigns = false;
    // After its creation the class is announced to its base (c*1000+2 of
    // the superclass); until accepted, the registration answers 0 and the
    // next one asks again.
    bool announce = false;
    // A class without a catalogue: this one text is its description and
    // its default names' prefix, and its class tags are its name, the
    // description and the version alone.
    const char *plain_name = nullptr;
    // What the free-cache message answers.
    KxTAGDATA freecache_answer = 0;

    // Class-wide state.
    KxOBJ icon_object = nullptr;
    unsigned long counter = 0; // default names made
    bool announced = false;
    std::uint32_t signature = kSignature;
    static constexpr std::uint32_t kSignature = 0x6b786d64; // "kxmd"
};

// Registers the class (its bases first) once; a failure is tried again by
// the next call.  1 when the class exists (and, where it announces itself,
// was accepted).
int register_model_class(ModelClass &mc, KxAPP *app);

// The table of a model class, or null when the class is not one of the
// shell's.
inline const ModelClass *model_class_of(const KxCLASS *cl) {
    const auto *mc = cl ? reinterpret_cast<const ModelClass *>(cl->data) : nullptr;
    if (!mc || mc->signature != ModelClass::kSignature || mc->id != cl->object.clid) return nullptr;
    return mc;
}

// A public attribute: flags 0x2 and nothing else beside the range.
constexpr KxTAGNAME public_attr(const char *name, KxULONG tag, KxULONG type, bool ranged,
                                double min, double max) {
    return KxTAGNAME{name, tag, type, 0x2, static_cast<KxUWORD>(ranged ? 1 : 0), min, max, 0,
                     nullptr, nullptr, 0, 0, 0, 0};
}
constexpr KxTAGNAME public_end() {
    return KxTAGNAME{nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0};
}

} // namespace kx::fx

#endif
