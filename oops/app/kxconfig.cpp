// Configuration paths: names under the home and network-home folders that
// the registry records, relative names for stored scenes, and shell
// commands with the home "bin" folder first in the search path.
#include "kxconfig.h"
#include "kxconfig_int.h"
#include "kxapp.h"
#include "kxfile.h"
#include "kxmemory.h"
#include "kxsysapi.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kSize = KxCONFIG_PATHSIZE;

// A path of at most kSize - 1 characters, built by appending; anything that
// would go past that marks it as too long instead.
class Path {
  public:
    Path() { text_[0] = '\0'; }
    void add(const char *s) {
        size_t n = std::strlen(s);
        if (too_long_ || len_ + n >= kSize) {
            too_long_ = true;
            return;
        }
        std::memcpy(text_ + len_, s, n + 1);
        len_ += n;
    }
    // Appends '/' unless the path ends with one.
    void end_folder() {
        if (len_ == 0 || text_[len_ - 1] != '/') add("/");
    }
    bool too_long() const { return too_long_; }
    const char *c_str() const { return text_; }
    char *data() { return text_; }
    size_t size() const { return len_; }

  private:
    char text_[kSize];
    size_t len_ = 0;
    bool too_long_ = false;
};

// The folder of a value of "App Paths", ending in '/': "./" when the key or
// the value is missing.
void home_folder(KxAPP *app, const char *value, Path *path) {
    char text[KxREGISTRY_TEXTSIZE] = "";
    if (void *key = KxAppOpenRegistry(app, KxREGISTRY_APP, "App Paths")) {
        if (!KxAppReadRegistry(app, key, value, text)) text[0] = '\0';
        KxAppCloseRegistry(app, key);
    }
    text[sizeof text - 1] = '\0';
    path->add(text[0] ? text : ".");
    path->end_folder();
}

void config_name(KxAPP *app, const char *value, const char *subdir, const char *name,
                 Path *path) {
    home_folder(app, value, path);
    if (subdir && subdir[0]) {
        path->add(subdir);
        path->end_folder();
    }
    if (name && name[0]) path->add(name);
}

// Copies text into a caller's buffer of kSize bytes; a text that does not
// fit leaves the buffer empty.
char *store(char *buffer, const char *text) {
    size_t n = std::strlen(text);
    if (n < kSize)
        std::memmove(buffer, text, n + 1);
    else
        buffer[0] = '\0';
    return buffer;
}

char *store(char *buffer, const Path &path) {
    return path.too_long() ? store(buffer, "") : store(buffer, path.c_str());
}

// Only a regular file that can be opened for reading counts: a folder is
// no configuration file, and opening a FIFO for reading would wait for a
// writer.
bool readable_file(const char *path) {
    const int fd = KxOpenPlainFile(path, nullptr);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// path + n when it begins with prefix (n characters long).
const char *after_prefix(const char *path, const char *prefix, size_t n) {
    return std::strncmp(path, prefix, n) == 0 ? path + n : nullptr;
}

// The rest of copy behind the first entry of searchpath that holds it, or
// null.  An entry holds copy when copy begins with it and the entry ends
// with '/' or copy has a '/' right behind it.  Entries that could not fit a
// path buffer hold nothing.
const char *after_search_entry(const char *copy, const char *searchpath) {
    for (const char *entry = searchpath;;) {
        const char *end = std::strchr(entry, ';');
        size_t n = end ? static_cast<size_t>(end - entry) : std::strlen(entry);
        if (n > 0 && n < kSize) {
            char folder[kSize];
            std::memcpy(folder, entry, n);
            folder[n] = '\0';
            kx::convert_slashes(folder);
            if (const char *rest = after_prefix(copy, folder, n)) {
                if (folder[n - 1] == '/') return rest;
                if (rest[0] == '/') return rest + 1;
            }
        }
        if (!end) return nullptr;
        entry = end + 1;
    }
}

// Wraps text in single quotes for the shell: each quote inside becomes
// '\'' (close, escaped quote, reopen).
size_t quoted_length(const char *text) {
    size_t n = 2;
    for (const char *p = text; *p; ++p) n += *p == '\'' ? 4 : 1;
    return n;
}

char *append_quoted(char *out, const char *text) {
    *out++ = '\'';
    for (const char *p = text; *p; ++p) {
        if (*p == '\'') {
            std::memcpy(out, "'\\''", 4);
            out += 4;
        } else {
            *out++ = *p;
        }
    }
    *out++ = '\'';
    return out;
}

char *append(char *out, const char *text) {
    size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

} // namespace

void kx::convert_slashes(char *text) {
    if (!text) return;
    for (char *p = text; (p = std::strchr(p, '\\')); ++p) *p = '/';
}

namespace {

char *config_file_name(KxAPP *app, const char *value, char *buffer, const char *subdir,
                       const char *name) {
    if (!buffer) return nullptr;
    Path path;
    config_name(app, value, subdir, name, &path);
    return store(buffer, path);
}

} // namespace

extern "C" char *KxAppConfigFileName(KxAPP *app, char *buffer, const char *subdir,
                                     const char *name) {
    return config_file_name(app, "Home", buffer, subdir, name);
}

extern "C" char *KxAppConfigExternalFileName(KxAPP *app, char *buffer, const char *subdir,
                                             const char *name) {
    return config_file_name(app, "NetworkHome", buffer, subdir, name);
}

extern "C" char *KxAppCompleteFileName(KxAPP *app, char *buffer, const char *name) {
    if (!buffer) return nullptr;
    if (!name) return store(buffer, "");
    // name may be buffer itself: it is read whole before buffer is written.
    Path copy;
    copy.add(name);
    if (copy.too_long()) return store(buffer, "");
    for (const char *value : {"Home", "NetworkHome"}) {
        Path path;
        config_name(app, value, nullptr, copy.c_str(), &path);
        if (!path.too_long() && readable_file(path.c_str())) return store(buffer, path);
    }
    return store(buffer, copy);
}

extern "C" char *KxAppGetCurrentDir(KxAPP *, char *buffer) {
    if (!buffer) return nullptr;
    return getcwd(buffer, kSize) ? buffer : nullptr;
}

extern "C" char *KxAppMakeRelativeFileName(KxAPP *app, char *path, const char *searchpath) {
    if (!path) return nullptr;
    Path copy;
    copy.add(path);
    if (copy.too_long()) return path;
    kx::convert_slashes(copy.data());

    Path home;
    config_name(app, "Home", nullptr, nullptr, &home);
    kx::convert_slashes(home.data());
    char current[kSize];
    if (!KxAppGetCurrentDir(app, current)) current[0] = '\0'; // unreadable: empty
    kx::convert_slashes(current);

    if (!home.too_long()) {
        // Working in the home folder itself: names stay as they are.
        if (std::strcmp(current, home.c_str()) == 0) return path;
        if (const char *rest = after_prefix(copy.c_str(), home.c_str(), home.size()))
            return store(path, rest);
    }
    if (searchpath && searchpath[0])
        if (const char *rest = after_search_entry(copy.c_str(), searchpath))
            return store(path, rest);
    return store(path, copy);
}

extern "C" int KxSystemCommand(const char *command) {
    if (!command) return -1;
    Path bin;
    config_name(KxApplicationContext, "Home", "bin", nullptr, &bin);
    if (bin.too_long()) return -1;
    // PATH='<home>/bin/':$PATH;<command> -- the folder quoted, so that
    // spaces, ';' or quotes in it stay part of the name.
    static const char kHead[] = "PATH=", kTail[] = ":$PATH;";
    size_t size = (sizeof kHead - 1) + quoted_length(bin.c_str()) + (sizeof kTail - 1) +
                  std::strlen(command) + 1;
    auto *line = static_cast<char *>(KxAllocMem(static_cast<long>(size), 0));
    if (!line) return -1;
    char *end = append(line, kHead);
    end = append_quoted(end, bin.c_str());
    end = append(end, kTail);
    end = append(end, command);
    *end = '\0';
    int result = std::system(line);
    KxFreeMem(line, static_cast<long>(size));
    return result;
}
