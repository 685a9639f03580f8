// Plug-in libraries: every library of a directory registers its classes when
// it is opened.  Loading a library runs its code: a folder or a library that
// someone other than the user (or root) could have put there is refused.
#include "kxplugins.h"
#include "kxmemory.h"
#include "kxsysapi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kModule = "kxplugins";

struct ExternalScan {
    KxAPP *app;
    char pattern[16];
};

// A group that only the owner is in (the user private group of many
// systems) gives nobody else write access.
bool owners_own_group(gid_t gid, uid_t owner) {
    const struct passwd *pw = getpwuid(owner);
    if (!pw || pw->pw_gid != gid) return false;
    const std::string user = pw->pw_name;
    const struct group *gr = getgrgid(gid);
    if (!gr || user != gr->gr_name) return false;
    for (char **member = gr->gr_mem; *member; ++member)
        if (user != *member) return false;
    return true;
}

// Why path may not be trusted to hold plug-ins, or null: its owner must be
// root or the user, and nobody else may write it.
const char *untrusted(const struct stat &st) {
    if (st.st_uid != 0 && st.st_uid != geteuid()) return "owned by another user";
    if (st.st_mode & S_IWOTH) return "writable by every user";
    if ((st.st_mode & S_IWGRP) && !owners_own_group(st.st_gid, st.st_uid))
        return "writable by its group";
    return nullptr;
}

// Opens one entry of a plug-in folder, unless it is refused (reported).
KxLIBNODE *open_trusted(KxAPP *app, const char *name) {
    struct stat st;
    if (stat(name, &st) == 0) {
        if (const char *why = untrusted(st)) {
            KX_ERROR(kModule, "Plug-in %s is %s: not loaded", name, why);
            return nullptr;
        }
    }
    return KxLibraryOpen(app, name, 0, nullptr);
}

// Whether directory is a plug-in folder that may be scanned; if not, says
// why.
bool usable_folder(const char *directory) {
    struct stat st;
    if (stat(directory, &st) != 0) {
        KX_ERROR(kModule, "Cannot read plug-in folder %s: %s", directory, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        KX_ERROR(kModule, "Plug-in folder %s is not a folder", directory);
        return false;
    }
    if (const char *why = untrusted(st)) {
        KX_ERROR(kModule, "Plug-in folder %s is %s: nothing loaded from it", directory, why);
        return false;
    }
    return true;
}

int open_external(int isdir, const char *name, void *data) {
    auto *scan = static_cast<ExternalScan *>(data);
    if (!isdir && KxStringMatch(name, scan->pattern)) open_trusted(scan->app, name);
    // One failing library does not end the scan.
    return 1;
}

} // namespace

extern "C" int KxOpenHook(int, const char *name, void *app) {
    return open_trusted(static_cast<KxAPP *>(app), name) ? 1 : 0;
}

extern "C" int KxAutoConfig(KxAPP *app, const char *directory) {
    if (!directory || !usable_folder(directory)) return 0;
    return KxExamineDir(directory, KxOpenHook, app, nullptr);
}

extern "C" int KxRegisterExternalClasses(KxAPP *app, const char *directory) {
    if (!directory || !usable_folder(directory)) return 1;
    ExternalScan scan{app, {}};
    std::snprintf(scan.pattern, sizeof scan.pattern, "*%s", ".so");
    KxExamineDir(directory, open_external, &scan, const_cast<char *>(directory));
    return 1;
}
