// The plug-in kit: the steps of a library's initialisation and its
// catalogue.
#include "kxplugin.h"

namespace kx::plugin {

// The message goes to the class's own object, with argument in the tags slot as a bare word. An
// absent class answers 0, just as a refusal does.
KxTAGDATA class_message(KxCLID c, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA argument) {
    KxCLASS *cl = KxClassFind(c);
    if (!cl) return 0;
    return cl->object.proc(cl, &cl->object, msg, p1, p2, reinterpret_cast<KxTAG *>(argument));
}

void Library::open_catalogue(KxAPP *app) {
    // A handle already held is kept, so free has one to close; a count of 0 opens nothing.
    if (!handle_ && count_ > 0) handle_ = KxAppOpenLocale(app, module_, section_, table_, count_);
}

// The built-in table serves while no catalogue is open; a bad index or null text gives an empty
// string.
const char *Library::text(int entry) const {
    if (entry < 0 || entry >= count_) return "";
    const KxLOCALESTR *t = handle_ ? handle_ : table_;
    return t[entry].text ? t[entry].text : "";
}

KxTAGDATA Library::word_of(const Arg &a) const {
    switch (a.kind) {
    case Arg::Pointer: return reinterpret_cast<KxTAGDATA>(a.pointer);
    // Looked up when the step runs, so an announcement placed after OpenCatalogue gets the
    // catalogue's text.
    case Arg::Text: return reinterpret_cast<KxTAGDATA>(text(static_cast<int>(a.word)));
    default: return a.word;
    }
}

int Library::init(KxAPP *app, std::span<const Step> steps) {
    for (const Step &s : steps) {
        const bool present = s.clid == KxCLID_NONE || KxClassFind(s.clid) != nullptr;
        switch (s.kind) {
        case Step::ProbeRegister:
            // An absent class skips the registration: with one such step, init still answers 1.
            if (present && !s.reg(app) && s.result != kGoOn) return s.result;
            break;
        case Step::Require:
            if (!present) return s.result;
            break;
        case Step::OpenCatalogue:
            if (present) open_catalogue(app);
            break;
        case Step::Announce:
            // A subject that never got registered is not announced, and the steps go on.
            if (s.subject != KxCLID_NONE && !KxClassFind(s.subject)) break;
            if (present && !class_message(s.clid, s.msg, word_of(s.p1), word_of(s.p2),
                                          word_of(s.arg)) &&
                s.result != kGoOn)
                return s.result;
            break;
        case Step::ReturnRegister:
            // Ends the run with the register function's answer, even 0; later steps run only if
            // the class is absent.
            if (present) return s.reg(app);
            break;
        case Step::Call:
            if (int r = s.call(app, *this); r != kGoOn) return r;
            break;
        }
    }
    return 1;
}

int Library::free(KxAPP *app, int result) {
    if (handle_) KxAppCloseLocale(app, handle_, count_);
    // Cleared so that a later init can open the catalogue again.
    handle_ = nullptr;
    return result;
}

} // namespace kx::plugin
