# GoogleTest for a cross build: the one built for the target when its package is installed
# there, otherwise built here from the sources of Debian's googletest package. Later
# find_package(GTest) calls then find this one.
include(FetchContent)
set(TARNWICK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built when no GoogleTest for the target is installed")
set(BUILD_GMOCK OFF CACHE BOOL "")
set(INSTALL_GTEST OFF CACHE BOOL "")
FetchContent_Declare(GTest SOURCE_DIR ${TARNWICK_GTEST_SOURCE_DIR} FIND_PACKAGE_ARGS)
FetchContent_MakeAvailable(GTest)
if(TARGET gtest AND NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()
