// Directory scans and plug-in libraries.
#include "kxapp.h"
#include "kxmemory.h"
#include "kxplugin.h"
#include "kxsystem.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using LibraryInit = KxLIBRARYINIT;
using LibraryFree = KxLIBRARYFREE;

// Only regular files that begin like a shared object reach dlopen: a text
// file or a directory in the plug-in folder is reported, not loaded.
bool looks_like_library(const char *file) {
    struct stat st;
    // Checked before open, because opening a FIFO for reading could block. stat follows links, so
    // a link to a regular file passes.
    if (stat(file, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char magic[4] = {};
    // A file shorter than four bytes fails here; one that passes may still be refused by dlopen.
    bool elf = read(fd, magic, 4) == 4 && magic[0] == 0x7f && magic[1] == 'E' &&
               magic[2] == 'L' && magic[3] == 'F';
    close(fd);
    return elf;
}

} // namespace

extern "C" int KxExamineDir(const char *directory, KxEXAMINEHOOK hook, void *data, void *) {
    if (!directory || !hook) return 0;
    DIR *dir = opendir(directory);
    if (!dir) return 0;
    // All names are gathered and the directory closed before hook runs, so hook may add or remove
    // files without disturbing readdir.
    std::vector<std::string> names;
    while (struct dirent *e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(dir);
    // Gives a repeatable order by byte value, where B.so comes before a.so; readdir promises none.
    std::sort(names.begin(), names.end());
    std::string base = directory;
    if (!base.empty() && base.back() != '/') base += '/';
    for (const std::string &name : names) {
        std::string path = base + name;
        struct stat st;
        // Also 0 when stat fails, as for a dangling link; the entry still goes to hook.
        int isdir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        hook(isdir, path.c_str(), data);
    }
    return 1;
}

extern "C" KxLIBNODE *KxLibraryOpen(KxAPP *app, const char *file, int, void *) {
    if (!file) return nullptr;
    if (!looks_like_library(file)) {
        KX_ERROR("kxlibrary", "Not a library: %s", file);
        return nullptr;
    }
    // RTLD_NOW makes unresolved functions fail here, not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of lookups for libraries loaded after it.
    void *handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        KX_ERROR("kxlibrary", "Cannot load %s: %s", file, why ? why : "unknown error");
        return nullptr;
    }
    auto init = reinterpret_cast<LibraryInit>(dlsym(handle, "KxLibraryInit"));
    if (!init) {
        KX_ERROR("kxlibrary", "No KxLibraryInit in %s", file);
        dlclose(handle);
        return nullptr;
    }
    auto *node = static_cast<KxLIBNODE *>(KxAllocMem(sizeof(KxLIBNODE), KxMEMF_CLEAR));
    char *name = KxStrDup(file);
    if (!node || !name) {
        KxFreeMem(node, sizeof(KxLIBNODE));
        KxStrFree(name);
        dlclose(handle);
        return nullptr;
    }
    node->node.name = name;
    node->handle = handle;
    // Linked before its classes register: whatever KxLibraryInit managed to
    // register points into the library, so it stays loaded until the object
    // system has freed every class record, even when the init fails.
    if (app) KxAddTail(&app->extclasses, &node->node);
    if (!init(app)) {
        KX_ERROR("kxlibrary", "KxLibraryInit of %s failed", file);
        // Without app no list holds the node, so it is closed here. With app it stays in
        // extclasses although the caller gets null.
        if (!app) KxLibraryClose(app, node, 1);
        return nullptr;
    }
    return node;
}

extern "C" void KxLibraryClose(KxAPP *app, KxLIBNODE *node, int call_free) {
    if (!node) return;
    // A node never linked still has the null next of its cleared allocation.
    if (node->node.next) KxRemove(&node->node);
    if (call_free) {
        // Optional, and called while the library's code is still loaded; after dlclose no pointer
        // into it may be used.
        if (auto fn = reinterpret_cast<LibraryFree>(dlsym(node->handle, "KxLibraryFree")))
            fn(app);
    }
    dlclose(node->handle);
    KxStrFree(node->node.name);
    KxFreeMem(node, sizeof(KxLIBNODE));
}
