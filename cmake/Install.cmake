# Install layout of a Linux desktop application, for any prefix (/usr, /usr/local, ~/.local):
#   bin/tarvex, bin/tarvex-convert
#   share/tarvex/          the bundled tag dictionary and report stylesheet
#   share/applications/    the desktop entry, share/mime/packages/ the DICOM file type,
#   share/icons/hicolor/scalable/apps/ the icon, share/man/man1/ the manual pages
# (the viewer, its desktop entry, icon and page only when the viewer is built).
# The programs look for their data at <program folder>/../share/tarvex/, so bin and share stay
# siblings here whatever GNUInstallDirs would say. No INI file is installed: a program without
# one beside it keeps the user's settings in $XDG_CONFIG_HOME/tarvex/tarvex.Ini.
foreach(program IN ITEMS tarvex-convert tarvex)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION bin COMPONENT Runtime)
    endif()
endforeach()

# The same files data/ bundles into the build tree (the stylesheet's CSS only when it has one).
file(GLOB TARVEX_INSTALLED_DATA CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/data/dicom-dictionary.txt"
    "${CMAKE_SOURCE_DIR}/data/SRParser.xsl"
    "${CMAKE_SOURCE_DIR}/data/SRParser.css")
install(FILES ${TARVEX_INSTALLED_DATA} DESTINATION share/tarvex COMPONENT Runtime)

install(FILES "${CMAKE_SOURCE_DIR}/packaging/tarvex-mime.xml"
    DESTINATION share/mime/packages RENAME tarvex.xml COMPONENT Desktop)
install(FILES "${CMAKE_SOURCE_DIR}/man/tarvex-convert.1"
    DESTINATION share/man/man1 COMPONENT Documentation)
# The desktop entry, its icon and the viewer's page only come with the viewer (a build with
# TARVEX_BUILD_GUI=OFF would otherwise offer a menu entry that cannot start).
if(TARGET tarvex)
    install(FILES "${CMAKE_SOURCE_DIR}/packaging/tarvex.desktop"
        DESTINATION share/applications COMPONENT Desktop)
    install(FILES "${CMAKE_SOURCE_DIR}/packaging/tarvex.svg"
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT Desktop)
    install(FILES "${CMAKE_SOURCE_DIR}/man/tarvex.1"
        DESTINATION share/man/man1 COMPONENT Documentation)
endif()

add_subdirectory("${CMAKE_SOURCE_DIR}/packaging/tests" "${CMAKE_BINARY_DIR}/packaging/tests")
