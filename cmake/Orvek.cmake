# Helpers shared by every module, test binary and benchmark.

# orvek_strict(<target>)
# The application's own code, its tests, benchmarks and test servers build without a warning: in
# the tree the tests and CI build (orvek_configure asan sets ORVEK_WERROR), a g++ warning fails the
# build. Headers of Qt, QCoro, QScintilla and the other libraries come through imported targets,
# whose folders are system includes, so their warnings never count; moc's output is held to the
# same rule. The run command's tree leaves it off: a user's newer compiler with new warnings still
# builds the app.
option(ORVEK_WERROR "Fail the build on a compiler warning (g++)" OFF)
function(orvek_strict target)
  if(ORVEK_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# orvek_module(<Name> [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library from every .cpp/.h below src/<Name>/; "#include "<Name>/..." works for users.
function(orvek_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_compile_definitions(${name} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS)
  orvek_strict(${name})
  orvek_header_check(${name})
endfunction()

# orvek_header_check(<target>)
# Every header of a src/ library compiles on its own: a generated .cpp per header that includes only
# that header, in an object library of its own (<target>HeaderCheck), file by file and without a
# precompiled header. A header that leans on what its includers, a batch neighbour or a precompiled
# header happened to bring in first fails the build, here, instead of in a tree configured
# otherwise. Every tree has the targets (`HeaderCheck` builds them all); ORVEK_HEADER_CHECK puts
# them in the default build. Cold they cost about 40 minutes of one core; ccache keeps the objects,
# so a warm build only compiles the headers that changed or include a changed one.
# scripts/check-headers builds only the objects of the headers changed since the last whole check.
option(ORVEK_HEADER_CHECK "Compile each header of src/ on its own as part of the build" OFF)
if(NOT TARGET HeaderCheck)
  add_custom_target(HeaderCheck)
endif()
function(orvek_header_check target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(checks)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}")
    file(RELATIVE_PATH header "${PROJECT_SOURCE_DIR}/src" "${source}")
    set(check "${CMAKE_CURRENT_BINARY_DIR}/HeaderCheck/${header}.cpp")
    # Written only when its text changes, so a new configure leaves the objects up to date.
    file(CONFIGURE OUTPUT "${check}" CONTENT "#include \"${header}\"\n" @ONLY)
    list(APPEND checks "${check}")
  endforeach()
  if(NOT checks)
    return()
  endif()
  if(ORVEK_HEADER_CHECK)
    add_library(${target}HeaderCheck OBJECT ${checks})
  else()
    add_library(${target}HeaderCheck OBJECT EXCLUDE_FROM_ALL ${checks})
  endif()
  add_dependencies(HeaderCheck ${target}HeaderCheck)
  # The library's include folders and definitions with those of everything it links, read off the
  # library instead of linked: linking would hold the check back until the modules below are built
  # (their generated files come first), while the headers need nothing built. The check asks one
  # thing, whether the header compiles alone; the library's own build reports its warnings.
  set_target_properties(${target}HeaderCheck PROPERTIES UNITY_BUILD OFF AUTOMOC OFF
                        POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target}HeaderCheck PRIVATE
    $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target}HeaderCheck PRIVATE
    $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${target}HeaderCheck PRIVATE -w)
endfunction()

# orvek_module_tests(<Name> [VIEWS] [SHARDS n] [COST seconds] [LIBS ...])
# One test binary, <Name>Tests, from every .cpp below tests/<Name>/, with the QCoreApplication main
# (VIEWS: the QApplication main, for widgets). ctest runs the binary whole, as SHARDS entries
# (GoogleTest's sharding, default 1) that ctest can run side by side: starting a sanitized binary
# once per test cost far more than the tests themselves. A failure prints GoogleTest's own report
# with --output-on-failure; run one test with --gtest_filter. COST: about how long one entry takes
# in the sanitized tree, for the entries far longer than the rest.
function(orvek_module_tests name)
  cmake_parse_arguments(ARG "VIEWS" "SHARDS;COST" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${name}Tests ${sources})
  orvek_strict(${name}Tests)
  orvek_compile_alone("${sources}")
  if(ARG_VIEWS)
    target_link_libraries(${name}Tests PRIVATE ${name} ${ARG_LIBS} OrvekViewTestMain)
  else()
    target_link_libraries(${name}Tests PRIVATE ${name} ${ARG_LIBS} OrvekTestMain)
  endif()
  if(ORVEK_SANITIZE)
    target_link_options(${name}Tests PRIVATE
      "-Wl,--version-script=${PROJECT_SOURCE_DIR}/tests/sanitized-exports.map")
  endif()
  target_compile_definitions(${name}Tests PRIVATE
    ORVEK_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures" QT_NO_KEYWORDS)
  set(pch GTEST)
  if(NOT name MATCHES "^(TextKit|Persistence|SQLKit|Keymaps)$")
    list(APPEND pch QCORO)
  endif()
  if(ARG_VIEWS)
    list(APPEND pch WIDGETS)
  endif()
  orvek_precompile(${name}Tests ${pch})
  # The view binaries hold the screenshot tests, which save what they draw where ORVEK_GRAB_DIR
  # says: `ORVEK_GRAB_DIR=<folder> ctest -L screenshot` runs them and keeps the pictures.
  set(labels)
  if(ARG_VIEWS)
    set(labels screenshot)
  endif()
  orvek_add_gtest_binary(${name}Tests SHARDS ${ARG_SHARDS} COST ${ARG_COST} LABELS ${labels})
endfunction()

# orvek_add_gtest_binary(<target> [SHARDS n] [COST seconds] [LABELS ...])
# The ctest entries of one GoogleTest binary: <target>, or <target>.<i>of<n> for n shards.
# ctest starts the costliest entries first. It learns each entry's time from the runs before, so a
# fresh clone would start the long binaries last and wait for them alone at the end: COST stands
# in until then.
function(orvek_add_gtest_binary target)
  cmake_parse_arguments(ARG "" "SHARDS;COST" "LABELS" ${ARGN})
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_LABELS)
      set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_COST)
      set_tests_properties(${target} PROPERTIES COST ${ARG_COST})
    endif()
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR shown "${index} + 1")
    set(test ${target}.${shown}of${ARG_SHARDS})
    add_test(NAME ${test} COMMAND ${target})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    if(ARG_LABELS)
      set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_COST)
      set_tests_properties(${test} PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
endfunction()

# orvek_precompile(<target> [QCORO] [GTEST] [WIDGETS])
# Precompiled headers: the Qt (and QCoro, GoogleTest, Qt Widgets) headers nearly every file of the
# target includes are parsed once per target instead of once per file. ccache caches the header and
# the files built with it when CCACHE_SLOPPINESS holds pch_defines,time_macros (scripts/env.sh).
option(ORVEK_PCH "Precompile the Qt, QCoro and GoogleTest headers of the heavy targets" ON)
function(orvek_precompile target)
  cmake_parse_arguments(ARG "QCORO;GTEST;WIDGETS" "" "" ${ARGN})
  if(NOT ORVEK_PCH)
    return()
  endif()
  set(headers <QByteArray> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
      <QMap> <QObject> <QPointer> <QSet> <QString> <QStringList> <QStringView> <QVariant>
      <algorithm> <expected> <functional> <memory> <optional> <vector>)
  if(ARG_QCORO)
    list(APPEND headers <QCoro/QCoroTask>)
  endif()
  if(ARG_WIDGETS)
    list(APPEND headers <QWidget> <QPainter> <QPalette>)
  endif()
  if(ARG_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ccache hashes the preprocessed text; with -fpch-preprocess it sees the header by name.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# orvek_compile_alone(<sources>)
# Test files that tests/unity-alone.txt lists compile on their own in a batched build: their
# file-local helper names repeat those of a neighbour. Renaming the helpers takes a file off the list.
function(orvek_compile_alone sources)
  file(STRINGS "${PROJECT_SOURCE_DIR}/tests/unity-alone.txt" alone REGEX "^[^#]")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/tests" "${source}")
    if(relative IN_LIST alone)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# orvek_source_checks()
# Every source file of the project compiles on its own too: batched (ORVEK_UNITY) and with the
# precompiled Qt headers, a file that uses a name only a batch neighbour or the precompiled header
# declares builds here and fails in the plain default configuration a packager uses. For each
# target, <target>SourceCheck compiles its own .cpp files one by one, without batches or a
# precompiled header, uninstrumented and without debug information, and optimised as a packager's
# Release build is (-O3, NDEBUG): the warnings only the optimiser finds (a value maybe used
# uninitialised, an access past an array it can prove) and those of code that assertions alone use
# show here, and fail the check where the tree fails on warnings.
# Never in the default build: scripts/check-headers --sources builds the objects of the sources
# changed since the last whole check, after the tree is built (a test's `#include "X.moc"` needs
# the test's moc output). Call once, after every target is defined.
function(orvek_source_checks)
  if(NOT TARGET SourceCheck)
    add_custom_target(SourceCheck)
  endif()
  set(folders "${PROJECT_SOURCE_DIR}")
  set(targets)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(below DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    get_property(made DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${made})
  endwhile()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR target MATCHES "Check$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(built ${target} BINARY_DIR)
    set(own)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}")
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" inside)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" generated)
      if(inside AND NOT generated)
        list(APPEND own "${source}")
      endif()
    endforeach()
    if(NOT own)
      continue()
    endif()
    add_library(${target}SourceCheck OBJECT EXCLUDE_FROM_ALL ${own})
    add_dependencies(SourceCheck ${target}SourceCheck)
    set_target_properties(${target}SourceCheck PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF
                          AUTORCC OFF POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target}SourceCheck PRIVATE
      $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    get_target_property(moc ${target} AUTOMOC)
    if(moc)
      target_include_directories(${target}SourceCheck PRIVATE "${built}/${target}_autogen/include")
    endif()
    target_compile_definitions(${target}SourceCheck PRIVATE
      $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    # The libraries' usage requirements too, so their headers come in as system headers (whose
    # warnings are theirs, as in the target's own build).
    target_link_libraries(${target}SourceCheck PRIVATE $<TARGET_PROPERTY:${target},LINK_LIBRARIES>)
    # The target's own options first (a folder's warning switches, -Werror), then the Release
    # optimisation in place of the tree's own build type and sanitizers.
    target_compile_options(${target}SourceCheck PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>
                           -O3 -g0 -fno-sanitize=all)
    target_compile_definitions(${target}SourceCheck PRIVATE NDEBUG QT_NO_DEBUG)
  endforeach()
endfunction()
