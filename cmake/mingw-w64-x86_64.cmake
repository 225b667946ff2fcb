# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix).
#
# A Qt 6 for MinGW-w64 is taken from the folder VYN_WINDOWS_QT names (a cache variable or an environment
# variable): the prefix that holds its lib/cmake/Qt6, whichever way it was made (a cross-built kit, the MinGW
# kit of Qt's installer, MSYS2's mingw-w64 Qt 6 packages). A cross build also needs Qt's host tools (moc, rcc,
# uic) of the same version for this machine: QT_HOST_PATH, which defaults to the folder "host" beside that
# prefix when there is one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VYN_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VYN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VYN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VYN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VYN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The checks CMake compiles in a project of their own see the same Qt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VYN_WINDOWS_QT QT_HOST_PATH)
if(NOT VYN_WINDOWS_QT AND DEFINED ENV{VYN_WINDOWS_QT})
    set(VYN_WINDOWS_QT $ENV{VYN_WINDOWS_QT})
endif()
if(VYN_WINDOWS_QT)
    get_filename_component(VYN_WINDOWS_QT ${VYN_WINDOWS_QT} ABSOLUTE)
    # The prefix itself is a root of the search and lib/cmake a prefix under it: a root that equals a prefix
    # would be joined to itself by CMake's re-rooting.
    list(PREPEND CMAKE_FIND_ROOT_PATH ${VYN_WINDOWS_QT})
    list(PREPEND CMAKE_PREFIX_PATH ${VYN_WINDOWS_QT}/lib/cmake)
    if(NOT QT_HOST_PATH AND IS_DIRECTORY ${VYN_WINDOWS_QT}/../host)
        get_filename_component(QT_HOST_PATH ${VYN_WINDOWS_QT}/../host ABSOLUTE)
        set(QT_HOST_PATH ${QT_HOST_PATH} CACHE PATH "Qt's host tools for the cross build")
    endif()
endif()
