# Cross-building for 64-bit ARM Linux with Debian's cross compiler (crossbuild-essential-arm64)
# and Qt's arm64 development packages from Debian's multiarch (qt6-base-dev:arm64,
# qt6-serialport-dev:arm64); scripts/build-arm64.sh makes a root with both. Qt's arm64 CMake
# files find moc, rcc and uic among the build machine's own programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(arm64_triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${arm64_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${arm64_triplet}-g++)
# Libraries, headers and CMake packages from the arm64 folders of multiarch (lib/aarch64-linux-gnu,
# include/aarch64-linux-gnu), which CMake searches first for this library architecture.
set(CMAKE_LIBRARY_ARCHITECTURE ${arm64_triplet})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${arm64_triplet}/pkgconfig:/usr/share/pkgconfig)
