/* The plug-in kit: the two entry points every plug-in library exports, which
 * the library loader calls with the application record, and the mark that
 * exports a plug-in's interface.
 *
 * A plug-in is built with hidden visibility (kx_add_plugin in CMake), so
 * nothing leaves the library unless it is marked KX_PLUGIN_EXPORT: the two
 * entry points and the functions the library offers by name (one register
 * function per class, and the few helpers some libraries export).
 *
 *   KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app)
 *   {
 *       if (!KxClassFind(BASE_CLID)) return 1;      // base missing: nothing to do
 *       return KxRegisterMyClass(app) ? 1 : 0;
 *   }
 *   KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return 0; }
 */
#ifndef KXPLUGIN_H
#define KXPLUGIN_H

#include "kxtypes.h"

KX_BEGIN_DECLS

#define KX_PLUGIN_EXPORT KX_EXPORT

/* Called once the library is loaded: registers the library's classes and
 * announces them.  The result is the library's own (no loader reads it). */
typedef int (*KxLIBRARYINIT)(struct KxAPP *app);
/* Called before the library is unloaded, after every class of it has had its
 * free-class message. */
typedef int (*KxLIBRARYFREE)(struct KxAPP *app);

KX_PLUGIN_EXPORT int KxLibraryInit(struct KxAPP *app);
KX_PLUGIN_EXPORT int KxLibraryFree(struct KxAPP *app);

KX_END_DECLS


#ifdef __cplusplus
// The C++ side of the kit: what every plug-in library's entry points share.
//
// A library keeps one Library (its plug-in catalogue) and writes its
// initialisation as a table of steps, run in order by Library::init:
//
//   namespace {
//   KxLOCALESTR texts[] = {{"Targa", "Targa", 0}};
//   kx::plugin::Library library("kxtga", "plugin", texts, 1);
//   const kx::plugin::Step steps[] = {
//       kx::plugin::probe_register(201, KxRegisterTGAClass, 0),
//       kx::plugin::require(62),
//       kx::plugin::open_catalogue(),
//       kx::plugin::announce(62, 62032, value(553), value(0), text(0)),
//   };
//   }
//   extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }
//   extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) { return library.free(app, 1); }
//
// Register functions keep their class in a kx::ClassRegistration
// (kxregister.h) and define it there: bases first, then the class, then what
// the class announces.
#include "kxerrdb.h"
#include "kxoops.h"
#include "kxregister.h"

#include <cstddef>
#include <initializer_list>
#include <span>

namespace kx::plugin {

using RegisterFn = kx::RegisterFn;

class Library;

// A step's result that lets initialisation go on.
inline constexpr int kGoOn = -1;

// An argument of an announcement: a word, a pointer, or the text of an
// entry of the library's catalogue (read when the step runs).
struct Arg {
    enum Kind : unsigned char { Word, Pointer, Text };
    Kind kind = Word;
    KxTAGDATA word = 0;
    const void *pointer = nullptr;
};
constexpr Arg value(KxTAGDATA w) { return {Arg::Word, w, nullptr}; }
constexpr Arg pointer(const void *p) { return {Arg::Pointer, 0, p}; }
constexpr Arg text(int entry) { return {Arg::Text, static_cast<KxTAGDATA>(entry), nullptr}; }

// One step of a library's initialisation.  Every step that names a class
// probes it first (KxClassFind) and is left out when the class is missing,
// except require, which then ends the initialisation.
struct Step {
    enum Kind : unsigned char {
        ProbeRegister,  // register; 0 from it ends with on_fail (kGoOn: go on)
        Require,        // a missing class ends with result
        OpenCatalogue,  // opens the library's catalogue unless it is open
        Announce,       // class message; 0 from it ends with on_zero (kGoOn: go on)
        ReturnRegister, // ends with the register function's result
        Call,           // a library's own step: kGoOn, or the result to end with
    };
    Kind kind;
    KxCLID clid = KxCLID_NONE;
    RegisterFn reg = nullptr;
    int result = kGoOn; // on_fail, the require result, on_zero
    KxULONG msg = 0;
    Arg p1{}, p2{}, arg{};
    int (*call)(KxAPP *app, Library &library) = nullptr;
    // An announcement of a class: left out unless that class is registered,
    // so that no registry lists a class that is not there.
    KxCLID subject = KxCLID_NONE;
};

constexpr Step probe_register(KxCLID c, RegisterFn reg, int on_fail = kGoOn) {
    return {Step::ProbeRegister, c, reg, on_fail};
}
constexpr Step require(KxCLID c, int result = 1) { return {Step::Require, c, nullptr, result}; }
// Opens the catalogue; with a class, only when that class is present.
constexpr Step open_catalogue(KxCLID probe = KxCLID_NONE) {
    return {Step::OpenCatalogue, probe};
}
constexpr Step announce(KxCLID c, KxULONG msg, Arg p1, Arg p2, Arg arg, int on_zero = kGoOn) {
    return {Step::Announce, c, nullptr, on_zero, msg, p1, p2, arg};
}
// An announcement of class subject, made only when subject is registered.
constexpr Step announce_class(KxCLID subject, KxCLID c, KxULONG msg, Arg p1, Arg p2, Arg arg,
                              int on_zero = kGoOn) {
    Step s = announce(c, msg, p1, p2, arg, on_zero);
    s.subject = subject;
    return s;
}
constexpr Step return_register(KxCLID c, RegisterFn reg) {
    return {Step::ReturnRegister, c, reg};
}
constexpr Step call(int (*fn)(KxAPP *, Library &)) {
    Step s{Step::Call};
    s.call = fn;
    return s;
}

// A plug-in library: its catalogue and the running of its steps.
class Library {
  public:
    // module and section name the catalogue of count entries (count 0: the
    // library has none).
    constexpr Library(const char *module, const char *section, KxLOCALESTR *table, int count)
        : module_(module), section_(section), table_(table), count_(count) {}

    // Runs the steps in order: 1 after the last, unless a step ended the
    // initialisation with its own result.  What earlier steps registered or
    // opened stays.
    int init(KxAPP *app, std::span<const Step> steps);
    // Closes the catalogue when it is open (and forgets the handle, so that
    // a later initialisation opens it again); answers result.
    int free(KxAPP *app, int result);

    // Opens the catalogue unless it is open.
    void open_catalogue(KxAPP *app);
    bool catalogue_open() const { return handle_ != nullptr; }
    // The text of an entry: the catalogue's, or the built-in one while the
    // catalogue is closed; "" outside the table.
    const char *text(int entry) const;

  private:
    KxTAGDATA word_of(const Arg &a) const;

    const char *module_;
    const char *section_;
    KxLOCALESTR *table_;
    int count_;
    KxLOCALESTR *handle_ = nullptr;
};

// Earlier spellings of ClassRegistration::define and class_messages.
template <class Make, class After>
int register_class(kx::ClassRegistration &registration, KxAPP *app,
                   std::initializer_list<RegisterFn> bases, std::span<const KxERRORTEXT> errors,
                   Make make, After after) {
    return registration.define(app, bases, errors, make, after);
}
using CreateFn = kx::ClassRegistration::CreateFn;
inline bool class_messages(kx::ClassRegistration &registration, CreateFn create, KxCLASS *cl,
                           KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags,
                           KxTAGDATA *answer) {
    return registration.class_messages(create, cl, obj, msg, p1, p2, tags, answer);
}

// Sends class message msg (p1, p2, argument) to class c when it exists;
// answers its result, or 0 without the class.
KxTAGDATA class_message(KxCLID c, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA argument);

} // namespace kx::plugin
#endif /* __cplusplus */

#endif
