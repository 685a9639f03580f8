// imgtool fx: a picture through one render effect, as the renderer applies
// it.
//
//   imgtool [--plugins DIR] fx EFFECT IN OUT [options]
//   imgtool [--plugins DIR] fx --model FILE IN OUT [options]
//     --layer NAME[=FILE[*S]]  adds a layer: FILE's picture (its values
//                           times S), or zeros of one component (any number
//                           of them)
//     --raw F               also writes the output layer's doubles to F,
//                           little-endian, row by row, component by component
//     --random F            KxRandom answers the numbers of the text file F
//                           in turn (from the first again after the last)
//     the render inputs, for any effect:
//     --camera M, --matrix M  the camera matrix (render tag 251501) and the
//                           matrix of the render message, 16 numbers by rows
//     --measure A,B         the radius bound's unit and extent (251504, 251508)
//     --flat                sizes do not shrink with depth (251512 = 1)
//     --q Q                 the render context's pixel aspect (404502)
//     and the effect's own options.  The effect is told the image's layer
//     names as the rendering's channels before it renders.
//
// EFFECT is looked for among the render classes the plug-ins registered:
// each one's table gives its name on the command line, an option per
// attribute (with the value it takes when the option is not given) and the
// layer it writes.  IN is loaded through the image loader list into the
// layer "Color" of a raw image of doubles (v / 255).  The effect is created
// with the options' tags, rendered with a render context and a progress
// object, and its output layer is written to OUT as a P6 picture.  Exit
// status 0, 1 on a failure (reported on standard error), 2 for a wrong
// command line.
//
// With --model, the effect is the one that a stored effect model (FILE,
// loaded with KxObjectLoad) makes for a rendering (1211001), with its
// settings; the model is told the rendering's end (1211002).  The effect's
// own options are then not taken.
#include "fxcommand.h"
#include "fxhost.h"
#include "kxdtype.h"
#include "kxfile.h"
#include "kxcode.h"
#include "kxfxshell.h"
#include "kxgad.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxsystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using kx::fx::Attr;
using kx::fx::Kind;
using kx::fx::RenderClass;

int fail(const std::string &what) {
    std::fprintf(stderr, "imgtool: %s\n", what.c_str());
    return 1;
}

bool to_int(const std::string &s, KxLONG *v) {
    if (s.empty()) return false;
    errno = 0;
    char *end = nullptr;
    const long long n = std::strtoll(s.c_str(), &end, 10);
    if (*end || errno || n < INT32_MIN || n > INT32_MAX) return false;
    *v = static_cast<KxLONG>(n);
    return true;
}

bool to_double(const std::string &s, double *v) {
    if (s.empty()) return false;
    char *end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return !*end;
}

std::vector<std::string> split(const std::string &s) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = s.find(',', from);
        parts.push_back(s.substr(from, comma - from));
        if (comma == std::string::npos) return parts;
        from = comma + 1;
    }
}

// The render classes that the plug-ins registered.
std::vector<const RenderClass *> render_classes() {
    std::vector<const RenderClass *> found;
    KxCLASS *base = KxClassFind(KxPOSTPROC_CLID);
    if (!base) return found;
    for (KxNODE *n = base->subclasses.head; n->next; n = n->next)
        if (const RenderClass *rc = kx::fx::render_class_of(reinterpret_cast<KxCLASS *>(n)))
            if (rc->command) found.push_back(rc);
    return found;
}

const char *placeholder(Kind k) {
    switch (k) {
    case Kind::Integer:
    case Kind::Size: return "N";
    case Kind::Text:
    case Kind::OptionalText: return "C";
    case Kind::Colour: return "R,G,B";
    case Kind::Double:
    case Kind::Accuracy: break;
    }
    return "X";
}

// The attributes an option gives, in table order.
std::vector<const Attr *> attrs_of(const RenderClass &rc, const std::string &option) {
    std::vector<const Attr *> attrs;
    for (const Attr &a : rc.attrs)
        if (a.option && option == a.option) attrs.push_back(&a);
    return attrs;
}

void usage_of(const RenderClass &rc) {
    std::string line = std::string("         ") + rc.command + ":";
    std::vector<std::string> seen;
    for (const Attr &a : rc.attrs) {
        if (!a.option || std::find(seen.begin(), seen.end(), a.option) != seen.end()) continue;
        seen.push_back(a.option);
        std::string values;
        for (const Attr *b : attrs_of(rc, a.option))
            values += (values.empty() ? "" : ",") + std::string(placeholder(b->kind));
        line += std::string(" [--") + a.option + " " + values + "]";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

int usage(const std::vector<const RenderClass *> &effects) {
    fx_usage();
    for (const RenderClass *rc : effects) usage_of(*rc);
    return 2;
}

struct Layer {
    std::string name, file;
    double scale = 1;
    bool scaled = false;
};

// The command line, and the effect's creation tags made of it: the values
// the tags point at stay where they are while the options live.
struct Options {
    const RenderClass *rc = nullptr; // null with a model
    std::string model;
    std::string in, out, raw, random, output;
    std::vector<Layer> layers;
    std::map<std::string, std::string> given; // the effect's options
    std::vector<KxTAG> tags;
    std::deque<double> doubles;
    std::deque<KxCOLOR3> colours;
    std::deque<std::string> texts;
    // The render inputs.
    KxMATRIX camera{}, matrix{};
    bool has_camera = false, has_matrix = false, has_measure = false, flat = false, has_q = false;
    double measure[2] = {0, 0};
    double q = 1;
};

bool to_numbers(const std::string &s, double *out, std::size_t n) {
    const std::vector<std::string> parts = split(s);
    if (parts.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!to_double(parts[i], &out[i])) return false;
    return true;
}

// The text of an option: given, or its fallback ("=NAME": another
// option's); false when it has neither.
bool option_text(const Options &o, const std::string &option, std::string *text, int depth = 0) {
    if (auto i = o.given.find(option); i != o.given.end()) {
        *text = i->second;
        return true;
    }
    const std::vector<const Attr *> attrs = attrs_of(*o.rc, option);
    if (attrs.empty() || !attrs.front()->fallback || depth > 8) return false;
    const std::string fallback = attrs.front()->fallback;
    if (fallback.size() > 1 && fallback[0] == '=') return option_text(o, fallback.substr(1), text, depth + 1);
    // Attributes that share an option have a fallback each.
    *text = fallback;
    for (std::size_t i = 1; i < attrs.size(); ++i)
        *text += std::string(",") + (attrs[i]->fallback ? attrs[i]->fallback : "");
    return true;
}

// One attribute's tag from its part of an option's text.
bool add_tag(Options *o, const Attr &a, const std::vector<std::string> &parts, std::size_t *at) {
    auto next = [&](std::string *part) {
        if (*at >= parts.size()) return false;
        *part = parts[(*at)++];
        return true;
    };
    std::string part;
    switch (a.kind) {
    case Kind::Integer:
    case Kind::Size: {
        KxLONG v;
        if (!next(&part) || !to_int(part, &v)) return false;
        o->tags.push_back({a.tag, kx::word(v)});
        return true;
    }
    case Kind::Text:
    case Kind::OptionalText:
        if (!next(&part)) return false;
        o->texts.push_back(part);
        o->tags.push_back({a.tag, kx::word(o->texts.back().c_str())});
        return true;
    case Kind::Double:
    case Kind::Accuracy: {
        double v;
        if (!next(&part) || !to_double(part, &v)) return false;
        o->doubles.push_back(v);
        o->tags.push_back({a.tag, kx::word(&o->doubles.back())});
        return true;
    }
    case Kind::Colour: {
        KxCOLOR3 c{};
        double *rgb[] = {&c.r, &c.g, &c.b};
        for (double *v : rgb)
            if (!next(&part) || !to_double(part, v)) return false;
        o->colours.push_back(c);
        o->tags.push_back({a.tag, kx::word(&o->colours.back())});
        return true;
    }
    }
    return false;
}

// The creation tags, in the order of the class's table, and the layer the
// effect writes.
bool make_tags(Options *o) {
    std::map<std::string, std::vector<std::string>> parts;
    std::map<std::string, std::size_t> used;
    for (const Attr &a : o->rc->attrs) {
        if (!a.option) continue;
        if (!parts.count(a.option)) {
            std::string text;
            if (!option_text(*o, a.option, &text)) {
                parts[a.option] = {};
                continue;
            }
            parts[a.option] = split(text);
        }
        std::vector<std::string> &p = parts[a.option];
        if (p.empty()) continue;
        if (!add_tag(o, a, p, &used[a.option])) return false;
    }
    for (const auto &[option, p] : parts)
        if (!p.empty() && used[option] != p.size()) return false;
    o->tags.push_back({KxTAG_END, 0});
    const std::string output = o->rc->output ? o->rc->output : "Color";
    if (attrs_of(*o->rc, output).empty()) {
        o->output = output;
        return true;
    }
    return option_text(*o, output, &o->output);
}

bool parse(const std::vector<std::string> &args, Options *o) {
    std::vector<std::string> names;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        std::string v;
        auto value = [&]() {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        if (a == "--layer") {
            if (!value() || v.empty()) return false;
            const size_t eq = v.find('=');
            Layer l{v.substr(0, eq), eq == std::string::npos ? "" : v.substr(eq + 1)};
            if (const size_t star = l.file.rfind('*'); star != std::string::npos) {
                if (!to_double(l.file.substr(star + 1), &l.scale)) return false;
                l.file.resize(star);
                l.scaled = true;
                if (l.file.empty()) return false;
            }
            if (l.name.empty()) return false;
            o->layers.push_back(l);
        } else if (a == "--camera" || a == "--matrix") {
            KxMATRIX &m = a == "--camera" ? o->camera : o->matrix;
            if (!value() || !to_numbers(v, &m.m[0][0], 16)) return false;
            (a == "--camera" ? o->has_camera : o->has_matrix) = true;
        } else if (a == "--measure") {
            if (!value() || !to_numbers(v, o->measure, 2)) return false;
            o->has_measure = true;
        } else if (a == "--flat") {
            o->flat = true;
        } else if (a == "--q") {
            if (!value() || !to_double(v, &o->q)) return false;
            o->has_q = true;
        } else if (a == "--raw") {
            if (!value()) return false;
            o->raw = v;
        } else if (a == "--random") {
            if (!value()) return false;
            o->random = v;
        } else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            if (!o->rc || attrs_of(*o->rc, a.substr(2)).empty() || !value()) return false;
            o->given[a.substr(2)] = v;
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 2) return false;
    o->in = names[0];
    o->out = names[1];
    return !o->rc || make_tags(o);
}

// The layer's values times s.
bool scale_layer(KxOBJ image, const std::string &layer, double s) {
    KxTAGDATA n = 0;
    if (!KxSendMsgA(image, KxLYM_SELECTBYNAME, 0, 0,
                    reinterpret_cast<KxTAG *>(const_cast<char *>(layer.c_str()))))
        return false;
    KxGetAttrs(image, KxIDA_Components, &n, KxTAG_END);
    std::vector<double> values;
    if (!fxhost::get_layer(image, layer.c_str(), static_cast<int>(n), &values)) return false;
    for (double &v : values) v *= s;
    return fxhost::set_layer(image, layer.c_str(), static_cast<int>(n), values);
}

bool read_random(const std::string &file, std::vector<double> *values) {
    std::ifstream in(file);
    if (!in) return false;
    std::string word;
    while (in >> word) {
        double v;
        // KxRandomSetValues takes an int count.
        if (!to_double(word, &v) || values->size() == static_cast<size_t>(INT_MAX)) return false;
        values->push_back(v);
    }
    return !values->empty();
}

bool write_raw(KxOBJ image, const std::string &layer, const std::string &file) {
    KxTAGDATA n = 0;
    if (!KxSendMsgA(image, KxLYM_SELECTBYNAME, 0, 0,
                    reinterpret_cast<KxTAG *>(const_cast<char *>(layer.c_str()))))
        return false;
    KxGetAttrs(image, KxIDA_Components, &n, KxTAG_END);
    std::vector<double> values;
    if (!fxhost::get_layer(image, layer.c_str(), static_cast<int>(n), &values)) return false;
    std::vector<unsigned char> bytes(values.size() * 8);
    for (size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[i], 8);
        for (int k = 0; k < 8; ++k) bytes[i * 8 + k] = static_cast<unsigned char>(bits >> (8 * k));
    }
    FILE *f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// An effect keeps a size within what it can do: each size option given
// whose value the effect took otherwise is said, with the value it took.
void tell_clamped(const Options &o) {
    KxOBJ effect = KxObjectCreateA(o.rc->id, const_cast<KxTAG *>(o.tags.data()));
    if (!effect) return;
    for (const Attr &a : o.rc->attrs) {
        if (a.kind != Kind::Size || !a.option) continue;
        const auto given = o.given.find(a.option);
        KxLONG asked = 0;
        if (given == o.given.end() || !to_int(given->second, &asked)) continue;
        KxTAGDATA used = 0;
        KxGetAttrs(effect, a.tag, &used, KxTAG_END);
        if (static_cast<KxLONG>(used) != asked)
            std::fprintf(stderr, "imgtool: %s %s %ld is out of range: using %ld\n", o.rc->command,
                         a.option, static_cast<long>(asked),
                         static_cast<long>(static_cast<KxLONG>(used)));
    }
    KxObjectDelete(effect);
}

// The image: IN in "Color" and the layers asked for; null (reported) when
// any of it fails.
KxOBJ make_image(const Options &o, int *status) {
    *status = 0;
    if (!o.random.empty()) {
        std::vector<double> values;
        if (!read_random(o.random, &values)) {
            *status = fail("cannot read the numbers of " + o.random);
            return nullptr;
        }
        KxRandomSetValues(values.data(), static_cast<int>(values.size()));
    }
    KxOBJ image = nullptr;
    std::string why;
    if (!fxhost::load_layer(&image, "Color", o.in.c_str(), &why)) *status = fail(why);
    for (const Layer &l : o.layers) {
        if (*status) break;
        if (!l.file.empty()) {
            if (!fxhost::load_layer(&image, l.name.c_str(), l.file.c_str(), &why))
                *status = fail(why);
            else if (l.scaled && !scale_layer(image, l.name, l.scale))
                *status = fail("cannot scale the layer " + l.name);
        } else if (!fxhost::add_layer(image, l.name.c_str(), 1)) {
            *status = fail("cannot add the layer " + l.name);
        }
    }
    if (*status && image) {
        KxObjectDelete(image);
        image = nullptr;
    }
    return image;
}

// What the renderer hands the effect besides its settings.
fxhost::Inputs inputs_of(const Options &o) {
    fxhost::Inputs in;
    in.channels.push_back("Color");
    for (const Layer &l : o.layers) in.channels.push_back(l.name);
    if (o.has_matrix) in.matrix = &o.matrix;
    if (o.has_camera) in.tags.push_back({KxPOT_Camera, kx::word(&o.camera)});
    if (o.has_measure) {
        in.tags.push_back({KxPOT_Measure, kx::word(&o.measure[0])});
        in.tags.push_back({KxPOT_Extent, kx::word(&o.measure[1])});
    }
    if (o.flat) in.tags.push_back({KxPOT_Flat, 1});
    in.has_aspect = o.has_q;
    in.aspect = o.q;
    return in;
}

// OUT and the raw values of the layer the effect wrote.
int write_output(const Options &o, KxOBJ image, const std::string &layer) {
    std::string why;
    if (!fxhost::save_layer(image, layer.c_str(), o.out.c_str(), &why)) return fail(why);
    if (!o.raw.empty() && !write_raw(image, layer, o.raw)) return fail("cannot write " + o.raw);
    return 0;
}

int run(const Options &o) {
    int status = 0;
    KxOBJ image = make_image(o, &status);
    if (!image) return status;
    const std::string effect = o.rc->command;
    tell_clamped(o);
    const int r = fxhost::run(o.rc->id, o.tags.data(), image, inputs_of(o));
    if (r < 0) status = fail("cannot create the " + effect + " effect");
    if (r == 0) status = fail("the " + effect + " effect failed");
    if (!status) status = write_output(o, image, o.output);
    KxObjectDelete(image);
    return status;
}

// The layer an effect object writes: its table's output, the value of the
// attribute of that option when it has one.
std::string output_of(KxOBJ effect) {
    const RenderClass *rc = kx::fx::render_class_of(effect->kxclass);
    if (!rc || !rc->output) return "Color";
    for (const Attr &a : rc->attrs) {
        if (!a.option || std::strcmp(a.option, rc->output) != 0) continue;
        if (a.kind != Kind::Text && a.kind != Kind::OptionalText) break;
        KxTAGDATA text = 0;
        KxGetAttrs(effect, a.tag, &text, KxTAG_END);
        return text ? reinterpret_cast<const char *>(text) : "Color";
    }
    return rc->output;
}

int run_model(const Options &o) {
    KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, o.model.c_str(), KxFA_Mode, "rb", KxTAG_END);
    if (!file) return fail("cannot open the model " + o.model);
    KxOBJ model = KxObjectLoad(nullptr, KxRA_FileObject, file, KxTAG_END);
    KxObjectDelete(file);
    if (!model) return fail("cannot load the model " + o.model);
    int status = 0;
    KxOBJ image = make_image(o, &status);
    if (image) {
        auto effect = reinterpret_cast<KxOBJ>(KxSendMsgA(model, KxEMM_RENDERBEGIN, 0, 0, nullptr));
        if (!effect) {
            status = fail("the model " + o.model + " makes no effect");
        } else {
            if (!fxhost::run_effect(effect, image, inputs_of(o)))
                status = fail("the effect of the model " + o.model + " failed");
            KxSendMsgA(model, KxEMM_RENDEREND, 0, 0, nullptr);
            if (!status) status = write_output(o, image, output_of(effect));
            KxObjectDelete(effect);
        }
        KxObjectDelete(image);
    }
    KxObjectDelete(model);
    return status;
}

// The libraries whose classes a stored model is made of, and where effect
// gadgets are, which the effect libraries register their models with.
int model_libraries(KxAPP *app) {
    return KxObjSetup(app) && KxCodeSetup(app) && KxLayerSetup(app) && KxGadSetup(app) ? 1 : 0;
}

} // namespace

int run_fx(KxAPP *app, const char *plugins, const std::vector<std::string> &args) {
    if (args.empty()) return fx_usage();
    if (!fxhost::start(app, plugins, model_libraries)) {
        fxhost::stop(app);
        return fail("cannot start the object system");
    }
    const std::vector<const RenderClass *> effects = render_classes();
    Options o;
    std::vector<std::string> rest = args;
    if (args[0] == "--model") {
        if (args.size() > 1) o.model = args[1];
        rest.erase(rest.begin(), rest.begin() + std::min<std::size_t>(1, rest.size()));
    } else {
        for (const RenderClass *rc : effects)
            if (args[0] == rc->command) o.rc = rc;
    }
    int status;
    if ((!o.rc && o.model.empty()) || !parse(rest, &o))
        status = usage(effects);
    else
        status = o.rc ? run(o) : run_model(o);
    fxhost::stop(app);
    return status;
}

int fx_usage() {
    std::fprintf(stderr,
                 "usage: imgtool [--plugins DIR] fx EFFECT IN OUT [--layer NAME[=FILE[*S]]]... "
                 "[--raw F] [--random F]\n"
                 "       imgtool [--plugins DIR] fx --model FILE IN OUT [the same options but "
                 "the EFFECT's]\n"
                 "         [--camera M] [--matrix M] [--measure A,B] [--flat] [--q Q] "
                 "[EFFECT's options]\n");
    return 2;
}
