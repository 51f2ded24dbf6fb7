# Cross-building for 64-bit Windows with Debian's MinGW-w64 (POSIX threads, as Qt for Windows
# was built with). Qt for Windows is named by CMAKE_PREFIX_PATH; moc, rcc and uic come from the
# build machine's own Qt of the same version (QT_HOST_PATH).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Libraries, headers and CMake packages only from MinGW's root and Qt for Windows; programs
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The MinGW runtime DLLs that every program of this compiler needs beside it.
set(RECEPCION_MINGW_RUNTIME_DIRS
    /usr/lib/gcc/${mingw_triplet}/12-posix
    /usr/${mingw_triplet}/lib)
