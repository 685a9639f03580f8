#!/usr/bin/python3
"""The plug-in recipe of CONTRIBUTING.md, built as it stands: its files are
written into a scratch folder, built there with kx_add_plugin (whose test
checks that it exports only its entry points and its register function),
and the library is loaded into the conformance test's full host.

    test_recipe.py SOURCE_ROOT CONFORMANCE_TEST C_COMPILER CXX_COMPILER
"""
import os
import re
import subprocess
import sys
import tempfile

root, conformance, cc, cxx = sys.argv[1:5]

text = open(os.path.join(root, "CONTRIBUTING.md")).read()
files = re.findall(r"File `(plugins/recipe/[\w.]+)`.*?\n```\w*\n(.*?\n)```", text, re.S)
names = [n for n, _ in files]
assert "plugins/recipe/CMakeLists.txt" in names and "plugins/recipe/plugin.cpp" in names, names

PROJECT = f"""cmake_minimum_required(VERSION 3.25)
project(recipe C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
add_compile_options(-Wall -Wextra -Werror -ffp-contract=off -fno-strict-aliasing)
set(KX_PLUGIN_DIR ${{CMAKE_BINARY_DIR}}/plugins)
add_library(kxkernel_headers INTERFACE)
target_include_directories(kxkernel_headers INTERFACE {root}/oops/include)
include({root}/cmake/kxplugin.cmake)
add_subdirectory({root}/plugins/kit kit EXCLUDE_FROM_ALL)
enable_testing()
add_subdirectory(plugins/recipe)
"""


def run(*cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        print(" ".join(cmd), "failed:\n", r.stdout, r.stderr)
        sys.exit(1)
    return r.stdout


with tempfile.TemporaryDirectory() as scratch:
    for name, body in files:
        path = os.path.join(scratch, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(body)
    with open(os.path.join(scratch, "CMakeLists.txt"), "w") as f:
        f.write(PROJECT)
    build = os.path.join(scratch, "build")
    run("cmake", "-S", scratch, "-B", build, "-G", "Ninja", f"-DCMAKE_C_COMPILER={cc}",
        f"-DCMAKE_CXX_COMPILER={cxx}")
    run("cmake", "--build", build)
    print(run("ctest", "--output-on-failure", cwd=build))
    library = os.path.join(build, "plugins", "libkxrecipe.so")
    env = dict(os.environ, KX_CONFORMANCE_PLUGIN=library)
    out = run(conformance, "--gtest_filter=Extra/PluginConformance.*", env=env)
    if "[  PASSED  ] 2 tests" not in out:
        print(out)
        sys.exit(1)
    print("the recipe plug-in builds, exports its interface only and passes conformance")
