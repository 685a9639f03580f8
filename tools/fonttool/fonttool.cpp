// fonttool FONT TEXT: the text outlined through the FreeType plug-in's
// font class, as the host does.  TEXT is UTF-8; the font class takes 8-bit
// characters, so characters above 255 are reported and skipped.  Prints
// FreeType's scale of the face at the font class's size (16.16, as FreeType
// keeps it), then one line per character:
//
//   char <code> curves <n> [box <xmin> <ymin> <xmax> <ymax> alone <xmin> <ymin> <xmax> <ymax>]
//
// box is the box of the points of the character's curves in the run, alone
// the box of its curves when it is outlined by itself (at pen 0); both in
// pixels as the curves hold them.  Exit status 0 when the run began.
//
// fonttool --store FONT TEXT FILE: a text outline of the text in the font,
// stored in FILE as the host stores objects (FONT "-": the outline without
// a font).  Exit status 0 when it was stored.
//
// Errors go to standard error (exit status 1); a wrong command line gives
// the usage (exit status 2).
#include "kxfile.h"
#include "kxfretyp.h"
#include "kxgad.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxsystem.h"
#include "kxwindow.h"
#include "toolmessage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr KxCLID kReceiverClass = 9800;
constexpr KxULONG kTakeCurve = 9800000;

struct Box {
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    int curves = 0;
};
Box *current = nullptr;

KxTAGDATA receiver_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg != kTakeCurve) return KxInheritA(cl, obj, msg, p1, p2, tags);
    auto curve = reinterpret_cast<KxOBJ>(tags);
    if (!curve) return 0;
    KxTAGDATA count = 0, points = 0;
    KxGetAttrs(curve, KxCVA_Count, &count, KxCVA_Points, &points, KxTAG_END);
    const auto *p = reinterpret_cast<const double *>(points);
    for (KxTAGDATA i = 0; i < count; ++i) {
        current->xmin = std::min(current->xmin, p[4 * i]);
        current->xmax = std::max(current->xmax, p[4 * i]);
        current->ymin = std::min(current->ymin, p[4 * i + 1]);
        current->ymax = std::max(current->ymax, p[4 * i + 1]);
    }
    ++current->curves;
    KxObjectDelete(curve);
    return 1;
}

// The characters outlined in one run, a box each.
bool run(KxOBJ font, KxOBJ receiver, const std::string &text, std::vector<Box> &boxes) {
    if (!KxSendMsgA(font, KxFNM_BEGINOUTLINE, 0, 0, nullptr)) return false;
    for (unsigned char c : text) {
        boxes.emplace_back();
        current = &boxes.back();
        KxSendMsgA(font, KxFNM_OUTLINECHAR, kx::word(receiver), kTakeCurve,
                   reinterpret_cast<KxTAG *>(KxTAGDATA{c}));
    }
    KxSendMsgA(font, KxFNM_ENDOUTLINE, 0, 0, nullptr);
    return true;
}

void print_scale(const char *path) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) return;
    if (!FT_New_Face(library, path, 0, &face)) {
        if (!FT_Set_Char_Size(face, 0, 100, 100, 100))
            std::printf("scale %ld %ld\n", static_cast<long>(face->size->metrics.x_scale),
                        static_cast<long>(face->size->metrics.y_scale));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

bool store(const char *font, const char *text, const char *name) {
    KxOBJ outline = KxObjectCreate(KxFTOUTLINE_CLID, KxOLA_Text, text, KxTAG_END);
    if (!outline) return false;
    if (std::string(font) == "-")
        KxSetAttrs(outline, KxOLA_Font, nullptr, KxTAG_END);
    else
        KxSetAttrs(outline, KxOLA_FontFile, font, KxTAG_END);
    errno = 0;
    KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "wb", KxTAG_END);
    if (!file)
        std::fprintf(stderr, "fonttool: cannot write %s: %s\n", name,
                     std::strerror(errno ? errno : EIO));
    const bool stored = file && KxObjectSave(outline, KxRA_FileObject, file, KxTAG_END);
    if (file && !stored) std::fprintf(stderr, "fonttool: cannot store the outline in %s\n", name);
    if (file) KxObjectDelete(file);
    KxObjectDelete(outline);
    return stored;
}

const char kUsage[] = "usage: fonttool FONT TEXT\n"
                      "       fonttool --store FONT TEXT FILE\n"
                      "       fonttool --help\n";

int help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "FONT TEXT        outlines TEXT in the font file FONT (any font FreeType opens)\n"
        "                 at the font class's size (100 units), and prints FreeType's\n"
        "                 scale of the face (16.16) and, per character, its code, its\n"
        "                 curves and the box of their points in the run and alone\n"
        "--store FONT TEXT FILE\n"
        "                 stores a text outline of TEXT in FONT in FILE as the host\n"
        "                 stores objects (FONT \"-\": the outline without a font)\n"
        "--help           this text\n"
        "\n"
        "TEXT is UTF-8.  The text object takes characters of 8 bits (0 to 255, Latin-1):\n"
        "characters above 255 are reported on standard error and skipped.\n"
        "\n"
        "Errors go to standard error.  Exit status: 0 done, 1 a failure, 2 a wrong\n"
        "command line.\n",
        stdout);
    return 0;
}

// TEXT as the 8-bit characters the text object takes: UTF-8 decoded,
// characters above 255 and bytes that are no UTF-8 reported and skipped.
std::string latin1_of(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2
                                     : (b & 0xF8) == 0xF0 ? 3 : -1;
        unsigned long c = more == 0 ? b : more == 1 ? b & 0x1F : more == 2 ? b & 0x0F : b & 0x07;
        bool ok = more >= 0 && i + static_cast<size_t>(more) < utf8.size() + (more == 0);
        for (int k = 1; ok && k <= more; ++k) {
            const auto n = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            ok = (n & 0xC0) == 0x80;
            c = c << 6 | (n & 0x3F);
        }
        // The shortest form only, and no more than Unicode holds.
        static const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (c < least[more] || c > 0x10FFFF)) ok = false;
        if (!ok) {
            std::fprintf(stderr, "fonttool: byte %u at %zu of the text is not UTF-8: skipped\n", b, i);
            ++i;
            continue;
        }
        if (c > 255)
            std::fprintf(stderr, "fonttool: character U+%04lX is above 255: skipped\n", c);
        else
            out += static_cast<char>(c);
        i += static_cast<size_t>(more) + 1;
    }
    return out;
}

// The font file is a plain file that can be read, or why not (reported), in
// the file class's words.
bool readable_font(const char *path) {
    KxULONG error = 0;
    const int d = KxOpenPlainFile(path, &error);
    if (d >= 0) {
        close(d);
        return true;
    }
    char text[KxFILE_ERRORSTRING_SIZE] = "";
    KxCLASS *file = KxClassFind(KxFILE_CLID);
    if (!error || !file || !KxFileCall(&file->object, KxFM_CREATEERRORSTRING, error, text, path))
        std::snprintf(text, sizeof text, "%s", std::strerror(errno ? errno : EIO));
    std::fprintf(stderr, "fonttool: cannot open %s: %s\n", path,
                 toolmessage::reason(text, path).c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return help();
    const bool storing = argc == 5 && std::string(argv[1]) == "--store";
    if ((argc != 3 && !storing) || (!storing && argv[1][0] == '-' && argv[1][1] == '-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char *font_name = storing ? argv[2] : argv[1];
    const std::string text = latin1_of(storing ? argv[3] : argv[2]);
    KxAPP app{};
    const std::string plugin = std::string(KX_PLUGIN_DIR) + "/libkxfretyp.so";
    int status = 1;
    if (KxOopsInit(&app) && KxRegisterRootClass(&app) && KxRegisterFileClass(&app) &&
        KxObjSetup(&app) && KxGadSetup(&app) &&
        KxLibraryOpen(&app, plugin.c_str(), 0, nullptr) &&
        KxClassCreate(KxROOT_CLID, kReceiverClass, receiver_dispatch, 0, KxTAG_END) &&
        (std::string(font_name) == "-" || readable_font(font_name))) {
        if (storing) {
            status = store(argv[2], text.c_str(), argv[4]) ? 0 : 1;
            KxOopsFree(&app);
            KxRegisterClient(nullptr);
            return status;
        }
        KxOBJ receiver = KxObjectCreate(kReceiverClass, KxTAG_END);
        KxOBJ font = KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, argv[1], KxTAG_END);
        std::vector<Box> boxes;
        if (receiver && font && run(font, receiver, text, boxes)) {
            status = 0;
            print_scale(argv[1]);
            for (size_t i = 0; i < text.size(); ++i) {
                const Box &b = boxes[i];
                std::printf("char %u curves %d", static_cast<unsigned char>(text[i]), b.curves);
                std::vector<Box> alone;
                if (b.curves && run(font, receiver, text.substr(i, 1), alone))
                    std::printf(" box %.17g %.17g %.17g %.17g alone %.17g %.17g %.17g %.17g",
                                b.xmin, b.ymin, b.xmax, b.ymax, alone[0].xmin, alone[0].ymin,
                                alone[0].xmax, alone[0].ymax);
                std::printf("\n");
            }
        } else {
            std::fprintf(stderr, "fonttool: cannot outline with %s: not a font FreeType reads\n",
                         argv[1]);
        }
        if (font) KxObjectDelete(font);
        if (receiver) KxObjectDelete(receiver);
    }
    KxOopsFree(&app);
    KxRegisterClient(nullptr);
    return status;
}
