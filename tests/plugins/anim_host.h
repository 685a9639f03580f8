// The host side of the creator and field evaluator tests: an object system
// with the object and gadget libraries set up as the host sets them up, the
// plug-ins opened from the build's plug-in folder, a watcher that records
// the changes an object announces, and helpers for time steps and stored
// forms.
#ifndef ANIM_HOST_H
#define ANIM_HOST_H

#include "alloc_failure.h"
#include "change_watcher.h"
#include "file_fixture.h"
#include "kxgad.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxsystem.h"
#include "kxwindow.h"
#include "scene_trace.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

namespace anim {

using kxtest::Change;
using kxtest::changes;
using kxtest::kWatcherClass;

inline KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA arg = 0, KxTAGDATA p1 = 0,
                      KxTAGDATA p2 = 0) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(arg));
}

inline KxTAGDATA word(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

// A vector or double attribute that the object copies to the address given.
inline KxVECTOR vector(KxOBJ obj, KxULONG tag) {
    KxVECTOR v{-9, -9, -9};
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}
inline double number(KxOBJ obj, KxULONG tag) {
    double d = -9;
    KxGetAttrs(obj, tag, &d, KxTAG_END);
    return d;
}

// A vector a recorded object answers by address; null reads as none.
inline const KxVECTOR *recorded_vector(KxOBJ obj, KxULONG tag) {
    return reinterpret_cast<const KxVECTOR *>(word(obj, tag));
}

inline bool near(const KxVECTOR &a, KxVECTOR b, double eps = 1e-12) { return VAEq(&a, &b, eps); }

inline std::vector<std::string> lines_with(const std::string &part) {
    std::vector<std::string> out;
    for (const std::string &l : kxtest::trace_lines())
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

// Calls the function name that the plug-in lib (loaded already) exports
// with the application: its answer, or -1 when it is not there.
inline int plugin_call(const char *lib, const char *name, KxAPP *app) {
    const std::string path = std::string(KX_PLUGIN_DIR) + "/" + lib;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return -1;
    auto fn = reinterpret_cast<int (*)(KxAPP *)>(dlsym(handle, name));
    const int answer = fn ? fn(app) : -1;
    dlclose(handle);
    return answer;
}

class AnimHost : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        changes().clear();
        ASSERT_NO_FATAL_FAILURE(host());
    }
    void TearDown() override {
        for (KxOBJ w : watchers) KxObjectDelete(w);
        watchers.clear();
        for (const char *name : {"speed", "life", "vel", "spin", "turb"})
            KxStandInSetChannel(name, nullptr);
        KxStandInRefuseChannels(0);
        FileTest::TearDown();
    }

    // What the host has before it loads the plug-ins, and the plug-ins.
    void host() {
        KxRegisterClient(&app);
        KxObjTraceClear();
        ASSERT_EQ(KxObjSetup(&app), 1);
        ASSERT_EQ(KxGadSetup(&app), 1);
        ASSERT_EQ(KxRegisterIconClass(&app), 1);
        ASSERT_EQ(KxRegisterFrameClass(&app), 1);
        for (const char *lib : {"/libkxcreator.so", "/libkxfieldev.so"}) {
            std::string path = std::string(KX_PLUGIN_DIR) + lib;
            ASSERT_NE(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr)
                << path << ": " << (reports().empty() ? "" : reports().back().text);
        }
        ASSERT_TRUE(kxtest::register_watcher());
    }

    // A fresh object system, set up as the first.
    void restart() {
        for (KxOBJ w : watchers) KxObjectDelete(w);
        watchers.clear();
        KxOopsFree(&app);
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        ASSERT_EQ(KxRegisterIFFClass(&app), 1);
        ASSERT_NO_FATAL_FAILURE(host());
    }

    // Records the changes obj announces from now on (at once).
    void watch(KxOBJ obj) {
        KxOBJ w = KxObjectCreate(kWatcherClass, KxTAG_END);
        ASSERT_NE(w, nullptr);
        watchers.push_back(w);
        KxSendMsgA(obj, KxMM_ADDDEPENDENT, KxMDF_SYNC | KxMDF_NOREF, 0,
                   reinterpret_cast<KxTAG *>(w));
    }
    std::vector<KxOBJ> watchers;

    // A level named name, at position (when given), under parent (when given).
    static KxOBJ level(const char *name, KxOBJ parent = nullptr, const KxVECTOR *at = nullptr,
                       KxCLID clid = KxLEVEL_CLID) {
        KxOBJ o = KxObjectCreate(clid, KxRA_Name, name, KxTAG_END);
        EXPECT_NE(o, nullptr);
        if (o && at) KxSetAttrs(o, KxPRA_Position, at, KxTAG_END);
        if (o && parent) {
            EXPECT_EQ(KxObjAddChild(parent, o), 1);
        }
        return o;
    }

    // The stored form of obj, saved in a plain file.
    static std::string saved(KxOBJ obj, const char *name = "saved.obj") {
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "wb", KxTAG_END);
        EXPECT_EQ(KxObjectSave(obj, KxRA_FileObject, file, KxTAG_END), 1u);
        KxObjectDelete(file);
        return kxtest::read_file(name);
    }
    // The object loaded from bytes, or null.
    static KxOBJ load(const std::string &bytes) {
        kxtest::write_file("load.obj", bytes);
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "load.obj", KxFA_Mode, "rb", KxTAG_END);
        KxOBJ obj = KxObjectLoad(nullptr, KxRA_FileObject, file, KxTAG_END);
        KxObjectDelete(file);
        return obj;
    }
};

} // namespace anim

#endif
