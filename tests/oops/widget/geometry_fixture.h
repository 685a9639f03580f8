// The geometry managers' tests: the widget fixture with the packer, the
// row-column, the placer and the window library's frame and splitter, a
// widget of a given minimum size and alignment offsets, and the readings of
// a laid-out widget.
#ifndef GEOMETRY_FIXTURE_H
#define GEOMETRY_FIXTURE_H

#include "kxpacker_int.h"
#include "kxwid.h"
#include "widget_fixture.h"

#include <ostream>

namespace wtest {

// A widget that answers its alignment offsets 41509 and 41510 (as a
// labelled field answers the width of its label).
constexpr KxCLID kAligned = 9530;

struct AlignedPart {
    KxTAGDATA ax, ay;
};

inline KxTAGDATA aligned_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    AlignedPart *part = nullptr;
    auto own = [&](KxTAG *t, bool set) {
        KxTAGDATA *f = t->ident == KxWGA_AlignX ? &part->ax
                       : t->ident == KxWGA_AlignY ? &part->ay
                                                  : nullptr;
        if (!f) return false;
        if (set)
            *f = t->value;
        else
            *reinterpret_cast<KxTAGDATA *>(t->value) = *f;
        return true;
    };
    if (msg == KxRM_CREATE) {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (o) {
            part = static_cast<AlignedPart *>(KxInstData(cl, o));
            for (KxTAG *t : kx::Tags(tags)) own(t, true);
        }
        return w(o);
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    part = static_cast<AlignedPart *>(KxInstData(cl, obj));
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags,
                              [&](KxTAG *t) { return own(t, msg == KxRM_SET); });
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

struct Rect {
    intptr_t x, y, width, height;
    bool operator==(const Rect &o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
inline std::ostream &operator<<(std::ostream &os, const Rect &r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

struct Size {
    intptr_t width, height;
    bool operator==(const Size &o) const { return width == o.width && height == o.height; }
};
inline std::ostream &operator<<(std::ostream &os, const Size &s) {
    return os << s.width << " x " << s.height;
}

class GeometryTest : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ASSERT_EQ(KxRegisterRowColClass(&app), 1);
        ASSERT_EQ(KxRegisterPlacerClass(&app), 1);
        ASSERT_EQ(KxRegisterGadgetClass(&app), 1);
        ASSERT_EQ(KxRegisterFrameClass(&app), 1);
        ASSERT_EQ(KxRegisterSplitterClass(&app), 1);
        ASSERT_NE(KxClassCreate(KxWIDGET_CLID, kAligned, aligned_dispatch, sizeof(AlignedPart),
                                KxRCA_Name, "aligned", KxTAG_END),
                  nullptr);
    }

    // A plain widget of the given minimum size.
    static KxOBJ sized(KxLONG width, KxLONG height, const char *name = nullptr) {
        return KxObjectCreate(KxWIDGET_CLID, KxRA_Name, name, KxWGA_MinWidth, width,
                              KxWGA_MinHeight, height, KxTAG_END);
    }
    static KxOBJ aligned(KxLONG width, KxLONG height, KxLONG ax, KxLONG ay = 0) {
        return KxObjectCreate(kAligned, KxWGA_MinWidth, width, KxWGA_MinHeight, height,
                              KxWGA_AlignX, ax, KxWGA_AlignY, ay, KxTAG_END);
    }

    static Rect rect(KxOBJ o) {
        return {sget(o, KxWGA_X), sget(o, KxWGA_Y), sget(o, KxWGA_Width), sget(o, KxWGA_Height)};
    }
    static Size min_size(KxOBJ o) { return {sget(o, KxWGA_MinWidth), sget(o, KxWGA_MinHeight)}; }

    // Sets the manager's geometry and lays it out.
    static void lay_out(KxOBJ m, Rect r) {
        KxSetAttrs(m, KxWGA_X, r.x, KxWGA_Y, r.y, KxWGA_Width, r.width, KxWGA_Height, r.height,
                   KxTAG_END);
        send(m, KxWGM_REFRESH);
    }

    // The slaves of a packer (or row-column), in order.
    static std::vector<KxOBJ> slaves(KxOBJ packer) {
        std::vector<KxOBJ> out;
        auto *list = reinterpret_cast<KxLIST *>(get(packer, KxPKA_SlaveList));
        for (KxNODE *n = list->head; n->next; n = n->next)
            out.push_back(reinterpret_cast<kxw::PackSlave *>(n)->slave);
        return out;
    }
};

} // namespace wtest

#endif
