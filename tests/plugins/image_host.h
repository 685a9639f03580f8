// The host side of the image plug-in tests: an object system with the image
// library's classes, plug-in libraries opened from the build's plug-in
// folder, and pictures moved through the row messages as the host moves
// them.
#ifndef IMAGE_HOST_H
#define IMAGE_HOST_H

#include "alloc_failure.h"
#include "file_fixture.h"
#include "oops_fixture.h"
#include "test_support.h"
#include "kxdtype.h"
#include "kxerrdb.h"
#include "kxfile.h"
#include "kxplugin.h"
#include "kxsystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace imagetest {

// A picture as rows of bytes: red, green, blue, and one alpha byte per
// pixel (empty without alpha).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> alpha;
    bool operator==(const Picture &) const = default;
};

// Every byte value in each channel: pixel i holds (i, i + 85, i + 170) and
// alpha 255 - i, all modulo 256.
inline Picture every_byte(int width = 64, int height = 4, bool with_alpha = true) {
    Picture p{width, height, {}, {}};
    for (int i = 0; i < width * height; ++i) {
        p.rgb.push_back(static_cast<std::uint8_t>(i));
        p.rgb.push_back(static_cast<std::uint8_t>(i + 85));
        p.rgb.push_back(static_cast<std::uint8_t>(i + 170));
        if (with_alpha) p.alpha.push_back(static_cast<std::uint8_t>(255 - i));
    }
    return p;
}

inline KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

inline KxTAGDATA attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

// Little-endian and byte helpers for building files.
inline std::string le16(unsigned v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

inline std::string bytes_of(const std::vector<std::uint8_t> &v) {
    return std::string(v.begin(), v.end());
}

inline std::string error_string(KxULONG number) {
    auto text = reinterpret_cast<const char *>(
        KxSendClassMsgA(KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0,
                        reinterpret_cast<KxTAG *>(KxTAGDATA{number})));
    return text ? text : "(none)";
}

class ImageHost : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        ASSERT_EQ(KxDtSetup(&app), 1);
    }

    // Opens a plug-in of the build's plug-in folder through the library
    // loader, as the host does; it is closed with the object system.
    void open_plugin(const char *file) {
        std::string path = std::string(KX_PLUGIN_DIR) + "/" + file;
        ASSERT_NE(KxLibraryOpen(&app, path.c_str(), 0, nullptr), nullptr) << path;
    }

    static KxOBJ load(const std::string &name, KxULONG *error = nullptr) {
        return reinterpret_cast<KxOBJ>(KxSendClassMsgA(KxIMAGELOADER_CLID, KxILM_LOAD,
                                                       kx::word(name.c_str()), kx::word(error),
                                                       nullptr));
    }

    // Every row of the colour group (p2 3) and, with alpha_group, of the
    // alpha group selected with select(obj, 0 or 1); false when a message
    // fails.
    template <class Select>
    static bool read_all(KxOBJ obj, Picture *p, bool alpha_group, Select select) {
        p->width = static_cast<int>(attr(obj, KxIDA_Width));
        p->height = static_cast<int>(attr(obj, KxIDA_Height));
        p->rgb.assign(static_cast<size_t>(p->width) * p->height * 3, 0);
        p->alpha.assign(alpha_group ? static_cast<size_t>(p->width) * p->height : 0, 0);
        if (!send(obj, KxIDM_BEGIN, 0, 0, nullptr)) return false;
        for (int y = 0; y < p->height; ++y) {
            select(obj, 1);
            if (!send(obj, KxIDM_GETROW, y, 3, &p->rgb[static_cast<size_t>(y) * p->width * 3]))
                return false;
            if (!alpha_group) continue;
            select(obj, 0);
            if (!send(obj, KxIDM_GETROW, y, 1, &p->alpha[static_cast<size_t>(y) * p->width]))
                return false;
        }
        return send(obj, KxIDM_END, 0, 0, nullptr) != 0;
    }

    static bool read_all(KxOBJ obj, Picture *p) {
        return read_all(obj, p, false, [](KxOBJ, int) {});
    }

    // Begins obj, cuts its file (path) to keep bytes, as another program
    // may while it is read, and asks every row of the colour group into p
    // (selected with select(obj, 1)): which rows were given.
    template <class Select>
    static std::vector<bool> rows_after_cut(KxOBJ obj, const std::string &path, std::uint64_t keep,
                                            Picture *p, Select select) {
        p->width = static_cast<int>(attr(obj, KxIDA_Width));
        p->height = static_cast<int>(attr(obj, KxIDA_Height));
        p->rgb.assign(static_cast<size_t>(p->width) * p->height * 3, 0);
        std::vector<bool> given;
        if (!send(obj, KxIDM_BEGIN, 0, 0, nullptr) || truncate(path.c_str(), static_cast<off_t>(keep)) != 0)
            return given;
        for (int y = 0; y < p->height; ++y) {
            select(obj, 1);
            given.push_back(send(obj, KxIDM_GETROW, y, 3, &p->rgb[static_cast<size_t>(y) * p->width * 3]) != 0);
        }
        send(obj, KxIDM_END, 0, 0, nullptr);
        return given;
    }

    // Writes every row (colour, then alpha when the picture has it) to an
    // object created for writing; false when a message fails.
    template <class Select> static bool write_all(KxOBJ obj, const Picture &p, Select select) {
        if (!send(obj, KxIDM_BEGIN, 0, 0, nullptr)) return false;
        for (int y = 0; y < p.height; ++y) {
            select(obj, 1);
            if (!send(obj, KxIDM_SETROW, y, 3, &p.rgb[static_cast<size_t>(y) * p.width * 3]))
                return false;
            if (p.alpha.empty()) continue;
            select(obj, 0);
            if (!send(obj, KxIDM_SETROW, y, 1, &p.alpha[static_cast<size_t>(y) * p.width]))
                return false;
        }
        return send(obj, KxIDM_END, 0, 0, nullptr) != 0;
    }
};

// A plug-in library of the build's plug-in folder opened directly, without
// the host's set-up, so that a test chooses which host classes exist: its
// entry points, its class's register function and what the registries were
// sent.
class LibraryTest : public FileTest {
  protected:
    void *handle = nullptr;
    KxLIBRARYINIT init = nullptr;
    KxLIBRARYFREE free = nullptr;
    int (*register_class)(KxAPP *) = nullptr;

    // file as in the plug-in folder; register_name the register function.
    void open_library(const char *file, const char *register_name) {
        const std::string path = std::string(KX_PLUGIN_DIR) + "/" + file;
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        init = reinterpret_cast<KxLIBRARYINIT>(dlsym(handle, "KxLibraryInit"));
        free = reinterpret_cast<KxLIBRARYFREE>(dlsym(handle, "KxLibraryFree"));
        register_class = reinterpret_cast<int (*)(KxAPP *)>(dlsym(handle, register_name));
        ASSERT_TRUE(init && free && register_class);
    }

    static std::vector<KxDTRECORD> records(KxCLID registry) {
        std::vector<KxDTRECORD> r;
        KxDTRECORD rec;
        for (int i = 0; KxDtRecordAt(registry, i, &rec); ++i) r.push_back(rec);
        return r;
    }

    // The dispatcher of a class that holds a plug-in class's id.
    static KxTAGDATA foreign_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                      KxTAGDATA p2, KxTAG *tags) {
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }

    // Without the image data base the library registers nothing (class id
    // is the plug-in's class) and still answers 1.
    void expect_nothing_without_the_image_base(KxCLID id) {
        EXPECT_EQ(init(&app), 1);
        EXPECT_EQ(KxClassFind(id), nullptr);
        EXPECT_EQ(KxClassFind(KxDTFILE_CLID), nullptr);
        EXPECT_EQ(free(&app), 1);
    }

    // A registration that failed is tried again by the next call: another
    // class holds the id, so the creation fails and so does the library's
    // essential step; once the id is free again (the other class moved to
    // spare), the same call registers the class.
    void expect_failed_registration_retried(KxCLID id, KxCLID spare) {
        ASSERT_EQ(KxDtSetup(&app), 1);
        KxCLASS *other = KxClassCreate(KxROOT_CLID, id, foreign_dispatch, 0, KxTAG_END);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(register_class(&app), 0);
        EXPECT_EQ(init(&app), 0);
        ASSERT_NE(KxClassReplace(id, spare, foreign_dispatch, 0, KxTAG_END), nullptr);
        app.lookup[id] = nullptr;
        EXPECT_EQ(register_class(&app), 1);
        ASSERT_NE(KxClassFind(id), nullptr);
        EXPECT_NE(KxClassFind(id), other);
        EXPECT_EQ(register_class(&app), 1);
    }
};

} // namespace imagetest

#endif
