# Looks for what the test suite is built with and sets DEGCALC_TEST_LIBRARIES (true when all
# are there). When one is missing the suite is skipped with one message naming what is
# missing, so that a build with only a compiler and CMake still configures and builds; the
# tests that need no library (the install test, the documented examples) are kept.
set(missing "")
if(CMAKE_CROSSCOMPILING)
  # A cross build compiles GoogleTest from its sources for the target.
  set(googletest_sources /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
  if(NOT EXISTS ${googletest_sources}/CMakeLists.txt)
    list(APPEND missing "GoogleTest's sources in ${googletest_sources} (googletest)")
  endif()
else()
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND missing "GoogleTest (libgtest-dev)")
  endif()
  find_library(MPFR_LIBRARY mpfr)
  find_library(GMP_LIBRARY gmp)
  find_path(MPFR_INCLUDE_DIR mpfr.h)
  if(NOT MPFR_LIBRARY OR NOT GMP_LIBRARY OR NOT MPFR_INCLUDE_DIR)
    list(APPEND missing "MPFR and GMP (libmpfr-dev, libgmp-dev)")
  endif()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
  endif()
  if(NOT VTERM_FOUND)
    list(APPEND missing "libvterm through pkg-config (libvterm-dev, pkg-config)")
  endif()
endif()

if(missing)
  list(JOIN missing ", " missing_text)
  message(WARNING "degcalc: the test suite is skipped: ${missing_text} not found. "
                  "Install them to build the tests, or configure with -DBUILD_TESTING=OFF.")
  set(DEGCALC_TEST_LIBRARIES FALSE)
else()
  set(DEGCALC_TEST_LIBRARIES TRUE)
endif()
