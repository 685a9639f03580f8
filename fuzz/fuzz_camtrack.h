// What the two camera-track fuzz targets share: the scene host set up once,
// the input under a name with the format's extension, and an import (then
// an export, for a format that writes) as the host runs them.
#ifndef FUZZ_CAMTRACK_H
#define FUZZ_CAMTRACK_H

#include "fuzz_support.h"
#include "kxcode.h"
#include "kxgad.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxraytr.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace kxfuzz {

inline KxOBJ part(KxOBJ scene, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(scene, tag, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

// The scene, made once, after the host's set-up and the format's register
// function.
inline KxOBJ camtrack_scene(int (*reg)(KxAPP *)) {
    static KxOBJ scene = [reg] {
        KxAPP *app = kxfuzz::app();
        if (!KxObjSetup(app) || !KxCodeSetup(app) || !KxLayerSetup(app) ||
            !KxRaytrSetup(app) || !KxGadSetup(app) || !reg(app))
            std::abort();
        // The trace would grow with every input.
        KxObjTraceEnable(0);
        KxOBJ s = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        if (!s) std::abort();
        return s;
    }();
    return scene;
}

// A name ending in extension for the input's bytes, and a scratch file to
// write to, in a folder of the process's own.
inline std::string named_input(const std::uint8_t *data, std::size_t size, const char *extension,
                               std::string *scratch) {
    static std::string folder = [] {
        char tmpl[] = "/tmp/kxfuzz-camtrack-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        return std::string(tmpl);
    }();
    const std::string name = folder + "/input" + extension;
    unlink(name.c_str());
    if (symlink(kxfuzz::input_file(data, size), name.c_str()) != 0) std::abort();
    *scratch = folder + "/output" + extension;
    return name;
}

// Imports name (replacing for inputs of odd length); with writer, writes the
// objects through it to scratch; empties the targets.
inline void import_export(KxOBJ scene, KxCLID reader, const std::string &name, std::size_t size,
                          KxCLID writer, const std::string &scratch) {
    KxOBJ objects = part(scene, KxSCA_Objects);
    KxOBJ images = part(scene, KxSCA_Images);
    KxOBJ imp = KxObjectCreate(reader, KxIEA_Name, name.c_str(), KxIEA_Objects, objects,
                               KxIEA_Direction, KxIE_READ, KxIEA_Scene, scene, KxTAG_END);
    if (imp) {
        KxSendMsgA(imp, KxIEM_BEGINREAD, 0, 0, nullptr);
        KxSendMsgA(imp, KxIEM_READOBJECTS, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{size & 1}));
        KxSendMsgA(imp, KxIEM_ENDREAD, 0, 0, nullptr);
        KxObjectDelete(imp);
    }
    if (writer) {
        KxOBJ exp = KxObjectCreate(writer, KxIEA_Name, scratch.c_str(), KxIEA_Objects, objects,
                                   KxIEA_Direction, 0, KxIEA_Scene, scene, KxTAG_END);
        if (exp) {
            KxSendMsgA(exp, KxIEM_BEGINWRITE, 0, 0, nullptr);
            for (int i = 0; KxOBJ o = KxObjChildAt(objects, i); ++i)
                KxSendMsgA(exp, KxIEM_WRITEOBJECT, 0, 0, reinterpret_cast<KxTAG *>(o));
            KxSendMsgA(exp, KxIEM_ENDWRITE, 0, 0, nullptr);
            KxObjectDelete(exp);
        }
    }
    KxSendMsgA(objects, KxCNM_CLEAR, 0, 0, nullptr);
    KxSendMsgA(images, KxCNM_CLEAR, 0, 0, nullptr);
}

} // namespace kxfuzz

#endif
