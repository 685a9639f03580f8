// imgtool: pictures through the image plug-ins, as the host moves them.
//
//   imgtool [--plugins DIR] load IN OUT.ppm [--alpha OUT.pgm] [--group K]
//     loads IN through the image loader list and writes its colour rows as
//     a P6 file (and its alpha rows as a P5 file; opaque without alpha);
//     the tool writes these files itself.  --group K reads the Cineon
//     picture's group K instead of its first: K > 0 the K-th colour group,
//     K < 0 the black-and-white channel ~K (one channel reads as grey).
//   imgtool [--plugins DIR] save --format tga|ppm|cin [--alpha]
//           [--p3|--p6] [--max M] [--bits N] [--colour C] [--bw B] IN OUT
//     loads IN as above and saves it as the host's output system does:
//     the format's output settings object is created and given the file
//     name, the size and the options; begin output makes the file object,
//     which is begun; each row goes to it once per channel group, the group
//     selected through the settings (colour groups take the picture's
//     colour, black-and-white channels and the Targa alpha channel its
//     alpha, opaque without one); the file object is ended, then the output.
//   imgtool [--plugins DIR] save --format flc [--fps F] IN... OUT
//     saves the pictures IN, all of one size, as the frames of an animation
//     at F frames per second (the settings' default without --fps): begin
//     output of the animation makes the file object, which begins the
//     animation; each frame is numbered, begun, given its rows and ended;
//     then the animation and the output end.
//   --window (with save) gives the options as a user gives them in the
//     format's settings window: each goes to its gadget, which reports the
//     change, and the window writes it into the settings object.
//   imgtool [--plugins DIR] fx EFFECT IN OUT [options]
//     IN through one render effect (fxcommand.cpp).
//
// The plug-ins are those of the build's plug-in folder unless --plugins
// names another.  Exit status 0, 1 on a failure (reported on standard
// error), 2 for a wrong command line.
#include "fxcommand.h"
#include "fxhost.h"
#include "kxcinegd.h"
#include "kxcineon.h"
#include "kxdtype.h"
#include "kxerrdb.h"
#include "kxflcgd.h"
#include "kxfrio.h"
#include "kxgad.h"
#include "kxocine.h"
#include "kxoflc.h"
#include "kxoops.h"
#include "kxoppm.h"
#include "kxppmgd.h"
#include "kxotga.h"
#include "kxppm.h"
#include "kxtga.h"
#include "kxtgagd.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int report(const char *, int, const char *format, ...) {
    std::va_list ap;
    va_start(ap, format);
    std::fprintf(stderr, "imgtool: ");
    std::vfprintf(stderr, format, ap);
    std::fprintf(stderr, "\n");
    va_end(ap);
    return 0;
}

const char kUsage[] =
    "usage: imgtool [--plugins DIR] load IN OUT.ppm [--alpha OUT.pgm] [--group K]\n"
    "       imgtool [--plugins DIR] save --format tga|ppm|cin [--alpha] [--p3|--p6] [--max M]\n"
    "               [--bits N] [--colour C] [--bw B] [--window] IN OUT\n"
    "       imgtool [--plugins DIR] save --format flc [--fps F] [--window] IN... OUT\n"
    "       imgtool [--plugins DIR] fx EFFECT IN OUT [options]   (EFFECT: blur, dither, edge)\n"
    "       imgtool --help\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "Pictures are loaded through the image loader list (Targa, PPM, Cineon, ILBM: the\n"
        "first plug-in that takes the file) and saved through a format's output settings.\n"
        "\n"
        "  --plugins DIR  the plug-in folder (default: the build's plug-in folder)\n"
        "  --help         this text\n"
        "\n"
        "load IN OUT.ppm  writes IN's colour as a P6 file (maximum 255)\n"
        "  --alpha F      also writes its alpha as a P5 file F (255, opaque, without alpha)\n"
        "  --group K      which channel group of a Cineon file: K = 1 or 2 the K-th colour\n"
        "                 group, K = -1 to -8 the black-and-white channel -K (read as grey);\n"
        "                 default: the file's first group\n"
        "\n"
        "save IN OUT      IN saved in the format of --format (required)\n"
        "  --format F     tga, ppm, cin (Cineon) or flc (an animation: IN... are its frames)\n"
        "  --alpha        tga: also write the alpha channel (32 bits a pixel); default off\n"
        "  --p3, --p6     ppm: samples as text (P3) or as bytes (P6); default P6\n"
        "  --max M        ppm: the largest sample value, 1 to 65535 for P3, 1 to 255 for\n"
        "                 P6; default 255\n"
        "  --bits N       cin: bits per sample, 1 to 32; default 10\n"
        "  --colour C     cin: colour channel groups (red, green, blue), 0 to 2; default 1\n"
        "  --bw B         cin: black-and-white channels (from the picture's alpha), 0 to 8,\n"
        "                 at most 8 - 3 C; default 0\n"
        "  --fps F        flc: frames per second, 0 to 1000; default 2\n"
        "  --window       the options go through the format's settings window, as a user\n"
        "                 gives them there\n"
        "\n"
        "fx EFFECT IN OUT  IN through one render effect, the output layer written as P6\n"
        "  --layer NAME[=FILE]  adds a layer: FILE's picture, or zeros of one component\n"
        "  --raw F        also writes the output layer's doubles (little-endian) to F\n"
        "  --random F     the effect's random numbers, from the text file F in turn\n"
        "  blur:   --size N      box size, 1 to 10 (a size outside is clamped, and said\n"
        "                        so); default 1\n"
        "          --channel C   the layer blurred; default Color\n"
        "          --threshold-channel C, --threshold T   blur only the pixels that\n"
        "                        layer C marks above T (0 to 1)\n"
        "  dither: --bits R,G,B  bits kept of each component (of 32: 0 or less keeps\n"
        "                        none, 32 or more all); default 8,8,8\n"
        "          --channel C   the layer dithered; default Color\n"
        "  edge:   --threshold T an edge where neighbours differ by more than T (values\n"
        "                        0 to 1); default 0\n"
        "          --input C, --output C   the layers read and written; default Color,\n"
        "                        the output the input\n"
        "\n"
        "Exit status: 0 done, 1 a failure (reported on standard error), 2 a wrong command\n"
        "line (the usage on standard error).\n",
        stdout);
    return 0;
}

int fail(const std::string &what) {
    std::fprintf(stderr, "imgtool: %s\n", what.c_str());
    return 1;
}

// "what FILE: the system's reason" (errno); a failed write of one of two
// files names both.
int fail_system(const char *what, const char *file, const char *other = nullptr) {
    const std::string reason = errno ? std::strerror(errno) : "the write failed";
    return fail(std::string(what) + " " + file + (other ? std::string(" or ") + other : "") + ": " +
                reason);
}

KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

// A signed selector or any other word in the place of the tag list.
const void *as_argument(long v) { return reinterpret_cast<const void *>(static_cast<std::intptr_t>(v)); }

struct Picture {
    KxOBJ obj = nullptr;
    int width = 0;
    int height = 0;
    bool alpha = false; // a Targa picture with an alpha group
};

int load(const char *name, Picture *pic, long group) {
    KxULONG error = 0;
    pic->obj = reinterpret_cast<KxOBJ>(KxSendClassMsgA(
        KxIMAGELOADER_CLID, KxILM_LOAD, kx::word(name), kx::word(&error), nullptr));
    if (!pic->obj) return fail(fxhost::load_failure(name, error));
    KxTAGDATA w = 0, h = 0, alpha = 0;
    KxGetAttrs(pic->obj, KxIDA_Width, &w, KxIDA_Height, &h, KxTAG_END);
    if (KxObjectIsOfKind(pic->obj, KxTGA_CLID)) KxGetAttrs(pic->obj, KxTGAA_Alpha, &alpha, KxTAG_END);
    pic->width = static_cast<int>(w);
    pic->height = static_cast<int>(h);
    pic->alpha = alpha != 0;
    if (group && (!KxObjectIsOfKind(pic->obj, KxCINEON_CLID) ||
                  !send(pic->obj, KxCINM_SELECTCHANNEL, 0, 0, as_argument(group))))
        return fail(std::string(name) + " has no group " + std::to_string(group));
    if (!send(pic->obj, KxIDM_BEGIN, 0, 0, nullptr))
        return fail(std::string("cannot read ") + name);
    return 0;
}

// Row y of the picture's colour group, and with alpha its alpha group.
bool read_row(const Picture &pic, int y, unsigned char *rgb, unsigned char *alpha) {
    if (!send(pic.obj, KxIDM_GETROW, y, 3, rgb)) return false;
    if (!alpha) return true;
    if (!pic.alpha) {
        std::memset(alpha, 255, static_cast<size_t>(pic.width));
        return true;
    }
    send(pic.obj, KxTGAM_SELECTCHANNEL, 0, 0, as_argument(0));
    bool ok = send(pic.obj, KxIDM_GETROW, y, 1, alpha) != 0;
    send(pic.obj, KxTGAM_SELECTCHANNEL, 0, 0, as_argument(1));
    return ok;
}

bool write_pnm(FILE *f, const char *magic, const Picture &pic) {
    return std::fprintf(f, "%s %d %d 255\n", magic, pic.width, pic.height) > 0;
}

int run_load(const char *in, const char *out, const char *alpha_out, long group) {
    Picture pic;
    if (int r = load(in, &pic, group)) {
        if (pic.obj) KxObjectDelete(pic.obj);
        return r;
    }
    int status = 0;
    FILE *rgb_file = std::fopen(out, "wb");
    if (!rgb_file) status = fail_system("cannot write", out);
    FILE *alpha_file = !status && alpha_out ? std::fopen(alpha_out, "wb") : nullptr;
    if (!status && alpha_out && !alpha_file) status = fail_system("cannot write", alpha_out);
    if (!status) {
        std::vector<unsigned char> rgb(static_cast<size_t>(pic.width) * 3), alpha(pic.width);
        bool ok = write_pnm(rgb_file, "P6", pic) && (!alpha_file || write_pnm(alpha_file, "P5", pic));
        for (int y = 0; ok && y < pic.height; ++y) {
            if (!read_row(pic, y, rgb.data(), alpha_file ? alpha.data() : nullptr)) {
                status = fail(std::string("cannot read row ") + std::to_string(y) + " of " + in);
                break;
            }
            ok = std::fwrite(rgb.data(), 1, rgb.size(), rgb_file) == rgb.size() &&
                 (!alpha_file || std::fwrite(alpha.data(), 1, alpha.size(), alpha_file) == alpha.size());
        }
        if (!ok && !status) status = fail_system("cannot write", out, alpha_out);
    }
    if (rgb_file && std::fclose(rgb_file) != 0 && !status) status = fail_system("cannot write", out);
    if (alpha_file && std::fclose(alpha_file) != 0 && !status)
        status = fail_system("cannot write", alpha_out);
    send(pic.obj, KxIDM_END, 0, 0, nullptr);
    KxObjectDelete(pic.obj);
    return status;
}

struct SaveOptions {
    std::string format;
    bool alpha = false;
    bool text = false;
    int max = 255;
    int bits = 0; // 0: the settings' own
    int colour = -1;
    int bw = -1;
    int fps = -1; // -1: the settings' own
    bool window = false;
};

// A channel group of the output: its selector, and whether it takes the
// picture's alpha (one component) or its colour (three).
struct Group {
    long selector;
    bool alpha;
};

// The options given in the format's settings window, shown in a frame of the
// output dialog: each goes to its gadget (in the window's order) as a
// change the gadget reports.  False when the window cannot be made.
bool through_window(const SaveOptions &o, KxOBJ settings) {
    const KxCLID window_class = o.format == "tga"   ? KxTGAGD_CLID
                                : o.format == "ppm" ? KxPPMGD_CLID
                                : o.format == "flc" ? KxFLCGD_CLID
                                                    : KxCINEGD_CLID;
    KxOBJ frame = KxObjectCreate(KxOUTPUTGADGET_CLID, KxTAG_END);
    KxOBJ window = frame ? KxObjectCreate(window_class, KxWGA_Parent, frame, KxWGA_Target,
                                          settings, KxTAG_END)
                         : nullptr;
    std::vector<KxOBJ> gadgets;
    KxTAGDATA list = 0;
    if (window) KxGetAttrs(frame, KxWGA_Children, &list, KxTAG_END);
    if (auto *children = reinterpret_cast<KxLIST *>(list))
        for (KxNODE *n = children->head; n->next; n = n->next)
            if (reinterpret_cast<KxOBJ>(n) != window) gadgets.push_back(reinterpret_cast<KxOBJ>(n));
    auto user = [&](size_t gadget, long value) {
        if (gadget < gadgets.size()) send(gadgets[gadget], KxWidgetDoMap, 0, 0, as_argument(value));
    };
    if (o.format == "tga") {
        user(0, o.alpha ? 1 : 0);
    } else if (o.format == "ppm") {
        user(0, o.text ? 0 : 1);
        user(1, o.max);
    } else if (o.format == "flc") {
        if (o.fps >= 0) user(0, o.fps);
    } else {
        if (o.bits) user(0, o.bits);
        if (o.colour >= 0) user(1, o.colour);
        if (o.bw >= 0) user(2, o.bw);
    }
    if (window) KxObjectDelete(window);
    if (frame) KxObjectDelete(frame);
    return window != nullptr;
}

// The settings object of the format with its options.
KxOBJ settings_with_options(const SaveOptions &o) {
    if (o.window) {
        const KxCLID id = o.format == "tga"   ? KxOTGA_CLID
                          : o.format == "ppm" ? KxOPPM_CLID
                          : o.format == "flc" ? KxOFLC_CLID
                                              : KxOCINE_CLID;
        KxOBJ s = KxObjectCreate(id, KxTAG_END);
        // Held, as the output dialog holds it while the window shows it.
        if (s) send(s, KxRM_REF, 0, 0, nullptr);
        if (s && !through_window(o, s)) {
            KxObjectDelete(s);
            return nullptr;
        }
        return s;
    }
    if (o.format == "tga") return KxObjectCreate(KxOTGA_CLID, KxOTGAA_Alpha, o.alpha ? 1 : 0, KxTAG_END);
    if (o.format == "ppm")
        return KxObjectCreate(KxOPPM_CLID, KxOPPMA_Type, o.text ? 0 : 1, KxOPPMA_Maximum, o.max,
                              KxTAG_END);
    KxOBJ s = KxObjectCreate(o.format == "flc" ? KxOFLC_CLID : KxOCINE_CLID, KxTAG_END);
    if (!s) return nullptr;
    if (o.format == "flc") {
        if (o.fps >= 0) KxSetAttrs(s, KxOFLCA_Speed, o.fps, KxTAG_END);
        return s;
    }
    if (o.bits) KxSetAttrs(s, KxOCINEA_Bits, o.bits, KxTAG_END);
    if (o.colour >= 0) KxSetAttrs(s, KxOCINEA_ColourGroups, o.colour, KxTAG_END);
    if (o.bw >= 0) KxSetAttrs(s, KxOCINEA_BWChannels, o.bw, KxTAG_END);
    return s;
}

// The settings object of the format, given the output's file name, size
// and options; and the groups that each row goes to.
KxOBJ create_settings(const SaveOptions &o, const Picture &pic, const char *out,
                      std::vector<Group> *groups) {
    KxOBJ s = settings_with_options(o);
    if (!s) return nullptr;
    if (o.format == "tga") {
        KxTAGDATA alpha = 0;
        KxGetAttrs(s, KxOTGAA_Alpha, &alpha, KxTAG_END);
        groups->push_back({KxCOLORCHANNEL_CLID, false});
        if (alpha) groups->push_back({KxALPHACHANNEL_CLID, true});
    } else if (o.format == "ppm" || o.format == "flc") {
        groups->push_back({KxCOLORCHANNEL_CLID, false});
    } else {
        KxTAGDATA colour = 0, bw = 0;
        KxGetAttrs(s, KxOCINEA_ColourGroups, &colour, KxOCINEA_BWChannels, &bw, KxTAG_END);
        for (long i = 0; i < static_cast<long>(colour); ++i) groups->push_back({i + 1, false});
        for (long j = 0; j < static_cast<long>(bw); ++j) groups->push_back({~j, true});
    }
    KxSetAttrs(s, KxOA_FileName, out, KxOA_Width, pic.width, KxOA_Height, pic.height, KxTAG_END);
    return s;
}

// Begins the file object, sends each row of the picture to it once per
// group and ends it; 0, or 1 after a failure (reported).
int write_picture(const Picture &pic, KxOBJ settings, KxOBJ dst, const std::vector<Group> &groups,
                  const char *in, const char *out) {
    if (!send(dst, KxIDM_BEGIN, 0, 0, nullptr)) return fail(std::string("cannot begin ") + out);
    int status = 0;
    std::vector<unsigned char> rgb(static_cast<size_t>(pic.width) * 3), alpha(pic.width);
    for (int y = 0; y < pic.height && !status; ++y) {
        if (!read_row(pic, y, rgb.data(), alpha.data())) {
            status = fail(std::string("cannot read row ") + std::to_string(y) + " of " + in);
            break;
        }
        for (const Group &g : groups) {
            if (!send(settings, KxOM_SELECTCHANNEL, 0, 0, as_argument(g.selector)) ||
                !send(dst, KxIDM_SETROW, y, g.alpha ? 1 : 3, g.alpha ? alpha.data() : rgb.data())) {
                status = fail(std::string("cannot write row ") + std::to_string(y) + " of " + out);
                break;
            }
        }
    }
    if (!send(dst, KxIDM_END, 0, 0, nullptr) && !status)
        status = fail(std::string("cannot finish ") + out);
    return status;
}

void release(Picture *pic) {
    if (!pic->obj) return;
    send(pic->obj, KxIDM_END, 0, 0, nullptr);
    KxObjectDelete(pic->obj);
    pic->obj = nullptr;
}

// The settings' file object after begin output (of an animation or not);
// null after a failure (reported).
KxOBJ begin_output(KxOBJ settings, bool animation, const SaveOptions &o, const char *out) {
    if (!settings) {
        fail("cannot make the output settings of " + o.format);
        return nullptr;
    }
    if (!send(settings, animation ? KxAOM_BEGIN : KxOM_BEGIN, 0, 0, nullptr)) {
        KxTAGDATA error = 0;
        KxGetAttrs(settings, KxRA_Error, &error, KxTAG_END);
        fail(std::string("cannot begin ") + out +
             (error ? ": " + fxhost::error_text(static_cast<KxULONG>(error), out) : ""));
        return nullptr;
    }
    KxTAGDATA file = 0;
    KxGetAttrs(settings, KxOA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

int run_save(const SaveOptions &o, const char *in, const char *out) {
    Picture pic;
    if (int r = load(in, &pic, 0)) {
        release(&pic);
        return r;
    }
    std::vector<Group> groups;
    KxOBJ settings = create_settings(o, pic, out, &groups);
    KxOBJ dst = begin_output(settings, false, o, out);
    int status = dst ? write_picture(pic, settings, dst, groups, in, out) : 1;
    if (settings) {
        if (dst && !send(settings, KxOM_END, 0, 0, nullptr) && !status)
            status = fail(std::string("cannot finish ") + out);
        KxObjectDelete(settings);
    }
    release(&pic);
    return status;
}

// The pictures as the frames of one animation, loaded one at a time.
int run_save_animation(const SaveOptions &o, const std::vector<std::string> &ins, const char *out) {
    Picture pic;
    if (int r = load(ins[0].c_str(), &pic, 0)) {
        release(&pic);
        return r;
    }
    const int width = pic.width, height = pic.height;
    std::vector<Group> groups;
    KxOBJ settings = create_settings(o, pic, out, &groups);
    KxOBJ dst = begin_output(settings, true, o, out);
    int status = dst ? 0 : 1;
    if (dst && !send(dst, KxDAM_BEGINANIMATION, 0, 0, nullptr)) {
        status = fail(std::string("cannot begin ") + out);
        dst = nullptr;
    }
    for (size_t n = 0; dst && !status && n < ins.size(); ++n) {
        const char *in = ins[n].c_str();
        if (n > 0 && (status = load(in, &pic, 0))) break;
        if (pic.width != width || pic.height != height) {
            status = fail(std::string(in) + " is not of the first picture's size");
            break;
        }
        KxSetAttrs(dst, KxDAA_Frame, n, KxTAG_END);
        status = write_picture(pic, settings, dst, groups, in, out);
        release(&pic);
    }
    release(&pic);
    if (dst && !send(dst, KxDAM_ENDANIMATION, 0, 0, nullptr) && !status)
        status = fail(std::string("cannot finish ") + out);
    if (settings) {
        if (dst && !send(settings, KxAOM_END, 0, 0, nullptr) && !status)
            status = fail(std::string("cannot finish ") + out);
        KxObjectDelete(settings);
    }
    return status;
}

bool number(const std::string &v, long lo, long hi, int *out) {
    char *end = nullptr;
    long m = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || m < lo || m > hi) return false;
    *out = static_cast<int>(m);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string plugins = KX_PLUGIN_DIR;
    if (args.size() >= 2 && args[0] == "--plugins") {
        plugins = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage();
    if (args[0] == "--help" || args[0] == "-h") return help();
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "fx") {
        KxAPP app{};
        app.kxerror = report;
        return run_fx(&app, plugins.c_str(), args);
    }

    std::string alpha_out;
    SaveOptions o;
    int group = 0;
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&](std::string *v) {
            if (i + 1 >= args.size()) return false;
            *v = args[++i];
            return true;
        };
        std::string v;
        const bool load = command == "load", save = command == "save";
        if (load && a == "--alpha") {
            if (!value(&alpha_out)) return usage();
        } else if (load && a == "--group") {
            if (!value(&v) || !number(v, -8, 8, &group) || group == 0) return usage();
        } else if (save && a == "--format") {
            if (!value(&o.format) ||
                (o.format != "tga" && o.format != "ppm" && o.format != "cin" && o.format != "flc"))
                return usage();
        } else if (save && a == "--alpha") {
            o.alpha = true;
        } else if (save && a == "--window") {
            o.window = true;
        } else if (save && (a == "--p3" || a == "--p6")) {
            o.text = a == "--p3";
        } else if (save && a == "--max") {
            if (!value(&v) || !number(v, 1, 65535, &o.max)) return usage();
        } else if (save && a == "--bits") {
            if (!value(&v) || !number(v, 1, 32, &o.bits)) return usage();
        } else if (save && a == "--colour") {
            if (!value(&v) || !number(v, 0, 2, &o.colour)) return usage();
        } else if (save && a == "--bw") {
            if (!value(&v) || !number(v, 0, 8, &o.bw)) return usage();
        } else if (save && a == "--fps") {
            if (!value(&v) || !number(v, 0, 1000, &o.fps)) return usage();
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return usage();
        } else {
            names.push_back(a);
        }
    }
    const bool animation = command == "save" && o.format == "flc";
    // The byte form holds one byte a sample: its maximum is 255 at most.
    if (command == "save" && o.format == "ppm" && !o.text && o.max > 255) {
        std::fprintf(stderr, "imgtool: --max %d: a P6 file's maximum is 1 to 255 (one byte a "
                             "sample); use --p3 for a larger one\n", o.max);
        return 2;
    }
    if ((animation ? names.size() < 2 : names.size() != 2) ||
        (command == "save" && o.format.empty()) || (command != "load" && command != "save") ||
        (o.fps >= 0 && !animation))
        return usage();

    KxAPP app{};
    app.kxerror = report;
    if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxDtSetup(&app) || !KxFrioSetup(&app))
        return fail("cannot start the object system");
    KxRegisterExternalClasses(&app, plugins.c_str());
    int status = 0;
    if (command == "load") {
        status = run_load(names[0].c_str(), names[1].c_str(),
                          alpha_out.empty() ? nullptr : alpha_out.c_str(), group);
    } else if (animation) {
        const std::string out = names.back();
        names.pop_back();
        status = run_save_animation(o, names, out.c_str());
    } else {
        status = run_save(o, names[0].c_str(), names[1].c_str());
    }
    KxOopsFree(&app);
    KxRegisterClient(nullptr);
    return status;
}
