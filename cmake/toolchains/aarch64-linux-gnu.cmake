# SPDX-License-Identifier: MIT
# Debian's aarch64 cross toolchain (g++-aarch64-linux-gnu), with the target's libraries from
# Debian's arm64 architecture (libtalloc-dev:arm64, libgtest-dev:arm64) under /usr/lib/<triplet>.
# Target programs run under qemu-user, for the tests only.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TRELBTS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TRELBTS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TRELBTS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TRELBTS_TRIPLET})

# pkg-config must describe the target's libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TRELBTS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The cross toolchain's own runtime (libstdc++ for the test programs) lives under /usr/<triplet>.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${TRELBTS_TRIPLET})
