# PEGTL is header-only. A native build takes its CMake package; a cross build for Windows finds no package of
# the host (the search is rooted in the target's folders) and takes the headers themselves, from a folder that
# holds PEGTL alone: the host's /usr/include as a whole would hand the Windows compiler glibc's headers.
find_package(pegtl QUIET)
if(NOT TARGET taocpp::pegtl)
    find_path(VYN_PEGTL_INCLUDE_DIR tao/pegtl.hpp
        HINTS ${CMAKE_FIND_ROOT_PATH} PATHS /usr/include /usr/local/include
        PATH_SUFFIXES include NO_CMAKE_FIND_ROOT_PATH)
    if(NOT VYN_PEGTL_INCLUDE_DIR)
        message(FATAL_ERROR "PEGTL not found: install its headers (Debian: tao-pegtl-dev) or set "
            "VYN_PEGTL_INCLUDE_DIR to the folder that holds tao/pegtl.hpp")
    endif()
    set(VYN_PEGTL_ONLY_DIR ${CMAKE_BINARY_DIR}/pegtl-include)
    file(MAKE_DIRECTORY ${VYN_PEGTL_ONLY_DIR})
    file(CREATE_LINK ${VYN_PEGTL_INCLUDE_DIR}/tao ${VYN_PEGTL_ONLY_DIR}/tao SYMBOLIC)
    add_library(taocpp::pegtl INTERFACE IMPORTED)
    target_include_directories(taocpp::pegtl SYSTEM INTERFACE ${VYN_PEGTL_ONLY_DIR})
endif()
