// The host side of the effect plug-in tests: an object system with the
// image, output and rendering libraries' classes, the effect plug-ins
// opened from the build's plug-in folder, images of doubles built from
// tables, and an effect's rendering as the renderer makes it (fxhost.h).
#ifndef EFFECT_HOST_H
#define EFFECT_HOST_H

#include "alloc_failure.h"
#include "file_fixture.h"
#include "fxhost.h"
#include "kxblur.h"
#include "kxdetedr.h"
#include "kxdither.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxobj.h"
#include "kxraytr.h"
#include "scene_trace.h"
#include "kxsystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace fxtest {

using Values = std::vector<double>;

// Exact equality, NaN equal to NaN and -0.0 apart from 0.0, as the bits.
inline bool same_bits(const Values &a, const Values &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

inline std::vector<std::string> trace() { return kxtest::trace_lines(); }

class EffectHost : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        KxRandomReset();
        KxObjTraceClear();
        ASSERT_TRUE(KxDtSetup(&app) && KxFrioSetup(&app) && KxRaytrSetup(&app));
    }
    void TearDown() override {
        for (KxOBJ i : images) KxObjectDelete(i);
        images.clear();
        KxProgressSetHook(nullptr, nullptr);
        KxPhaseSystemRefuse(0);
        KxEffectListRefuse(0);
        KxRandomReset();
        FileTest::TearDown();
    }

    // Opens a plug-in of the build's plug-in folder through the library
    // loader, as the host does; it is closed with the object system.
    void open_plugin(const char *file) {
        const std::string path = std::string(KX_PLUGIN_DIR) + "/" + file;
        ASSERT_NE(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr) << path;
    }
    void open_effects() {
        for (const char *f : {"libkxblur.so", "libkxdither.so", "libkxdetedg.so"}) open_plugin(f);
    }

    std::vector<KxOBJ> images;

    // An image of w x h, deleted with the test, with a layer "Color" of
    // components values (more layers with layer()).
    KxOBJ image(KxLONG w, KxLONG h, int components, const Values &values,
                const char *name = "Color") {
        KxOBJ i = fxhost::make_image(w, h);
        EXPECT_NE(i, nullptr);
        if (!i) return nullptr;
        images.push_back(i);
        layer(i, name, components, values);
        return i;
    }
    static void layer(KxOBJ i, const char *name, int components, const Values &values) {
        EXPECT_TRUE(fxhost::add_layer(i, name, components)) << name;
        EXPECT_TRUE(fxhost::set_layer(i, name, components, values)) << name;
    }
    static Values values(KxOBJ i, const char *name = "Color", int components = 0) {
        if (!components) {
            KxTAGDATA n = 0;
            KxSendMsgA(i, KxLYM_SELECTBYNAME, 0, 0, reinterpret_cast<KxTAG *>(const_cast<char *>(name)));
            KxGetAttrs(i, KxIDA_Components, &n, KxTAG_END);
            components = static_cast<int>(n);
        }
        Values v;
        EXPECT_TRUE(fxhost::get_layer(i, name, components, &v)) << name;
        return v;
    }

    // Renders with an effect made from the tags; 1, 0, or -1 (not made).
    template <class... A> static int render(KxCLID id, KxOBJ image, A... tags) {
        const kx::TagArgs<A...> list(tags...);
        return fxhost::run(id, list.items, image);
    }
    template <class... A> static int render_quietly(KxCLID id, KxOBJ image, A... tags) {
        const kx::TagArgs<A...> list(tags...);
        return fxhost::run(id, list.items, image, false);
    }
};

} // namespace fxtest

#endif
