# Helpers shared by every module, test binary and benchmark.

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
endfunction()

# orvek_module_tests(<Name> [LIBS ...])
# One test binary, <Name>Tests, from every .cpp below tests/<Name>/, with the QCoreApplication main
# (VIEWS: the QApplication main, for widgets).
function(orvek_module_tests name)
  cmake_parse_arguments(ARG "VIEWS" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${name}Tests ${sources})
  if(ARG_VIEWS)
    target_link_libraries(${name}Tests PRIVATE ${name} ${ARG_LIBS} OrvekViewTestMain)
  else()
    target_link_libraries(${name}Tests PRIVATE ${name} ${ARG_LIBS} OrvekTestMain)
  endif()
  target_compile_definitions(${name}Tests PRIVATE
    ORVEK_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures" QT_NO_KEYWORDS)
  gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
