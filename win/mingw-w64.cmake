# CMake toolchain file: 64-bit Windows with Debian's mingw-w64, against the
# libraries win/libs.sh builds into TUMBRIK_WIN_PREFIX.
#   cmake -DCMAKE_TOOLCHAIN_FILE=win/mingw-w64.cmake -DTUMBRIK_WIN_PREFIX=<cache>/prefix ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Headers and libraries come from mingw-w64 and the prefix only, never from
# the machine's own; programs run during the build are the machine's.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TUMBRIK_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TUMBRIK_WIN_PREFIX)

# pkg-config reads the prefix's files alone.
if(NOT TUMBRIK_WIN_PREFIX)
  message(FATAL_ERROR "TUMBRIK_WIN_PREFIX names no folder: set it to the prefix win/libs.sh built")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${TUMBRIK_WIN_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
