// What the tool buttons of the plug-ins share: each is a tool (187) of the
// window library whose press starts an interactor in the current layer and
// whose drag makes a macro button (826) that starts it again with the
// running interactor's settings.  Every change goes through the
// application's macro object as a line, so that it can be recorded; without
// a macro object a press does nothing and a drag answers 0.
#ifndef KXTOOLBUTTON_H
#define KXTOOLBUTTON_H

#include "kxplugin.h"

#include <string>

namespace kx::tool {

// The class-wide icon of a tool class: made from the XPM lines on the first
// request, held with one reference until release_icon.  Null when it cannot
// be made (asked again next time).
KxOBJ class_icon(KxOBJ *cache, const char *const *xpm);
void release_icon(KxOBJ *cache);

// The same kept with its picture, as a class's static.
class ClassIcon {
  public:
    constexpr explicit ClassIcon(const char *const *xpm) : xpm_(xpm) {}
    KxOBJ get() { return class_icon(&icon_, xpm_); }
    void release() { release_icon(&icon_); }

  private:
    const char *const *xpm_;
    KxOBJ icon_ = nullptr;
};

// The messages every tool class answers alike, before its own: the
// free-class message closes its catalogue (its own record answers 0), the
// free-cache message (and the free-class one) lets its icon go, and the
// class answers its icon.
// True, with the answer, when msg was one of these.
bool class_part(kx::ClassRegistration &registration, ClassIcon &icon, KxCLASS *cl,
                KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
                KxTAGDATA *answer);

// The creation of a tool button (KxRM_CREATE of its class): the superclass
// makes the button with the icon, label and help and the caller's tags; the
// button is its own drag handler (187018) and hears of its activations as
// 187001.  0 without an icon or when the superclass fails.
KxTAGDATA create_button(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
                        KxOBJ icon, const char *label, const char *help);

// A tool's get: its icon and its interactor class; the rest to the base.
KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags, ClassIcon &icon,
              KxCLID interactor);

// The step after a tool class is made: the tool joins the tool list.
void add_to_list(KxCLASS *cl);

// The layer a tool works in (187500), or null.
KxOBJ layer_of(KxOBJ button);
// The interactor running in the tool's layer when it is of class kind; null
// without a layer, without one running or with one of another class.
KxOBJ running_of(KxOBJ button, KxCLID kind);

// Performs the line that starts an interactor in the layer: one value
// (the class), or two (the start value, then the class).  0 without a
// macro object.
KxTAGDATA start(KxAPP *app, KxOBJ layer, KxTAGDATA first, const KxTAGDATA *second = nullptr);

// A press (KxAction) that starts the interactor with two values: the
// button's start value (187022), then the class.  Only an activation acts.
KxTAGDATA press_with_start_value(KxAPP *app, KxOBJ button, KxTAGDATA event, KxCLID interactor);

// The macro button of a drag: unless a macro of that name exists, one is
// recorded from the start line of the interactor class and, when settings
// is not null, the line that sets them on "KxCurrentInteractor" (a list of
// 101506/101507/101508 items, ended by END).  Then a new macro button plays
// it.  0 without a macro object or when the button cannot be made.
KxTAGDATA macro_button(KxAPP *app, const std::string &name, const char *tool, const char *help,
                       KxCLID interactor, KxTAG *settings);

} // namespace kx::tool

#endif
