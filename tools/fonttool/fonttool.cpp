// fonttool FONT TEXT: the text (one byte a character) outlined through the
// FreeType plug-in's font class, as the host does.  Prints FreeType's scale
// of the face at the font class's size (16.16, as FreeType keeps it), then
// one line per character:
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
#include "kxfile.h"
#include "kxfretyp.h"
#include "kxgad.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxsystem.h"
#include "kxwindow.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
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
    KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "wb", KxTAG_END);
    const bool stored = file && KxObjectSave(outline, KxRA_FileObject, file, KxTAG_END);
    if (file) KxObjectDelete(file);
    KxObjectDelete(outline);
    return stored;
}

} // namespace

int main(int argc, char **argv) {
    const bool storing = argc == 5 && std::string(argv[1]) == "--store";
    if (argc != 3 && !storing) {
        std::fprintf(stderr, "usage: fonttool FONT TEXT | fonttool --store FONT TEXT FILE\n");
        return 2;
    }
    KxAPP app{};
    const std::string plugin = std::string(KX_PLUGIN_DIR) + "/libkxfretyp.so";
    int status = 1;
    if (KxOopsInit(&app) && KxRegisterRootClass(&app) && KxRegisterFileClass(&app) &&
        KxObjSetup(&app) && KxGadSetup(&app) &&
        KxLibraryOpen(&app, plugin.c_str(), 0, nullptr) &&
        KxClassCreate(KxROOT_CLID, kReceiverClass, receiver_dispatch, 0, KxTAG_END)) {
        if (storing) {
            status = store(argv[2], argv[3], argv[4]) ? 0 : 1;
            KxOopsFree(&app);
            KxRegisterClient(nullptr);
            return status;
        }
        KxOBJ receiver = KxObjectCreate(kReceiverClass, KxTAG_END);
        KxOBJ font = KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, argv[1], KxTAG_END);
        const std::string text = argv[2];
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
        }
        if (font) KxObjectDelete(font);
        if (receiver) KxObjectDelete(receiver);
    }
    KxOopsFree(&app);
    KxRegisterClient(nullptr);
    return status;
}
