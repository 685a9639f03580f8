// imgtool: pictures through the image plug-ins, as the host moves them.
//
//   imgtool [--plugins DIR] load IN OUT.ppm [--alpha OUT.pgm]
//     loads IN through the image loader list and writes its colour rows as
//     a P6 file (and its alpha rows as a P5 file; opaque without alpha);
//     the tool writes these files itself.
//   imgtool [--plugins DIR] save --format tga|ppm [--alpha] [--p3|--p6]
//           [--max M] IN OUT
//     loads IN as above and saves it through the Targa or PPM class,
//     created with the tags the output settings give them.
//
// The plug-ins are those of the build's plug-in folder unless --plugins
// names another.  Exit status 0, 1 on a failure (reported on standard
// error), 2 for a wrong command line.
#include "kxdtype.h"
#include "kxerrdb.h"
#include "kxoops.h"
#include "kxppm.h"
#include "kxtga.h"

#include <cstdarg>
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

int usage() {
    std::fprintf(stderr,
                 "usage: imgtool [--plugins DIR] load IN OUT.ppm [--alpha OUT.pgm]\n"
                 "       imgtool [--plugins DIR] save --format tga|ppm [--alpha] [--p3|--p6] "
                 "[--max M] IN OUT\n");
    return 2;
}

// The error database's text for a number, with the file name in it.
std::string error_text(KxULONG number, const char *name) {
    auto text = reinterpret_cast<const char *>(
        KxSendClassMsgA(KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0,
                        reinterpret_cast<KxTAG *>(KxTAGDATA{number})));
    if (!text) return "error " + std::to_string(number);
    if (!KxFormatFits(text, "%s")) return text;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, text, name);
    return buffer;
}

int fail(const std::string &what) {
    std::fprintf(stderr, "imgtool: %s\n", what.c_str());
    return 1;
}

KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

struct Picture {
    KxOBJ obj = nullptr;
    int width = 0;
    int height = 0;
    bool alpha = false; // a Targa picture with an alpha group
};

int load(const char *name, Picture *pic) {
    KxULONG error = 0;
    pic->obj = reinterpret_cast<KxOBJ>(KxSendClassMsgA(
        KxIMAGELOADER_CLID, KxILM_LOAD, kx::word(name), kx::word(&error), nullptr));
    if (!pic->obj)
        return fail(std::string("cannot load ") + name + ": " +
                    (error ? error_text(error, name) : "no loader takes it"));
    KxTAGDATA w = 0, h = 0, alpha = 0;
    KxGetAttrs(pic->obj, KxIDA_Width, &w, KxIDA_Height, &h, KxTAG_END);
    if (KxObjectIsOfKind(pic->obj, KxTGA_CLID)) KxGetAttrs(pic->obj, KxTGAA_Alpha, &alpha, KxTAG_END);
    pic->width = static_cast<int>(w);
    pic->height = static_cast<int>(h);
    pic->alpha = alpha != 0;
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
    send(pic.obj, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<void *>(0));
    bool ok = send(pic.obj, KxIDM_GETROW, y, 1, alpha) != 0;
    send(pic.obj, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<void *>(1));
    return ok;
}

bool write_pnm(FILE *f, const char *magic, const Picture &pic) {
    return std::fprintf(f, "%s %d %d 255\n", magic, pic.width, pic.height) > 0;
}

int run_load(const char *in, const char *out, const char *alpha_out) {
    Picture pic;
    if (int r = load(in, &pic)) return r;
    FILE *rgb_file = std::fopen(out, "wb");
    FILE *alpha_file = alpha_out ? std::fopen(alpha_out, "wb") : nullptr;
    int status = 0;
    if (!rgb_file || (alpha_out && !alpha_file)) {
        status = fail("cannot write the output files");
    } else {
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
        if (!ok && !status) status = fail("cannot write the output files");
    }
    if (rgb_file && std::fclose(rgb_file) != 0 && !status) status = fail("cannot write the output files");
    if (alpha_file && std::fclose(alpha_file) != 0 && !status) status = fail("cannot write the output files");
    send(pic.obj, KxIDM_END, 0, 0, nullptr);
    KxObjectDelete(pic.obj);
    return status;
}

struct SaveOptions {
    std::string format;
    bool alpha = false;
    bool text = false;
    int max = 255;
};

KxOBJ create_output(const SaveOptions &o, const Picture &pic, const char *out, KxULONG *error) {
    if (o.format == "tga") {
        KxOBJ obj = KxObjectCreate(KxTGA_CLID, KxDFA_Mode, 1, KxDFA_Name, out, KxTGAA_Alpha,
                                   o.alpha ? 1 : 0, KxRA_Error, error, KxTAG_END);
        if (obj) KxSetAttrs(obj, KxIDA_Width, pic.width, KxIDA_Height, pic.height, KxTAG_END);
        return obj;
    }
    return KxObjectCreate(KxPPM_CLID, KxPPMA_Type, o.text ? "P3" : "P6", KxPPMA_Maximum, o.max,
                          KxDFA_Mode, 1, KxIDA_Width, pic.width, KxIDA_Height, pic.height,
                          KxDFA_Name, out, KxRA_Error, error, KxTAG_END);
}

int run_save(const SaveOptions &o, const char *in, const char *out) {
    Picture pic;
    if (int r = load(in, &pic)) return r;
    KxULONG error = 0;
    KxOBJ dst = create_output(o, pic, out, &error);
    int status = 0;
    if (!dst) {
        status = fail(std::string("cannot create ") + out + ": " + error_text(error, out));
    } else if (!send(dst, KxIDM_BEGIN, 0, 0, nullptr)) {
        status = fail(std::string("cannot begin ") + out);
    } else {
        const bool tga = o.format == "tga";
        std::vector<unsigned char> rgb(static_cast<size_t>(pic.width) * 3), alpha(pic.width);
        for (int y = 0; y < pic.height && !status; ++y) {
            if (!read_row(pic, y, rgb.data(), o.alpha ? alpha.data() : nullptr)) {
                status = fail(std::string("cannot read row ") + std::to_string(y) + " of " + in);
                break;
            }
            if (tga) send(dst, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<void *>(1));
            bool ok = send(dst, KxIDM_SETROW, y, 3, rgb.data()) != 0;
            if (ok && tga && o.alpha) {
                send(dst, KxTGAM_SELECTCHANNEL, 0, 0, reinterpret_cast<void *>(0));
                ok = send(dst, KxIDM_SETROW, y, 1, alpha.data()) != 0;
            }
            if (!ok) status = fail(std::string("cannot write row ") + std::to_string(y) + " of " + out);
        }
        if (!send(dst, KxIDM_END, 0, 0, nullptr) && !status)
            status = fail(std::string("cannot finish ") + out);
    }
    if (dst) KxObjectDelete(dst);
    send(pic.obj, KxIDM_END, 0, 0, nullptr);
    KxObjectDelete(pic.obj);
    return status;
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
    const std::string command = args[0];
    args.erase(args.begin());

    std::string in, out, alpha_out;
    SaveOptions o;
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&](std::string *v) {
            if (i + 1 >= args.size()) return false;
            *v = args[++i];
            return true;
        };
        std::string v;
        if (command == "load" && a == "--alpha") {
            if (!value(&alpha_out)) return usage();
        } else if (command == "save" && a == "--format") {
            if (!value(&o.format) || (o.format != "tga" && o.format != "ppm")) return usage();
        } else if (command == "save" && a == "--alpha") {
            o.alpha = true;
        } else if (command == "save" && (a == "--p3" || a == "--p6")) {
            o.text = a == "--p3";
        } else if (command == "save" && a == "--max") {
            if (!value(&v)) return usage();
            char *end = nullptr;
            long m = std::strtol(v.c_str(), &end, 10);
            if (*end || m < 1 || m > 65535) return usage();
            o.max = static_cast<int>(m);
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return usage();
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 2 || (command == "save" && o.format.empty()) ||
        (command != "load" && command != "save"))
        return usage();

    KxAPP app{};
    app.kxerror = report;
    if (!KxOopsInit(&app) || !KxRegisterRootClass(&app) || !KxDtSetup(&app))
        return fail("cannot start the object system");
    KxRegisterExternalClasses(&app, plugins.c_str());
    int status = command == "load"
                     ? run_load(names[0].c_str(), names[1].c_str(),
                                alpha_out.empty() ? nullptr : alpha_out.c_str())
                     : run_save(o, names[0].c_str(), names[1].c_str());
    KxOopsFree(&app);
    KxRegisterClient(nullptr);
    return status;
}
