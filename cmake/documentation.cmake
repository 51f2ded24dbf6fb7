# The documents a Linux installation carries beside the program: the manual pages, in English and
# in Spanish (the language the program speaks), and the copyright and changelog where Debian's
# policy wants them. Included from cmake/install.cmake.

set(recepcion_docs ${PROJECT_SOURCE_DIR}/docs/man)
set(recepcion_debian ${PROJECT_SOURCE_DIR}/packaging/debian)
set(recepcion_docs_out ${PROJECT_BINARY_DIR}/docs)

# A version raised in project() but not in the changelog or the manual pages would ship a package
# whose documents describe another release; better to stop here and say which file to update.
function(recepcion_require_version file pattern)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines REGEX "${pattern}" LIMIT_COUNT 1)
    string(REGEX MATCH "${pattern}" found "${lines}")
    if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${file} is for version '${CMAKE_MATCH_1}', the project is "
            "${PROJECT_VERSION}: update that file for this version.")
    endif()
endfunction()
recepcion_require_version(${recepcion_debian}/changelog "^recepcion-serial \\(([^)]+)\\)")
recepcion_require_version(${recepcion_docs}/recepcion-serial.1 "^\\.TH .* \"recepcion-serial ([^\"]+)\"")
recepcion_require_version(${recepcion_docs}/es/recepcion-serial.1 "^\\.TH .* \"recepcion-serial ([^\"]+)\"")

find_program(RECEPCION_GZIP gzip REQUIRED)

# recepcion_gzip(SOURCE OUTPUT) makes OUTPUT, SOURCE compressed the way Debian wants installed
# documents: at the highest level, and without the file's name and time in the header, so that
# two builds of the same source give the same bytes.
set(recepcion_compressed)
function(recepcion_gzip source output)
    get_filename_component(folder ${output} DIRECTORY)
    string(REGEX REPLACE "\\.gz$" "" plain ${output})
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
        COMMAND ${RECEPCION_GZIP} -n -9 -f ${plain}
        DEPENDS ${source}
        VERBATIM)
    set(recepcion_compressed ${recepcion_compressed} ${output} PARENT_SCOPE)
endfunction()

recepcion_gzip(${recepcion_docs}/recepcion-serial.1
    ${recepcion_docs_out}/man/man1/recepcion-serial.1.gz)
recepcion_gzip(${recepcion_docs}/es/recepcion-serial.1
    ${recepcion_docs_out}/man/es/man1/recepcion-serial.1.gz)
recepcion_gzip(${recepcion_debian}/changelog ${recepcion_docs_out}/changelog.gz)
add_custom_target(recepcion-documents ALL DEPENDS ${recepcion_compressed})

install(FILES ${recepcion_docs_out}/man/man1/recepcion-serial.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${recepcion_docs_out}/man/es/man1/recepcion-serial.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man1)
# The licence goes out in Debian's machine-readable copyright format, which carries the MIT text of
# LICENSE in full.
install(FILES ${recepcion_debian}/copyright ${recepcion_docs_out}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

unset(recepcion_docs)
unset(recepcion_debian)
unset(recepcion_docs_out)
unset(recepcion_compressed)
