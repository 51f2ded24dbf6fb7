# What `cmake --install` puts where, and how `cpack` wraps it into a Debian package.
# Included from the top-level CMakeLists.txt once the targets exist.

if(WIN32)
    # A Windows program sits at the top of its folder, with the DLLs it loads beside it.
    set(CMAKE_INSTALL_BINDIR .)
endif()
include(GNUInstallDirs)

if(RECEPCION_WINDOW_MODULE)
    # The program built to find its module in the installed tree (see the top CMakeLists.txt).
    install(TARGETS recepcion-serial-installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(TARGETS recepcion-window LIBRARY DESTINATION ${RECEPCION_WINDOW_MODULE_DIR})
else()
    install(TARGETS recepcion-serial RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The desktop files all carry the application id, so that menus, software centres and the icon
# theme find each other's pieces.
set(RECEPCION_APP_ID io.github.recepcion_serial.RecepcionSerial)

if(UNIX AND NOT APPLE)
    # Qt's project setup gives installed programs the search path $ORIGIN/../lib, which points
    # at nothing of ours: the Qt libraries come from the system's own folders.
    set_target_properties(recepcion-serial-installed recepcion-window PROPERTIES INSTALL_RPATH "")
    include(${CMAKE_CURRENT_LIST_DIR}/documentation.cmake)

    set(resources ${PROJECT_SOURCE_DIR}/resources)
    install(FILES ${resources}/${RECEPCION_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${resources}/${RECEPCION_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    install(FILES ${resources}/recepcion-serial-16.png
        DESTINATION ${icons}/16x16/apps RENAME ${RECEPCION_APP_ID}.png)
    install(FILES ${resources}/recepcion-serial-32.png
        DESTINATION ${icons}/32x32/apps RENAME ${RECEPCION_APP_ID}.png)
    install(FILES ${resources}/recepcion-serial-64.png
        DESTINATION ${icons}/64x64/apps RENAME ${RECEPCION_APP_ID}.png)
    install(FILES ${resources}/recepcion-serial.svg
        DESTINATION ${icons}/scalable/apps RENAME ${RECEPCION_APP_ID}.svg)
    unset(resources)
    unset(icons)
endif()

# Packaging. `cd build && cpack` makes build/recepcion-serial_1.0.0_<arch>.deb on Linux.
set(CPACK_PACKAGE_NAME recepcion-serial)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Recepción Serial developers")
set(CPACK_PACKAGE_CONTACT "Recepción Serial developers <recepcion-serial@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "intercambio de bytes por el puerto serie / serial port byte exchange")
# Lines stay under 80 columns: dpkg shows them as they are.
set(CPACK_PACKAGE_DESCRIPTION [=[
Recepción Serial abre un puerto serie, muestra los bytes que envía un
dispositivo y le envía bytes de vuelta.

Recepción Serial opens a serial port, shows the bytes a device sends and
sends bytes back to it.]=])
# Debian policy wants installed programs without their symbol tables.
set(CPACK_STRIP_FILES ON)

if(UNIX AND NOT APPLE)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    # dpkg-shlibdeps (from dpkg-dev) turns the libraries the binary links into Depends, so the
    # Qt packages come out under whatever names the building distribution gives them.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Qt's own Spanish catalogues: without them the standard dialog buttons read in English.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
    # CPack names the build machine's architecture; a cross-built package carries the target's,
    # as dpkg names it for the compiler's multiarch triplet (arm64 for aarch64-linux-gnu).
    if(CMAKE_CROSSCOMPILING)
        execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
            OUTPUT_VARIABLE target_architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
            RESULT_VARIABLE architecture_status)
        if(NOT architecture_status EQUAL 0 OR target_architecture STREQUAL "")
            message(FATAL_ERROR "dpkg-architecture names no Debian architecture for "
                "'${CMAKE_LIBRARY_ARCHITECTURE}': install dpkg-dev, or set CMAKE_LIBRARY_ARCHITECTURE")
        endif()
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${target_architecture})
    endif()
endif()

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/deploy-windows.cmake)
endif()

include(CPack)
