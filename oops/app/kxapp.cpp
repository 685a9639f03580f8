// The application object: creation from its tags and options, the platform
// steps (thread runtime, toolkit and display, options as X resources),
// error hooks, accessors, information lines and deletion.
#include "kxapp.h"
#include "kxapp_private.h"
#include "kxclass.h"
#include "kxfile.h"
#include "kxidle.h"
#include "kxmemory.h"
#include "kxoops_int.h"
#include "kxplugins.h"
#include "kxroot.h"
#include "kxsysapi.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// What the kernel binds to in the launcher at load time.  The X lock is
// there only in a program with the graphical interface.
extern "C" void ux_thread_init(void);
extern "C" void XMutexInit(XtAppContext context) __attribute__((weak));
extern "C" void XMutexLock(void) __attribute__((weak));
extern "C" void XMutexUnlock(void) __attribute__((weak));
// The application shell class of the window library; the toolkit's own
// application shell where that library is not loaded.
extern "C" WidgetClass appPlusShellWidgetClass __attribute__((weak));

extern "C" {
KxAPP *KxApplicationContext = nullptr;
}

namespace {
constexpr KxULONG kInfoLine = 604000;
constexpr size_t kInfoSize = 256;
} // namespace

extern "C" KxTAGDATA KxAppInfo(KxAPP *app, int type, const char *format, ...) {
    if (!app || !app->info) return 0;
    char text[kInfoSize] = "";
    if (format) {
        va_list ap;
        va_start(ap, format);
        if (std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
        va_end(ap);
    }

    static const int labels[] = {KxSTR_ERROR, KxSTR_WARNING, KxSTR_INFO, KxSTR_DEBUG};
    const char *label = type >= KxAPP_ERROR && type <= KxAPP_DEBUG ? KxAppStr(labels[type]) : "???: ";
    char line[kInfoSize];
    if (std::snprintf(line, sizeof line, "%s: %s", label, text) < 0) line[0] = '\0';
    return KxSendMsgA(app->info, kInfoLine, static_cast<KxTAGDATA>(type), 0,
                      reinterpret_cast<KxTAG *>(line));
}

// ---------------------------------------------------------------------------
// Options

namespace {

const char kModule[] = "kxapp";
const char kNameless[] = "NamelessApp";

KxRUNMODECALLBACK runmode_callback;

kxapp_private *platform(KxAPP *app) { return static_cast<kxapp_private *>(app->app_private); }

// The text after the last '/' of the identifier: the toolkit's name for the
// application.
std::string toolkit_name(const char *identifier) {
    if (!identifier) return "";
    const char *slash = std::strrchr(identifier, '/');
    return slash ? slash + 1 : identifier;
}

KxTAGDATA &record_word(void *record, const KxOPTIONDESC &row) {
    return *reinterpret_cast<KxTAGDATA *>(static_cast<char *>(record) + row.offset);
}

// An integer option's value: the whole text must be a whole number in the
// range of an int; otherwise it is reported and the default (for a flag, the
// old value) stays.
void store_int(const std::string &name, const KxOPTIONDESC &row, const char *text,
               KxTAGDATA &word) {
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    const char *why = nullptr;
    if (end == text || *end)
        why = "is not a number";
    else if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        why = "is out of range (-2147483648 to 2147483647)";
    if (!why) {
        word = static_cast<KxTAGDATA>(static_cast<intptr_t>(v));
        return;
    }
    KX_ERROR(kModule, "%s: value \"%s\" of %s %s; %s kept", name.c_str(), text,
             row.option_name ? row.option_name : row.resource_name, why,
             row.kind == KxOPT_NOARG ? "the old value" : "the default");
    if (row.kind != KxOPT_NOARG) word = row.default_value;
}

// The toolkit's descriptions of the option table: one resource and one
// command-line option per row.  Every value is read as text; integers are
// converted here, where a value that does not fit is refused (the toolkit's
// own conversion takes it silently).
struct ToolkitOptions {
    std::vector<XtResource> resources;
    std::vector<XrmOptionDescRec> options;
    std::vector<std::string> specifiers;

    ToolkitOptions(const KxOPTIONDESC *table, int count) {
        specifiers.reserve(count);
        for (int i = 0; i < count; ++i) {
            const KxOPTIONDESC &row = table[i];
            bool text = row.type == KxOPT_STRING;
            XtResource r{};
            r.resource_name = const_cast<char *>(row.resource_name);
            r.resource_class = const_cast<char *>(row.class_name);
            r.resource_type = const_cast<char *>(XtRString);
            // Read into scratch words of the toolkit's own size (a string
            // pointer is a whole word); the record's words are filled after.
            // An integer's default is the record's to apply: null stands for
            // "not given".
            r.resource_size = sizeof(String);
            r.resource_offset = static_cast<Cardinal>(i * sizeof(KxTAGDATA));
            r.default_type = const_cast<char *>(XtRImmediate);
            r.default_addr = text ? reinterpret_cast<XtPointer>(row.default_value) : nullptr;
            resources.push_back(r);

            specifiers.push_back(std::string(".") + (row.resource_name ? row.resource_name : ""));
            XrmOptionDescRec o{};
            o.option = const_cast<char *>(row.option_name);
            o.specifier = const_cast<char *>(specifiers.back().c_str());
            o.value = const_cast<char *>(row.value);
            switch (row.kind) {
            case KxOPT_NOARG: o.argKind = XrmoptionNoArg; break;
            case KxOPT_STICKYARG: o.argKind = XrmoptionStickyArg; break;
            case KxOPT_SEPARG: o.argKind = XrmoptionSepArg; break;
            default:
                // The row stays a resource, but not a command-line option;
                // the line is the documented output.
                std::fprintf(stderr, "option type KxOPT_ARRAY not implemented\n");
                continue;
            }
            options.push_back(o);
        }
    }
};

// With a display: the toolkit reads the options into scratch words, which
// then fill the record's pointer-wide words.
void store_toolkit_values(Widget shell, const std::string &name, const KxOPTIONDESC *table,
                          int count, void *record, ToolkitOptions &opts) {
    std::vector<KxTAGDATA> scratch(static_cast<size_t>(count), 0);
    XtGetApplicationResources(shell, scratch.data(), opts.resources.data(),
                              static_cast<Cardinal>(count), nullptr, 0);
    for (int i = 0; i < count; ++i) {
        const KxOPTIONDESC &row = table[i];
        KxTAGDATA &word = record_word(record, row);
        if (row.type == KxOPT_STRING) {
            word = scratch[i];
        } else if (const char *text = reinterpret_cast<const char *>(scratch[i])) {
            store_int(name, row, text, word);
        } else {
            word = row.default_value;
        }
    }
}

// The entry name of a row: the toolkit name's last component, '.', the
// resource name, every '/' turned into '.'.
std::string entry_name(const std::string &name, const char *resource) {
    std::string entry = name;
    if (!entry.empty()) entry += '.';
    entry += resource ? resource : "";
    for (char &c : entry)
        if (c == '/') c = '.';
    return entry;
}

// Without a display: the values come from the resource database.
void get_options(XrmDatabase db, const std::string &name, const KxOPTIONDESC *table, int count,
                 void *record) {
    for (int i = 0; i < count; ++i) {
        const KxOPTIONDESC &row = table[i];
        std::string entry = entry_name(name, row.resource_name);
        char *type = nullptr;
        XrmValue value{};
        bool found = XrmGetResource(db, entry.c_str(), entry.c_str(), &type, &value) && value.addr;
        KxTAGDATA &word = record_word(record, row);
        if (!found) {
            if (row.kind != KxOPT_NOARG) word = row.default_value;
            continue;
        }
        const char *text = static_cast<const char *>(static_cast<void *>(value.addr));
        if (row.type == KxOPT_STRING)
            word = reinterpret_cast<KxTAGDATA>(strdup(text));
        else
            store_int(name, row, text, word);
    }
}

// A resource file is read once, as text: only a regular file of bounded
// size (not an endless device, nor a pipe, whose text the resource manager
// would then no longer find, nor a FIFO that waits for a writer).
constexpr off_t kMaxResourceFile = 1 << 20;

bool read_resource_file(const char *file, std::string &text) {
    KxULONG error = 0;
    int fd = KxOpenPlainFile(file, &error);
    if (fd < 0) {
        if (error == KxFERR_ISDIR || error == KxFERR_FIFO || error == KxFERR_DEVICE ||
            error == KxFERR_SOCKET)
            KX_ERROR(kModule, "%s: not a plain file", file);
        return false;
    }
    struct stat st;
    const char *refused = nullptr;
    if (fstat(fd, &st) != 0)
        refused = std::strerror(errno);
    else if (st.st_size > kMaxResourceFile)
        refused = "larger than 1 MiB";
    char buffer[8192];
    while (!refused) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refused = std::strerror(errno);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(kMaxResourceFile)) refused = "larger than 1 MiB";
    }
    close(fd);
    if (!refused && text.find('\0') != std::string::npos) refused = "not a text file";
    if (refused) KX_ERROR(kModule, "%s: %s", file, refused);
    return !refused;
}

// A resource file line that is neither blank, a comment, a continuation nor
// "name: value" is reported; the resource manager would drop it silently.
void check_resource_text(const char *file, const std::string &text) {
    int number = 0;
    bool continued = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        size_t p = line.find_first_not_of(" \t");
        bool blank = p == std::string::npos;
        if (!continued && !blank && line[p] != '!' && line[p] != '#' &&
            line.find(':') == std::string::npos)
            KX_ERROR(kModule, "%s:%d: not a resource line (name: value)", file, number);
        continued = !line.empty() && line.back() == '\\';
    }
}

// Without a display: the resource files that "-db" names, the last one read
// deciding.
XrmDatabase load_resource_files(int argc, char **argv) {
    XrmDatabase db = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-db") != 0) continue;
        const char *file = argv[i + 1];
        std::string text;
        XrmDatabase loaded = nullptr;
        if (read_resource_file(file, text)) {
            check_resource_text(file, text);
            loaded = XrmGetStringDatabase(text.c_str());
        }
        if (loaded) {
            if (db) XrmDestroyDatabase(db);
            db = loaded;
        } else {
            // The documented output; the scan goes on.
            std::fprintf(stderr, "Could not load resource database: %s\n", file);
        }
    }
    return db ? db : XrmGetStringDatabase("");
}

// An option that takes its value from the next argument, given as the last
// argument or followed by another option of the table, has no value: it is
// reported as such and taken out, so that it neither takes that option for
// its value nor is called unknown.
void take_out_options_without_value(const std::string &name, const KxOPTIONDESC *table, int count,
                                    int &argc, char **argv) {
    auto separate = [&](const char *arg, bool any_kind) {
        for (int r = 0; r < count; ++r)
            if (table[r].option_name && std::strcmp(table[r].option_name, arg) == 0)
                return any_kind || table[r].kind == KxOPT_SEPARG;
        return false;
    };
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (separate(argv[i], false)) {
            if (i + 1 >= argc || separate(argv[i + 1], true)) {
                KX_ERROR(kModule, "%s: option \"%s\" needs a value; ignored", name.c_str(),
                         argv[i]);
                continue;
            }
            argv[kept++] = argv[i++];
        }
        argv[kept++] = argv[i];
    }
    if (argv && kept < argc) argv[kept] = nullptr;
    argc = kept;
}

void report_unknown_options(const std::string &name, int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && argv[i][0] == '-')
            KX_ERROR(kModule, "%s: unknown option \"%s\" ignored", name.c_str(), argv[i]);
}

} // namespace

extern "C" int QxSystemDependInitP1(KxAPP *app, int gui, const KxOPTIONDESC *table, int count,
                                    void *record) {
    ux_thread_init();
    auto *pr = static_cast<kxapp_private *>(KxAllocMem(sizeof(kxapp_private), KxMEMF_CLEAR));
    if (!pr) return 0;
    KxNewList(&pr->event_handlers);
    app->app_private = pr;
    if (!table || !record || count < 0) count = 0;

    ToolkitOptions opts(table, count);
    std::string name = toolkit_name(app->appidentifier);
    if (app->argv) take_out_options_without_value(name, table, count, app->argc, app->argv);

    if (gui) {
        XtSetLanguageProc(nullptr, nullptr, nullptr);
        XtToolkitInitialize();
        pr->xt_app = XtCreateApplicationContext();
        if (XMutexInit) XMutexInit(pr->xt_app);
        Display *display =
            XtOpenDisplay(pr->xt_app, nullptr, name.c_str(), name.c_str(), opts.options.data(),
                          static_cast<Cardinal>(opts.options.size()), &app->argc, app->argv);
        if (!display) {
            // A program that cannot show itself has failed: say so where
            // errors go (documented output), with a failure status.
            std::fprintf(stderr, "%s: can't open display, exiting...\n", name.c_str());
            std::exit(1);
        }
        WidgetClass shell_class =
            &appPlusShellWidgetClass ? appPlusShellWidgetClass : applicationShellWidgetClass;
        pr->top_level = XtAppCreateShell(name.c_str(), name.c_str(), shell_class, display, nullptr, 0);
        KxGadgetAddXActions(pr->xt_app);
        if (count) store_toolkit_values(pr->top_level, name, table, count, record, opts);
        pr->x_database = XtDatabase(display);
    } else {
        XrmInitialize();
        XrmDatabase db = load_resource_files(app->argc, app->argv);
        XrmParseCommand(&db, opts.options.data(), static_cast<int>(opts.options.size()), name.c_str(),
                        &app->argc, app->argv);
        pr->x_database = db;
        get_options(db, name, table, count, record);
    }
    report_unknown_options(name, app->argc, app->argv);
    return 1;
}

extern "C" int QxSystemDependInitP2(KxAPP *app, int gui, const KxOPTIONDESC *, int, void *) {
    app->stay = 1;
    if (gui) {
        KxRegisterTaskClass(app);
        if (!KxAppStartMainLoop(app)) return 0;
        KxChoiceInit(app, platform(app)->top_level);
    }
    return 1;
}

extern "C" void QxSystemDependDelete(KxAPP *app) {
    kxapp_private *pr = platform(app);
    if (!pr) return;
    if (pr->x_task) {
        // Under the X lock the X thread is waiting outside any X call: it
        // can end without leaving the toolkit half way or the lock held.
        if (XMutexLock) XMutexLock();
        KxObjectDelete(pr->x_task);
        pr->x_task = nullptr;
        if (XMutexUnlock) XMutexUnlock();
    }
    while (KxNODE *n = KxRemHead(&pr->event_handlers)) KxFreeMem(n, sizeof(kxevent_handler));
}

extern "C" void QxSystemDependFree(KxAPP *app) {
    kxapp_private *pr = platform(app);
    if (!pr) return;
    if (pr->xt_app) {
        XtDestroyApplicationContext(pr->xt_app); // closes its displays
    } else if (pr->x_database) {
        XrmDestroyDatabase(pr->x_database);
    }
    KxFreeMem(pr, sizeof *pr);
    app->app_private = nullptr;
}

// ---------------------------------------------------------------------------
// Creation and deletion

namespace {

void copy_text(char *field, size_t size, const char *text, const char *what) {
    if (!text) return;
    size_t len = std::strlen(text);
    if (len >= size)
        KX_ERROR(kModule, "%s \"%.20s...\" is longer than %zu characters: cut", what, text,
                 size - 1);
    std::snprintf(field, size, "%s", text);
}

// The longest wait for the other tasks, in ms: KxAPP_TASK_WAIT_MS, or what
// KX_TASK_WAIT_MS says (0 to 600000), so that a test need not wait it all.
int task_wait_ms() {
    const char *text = std::getenv("KX_TASK_WAIT_MS");
    if (!text || !*text) return KxAPP_TASK_WAIT_MS;
    char *end = nullptr;
    long ms = std::strtol(text, &end, 10);
    return *end == '\0' && ms >= 0 && ms <= 600000 ? static_cast<int>(ms) : KxAPP_TASK_WAIT_MS;
}

// Polls the task class's instance counter until only the initial task is
// left, letting the other threads run and end.  A task that never ends does
// not hold the shut-down for ever: after a bounded wait it is reported.
void wait_for_tasks() {
    KxCLASS *tasks = KxClassFind(KxTASK_CLID);
    if (!tasks) return;
    const int limit = task_wait_ms();
    for (int waited = 0; tasks->instances >= 2; waited += 10) {
        if (waited >= limit) {
            KX_ERROR(kModule, "%d task(s) did not end; shutting down without them",
                     static_cast<int>(tasks->instances) - 1);
            return;
        }
        KxSleepMs(10);
    }
}

} // namespace

extern "C" KxAPP *KxAppCreate(int *argc, char ***argv, ...) {
    KX_GATHER(tags, argv, kModule);
    auto *app = static_cast<KxAPP *>(KxAllocMem(sizeof(KxAPP), KxMEMF_CLEAR));
    if (!app) return nullptr;
    app->argc = argc ? *argc : 0;
    app->argv = argv ? *argv : nullptr;

    int gui = 1, count = 0;
    const KxOPTIONDESC *table = nullptr;
    void *record = nullptr;
    char **language = nullptr;
    const char *plugins = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxAPPA_PlugInDir: plugins = reinterpret_cast<const char *>(t->value); break;
        case KxAPPA_ErrorHandler: app->kxerror = reinterpret_cast<KxERRORHOOK>(t->value); break;
        case KxAPPA_GUI:
            gui = t->value != 0;
            if (!app->kxerror) app->kxerror = gui ? KxAppError : KxAppConsoleError;
            break;
        case KxAPPA_Options: table = reinterpret_cast<const KxOPTIONDESC *>(t->value); break;
        case KxAPPA_OptionCount: count = static_cast<int>(t->value); break;
        case KxAPPA_OptionValues: record = reinterpret_cast<void *>(t->value); break;
        case KxAPPA_Name: app->appname = reinterpret_cast<const char *>(t->value); break;
        case KxAPPA_Language: language = reinterpret_cast<char **>(t->value); break;
        case KxAPPA_Version:
            copy_text(app->version_string, sizeof app->version_string,
                      reinterpret_cast<const char *>(t->value), "version");
            break;
        case KxAPPA_Identifier: app->appidentifier = reinterpret_cast<const char *>(t->value); break;
        case KxAPPA_Company: app->company = reinterpret_cast<const char *>(t->value); break;
        }
    }
    if (!app->appname) app->appname = kNameless;
    if (!app->appidentifier) app->appidentifier = kNameless;

    bool ok = (app->idle_lock = KxLockAlloc()) != nullptr && KxOopsInit(app) &&
              QxSystemDependInitP1(app, gui, table, count, record);
    if (ok) {
        if (language && *language)
            copy_text(app->language, sizeof app->language, *language, "language");
        KxAppInitStrings(app);
        ok = KxRegisterRootClass(app) && KxRegisterTaskClass(app) &&
             KxRegisterSemaphoreClass(app) && KxRegisterIconClass(app) &&
             KxRegisterCursorClass(app) && KxRegisterTimerClass(app) &&
             KxRegisterMsgPortClass(app);
    }
    if (ok) ok = (app->main_thread = KxObjectCreate(KxTASK_CLID, KxTKA_Kind, 3, KxTAG_END));
    if (ok) ok = QxAppIdleInit(app);
    if (ok && plugins) ok = KxAutoConfig(app, plugins);
    if (ok && !app->kxerror) app->kxerror = KxAppError;
    if (ok) ok = QxSystemDependInitP2(app, gui, table, count, record);
    if (argc) *argc = app->argc;
    if (!ok) {
        KxAppDelete(app);
        return nullptr;
    }
    return app;
}

extern "C" void KxAppDelete(KxAPP *app) {
    if (!app) return;
    if (app->idleport) QxAppIdleDelete(app);
    QxSystemDependDelete(app);
    if (app->lookup) {
        wait_for_tasks();
        if (app->macros) {
            KxObjectDelete(app->macros);
            app->macros = nullptr;
        }
        KxOopsFree(app);
    }
    QxSystemDependFree(app);
    KxAppCloseStrings(app);
    KxStrFree(app->default_extension);
    app->default_extension = nullptr;
    if (app->idle_lock) KxLockFree(app->idle_lock);
    KxFreeMem(app, sizeof *app);
    KxRegisterClient(nullptr);
}

// ---------------------------------------------------------------------------
// Error hooks, accessors, run mode, default extension

namespace {

int present_error(bool console, const char *source, int line, const char *format, va_list ap) {
    char text[KxERROR_BUFSIZE];
    if (std::vsnprintf(text, sizeof text, format ? format : "", ap) < 0) text[0] = '\0';
    size_t len = std::strlen(text);
    std::snprintf(text + len, sizeof text - len, console ? "\nFile %s, Line %d" : "\nError Code:%s/%d",
                  source ? source : "", line);
    // A terminal is driven by what it is sent: bytes from outside data (a
    // name read from a file) are shown escaped.
    if (console) // the console error hook's documented output
        std::fprintf(stderr, "%s\n", kx::printable(text, true).c_str());
    else
        KxGetChoice(KxAppStr(KxSTR_OK), text, 0);
    return 0;
}

} // namespace

extern "C" int KxAppError(const char *source, int line, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    present_error(false, source, line, format, ap);
    va_end(ap);
    return 0;
}

extern "C" int KxAppConsoleError(const char *source, int line, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    present_error(true, source, line, format, ap);
    va_end(ap);
    return 0;
}

extern "C" KxERRORHOOK KxAppSetErrorHandler(KxAPP *app, KxERRORHOOK hook) {
    KxERRORHOOK old = app->kxerror;
    app->kxerror = hook;
    return old;
}

extern "C" void KxAppSetRunModeCallback(KxAPP *, KxRUNMODECALLBACK callback) {
    runmode_callback = callback;
}

extern "C" KxTAGDATA WxDRunMode(KxTAGDATA a, KxTAGDATA b, KxTAGDATA c, KxTAGDATA d) {
    return runmode_callback ? runmode_callback(a, b, c, d) : 0;
}

// An application record that KxAppCreate did not make has no toolkit.
extern "C" void *KxAppTopLevel(KxAPP *app) {
    return app && app->app_private ? platform(app)->top_level : nullptr;
}
extern "C" void *KxAppXtApp(KxAPP *app) {
    return app && app->app_private ? platform(app)->xt_app : nullptr;
}
extern "C" void *KxAppXDataBase(KxAPP *app) {
    return app && app->app_private ? platform(app)->x_database : nullptr;
}
extern "C" KxOBJ KxAppMacros(KxAPP *app) { return app->macros; }
extern "C" void KxAppSetMacros(KxAPP *app, KxOBJ obj) { app->macros = obj; }
extern "C" KxOBJ KxAppGetRoot(KxAPP *app) { return app->root; }
extern "C" void KxAppSetRoot(KxAPP *app, KxOBJ obj) { app->root = obj; }
extern "C" void KxAppSetMainWindow(KxAPP *app, KxOBJ obj) { app->window = obj; }
extern "C" void KxAppSetInfo(KxAPP *app, KxOBJ obj) { app->info = obj; }

// The new copy is made before the old one goes: a copy that fails keeps the
// old extension (and answers null), and text may be the current copy itself.
extern "C" const char *KxAppSetDefaultExtension(KxAPP *app, const char *text) {
    char *copy = nullptr;
    if (text && !(copy = KxStrDup(text))) return nullptr;
    KxStrFree(app->default_extension);
    app->default_extension = copy;
    return copy;
}

extern "C" const char *KxAppDefaultExtension(KxAPP *app) {
    return app->default_extension ? app->default_extension : ".kxd";
}
