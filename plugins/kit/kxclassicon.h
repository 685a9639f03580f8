// A plug-in class's icon: a 16 by 16 XPM picture made into an icon object
// (class 80) on the first request, kept with one reference in class-wide
// data, and let go at the class's free-cache message.
#ifndef KXCLASSICON_H
#define KXCLASSICON_H

#include "kxoops.h"
#include "kxwindow.h"

namespace kx::plugin {

class ClassIcon {
  public:
    explicit constexpr ClassIcon(const char *const *xpm) : xpm_(xpm) {}

    // The icon, made now when there is none yet; null when it cannot be made.
    KxOBJ get() {
        if (icon_) return icon_;
        icon_ = KxObjectCreate(KxICON_CLID, KxIMA_Name, xpm_, KxIMA_Width, 16, KxIMA_Height, 16,
                               KxIMA_Depth, 8, KxTAG_END);
        if (icon_) KxSendMsgA(icon_, KxRM_REF, 0, 0, nullptr);
        return icon_;
    }
    void release() {
        KxOBJ icon = icon_;
        icon_ = nullptr;
        if (icon) KxSendMsgA(icon, KxRM_UNREF, 0, 0, nullptr);
    }

  private:
    const char *const *xpm_;
    KxOBJ icon_ = nullptr;
};

} // namespace kx::plugin

#endif
