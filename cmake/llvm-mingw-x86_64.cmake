# Cross-compiles for 64-bit Windows with an LLVM MinGW-w64 toolchain: clang with libc++, libunwind and
# compiler-rt, whose C++ thread_local is Windows' own thread-local storage. (GCC's MinGW-w64 build emulates it
# and frees a thread's storage before the destructors of its thread_local objects have run.)
#
# VYN_WINDOWS_TOOLCHAIN (a cache variable or an environment variable) names the toolchain's folder, the one
# holding bin/x86_64-w64-mingw32-clang++: the kit's toolchain/ or the llvm-mingw of Qt's installer. Without it
# the folder "toolchain" beside the Qt prefix is taken, else the compilers on the search path.
#
# A Qt 6 for LLVM MinGW-w64 is taken from the folder VYN_WINDOWS_QT names (a cache variable or an environment
# variable): the prefix that holds its lib/cmake/Qt6 (a cross-built kit, the llvm-mingw kit of Qt's installer).
# A cross build also needs Qt's host tools (moc, rcc, uic) of the same version for this machine: QT_HOST_PATH,
# which defaults to the folder "host" beside that prefix when there is one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VYN_MINGW_TRIPLE x86_64-w64-mingw32)

# The checks CMake compiles in a project of their own see the same toolchain and Qt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VYN_WINDOWS_TOOLCHAIN VYN_WINDOWS_QT QT_HOST_PATH)
foreach(variable VYN_WINDOWS_TOOLCHAIN VYN_WINDOWS_QT)
    if(NOT ${variable} AND DEFINED ENV{${variable}} AND NOT "$ENV{${variable}}" STREQUAL "")
        set(${variable} $ENV{${variable}})
    endif()
endforeach()
if(VYN_WINDOWS_QT)
    get_filename_component(VYN_WINDOWS_QT ${VYN_WINDOWS_QT} ABSOLUTE)
    if(NOT VYN_WINDOWS_TOOLCHAIN AND EXISTS ${VYN_WINDOWS_QT}/../toolchain/bin/${VYN_MINGW_TRIPLE}-clang++)
        set(VYN_WINDOWS_TOOLCHAIN ${VYN_WINDOWS_QT}/../toolchain)
    endif()
endif()

if(VYN_WINDOWS_TOOLCHAIN)
    get_filename_component(VYN_WINDOWS_TOOLCHAIN ${VYN_WINDOWS_TOOLCHAIN} ABSOLUTE)
    set(VYN_TOOL_PREFIX ${VYN_WINDOWS_TOOLCHAIN}/bin/${VYN_MINGW_TRIPLE})
else()
    find_program(VYN_WINDOWS_CLANG ${VYN_MINGW_TRIPLE}-clang++ REQUIRED)
    get_filename_component(VYN_WINDOWS_TOOLCHAIN ${VYN_WINDOWS_CLANG} DIRECTORY)
    get_filename_component(VYN_WINDOWS_TOOLCHAIN ${VYN_WINDOWS_TOOLCHAIN}/.. ABSOLUTE)
    set(VYN_TOOL_PREFIX ${VYN_WINDOWS_TOOLCHAIN}/bin/${VYN_MINGW_TRIPLE})
endif()
set(CMAKE_C_COMPILER ${VYN_TOOL_PREFIX}-clang)
set(CMAKE_CXX_COMPILER ${VYN_TOOL_PREFIX}-clang++)
set(CMAKE_RC_COMPILER ${VYN_TOOL_PREFIX}-windres)
set(CMAKE_AR ${VYN_TOOL_PREFIX}-ar CACHE FILEPATH "The toolchain's archiver")
set(CMAKE_RANLIB ${VYN_TOOL_PREFIX}-ranlib CACHE FILEPATH "The toolchain's archive indexer")

# Qt's prefix first, then mingw-w64's headers and libraries and the toolchain's own (libc++, libunwind).
set(CMAKE_FIND_ROOT_PATH /usr/${VYN_MINGW_TRIPLE} ${VYN_WINDOWS_TOOLCHAIN}/${VYN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(VYN_WINDOWS_QT)
    # The prefix itself is a root of the search and lib/cmake a prefix under it: a root that equals a prefix
    # would be joined to itself by CMake's re-rooting.
    list(PREPEND CMAKE_FIND_ROOT_PATH ${VYN_WINDOWS_QT})
    list(PREPEND CMAKE_PREFIX_PATH ${VYN_WINDOWS_QT}/lib/cmake)
    if(NOT QT_HOST_PATH AND IS_DIRECTORY ${VYN_WINDOWS_QT}/../host)
        get_filename_component(QT_HOST_PATH ${VYN_WINDOWS_QT}/../host ABSOLUTE)
        set(QT_HOST_PATH ${QT_HOST_PATH} CACHE PATH "Qt's host tools for the cross build")
    endif()
endif()
