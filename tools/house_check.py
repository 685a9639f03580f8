#!/usr/bin/python3
"""The house rules that a compiler does not check, over a source tree.

    house_check.py ROOT

Fails (status 1, one line per finding) on
  - a class id named ..._CLASS (class ids are ..._CLID);
  - an own-record test outside oops/include/kxregister.h (a comparison with
    a registration's record: ClassRegistration::owns is the one test);
  - a print to standard output or standard error in the libraries (oops,
    supp, companion, plugins) without "documented output" on its line or
    the three lines above: every other report goes through KX_ERROR;
  - a library that includes from main/ (a header of main/ by name, or the
    folder in its CMake);
  - a plug-in named outside its folder: a CMakeLists.txt other than its own,
    its test folder's (tests/plugins/<folder>), another plug-in's (which
    links it to call it directly, the two then loaded together), the fuzz
    targets' and the benchmarks' (which link a reader to call it directly)
    naming the plug-in's target; the plug-in list serves everyone else.
"""
import os
import re
import sys

LIBRARIES = ("oops", "supp", "companion", "plugins", "uxthr")
# Where prints are checked (the thread runtime's own messages are all its
# documented output).
PRINTING = ("oops", "supp", "companion", "plugins")
SOURCES = (".c", ".cpp", ".h")
SKIP = {"build", "build-asan", ".git"}

CLASS_ID = re.compile(r"^\s*(#\s*define\s+\w+_CLASS\s+\(?\s*(0x[0-9a-fA-F]+|\d+)|"
                      r".*\bconstexpr\b[^=;]*\b\w+_CLASS\s*=\s*(0x[0-9a-fA-F]+|\d+))")
OWN_RECORD = re.compile(r"(==|!=)\s*&\s*[\w.>\-]*record\(\)\s*->\s*object|"
                        r"&\s*[\w.>\-]*record\(\)\s*->\s*object\s*(==|!=)")
PRINT = re.compile(r"(?<![\w.])(std::)?(printf|vprintf|puts|perror|putchar)\s*\(|"
                   r"(?<![\w.])(std::)?(fprintf|vfprintf|fputs|fputc|putc|fwrite)\s*\(.*\b(stdout|stderr)\b|"
                   r"\bstd::(cout|cerr|clog)\b")
MARK = "documented output"


def files(root, top, suffixes):
    base = os.path.join(root, top)
    for folder, dirs, names in os.walk(base):
        dirs[:] = sorted(d for d in dirs if d not in SKIP)
        for n in sorted(names):
            if n.endswith(suffixes):
                yield os.path.join(folder, n)


def lines_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().split("\n")


def rel(root, path):
    return os.path.relpath(path, root)


def check(root):
    found = []
    tops = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))
                  and d not in SKIP)
    sources = [p for top in tops for p in files(root, top, SOURCES)]
    main_headers = {n for n in os.listdir(os.path.join(root, "main"))
                    if n.endswith(".h")} if os.path.isdir(os.path.join(root, "main")) else set()

    for path in sources:
        name = rel(root, path)
        top = name.split(os.sep)[0]
        library = top in LIBRARIES
        text = lines_of(path)
        for i, line in enumerate(text):
            where = f"{name}:{i + 1}"
            if CLASS_ID.search(line):
                found.append(f"{where}: a class id is named _CLID, not _CLASS")
            if library and name != os.path.join("oops", "include", "kxregister.h") and \
                    OWN_RECORD.search(line):
                found.append(f"{where}: an own-record test is ClassRegistration::owns")
            code = line.split("//")[0]
            if top in PRINTING and PRINT.search(code):
                if not any(MARK in t for t in text[max(0, i - 3):i + 1]):
                    found.append(f"{where}: a print that is not documented output "
                                 "(report through KX_ERROR)")
            if library:
                m = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                if m and (os.path.basename(m.group(1)) in main_headers or
                          m.group(1).startswith("main/")):
                    found.append(f"{where}: a library includes {m.group(1)} from main/")

    # CMake: the libraries' include folders, and who names a plug-in.
    cmakes = [p for top in tops for p in files(root, top, ("CMakeLists.txt",))]
    plugins = {}
    for path in cmakes:
        name = rel(root, path)
        parts = name.split(os.sep)
        if len(parts) == 3 and parts[0] == "plugins":
            for m in re.finditer(r"kx_add_plugin\s*\(\s*NAME\s+(\w+)", open(path).read()):
                plugins[m.group(1)] = parts[1]
    for path in cmakes:
        name = rel(root, path)
        parts = name.split(os.sep)
        text = lines_of(path)
        for i, line in enumerate(text):
            code = line.split("#")[0]
            where = f"{name}:{i + 1}"
            if parts[0] in LIBRARIES and re.search(r"(SOURCE_DIR\}|\.\.)/main\b", code):
                found.append(f"{where}: a library takes headers from main/")
            for plugin, folder in plugins.items():
                if not re.search(r"(?<![\w/.$-])" + re.escape(plugin) + r"(?![\w.])", code):
                    continue
                own = parts[:2] == ["plugins", folder] or parts[:3] == ["tests", "plugins", folder]
                linked = len(parts) == 3 and parts[0] == "plugins"
                if not own and not linked and parts[0] not in ("fuzz", "bench"):
                    found.append(f"{where}: names the plug-in {plugin} outside its folder "
                                 "(take the plug-in list)")
    return found


def main():
    if len(sys.argv) != 2:
        print("usage: house_check.py ROOT", file=sys.stderr)
        return 2
    found = check(sys.argv[1])
    for f in found:
        print(f)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
