# Helpers shared by the layer targets.

# Warnings apply to our own code only.
function(tactiva_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# One static library per layer, made of every source below its folders (paths from the project's
# root). Sources are globbed so that several people can add files to a folder at once.
function(tactiva_layer_library target)
  set(sources)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
      ${PROJECT_SOURCE_DIR}/${folder}/*.c
      ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  tactiva_warnings(${target})
endfunction()

# One GoogleTest program per layer, made of every test source below tests/<folder> for each of
# its folders. It links the layer under test and nothing above it.
#   tactiva_layer_tests(test_x APP core|gui LIBS libraries... FOLDERS folders...)
# APP names the Qt application object the program runs under: core for layers that need no GUI
# module at run time, gui for those that paint.
function(tactiva_layer_tests target)
  cmake_parse_arguments(arg "" "APP" "LIBS;FOLDERS" ${ARGN})
  set(sources)
  foreach(folder ${arg_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp
      ${PROJECT_SOURCE_DIR}/tests/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE tactiva_testmain_${arg_APP} tactiva_testsupport
                        GTest::gtest GTest::gmock ${arg_LIBS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  tactiva_warnings(${target})
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
