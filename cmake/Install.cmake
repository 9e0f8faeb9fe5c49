# Where `cmake --install` puts the two programs, the menu entry, the icon, the
# AppStream record and the manual page; the Debian package is set up from here too.
include_guard(GLOBAL)

set(_tesmoro_assets "${PROJECT_SOURCE_DIR}/assets")

# Everything belongs to the component "tesmoro" (the package of the same name) but the
# audio module, which has a component and a package of its own.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME tesmoro)

# Folders the install creates are readable by everyone, whatever the umask of the
# person building the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tesmoro-split RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The window and everything that only makes sense with it: the menu entry, the icon
# and the AppStream record.
set(TESMORO_INSTALLS_WINDOW ${TESMORO_BUILD_UI})
if(TESMORO_INSTALLS_WINDOW)
    install(TARGETS tesmoro RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(FILES "${_tesmoro_assets}/tesmoro.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    # AppStream tools look the record up by its component id.
    install(FILES "${PROJECT_BINARY_DIR}/assets/tesmoro.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
            RENAME "${TESMORO_APPSTREAM_ID}.metainfo.xml")
    # The icon in the hicolor theme: the 32x32 picture and the scalable one.
    install(FILES "${_tesmoro_assets}/tesmoro-32.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps"
            RENAME "tesmoro.png")
    install(FILES "${_tesmoro_assets}/tesmoro.svg"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
endif()

# The manual pages (as configured in the build folder) and the Debian changelog,
# compressed as Debian's policy asks when gzip is at hand.
set(_tesmoro_docs "${PROJECT_BINARY_DIR}/man/tesmoro-split.1|${CMAKE_INSTALL_MANDIR}/man1")
if(TESMORO_INSTALLS_WINDOW)
    list(APPEND _tesmoro_docs "${PROJECT_BINARY_DIR}/man/tesmoro.1|${CMAKE_INSTALL_MANDIR}/man1")
endif()
list(APPEND _tesmoro_docs
     "${PROJECT_SOURCE_DIR}/cmake/debian/changelog|${CMAKE_INSTALL_DATADIR}/doc/tesmoro")
find_program(TESMORO_GZIP gzip)
set(_tesmoro_compressed)
foreach(_doc IN LISTS _tesmoro_docs)
    string(REPLACE "|" ";" _doc "${_doc}")
    list(GET _doc 0 _doc_source)
    list(GET _doc 1 _doc_destination)
    get_filename_component(_doc_name "${_doc_source}" NAME)
    if(TESMORO_GZIP)
        set(_doc_copy "${PROJECT_BINARY_DIR}/compressed/${_doc_name}")
        # -n leaves the name and time out of the header, so the same text packs to the
        # same bytes every time.
        add_custom_command(
            OUTPUT "${_doc_copy}.gz"
            COMMAND "${CMAKE_COMMAND}" -E copy "${_doc_source}" "${_doc_copy}"
            COMMAND "${TESMORO_GZIP}" -9 -n -f "${_doc_copy}"
            DEPENDS "${_doc_source}"
            COMMENT "Compressing ${_doc_source}"
            VERBATIM)
        list(APPEND _tesmoro_compressed "${_doc_copy}.gz")
        install(FILES "${_doc_copy}.gz" DESTINATION "${_doc_destination}")
    else()
        install(FILES "${_doc_source}" DESTINATION "${_doc_destination}")
    endif()
endforeach()
if(_tesmoro_compressed)
    add_custom_target(tesmoro_compressed_docs ALL DEPENDS ${_tesmoro_compressed})
endif()

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tesmoro"
        RENAME copyright)

# The audio module, in the library folder where the engine's loader looks for it
# (TESMORO_AUDIO_MODULE_DIR), with the copyright and changelog its package needs.
set(TESMORO_INSTALLS_AUDIO FALSE)
if(TARGET tesmoro_audio)
    set(TESMORO_INSTALLS_AUDIO TRUE)
    install(TARGETS tesmoro_audio
            LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/tesmoro" COMPONENT audio)
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tesmoro-audio"
            RENAME copyright COMPONENT audio)
    set(_tesmoro_changelog "${PROJECT_SOURCE_DIR}/cmake/debian/changelog")
    if(TESMORO_GZIP)
        set(_tesmoro_changelog "${PROJECT_BINARY_DIR}/compressed/changelog.gz")
    endif()
    install(FILES "${_tesmoro_changelog}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tesmoro-audio" COMPONENT audio)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/Package.cmake")
