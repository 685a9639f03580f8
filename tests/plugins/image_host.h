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
#include "kxsystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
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

} // namespace imagetest

#endif
