# SPDX-License-Identifier: MIT
# Debian's armhf cross toolchain (g++-arm-linux-gnueabihf), with the target's libraries from
# Debian's armhf architecture (libtalloc-dev:armhf, libgtest-dev:armhf) under /usr/lib/<triplet>.
# Target programs run under qemu-user, for the tests only.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(TRELBTS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${TRELBTS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TRELBTS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TRELBTS_TRIPLET})

# pkg-config must describe the target's libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TRELBTS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The cross toolchain's own runtime (libstdc++ for the test programs) lives under /usr/<triplet>.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${TRELBTS_TRIPLET})
