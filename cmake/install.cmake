# What `cmake --install` puts in place, and the Debian package that `cpack` makes of
# the same files. Paths are the project's own, so this works as a subproject too.

install(TARGETS iicadj RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian keeps manual pages compressed.
find_program(IICADJ_GZIP gzip REQUIRED)
set(iicadj_man ${PROJECT_BINARY_DIR}/iicadj.1.gz)
add_custom_command(OUTPUT ${iicadj_man}
  COMMAND ${IICADJ_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/doc/iicadj.1 > ${iicadj_man}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/iicadj.1
  COMMENT "Compressing the manual page")
add_custom_target(iicadj_man ALL DEPENDS ${iicadj_man})
install(FILES ${iicadj_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/completion/iicadj.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME iicadj)
# The README with its pictures beside it: its links to doc/ lead there.
configure_file(${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/README.md COPYONLY)
file(READ ${PROJECT_BINARY_DIR}/README.md iicadj_readme)
string(REPLACE "](doc/" "](" iicadj_readme "${iicadj_readme}")
file(WRITE ${PROJECT_BINARY_DIR}/installed/README.md "${iicadj_readme}")
install(FILES ${PROJECT_BINARY_DIR}/installed/README.md ${PROJECT_SOURCE_DIR}/doc/report.png
  ${PROJECT_SOURCE_DIR}/doc/report-chart.png DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The demo model to try the program with, written afresh by the program's own code
# (build/demo keeps whatever was stored there since): the files `iicadj --sim` writes
# into an empty directory, for a copy by hand too.
set(iicadj_demo_dir ${PROJECT_BINARY_DIR}/package-demo)
add_custom_command(OUTPUT ${iicadj_demo_dir}/DEMO.SFD ${iicadj_demo_dir}/MNT.WRK
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${iicadj_demo_dir}
  COMMAND make_demo ${iicadj_demo_dir}
  DEPENDS make_demo
  COMMENT "Writing the demo model for the package")
add_custom_target(iicadj_package_demo ALL DEPENDS ${iicadj_demo_dir}/DEMO.SFD ${iicadj_demo_dir}/MNT.WRK)
install(FILES ${iicadj_demo_dir}/DEMO.SFD ${iicadj_demo_dir}/MNT.WRK DESTINATION ${CMAKE_INSTALL_DATADIR}/iicadj/demo)

# Who answers for the package: the Maintainer of the .deb and the signature of its
# changelog. Set it for the packages a line ships (-DIICADJ_MAINTAINER="Name <mail>").
set(IICADJ_MAINTAINER "iicadj maintainers <maintainers@iicadj.org>" CACHE STRING
  "The package's maintainer, as \"Name <mail address>\"")

# A Debian package carries its copyright (machine-readable) and its changelog,
# compressed at the highest level and without a time stamp, as Debian keeps them.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
set(iicadj_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${iicadj_changelog}
  COMMAND ${IICADJ_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/changelog > ${iicadj_changelog}
  DEPENDS ${PROJECT_BINARY_DIR}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(iicadj_changelog ALL DEPENDS ${iicadj_changelog})
install(FILES ${iicadj_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian reads wrongly in the program (see the file).
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME iicadj)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME iicadj)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "align CRT monitors over an I2C bus on the parallel port")
set(CPACK_PACKAGE_DESCRIPTION
  "iicadj aligns CRT monitors on a production line: an operator at an
80 x 25 text screen steps picture values, which go to the monitor's
microcontroller over an I2C bus bit-banged through the parallel port.
It also writes and checks EDID and EEPROM contents and keeps each
monitor model in a binary model file, which its commands show, export
to JSON and import again.")
set(CPACK_PACKAGE_CONTACT "${IICADJ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${IICADJ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime dependencies from the libraries the program is linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "edid-decode, sigrok-cli, pulseview")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# strip keeps the compiler's notes (.comment) that a package has no use for; the
# program in the package loses them as Debian's own packages do.
find_program(IICADJ_OBJCOPY objcopy)
set(CPACK_IICADJ_OBJCOPY "${IICADJ_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/strip_notes.cmake)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
include(CPack)
