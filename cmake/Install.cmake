# Where `cmake --install` puts the two programs, the menu entry, the icon, the
# AppStream record and the manual page; the Debian package is set up from here too.
include_guard(GLOBAL)

set(TESMORO_APPSTREAM_ID "example.velkarn.Tesmoro")

set(_tesmoro_assets "${PROJECT_SOURCE_DIR}/assets")

# Folders the install creates are readable by everyone, whatever the umask of the
# person building the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(TARGET tesmoro-split)
    install(TARGETS tesmoro-split RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
else()
    message(STATUS "Install: there is no tesmoro-split target yet; it is not installed")
endif()

# The window and everything that only makes sense with it: the menu entry, the icon
# and the AppStream record.
set(TESMORO_INSTALLS_WINDOW OFF)
if(TESMORO_BUILD_UI AND TARGET tesmoro)
    set(TESMORO_INSTALLS_WINDOW ON)
    install(TARGETS tesmoro RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(FILES "${_tesmoro_assets}/tesmoro.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    # AppStream tools look the record up by its component id.
    install(FILES "${_tesmoro_assets}/tesmoro.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
            RENAME "${TESMORO_APPSTREAM_ID}.metainfo.xml")

    # The icon in the hicolor theme: "tesmoro-32.png" as the 32x32 picture, the SVG as
    # the scalable one. A checkout without them still builds and installs the rest; the
    # assets folder is watched so that adding them later reconfigures.
    set(_tesmoro_icons
        "tesmoro-32.png|32x32/apps/tesmoro.png"
        "tesmoro.svg|scalable/apps/tesmoro.svg")
    foreach(_icon IN LISTS _tesmoro_icons)
        string(REPLACE "|" ";" _icon "${_icon}")
        list(GET _icon 0 _icon_source)
        list(GET _icon 1 _icon_target)
        get_filename_component(_icon_dir "${_icon_target}" DIRECTORY)
        get_filename_component(_icon_name "${_icon_target}" NAME)
        if(EXISTS "${_tesmoro_assets}/${_icon_source}")
            install(FILES "${_tesmoro_assets}/${_icon_source}"
                    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_icon_dir}"
                    RENAME "${_icon_name}")
        else()
            message(STATUS "Install: assets/${_icon_source} is missing; the icon "
                           "${_icon_target} is not installed")
            set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY
                         CMAKE_CONFIGURE_DEPENDS "${_tesmoro_assets}")
        endif()
    endforeach()
elseif(TESMORO_BUILD_UI)
    message(STATUS "Install: there is no tesmoro target yet; the window, its menu entry "
                   "and icon are not installed")
endif()

# The manual pages and the Debian changelog, compressed as Debian's policy asks when
# gzip is at hand.
set(_tesmoro_docs "man/tesmoro-split.1|${CMAKE_INSTALL_MANDIR}/man1")
if(TESMORO_INSTALLS_WINDOW)
    list(APPEND _tesmoro_docs "man/tesmoro.1|${CMAKE_INSTALL_MANDIR}/man1")
endif()
list(APPEND _tesmoro_docs "cmake/debian/changelog|${CMAKE_INSTALL_DATADIR}/doc/tesmoro")
find_program(TESMORO_GZIP gzip)
set(_tesmoro_compressed)
foreach(_doc IN LISTS _tesmoro_docs)
    string(REPLACE "|" ";" _doc "${_doc}")
    list(GET _doc 0 _doc_source)
    list(GET _doc 1 _doc_destination)
    get_filename_component(_doc_name "${_doc_source}" NAME)
    if(TESMORO_GZIP)
        set(_doc_copy "${PROJECT_BINARY_DIR}/compressed/${_doc_source}")
        # -n leaves the name and time out of the header, so the same text packs to the
        # same bytes every time.
        add_custom_command(
            OUTPUT "${_doc_copy}.gz"
            COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/${_doc_source}" "${_doc_copy}"
            COMMAND "${TESMORO_GZIP}" -9 -n -f "${_doc_copy}"
            DEPENDS "${PROJECT_SOURCE_DIR}/${_doc_source}"
            COMMENT "Compressing ${_doc_source}"
            VERBATIM)
        list(APPEND _tesmoro_compressed "${_doc_copy}.gz")
        install(FILES "${_doc_copy}.gz" DESTINATION "${_doc_destination}")
    else()
        install(FILES "${PROJECT_SOURCE_DIR}/${_doc_source}" DESTINATION "${_doc_destination}")
    endif()
endforeach()
if(_tesmoro_compressed)
    add_custom_target(tesmoro_compressed_docs ALL DEPENDS ${_tesmoro_compressed})
endif()

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tesmoro"
        RENAME copyright)

# The desktop files are checked with the ordinary tests wherever the validators are
# installed.
if(TESMORO_BUILD_TESTS)
    find_program(TESMORO_DESKTOP_FILE_VALIDATE desktop-file-validate)
    find_program(TESMORO_APPSTREAMCLI appstreamcli)
    if(TESMORO_DESKTOP_FILE_VALIDATE)
        add_test(NAME desktop_entry_is_valid
                 COMMAND "${TESMORO_DESKTOP_FILE_VALIDATE}" "${_tesmoro_assets}/tesmoro.desktop")
        # The validator's hints (such as a second main category) count as faults too.
        set_tests_properties(desktop_entry_is_valid PROPERTIES FAIL_REGULAR_EXPRESSION
                             ": (error|warning|hint): ")
    endif()
    if(TESMORO_APPSTREAMCLI)
        add_test(NAME appstream_record_is_valid
                 COMMAND "${TESMORO_APPSTREAMCLI}" validate --no-net
                         "${_tesmoro_assets}/tesmoro.metainfo.xml")
    endif()
endif()

# Windows builds carry a version record in tesmoro.exe.
if(WIN32 AND TARGET tesmoro)
    enable_language(RC)
    set(TESMORO_RC_VERSION_COMMAS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
    # The text entries show major.minor with two digits for the minor part: 1.0 is "1.00".
    set(_tesmoro_minor "${PROJECT_VERSION_MINOR}")
    if(_tesmoro_minor LESS 10)
        set(_tesmoro_minor "0${_tesmoro_minor}")
    endif()
    set(TESMORO_RC_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${_tesmoro_minor}")
    configure_file("${_tesmoro_assets}/windows/tesmoro.rc.in"
                   "${PROJECT_BINARY_DIR}/windows/tesmoro.rc" @ONLY)
    target_sources(tesmoro PRIVATE "${PROJECT_BINARY_DIR}/windows/tesmoro.rc")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/Package.cmake")
