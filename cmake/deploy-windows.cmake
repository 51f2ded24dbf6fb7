# The Windows folder and its packages: what `cmake --install` puts beside recepcion-serial.exe so
# that it runs on a Windows machine with nothing installed, and how `cpack` wraps that folder into
# a ZIP and an NSIS installer. Included from install.cmake on Windows, before CPack.
#
# Every Qt file is named through Qt's own imported targets, laid out as Qt's deployment tool
# does: the modules beside the program, the platform plugin in platforms\, the style in styles\.

# The console companion beside the windowed program (see CMakeLists.txt).
install(TARGETS recepcion-serial-console RUNTIME DESTINATION .)

set(qt_modules Core Gui Widgets SerialPort Network)
foreach(module ${qt_modules})
    install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

if(MINGW)
    # The compiler's own runtime: from the cross toolchain's folders on Linux, from the
    # compiler's bin folder with Qt's MinGW on Windows.
    get_filename_component(compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        string(MAKE_C_IDENTIFIER ${dll} variable)
        find_file(RECEPCION_RUNTIME_${variable} ${dll}
            HINTS ${RECEPCION_MINGW_RUNTIME_DIRS} ${compiler_dir}
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
        if(NOT RECEPCION_RUNTIME_${variable})
            message(FATAL_ERROR "${dll}, part of the MinGW runtime, is not in "
                "${RECEPCION_MINGW_RUNTIME_DIRS} ${compiler_dir}")
        endif()
        install(FILES ${RECEPCION_RUNTIME_${variable}} DESTINATION .)
        # Debian ships them with their debugging symbols, which would triple the folder.
        if(CMAKE_STRIP)
            install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dll}\" COMMAND_ERROR_IS_FATAL ANY)")
        endif()
    endforeach()
elseif(MSVC)
    include(InstallRequiredSystemLibraries)
endif()

# Qt's Spanish catalogues, so that the message boxes read "Aceptar": the same files on every
# system; Qt for Windows carries them in its translations folder, Debian in qt6-translations-l10n.
foreach(catalogue qtbase_es.qm qtserialport_es.qm)
    string(MAKE_C_IDENTIFIER ${catalogue} variable)
    find_file(RECEPCION_CATALOGUE_${variable} ${catalogue}
        HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} /usr/share/qt6/translations
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT RECEPCION_CATALOGUE_${variable})
        message(FATAL_ERROR "${catalogue} is missing: install Debian's qt6-translations-l10n, or "
            "Qt's translations with Qt for Windows")
    endif()
    install(FILES ${RECEPCION_CATALOGUE_${variable}} DESTINATION translations)
endforeach()

# The program's licence, and Qt's: whoever hands out Qt's DLLs hands out its licence and says
# where its source is.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/resources/windows/qt-notice.txt DESTINATION . RENAME Qt.txt)
foreach(licence LGPL-3 GPL-3)
    find_file(RECEPCION_LICENCE_${licence} ${licence}
        HINTS /usr/share/common-licenses ${QT6_INSTALL_PREFIX}/LICENSES
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT RECEPCION_LICENCE_${licence})
        message(FATAL_ERROR "the text of the ${licence} licence is missing: Debian's base-files has "
            "it in /usr/share/common-licenses; elsewhere put it there or into Qt's LICENSES folder")
    endif()
    install(FILES ${RECEPCION_LICENCE_${licence}} DESTINATION . RENAME ${licence}.0.txt)
endforeach()

# Packages: recepcion-serial-<version>-win64.zip holds the folder above under one top folder of
# the same name; recepcion-serial-<version>-win64.exe installs it for every user of the machine.
set(CPACK_GENERATOR ZIP NSIS)
set(RECEPCION_WINDOWS_PACKAGE ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME ${RECEPCION_WINDOWS_PACKAGE})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Recepción Serial")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Recepción Serial")
set(CPACK_PACKAGE_EXECUTABLES recepcion-serial "Recepción Serial")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_PACKAGE_NAME "Recepción Serial")
set(CPACK_NSIS_DISPLAY_NAME "Recepción Serial")
set(CPACK_NSIS_INSTALLED_ICON_NAME recepcion-serial.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/recepcion-serial.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/recepcion-serial.ico)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The installer's script is the project's own (packaging/windows/NSIS.template.in), in Spanish
# throughout; CPack takes a template of that name from the module path before its own.
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
# The program is 64-bit, and so must the installer be: a 32-bit one would write the uninstall
# entry and the folder where a 32-bit program is looked for. CPack puts this line verbatim near
# the top of its script.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The Start menu entry points at the program at the top of the folder; the shortcut shows the
# icon built into the .exe.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
