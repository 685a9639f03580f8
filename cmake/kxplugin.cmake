# The plug-in build: included by the tree's CMakeLists.txt, and by a
# project that builds a plug-in outside the tree (which sets KX_PLUGIN_DIR
# and makes kxkernel_headers, the kernel's public headers, first).
set(KX_TOOLS_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools)

# Restricts what target exports to names (a linker version script): hidden
# visibility alone leaves the standard library's template instances exported.
function(kx_export_only target names)
  set(script "{\n  global:\n")
  foreach(n IN LISTS names)
    if(NOT "${n}" STREQUAL "")
      string(APPEND script "    ${n};\n")
    endif()
  endforeach()
  string(APPEND script "  local: *;\n};\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${file} "${script}")
  target_link_options(${target} PRIVATE -Wl,--version-script=${file})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()

# kx_add_plugin(NAME <lib> SOURCES ... [LINKS ...] [EXPORTS ...] [KEEP_LINKS]
#               [OUTPUT_DIRECTORY dir] [LABEL label])
# Builds the plug-in lib<lib>.so with hidden visibility into KX_PLUGIN_DIR (or
# OUTPUT_DIRECTORY, for the test fixtures).  It sees the kernel's public
# headers and reaches the kernel through the process's global symbols, so it
# does not link it; LINKS are its link-time needs (stand-ins, libkxsupp).
# With KEEP_LINKS every one of them stays a need of the library even where
# no call of it uses that library, so that loading the plug-in loads them.
# A test checks that the library exports exactly KxLibraryInit, KxLibraryFree
# and the names of EXPORTS.  <lib>_headers opens the plug-in's folder to the
# programs that drive its classes (tests, tools).  The plug-ins of the plug-in
# folder make the plug-in list (KX_PLUGIN_TARGETS), which kx_needs_plugins
# hands to whatever loads them.
function(kx_add_plugin)
  cmake_parse_arguments(P "KEEP_LINKS" "NAME;OUTPUT_DIRECTORY;LABEL" "SOURCES;LINKS;EXPORTS" ${ARGN})
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${KX_PLUGIN_DIR})
  endif()
  if(NOT P_LABEL)
    set(P_LABEL unit)
  endif()
  add_library(${P_NAME} SHARED ${P_SOURCES})
  if(P_OUTPUT_DIRECTORY STREQUAL KX_PLUGIN_DIR)
    set_property(GLOBAL APPEND PROPERTY KX_PLUGIN_TARGETS ${P_NAME})
  endif()
  target_link_libraries(${P_NAME} PRIVATE kxkernel_headers ${P_LINKS})
  if(P_KEEP_LINKS)
    target_link_options(${P_NAME} PRIVATE -Wl,--no-as-needed)
  endif()
  set_target_properties(${P_NAME} PROPERTIES
    OUTPUT_NAME ${P_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.exports)
  string(REPLACE ";" "\n" names "KxLibraryInit;KxLibraryFree;${P_EXPORTS}")
  file(GENERATE OUTPUT ${list} CONTENT "${names}\n")
  kx_export_only(${P_NAME} "KxLibraryInit;KxLibraryFree;${P_EXPORTS}")
  add_test(NAME ${P_NAME}_exports
           COMMAND ${KX_TOOLS_DIR}/check-exports.sh --exact $<TARGET_FILE:${P_NAME}> ${list})
  set_tests_properties(${P_NAME}_exports PROPERTIES LABELS ${P_LABEL})
  # Made once the folder has been read, unless the folder made it itself.
  # (The deferred call's arguments are read when it runs: they are spelled
  # out here.)
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL kx_plugin_headers [[${P_NAME}]] [[${CMAKE_CURRENT_SOURCE_DIR}]])")
endfunction()

function(kx_plugin_headers name dir)
  if(NOT TARGET ${name}_headers)
    add_library(${name}_headers INTERFACE)
    target_include_directories(${name}_headers INTERFACE ${dir})
  endif()
endfunction()

# kx_needs_plugins(target [HEADERS])
# target loads the plug-ins of the plug-in list: every plug-in is built
# before it and, with HEADERS, it sees every plug-in's headers.  The list is
# complete once every folder has been read (see kx_plugin_list).
function(kx_needs_plugins target)
  cmake_parse_arguments(N "HEADERS" "" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KX_PLUGIN_USERS ${target})
  if(N_HEADERS)
    set_property(GLOBAL APPEND PROPERTY KX_PLUGIN_HEADER_USERS ${target})
  endif()
endfunction()

