#!/usr/bin/python3
"""The house check on small planted trees: each rule fails on its fault and
passes on the sanctioned form beside it."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

PLUGIN_CMAKE = "kx_add_plugin(NAME kxdemo SOURCES plugin.cpp)\n"
BASE = {
    "main/kxorvo_like.h": "/* the launcher's own */\n",
    "plugins/demo/CMakeLists.txt": PLUGIN_CMAKE,
    "tests/plugins/demo/CMakeLists.txt": "kx_test(test_demo LIBS kxdemo)\n",
    "oops/core/ok.cpp": '#include "kxregister.h"\n'
                        "bool own(KxOBJ o) { return registration.owns(o); }\n"
                        "// the debug print's documented output\n"
                        'void show() { std::printf("x"); }\n'
                        'void put(FILE *f) { std::fputs("to a file", f); }\n'
                        "#define KxDEMO_CLID 12\n",
}

# (what is planted, whether the check passes)
CASES = [
    ({}, True),
    ({"oops/include/kxdemo.h": "#define KxDEMO_CLASS 12\n"}, False),
    ({"plugins/demo/kxdemo.cpp": "constexpr KxCLID KxDEMO_CLASS = 7;\n"}, False),
    ({"companion/demo/kxdemo.cpp": 'void f() { std::printf("hello\\n"); }\n'}, False),
    ({"supp/kxdemo.cpp": 'void f() { std::fprintf(stderr, "oops\\n"); }\n'}, False),
    ({"plugins/demo/kxdemo.cpp": "bool f(KxOBJ o) { return o == &reg.record()->object; }\n"},
     False),
    ({"companion/demo/kxdemo.cpp": '#include "kxorvo_like.h"\n'}, False),
    ({"companion/demo/CMakeLists.txt":
      "target_include_directories(x PUBLIC ${CMAKE_SOURCE_DIR}/main)\n"}, False),
    ({"tools/demo/CMakeLists.txt": "add_dependencies(demotool kxdemo)\n"}, False),
    ({"tools/demo/CMakeLists.txt": "kx_needs_plugins(demotool)\n"}, True),
    ({"tests/main/CMakeLists.txt": "target_link_libraries(t kxdemo_headers)\n"}, True),
]


def run(plants):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**BASE, **plants}.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "a") as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return r.returncode, r.stdout


failures = 0
for plants, passes in CASES:
    code, out = run(plants)
    if (code == 0) != passes or (not passes and not out.strip()):
        failures += 1
        print(f"FAILED {sorted(plants)}: status {code}, expected "
              f"{'pass' if passes else 'a finding'}\n{out}")
print(f"{len(CASES) - failures} of {len(CASES)} cases as expected")
sys.exit(1 if failures else 0)
