# One static library per source folder; every .cpp in the folder belongs to it
# except files named main_*.cpp, which are program entries.
function(tenvik_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main_[^/]*\\.cpp$")
  list(APPEND sources ${ARG_EXTRA_SOURCES})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose sources are still to come: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Every tests/<folder>/test_*.cpp becomes one test executable registered with CTest.
# A line "// ctest-labels: unit x11" in the file gives its labels (default: unit).
# Labels name what a test needs, and so where it runs: "x11" (an X server of
# its own), "keyring" (a Secret Service daemon), "gnome" (a headless GNOME
# desktop of its own), "wlroots" (a headless sway of its own), "portal" (a
# headless GNOME Shell with xdg-desktop-portal) and "python" (Debian's Python)
# only on Linux, "posix" (POSIX processes, users and devices) not on Windows,
# "win32" (real Win32, under Wine here) only on Windows; everything
# else everywhere.
# A file that uses QTEST_MAIN is a QTest program; all others get GoogleTest's main.
function(tenvik_add_tests_in_folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(source ${test_sources})
    file(STRINGS ${source} label_lines REGEX "^// ctest-labels:")
    set(labels unit)
    if(label_lines)
      list(GET label_lines 0 label_line)
      string(REGEX REPLACE "^// ctest-labels:[ ]*" "" label_text "${label_line}")
      separate_arguments(labels UNIX_COMMAND "${label_text}")
    endif()
    if(WIN32)
      if("x11" IN_LIST labels OR "keyring" IN_LIST labels OR "gnome" IN_LIST labels OR "wlroots" IN_LIST labels
         OR "portal" IN_LIST labels OR "python" IN_LIST labels OR "posix" IN_LIST labels)
        continue()
      endif()
    elseif("win32" IN_LIST labels)
      continue()
    endif()

    get_filename_component(test_name ${source} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(target ${folder}_${test_name})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} tenvik_test_support)
    file(STRINGS ${source} qtest_lines REGEX "QTEST_(APPLESS_|GUILESS_)?MAIN")
    set(arguments)
    if(qtest_lines)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_link_libraries(${target} PRIVATE Qt5::Test)
      if(WIN32)
        # QTest's plain log goes to the debugger instead of a redirected
        # standard output on Windows; its TAP log is written as it is.
        set(arguments -o -,tap)
      endif()
    else()
      target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    endif()
    add_test(NAME ${target} COMMAND ${target} ${arguments})
    set_tests_properties(${target} PROPERTIES
      LABELS "${labels}"
      TIMEOUT 600
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      ENVIRONMENT "TENVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TENVIK_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()
