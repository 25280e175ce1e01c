# Helpers shared by the folder targets.

# Warnings apply to our own code only.
function(tactiva_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# One static library per top-level folder, made of every source below it.
# Sources are globbed so that several people can add files to a folder at once.
function(tactiva_folder_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
    ${PROJECT_SOURCE_DIR}/${folder}/*.c
    ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  tactiva_warnings(${target})
endfunction()

# One GoogleTest program per top-level folder, made of every test source below tests/<folder>.
function(tactiva_folder_tests target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/${folder}/*.h)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE tactiva_testsupport GTest::gtest GTest::gmock ${ARGN})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  tactiva_warnings(${target})
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TACTIVA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    DISCOVERY_TIMEOUT 60)
endfunction()
