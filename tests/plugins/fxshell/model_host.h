// The effect models' host for their tests: the host of the effect plug-ins
// with the object and code libraries and the icon class, each model class
// of the six plug-ins (its library, register function and the bytes a
// fresh model stores after the base part), and helpers for the stored form
// and the attributes.
#ifndef MODEL_HOST_H
#define MODEL_HOST_H

#include "../effect_host.h"
#include "kxcode.h"
#include "kxfog.h"
#include "kxfxmodel.h"
#include "kxglow.h"
#include "kxmodel.h"
#include "kxppepoint.h"
#include "kxsatura.h"
#include "kxwindow.h"

#include <dlfcn.h>
#include <functional>

using fxtest::trace;

namespace {

using kxtest::be32;
using kxtest::be_doubles;

constexpr KxULONG kBeforeChange = 70032, kChanged = 70006;

// A model class of a plug-in: its library, register function, id and the
// bytes a fresh model stores after the base part.
struct Model {
    const char *name;
    const char *plugin;
    const char *reg;
    KxCLID id;
    const char *prefix;
    std::string fresh;
};

std::string text(const std::string &s) { return be32(static_cast<KxULONG>(s.size())) + s; }

const Model blur{"blur",   "libkxblur.so", "KxRegisterBlurModelClass", KxBLURMODEL_CLID, "Blur",
                 be32(1) + be_doubles({0.1}) + text("Color") + be32(0)};

const Model glow{"glow", "libkxglow.so", "KxRegisterGlowImageEffectModelClass", KxGLOWMODEL_CLID,
                 "Glow", be_doubles({0.5, 0.5})};

const Model dither{"dithering", "libkxdither.so", "KxRegisterDitheringModelClass",
                   KxDITHERMODEL_CLID, "Dithering", be32(8) + be32(8) + be32(8) + text("Color")};
const Model edge{"edge detection", "libkxdetedg.so", "KxRegisterEdgeDetectionModelClass",
                 KxEDGEMODEL_CLID, "Edge Detection", be_doubles({0.1}) + text("Color") + text("Color")};
const Model fog{"fog", "libkxfog.so", "KxRegisterFogModelClass", KxFOGMODEL_CLID, "Fog",
                std::string(24, '\0') + be_doubles({0.1, 10.0, 1.0})};
const Model saturation{"saturation", "libkxsatura.so", "KxRegisterSaturationModelClass",
                       KxSATURATIONMODEL_CLID, "Saturation", be_doubles({1.0})};

const Model *const kModels[] = {&blur, &glow, &dither, &edge, &fog, &saturation};

// The particle effect's model, under the particle effect models' base.
const Model ppepoint{"point particles", "libkxppepoint.so", "KxRegisterSDKPPEPointModelClass",
                     KxPPEPOINTMODEL_CLID, "Particle Points", be_doubles({0.002}) + be32(1)};

// What the spies saw, in order: notices with the value of the watched
// attribute at that moment, and the dependents' updates.
struct Event {
    KxULONG msg;
    KxULONG tag;
    KxTAGDATA value;
    bool operator==(const Event &) const = default;
};
std::vector<Event> events;
KxULONG watched = 0;
constexpr KxCLID kSpy = 9601, kDependent = 9602;

[[maybe_unused]] KxTAGDATA spy_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    if (!KxIsClassRecord(obj) && (msg == kBeforeChange || msg == kChanged)) {
        KxTAGDATA tag = 0, v = 0;
        if (msg == kBeforeChange)
            KxTagGet(tags, 70002, &tag, KxTAG_END);
        else
            tag = kx::word(tags);
        KxGetAttrs(obj, watched, &v, KxTAG_END);
        events.push_back({msg, static_cast<KxULONG>(tag), v});
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

[[maybe_unused]] KxTAGDATA dependent_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (msg == KxRM_UPDATE && !KxIsClassRecord(obj)) {
        events.push_back({KxMM_CHANGED, static_cast<KxULONG>(kx::word(tags)), 0});
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

class ModelTest : public fxtest::EffectHost {
  protected:
    void SetUp() override {
        EffectHost::SetUp();
        events.clear();
        ASSERT_TRUE(KxObjSetup(&app) && KxCodeSetup(&app) && KxRegisterIconClass(&app));
    }
    void TearDown() override {
        KxEffectModelRefuse(KxPOSTIMAGEEFFECTMODEL_CLID, 0);
        EffectHost::TearDown();
    }

    // Opens the model's plug-in and registers the model.
    void use(const Model &m) {
        open_plugin(m.plugin);
        const std::string path = std::string(KX_PLUGIN_DIR) + "/" + m.plugin;
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr) << path;
        auto reg = reinterpret_cast<int (*)(KxAPP *)>(dlsym(handle, m.reg));
        dlclose(handle);
        ASSERT_NE(reg, nullptr) << m.reg;
        ASSERT_EQ(reg(&app), 1) << m.name;
        ASSERT_NE(KxClassFind(m.id), nullptr);
    }

    static std::string save(KxOBJ obj, const char *file = "model.obj") {
        KxOBJ f = open(file, "wb");
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        const KxTAGDATA ok = KxObjectSave(obj, KxRA_FileObject, f, KxTAG_END);
        KxObjectDelete(f);
        EXPECT_EQ(ok, 1u);
        return kxtest::read_file(file);
    }
    static KxOBJ load(const std::string &bytes, const char *file = "model.obj") {
        kxtest::write_file(file, bytes);
        KxOBJ f = open(file, "rb");
        EXPECT_NE(f, nullptr);
        if (!f) return nullptr;
        KxOBJ obj = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
        KxObjectDelete(f);
        return obj;
    }
    // The stored bytes of obj with its own fields replaced by tail (its
    // fields are own bytes long) and its class stored under version.
    static std::string stored_as(const std::string &bytes, std::size_t own, KxUWORD version,
                                 const std::string &tail) {
        std::string b = bytes.substr(0, bytes.size() - own) + tail;
        // The header: the class id, then the pairs from the class up; the
        // first pair's version follows its id.
        b[8] = static_cast<char>(version >> 8);
        b[9] = static_cast<char>(version);
        return b;
    }

    static KxTAGDATA get(KxOBJ obj, KxULONG tag) {
        KxTAGDATA v = 0;
        KxGetAttrs(obj, tag, &v, KxTAG_END);
        return v;
    }
    static double get_double(KxOBJ obj, KxULONG tag) {
        double d = -1;
        KxGetAttrs(obj, tag, &d, KxTAG_END);
        return d;
    }
    static std::string get_text(KxOBJ obj, KxULONG tag) {
        auto t = reinterpret_cast<const char *>(get(obj, tag));
        return t ? std::string("\"") + t + "\"" : "null";
    }
    static std::string name_of(KxOBJ obj) {
        auto t = reinterpret_cast<const char *>(get(obj, KxRA_Name));
        return t ? t : "";
    }
    static bool ends_with(const std::string &s, const std::string &tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
};

} // namespace

#endif
