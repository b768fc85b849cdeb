# Little CMS 2: the independent oracle of the tests and the peer of the
# benchmarks. Only test and benchmark targets may link lcms2::lcms2.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
if(NOT TARGET lcms2::lcms2)
  add_library(lcms2::lcms2 ALIAS PkgConfig::LCMS2)
endif()
