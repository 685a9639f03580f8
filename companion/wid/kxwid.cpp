// The application's main class, as small as the launcher needs it: it keeps
// the option record and the model-ready callback, loads the plug-ins, opens
// one top-level window, runs the model loop and quits when the window is
// closed, on SIGINT or SIGTERM, or with "-render" as soon as the model is
// ready (there is no renderer here: it reports what it loaded).  Every quit
// goes through the idle queue, so the shut-down runs in its order.
#include "kxwid.h"
#include "kxcode.h"
#include "kxdtype.h"
#include "kxgad.h"
#include "kxia.h"
#include "kxiagad.h"
#include "kxfrio.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxraytr.h"
#include "kxidle.h"
#include "kxorvo.h"
#include "kxplugins.h"
#include "kxregister.h"
#include "kxsystem.h"

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Shell.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

extern "C" void XMutexLock(void);
extern "C" void XMutexUnlock(void);

namespace {

struct Tarnwell {
    KxORVOOPTIONS *options;
    KxMODELREADYCALLBACK ready;
    KxOBJ port;        // the main window's message port
    KxOBJ signal_task; // turns SIGINT and SIGTERM into a quit
    Window window;
    Atom delete_window;
    int ready_calls;
};

// The application the class was registered for, which its quits end.
KxAPP *app;
kx::ClassRegistration registration;
int signal_pipe[2] = {-1, -1};

Tarnwell *part(KxOBJ obj) {
    return static_cast<Tarnwell *>(KxInstData(registration.record(), obj));
}

void quit(KxTAGDATA) { KxAppTerminate(app); }

// The program's name in its messages: the last part of the application's
// identifier, as the toolkit and the option messages use it.
const char *program_name() {
    const char *id = app && app->appidentifier ? app->appidentifier : "";
    const char *slash = std::strrchr(id, '/');
    return slash ? slash + 1 : id;
}

void on_signal(int) {
    char byte = 1;
    ssize_t ignored = write(signal_pipe[1], &byte, 1);
    (void)ignored;
}

// A task of its own waits on the signal pipe through the runtime's select and
// queues the quit: nothing of the kernel runs inside the signal handler.
void watch_signals(KxTAGDATA) {
    for (;;) {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(signal_pipe[0], &fds);
        if (select(signal_pipe[0] + 1, &fds, nullptr, nullptr, nullptr) > 0) {
            char byte;
            if (read(signal_pipe[0], &byte, 1) == 1) {
                // The stand-in's documented output, which the launcher's
                // tests read.
                std::fprintf(stderr, "%s: interrupted, shutting down\n", program_name());
                KxAppDoWhenIdle(app, quit, 0);
            }
        }
    }
}

// Runs on the X thread, under the X lock.
void window_event(Window, KxTAGDATA data, XEvent *event, Boolean *) {
    auto *tw = reinterpret_cast<Tarnwell *>(data);
    if (event->type == ClientMessage &&
        static_cast<Atom>(event->xclient.data.l[0]) == tw->delete_window)
        KxAppDoWhenIdle(app, quit, 0);
}

void open_window(Tarnwell *tw) {
    auto shell = static_cast<Widget>(KxAppTopLevel(app));
    if (!shell) return;
    XMutexLock();
    XtVaSetValues(shell, XtNwidth, 480, XtNheight, 320, XtNtitle, app->appname, nullptr);
    XtRealizeWidget(shell);
    Display *d = XtDisplay(shell);
    tw->window = XtWindow(shell);
    tw->delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, tw->window, &tw->delete_window, 1);
    long pid = static_cast<long>(getpid());
    XChangeProperty(d, tw->window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char *>(&pid), 1);
    // Still under the lock: the X thread dispatches nothing before the
    // handler is in place, so an early close is not lost.
    KxAppAddEventHandler(app, d, tw->window, StructureNotifyMask,
                         reinterpret_cast<KxXEVENTHANDLER>(window_event), reinterpret_cast<KxTAGDATA>(tw));
    XMutexUnlock();
}

// What the stand-in reports of a start on standard output, which the
// launcher's tests read: its documented output, all through here.
[[gnu::format(printf, 1, 2)]] void say(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap); // documented output
    va_end(ap);
}

// The tool list's base, whose subclasses are the tool buttons.
constexpr KxCLID kToolBase = 187;

// The file of the library that holds a class's dispatcher, or "".
std::string library_of(KxCLID id) {
    Dl_info info{};
    const KxCLASS *cl = KxClassFind(id);
    if (cl && dladdr(reinterpret_cast<void *>(cl->object.proc), &info) && info.dli_fname)
        return info.dli_fname;
    return "";
}

// A class's name: its own, or else the plug-in library that holds its
// dispatcher ("kxiff" for libkxiff.so), or else its number.
std::string class_name(KxCLID id) {
    const char *name = nullptr;
    if (KxGetClassAttrs(id, KxRCA_Name, &name, KxTAG_END) && name && *name) return name;
    std::string file = library_of(id);
    file = file.substr(file.find_last_of('/') + 1);
    if (file.rfind("lib", 0) == 0) file.erase(0, 3);
    if (const size_t dot = file.find(".so"); dot != std::string::npos) file.erase(dot);
    return file.empty() ? "class " + std::to_string(id) : file;
}

void print_list(const char *title, const std::vector<std::string> &items) {
    say("%s:", title);
    const char *separator = " ";
    for (const std::string &item : items) {
        say("%s%s", separator, item.c_str());
        separator = ", ";
    }
    say("\n");
}

// The image formats: the output formats the catalogue was told of (in the
// order announced), each read too when a loader of the loader list lives in
// the library of its settings class; then the other loaders, named after
// their class.
void report_image_formats() {
    std::vector<KxCLID> loaders;
    KxDTRECORD r;
    for (int i = 0; KxDtRecordAt(KxIMAGELOADER_CLID, i, &r); ++i)
        if (r.msg == KxILM_ADDLOADER) loaders.push_back(static_cast<KxCLID>(r.argument));
    std::vector<std::string> formats;
    std::vector<KxCLID> named;
    for (int i = 0; KxDtRecordAt(KxCLASSCATALOGUE_CLID, i, &r); ++i) {
        if (r.msg != KxCCM_ADDOUTPUTFORMAT) continue;
        const std::string library = library_of(static_cast<KxCLID>(r.p1));
        bool reads = false;
        for (KxCLID id : loaders) {
            if (library.empty() || library_of(id) != library) continue;
            named.push_back(id);
            reads = true;
        }
        formats.push_back(std::string(r.text) + (reads ? " (read, write)" : " (write)"));
    }
    for (KxCLID id : loaders)
        if (std::find(named.begin(), named.end(), id) == named.end())
            formats.push_back(class_name(id) + " (read)");
    print_list("image formats", formats);
}

// The registered classes below base (base itself not), by name, in the
// order of their ids.
void report_classes_under(const char *title, KxCLID base) {
    std::vector<std::string> names;
    const KxCLASS *root = KxClassFind(base);
    for (KxULONG id = 0; root && id < app->lookupsize; ++id) {
        const KxCLASS *cl = app->lookup[id];
        if (!cl || cl == root) continue;
        const KxCLASS *up = cl->super;
        while (up && up != root) up = up->super;
        if (up) names.push_back(class_name(static_cast<KxCLID>(id)));
    }
    print_list(title, names);
}

void report_loaded(const Tarnwell *tw) {
    int libraries = KxNodeCount(&app->extclasses);
    int classes = 0;
    for (KxULONG id = 0; id < app->lookupsize; ++id) classes += app->lookup[id] != nullptr;
    say("orvo %s: %d plug-in librar%s loaded from \"%s\", %d classes registered\n",
                app->version_string, libraries, libraries == 1 ? "y" : "ies",
                tw->options && tw->options->plugins_dir ? tw->options->plugins_dir : "", classes);
    for (KxNODE *n = app->extclasses.head; n->next; n = n->next)
        say("  %s\n", n->name);
    report_image_formats();
    report_classes_under("effects", KxPOSTPROC_CLID);
    report_classes_under("text outlines", KxOUTLINE_CLID);
    report_classes_under("tools", kToolBase);
    // The scene formats of the format list, likewise.
    say("scene formats:");
    const char *separator = " ";
    KxFILERROW row;
    for (int i = 0; KxFilerRowAt(i, &row); ++i) {
        say("%s%s (%s)", separator, row.name, row.readable ? "read" : "write");
        separator = ", ";
    }
    say("\n");
    if (const KxORVOOPTIONS *o = tw->options) {
        auto text = [](const char *s) { return s ? s : "(null)"; };
        say("options: tpaths=%s file=%s ccol=%s waitcursor=%s plugins=%s lang=%s "
                    "service=%s btree=%ld noguiload=%ld render=%ld play=%ld firstframe=%ld "
                    "lastframe=%ld forcetoscreen=%ld\n",
                    text(o->texture_paths), text(o->startup_file), text(o->conflict_color),
                    text(o->wait_cursor), text(o->plugins_dir), text(o->language),
                    text(o->service_name), static_cast<long>(o->balance_tree_gadget),
                    static_cast<long>(o->disable_gui_loading), static_cast<long>(o->auto_render),
                    static_cast<long>(o->auto_play), static_cast<long>(o->first_frame),
                    static_cast<long>(o->last_frame), static_cast<long>(o->force_to_screen));
    }
    say("language: %s\n", app->language);
    std::fflush(stdout);
}

void start_signal_watch(Tarnwell *tw) {
    if (signal_pipe[0] < 0 && pipe(signal_pipe) == 0) {
        fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    }
    tw->signal_task = KxObjectCreate(KxTASK_CLID, KxTKA_Entry, watch_signals, KxTAG_END);
}

KxTAGDATA run(KxOBJ obj) {
    Tarnwell *tw = part(obj);
    // The companion libraries' classes are what the plug-ins look for.
    KxDtSetup(app);
    KxFrioSetup(app);
    KxObjSetup(app);
    KxCodeSetup(app);
    KxLayerSetup(app);
    KxRaytrSetup(app);
    KxGadSetup(app);
    KxIaSetup(app);
    KxIaGadSetup(app);
    if (tw->options && tw->options->plugins_dir)
        KxRegisterExternalClasses(app, tw->options->plugins_dir);
    start_signal_watch(tw);
    open_window(tw);
    // The model is ready: there is no scene to load in this stand-in.
    if (tw->ready && tw->ready_calls++ == 0) tw->ready(obj);
    if (tw->options && tw->options->auto_render) {
        report_loaded(tw);
        KxAppDoWhenIdle(app, quit, 0);
    }
    KxProcessEventsA(app, obj, nullptr);
    if (tw->window) KxAppRemoveEventHandler(app, tw->window);
    KxObjectDelete(tw->signal_task);
    tw->signal_task = nullptr;
    return 1;
}

KxTAGDATA create(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
    if (!o) return 0;
    Tarnwell *tw = part(o);
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident == KxTWA_Options) tw->options = reinterpret_cast<KxORVOOPTIONS *>(t->value);
        if (t->ident == KxTWA_ModelReadyCallback)
            tw->ready = reinterpret_cast<KxMODELREADYCALLBACK>(t->value);
    }
    tw->port = KxObjectCreate(KxMSGPORT_CLID, KxTAG_END);
    if (!tw->port) {
        KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return reinterpret_cast<KxTAGDATA>(o);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, msg, p1, p2, tags);
    case KxRM_COPY: return 0; // the main window's port is its own
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE: KxObjectDelete(part(obj)->port); break;
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
            if (t->ident != KxTWA_MessagePort) return false;
            *reinterpret_cast<KxOBJ *>(t->value) = part(obj)->port;
            return true;
        });
    case KxTWM_RUN: return run(obj);
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterTarnwellClass(KxAPP *a) {
    app = a;
    if (registration.registered()) return 1;
    if (!KxRegisterMsgPortClass(a)) return 0;
    return registration.create(a, [](KxLOCALESTR *) {
        return KxClassCreate(0, KxTARNWELL_CLID, dispatch, sizeof(Tarnwell), KxRCA_Name,
                             "kxtarnwell", KxRCA_Organization, "Tarnwell", KxTAG_END);
    }) ? 1 : 0;
}
