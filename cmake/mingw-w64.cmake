# Cross-builds the Windows program and SMTP.dll on Linux with mingw-w64:
#   cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64.cmake
# The -posix compilers are the ones with std::thread. Everything is linked statically, so
# zembra.exe and SMTP.dll need nothing but each other and the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEMBRA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEMBRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMBRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMBRA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEMBRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests are Windows programs: CTest and test discovery run them under Wine.
find_program(ZEMBRA_WINE NAMES wine wine64)
if(ZEMBRA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEMBRA_WINE})
endif()
