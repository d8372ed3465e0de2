# kesto_module(<Name>
#   [DEPS <modules or libraries other modules see through this one>]
#   [PRIVATE_DEPS <libraries used only inside>]
#   [TEST_DEPS <extra libraries for the test executable>])
#
# Sources: Private/**/*.cpp (and *.c); public headers in Public/; tests in Tests/**/*.cpp.
# Creates the shared library <Name> and, when Tests/ has sources, <Name>Tests
# registered with CTest.
function(kesto_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Private/*.c)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} SHARED ${sources})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Public
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Private)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_definitions(${name} PRIVATE KESTO_MODULE_NAME="${name}")

  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp)
  if(KESTO_TESTS AND test_sources)
    add_executable(${name}Tests ${test_sources})
    target_include_directories(${name}Tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Private ${CMAKE_CURRENT_SOURCE_DIR}/Tests)
    target_link_libraries(${name}Tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}Tests PRIVATE
      KESTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KESTO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
