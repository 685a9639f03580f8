// The host side of the constraint plug-in tests: an object system with the
// object, layer, window and gadget libraries set up as the host sets them
// up, the plug-in's classes registered, a dependent that counts the
// notices it hears, and the stored form of objects.
#ifndef CONSTR_HOST_H
#define CONSTR_HOST_H

#include "alloc_failure.h"
#include "file_fixture.h"
#include "kxconstr.h"
#include "kxgad.h"
#include "kxlayer.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxwin.h"
#include "kxwindow.h"
#include "scene_trace.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace constr {

inline KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1 = 0, KxTAGDATA p2 = 0,
                      KxTAGDATA arg = 0) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(arg));
}

// A dependent (class 9800): counts each changed attribute it is told of,
// and, while echo is set, sends that object an update of its own in the
// middle of hearing one.
constexpr KxCLID kListener = 9800;
struct Heard {
    std::map<KxULONG, int> changes;
    KxOBJ echo = nullptr;
};
inline Heard &heard() {
    static Heard h;
    return h;
}
inline KxTAGDATA listener_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                   KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRM_UPDATE && !KxIsClassRecord(obj)) {
        ++heard().changes[static_cast<KxULONG>(kx::word(tags))];
        if (KxOBJ e = heard().echo) send(e, KxRM_UPDATE);
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The words of a stored form, most significant byte first.
inline std::string words(std::initializer_list<KxULONG> w) {
    std::string b;
    for (KxULONG v : w) b += kxtest::be32(v);
    return b;
}

class ConstrTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        heard() = {};
        KxObjTraceClear();
        ASSERT_NO_FATAL_FAILURE(host());
    }
    void TearDown() override {
        for (KxOBJ o : made)
            if (o) KxObjectDelete(o);
        made.clear();
        FileTest::TearDown();
    }

    // The host's libraries, the plug-in's classes and the listener.
    void host() {
        ASSERT_EQ(KxRegisterIconClass(&app), 1);
        ASSERT_EQ(KxObjSetup(&app), 1);
        ASSERT_EQ(KxLayerSetup(&app), 1);
        ASSERT_EQ(KxGadSetup(&app), 1);
        ASSERT_EQ(KxRegisterConstraintLanguageClass(&app), 1);
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kListener, listener_dispatch, 0, KxTAG_END),
                  nullptr);
    }

    // A fresh object system, set up as the first; what was made is gone.
    void restart() {
        made.clear();
        KxOopsFree(&app);
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        ASSERT_EQ(KxRegisterIFFClass(&app), 1);
        ASSERT_NO_FATAL_FAILURE(host());
    }

    // An object the test deletes at its end.
    KxOBJ keep(KxOBJ o) {
        made.push_back(o);
        return o;
    }
    KxOBJ object(const char *name) {
        return keep(name ? KxObjectCreate(KxPRIMITIVE_CLID, KxRA_Name, name, KxTAG_END)
                         : KxObjectCreate(KxPRIMITIVE_CLID, KxTAG_END));
    }
    KxOBJ constraint(KxCLID id = KxCNSLNG_CLID) { return keep(KxObjectCreate(id, KxTAG_END)); }
    // A listener following obj.
    KxOBJ listen(KxOBJ obj) {
        KxOBJ l = keep(KxObjectCreate(kListener, KxTAG_END));
        EXPECT_NE(send(obj, KxMM_ADDDEPENDENT, KxMDF_SYNC | KxMDF_NOREF, 0, kx::word(l)), 0u);
        return l;
    }
    void remove(KxOBJ o) {
        for (KxOBJ &m : made)
            if (m == o) m = nullptr;
        KxObjectDelete(o);
    }

    static KxULONG identity(KxOBJ o) {
        KxTAGDATA v = 0;
        KxGetAttrs(o, KxIdentityTag, &v, KxTAG_END);
        return static_cast<KxULONG>(v);
    }
    static KxULONG own_id(KxOBJ o) { return static_cast<KxULONG>(send(o, KxOBM_OWNID)); }
    static KxTAGDATA set_targets(KxOBJ c, std::vector<KxOBJ> targets) {
        targets.push_back(nullptr);
        return send(c, KxCSM_SETTARGETS, 0, 0, kx::word(targets.data()));
    }

    // The targets the constraint finds, in its order (140159).
    static std::vector<KxOBJ> controlled(KxOBJ c) {
        std::vector<KxOBJ> found;
        auto hook = [](KxOBJ target, KxTAGDATA data) {
            reinterpret_cast<std::vector<KxOBJ> *>(data)->push_back(target);
        };
        KxCONTROLLEDHOOK h = hook;
        EXPECT_EQ(KxSendMsg(c, KxPRM_ENUMCONTROLLED, KxRA_Hook, h, KxRA_HookData, &found,
                            KxTAG_END),
                  1u);
        return found;
    }

    // obj saved in a plain file: its bytes, or "" when the save failed.
    static std::string saved(KxOBJ obj, const char *name = "saved.obj") {
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "wb", KxTAG_END);
        const KxTAGDATA ok = KxObjectSave(obj, KxRA_FileObject, file, KxTAG_END);
        KxObjectDelete(file);
        return ok ? kxtest::read_file(name) : std::string();
    }
    // The stored form in bytes loaded (into a given object, or a new one).
    static KxOBJ load(const std::string &bytes, KxOBJ into = nullptr,
                      const char *name = "load.obj") {
        kxtest::write_file(name, bytes);
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "rb", KxTAG_END);
        KxOBJ obj = KxObjectLoad(into, KxRA_FileObject, file, KxTAG_END);
        KxObjectDelete(file);
        return obj;
    }

    std::vector<KxOBJ> made;
};

} // namespace constr

#endif
