# The Windows program's resources, made from the project version: its icon (written from the logo in
# assets/identity by vyn-icon-writer, a program of this machine that VYN_ICON_WRITER names), its version
# information and its manifest (src/app/windows/).
set(VYN_ICON_WRITER "" CACHE FILEPATH "vyn-icon-writer built for this machine (tools/icon_writer)")

# vyn_add_windows_resources(TARGET [VERSION]): the resources of TARGET, for VERSION (major.minor.patch; the
# project version when not given).
function(vyn_add_windows_resources target)
    if(NOT VYN_ICON_WRITER OR NOT EXISTS ${VYN_ICON_WRITER})
        message(FATAL_ERROR "The Windows program's icon needs VYN_ICON_WRITER, vyn-icon-writer built for this "
                            "machine (scripts/windows_build.sh builds it).")
    endif()
    enable_language(RC)
    set(logo ${PROJECT_SOURCE_DIR}/assets/identity/vyn_core.png)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/windows/vyn_core.ico)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/windows
        COMMAND ${VYN_ICON_WRITER} ${logo} ${icon}
        DEPENDS ${logo} ${VYN_ICON_WRITER}
        COMMENT "Writing the program's icon from the logo")
    set(VYN_RESOURCE_ICON ${icon})
    set(VYN_RESOURCE_MANIFEST ${PROJECT_SOURCE_DIR}/src/app/windows/vyn_core.manifest)
    if(ARGC GREATER 1)
        set(PROJECT_VERSION ${ARGV1})
        string(REPLACE "." ";" parts ${ARGV1})
        list(GET parts 0 PROJECT_VERSION_MAJOR)
        list(GET parts 1 PROJECT_VERSION_MINOR)
        list(GET parts 2 PROJECT_VERSION_PATCH)
    endif()
    set(resources ${CMAKE_CURRENT_BINARY_DIR}/windows/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/src/app/windows/vyn_core.rc.in ${resources} @ONLY)
    target_sources(${target} PRIVATE ${resources})
    # The resource compiler reads the icon and the manifest; neither is named in its dependency output. Its
    # texts are UTF-8: windres takes the code page from its command line (it drops the file's pragma).
    set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS "${icon};${VYN_RESOURCE_MANIFEST}"
        COMPILE_OPTIONS "-c;65001")
endfunction()
