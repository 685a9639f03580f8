// imgtool fx: a picture through one render effect, as the renderer applies
// it.
//
//   imgtool [--plugins DIR] fx blur|dither|edge IN OUT [options]
//     --layer NAME[=FILE]   adds a layer: FILE's picture, or zeros of one
//                           component (any number of them)
//     --raw F               also writes the output layer's doubles to F,
//                           little-endian, row by row, component by component
//     --random F            KxRandom answers the numbers of the text file F
//                           in turn (from the first again after the last)
//     blur:   --size N --channel NAME --threshold-channel NAME --threshold T
//     dither: --bits R,G,B --channel NAME
//     edge:   --threshold T --input NAME --output NAME
//
// IN is loaded through the image loader list into the layer "Color" of a
// raw image of doubles (v / 255).  The effect is created with the options'
// tags, rendered with a render context and a progress object, and its
// output layer (the channel, or edge's output) is written to OUT as a P6
// picture.  Channels default to "Color", edge's output to its input.
// Exit status 0, 1 on a failure (reported on standard error), 2 for a wrong
// command line.
#include "fxcommand.h"
#include "fxhost.h"
#include "kxblur.h"
#include "kxdetedr.h"
#include "kxdither.h"
#include "kxdtype.h"
#include "kxsystem.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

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

struct Layer {
    std::string name, file;
};

struct Options {
    std::string effect, in, out, raw, random;
    std::vector<Layer> layers;
    KxLONG size = 1;
    bool has_size = false;
    KxLONG bits[3] = {8, 8, 8};
    std::string channel = "Color", threshold_channel, input = "Color", output;
    double threshold = 0.0;
};

// The output layer and the creation tags of the effect.
struct Effect {
    KxCLID id;
    std::string output;
    std::vector<KxTAG> tags;
};

Effect effect_of(const Options &o) {
    Effect e{};
    auto tag = [&e](KxULONG t, KxTAGDATA v) { e.tags.push_back({t, v}); };
    if (o.effect == "blur") {
        e.id = KxBLUR_CLID;
        e.output = o.channel;
        if (o.has_size) tag(KxBLA_Size, kx::word(o.size));
        tag(KxBLA_Channel, kx::word(o.channel.c_str()));
        if (!o.threshold_channel.empty()) tag(KxBLA_ThresholdChannel, kx::word(o.threshold_channel.c_str()));
        tag(KxBLA_Threshold, kx::word(&o.threshold));
    } else if (o.effect == "dither") {
        e.id = KxDITHER_CLID;
        e.output = o.channel;
        tag(KxDIA_RedBits, kx::word(o.bits[0]));
        tag(KxDIA_GreenBits, kx::word(o.bits[1]));
        tag(KxDIA_BlueBits, kx::word(o.bits[2]));
        tag(KxDIA_Channel, kx::word(o.channel.c_str()));
    } else {
        e.id = KxEDGE_CLID;
        e.output = o.output.empty() ? o.input : o.output;
        tag(KxEDA_Threshold, kx::word(&o.threshold));
        tag(KxEDA_Input, kx::word(o.input.c_str()));
        tag(KxEDA_Output, kx::word(e.output.c_str()));
    }
    e.tags.push_back({KxTAG_END, 0});
    return e;
}

bool parse(const std::vector<std::string> &args, Options *o) {
    if (args.size() < 3) return false;
    o->effect = args[0];
    if (o->effect != "blur" && o->effect != "dither" && o->effect != "edge") return false;
    std::vector<std::string> names;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        std::string v;
        auto value = [&]() {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        const bool blur = o->effect == "blur", dither = o->effect == "dither", edge = o->effect == "edge";
        if (a == "--layer") {
            if (!value() || v.empty()) return false;
            const size_t eq = v.find('=');
            o->layers.push_back({v.substr(0, eq), eq == std::string::npos ? "" : v.substr(eq + 1)});
            if (o->layers.back().name.empty()) return false;
        } else if (a == "--raw") {
            if (!value()) return false;
            o->raw = v;
        } else if (a == "--random") {
            if (!value()) return false;
            o->random = v;
        } else if (blur && a == "--size") {
            if (!value() || !to_int(v, &o->size)) return false;
            o->has_size = true;
        } else if ((blur || dither) && a == "--channel") {
            if (!value()) return false;
            o->channel = v;
        } else if (blur && a == "--threshold-channel") {
            if (!value()) return false;
            o->threshold_channel = v;
        } else if ((blur || edge) && a == "--threshold") {
            if (!value() || !to_double(v, &o->threshold)) return false;
        } else if (dither && a == "--bits") {
            if (!value()) return false;
            std::stringstream list(v);
            std::string part;
            for (KxLONG &b : o->bits)
                if (!std::getline(list, part, ',') || !to_int(part, &b)) return false;
            if (std::getline(list, part, ',')) return false;
        } else if (edge && a == "--input") {
            if (!value()) return false;
            o->input = v;
        } else if (edge && a == "--output") {
            if (!value()) return false;
            o->output = v;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return false;
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 2) return false;
    o->in = names[0];
    o->out = names[1];
    return true;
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

// The blur keeps its size within what it can do: the size it took, when it
// is not the one asked for, is said.
void tell_size_used(KxLONG asked) {
    KxOBJ blur = KxObjectCreate(KxBLUR_CLID, KxBLA_Size, asked, KxTAG_END);
    if (!blur) return;
    KxTAGDATA used = 0;
    KxGetAttrs(blur, KxBLA_Size, &used, KxTAG_END);
    KxObjectDelete(blur);
    if (static_cast<KxLONG>(used) != asked)
        std::fprintf(stderr, "imgtool: blur size %ld is out of range: using %ld\n",
                     static_cast<long>(asked), static_cast<long>(static_cast<KxLONG>(used)));
}

int run(const Options &o) {
    if (!o.random.empty()) {
        std::vector<double> values;
        if (!read_random(o.random, &values)) return fail("cannot read the numbers of " + o.random);
        KxRandomSetValues(values.data(), static_cast<int>(values.size()));
    }
    KxOBJ image = nullptr;
    std::string why;
    int status = 0;
    if (!fxhost::load_layer(&image, "Color", o.in.c_str(), &why)) status = fail(why);
    for (const Layer &l : o.layers) {
        if (status) break;
        if (!l.file.empty()) {
            if (!fxhost::load_layer(&image, l.name.c_str(), l.file.c_str(), &why)) status = fail(why);
        } else if (!fxhost::add_layer(image, l.name.c_str(), 1)) {
            status = fail("cannot add the layer " + l.name);
        }
    }
    const Effect e = effect_of(o);
    if (!status && o.effect == "blur" && o.has_size) tell_size_used(o.size);
    if (!status) {
        const int r = fxhost::run(e.id, e.tags.data(), image);
        if (r < 0) status = fail("cannot create the " + o.effect + " effect (is its plug-in loaded?)");
        if (r == 0) status = fail("the " + o.effect + " effect failed");
    }
    if (!status && !fxhost::save_layer(image, e.output.c_str(), o.out.c_str(), &why)) status = fail(why);
    if (!status && !o.raw.empty() && !write_raw(image, e.output, o.raw))
        status = fail("cannot write " + o.raw);
    if (image) KxObjectDelete(image);
    return status;
}

} // namespace

int run_fx(KxAPP *app, const char *plugins, const std::vector<std::string> &args) {
    Options o;
    if (!parse(args, &o)) return fx_usage();
    if (!fxhost::start(app, plugins)) {
        fxhost::stop(app);
        return fail("cannot start the object system");
    }
    const int status = run(o);
    fxhost::stop(app);
    return status;
}

int fx_usage() {
    std::fprintf(stderr,
                 "usage: imgtool [--plugins DIR] fx blur|dither|edge IN OUT [--layer NAME[=FILE]]... "
                 "[--raw F] [--random F]\n"
                 "         blur: [--size N] [--channel C] [--threshold-channel C] [--threshold T]\n"
                 "         dither: [--bits R,G,B] [--channel C]\n"
                 "         edge: [--threshold T] [--input C] [--output C]\n");
    return 2;
}
