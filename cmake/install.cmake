# What `cmake --install` puts under the prefix, in components that become the Debian packages: the
# shared libraries (libraries), what a program is built with (development: headers, archives, the
# CMake package, pkg-config files), the command-line tool with its man page (tool), and the Python
# package (python, where Debian's python3 looks: lib/python3/dist-packages).
include(CMakePackageConfigHelpers)

set(QUORIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quorix)

install(TARGETS quorix_sdk quorixc EXPORT quorixTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries NAMELINK_COMPONENT development)
install(TARGETS quorix_archive quorixc_archive EXPORT quorixTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

install(EXPORT quorixTargets NAMESPACE quorix:: DESTINATION ${QUORIX_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quorixConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/quorixConfig.cmake INSTALL_DESTINATION ${QUORIX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quorixConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quorixConfig.cmake ${PROJECT_BINARY_DIR}/quorixConfigVersion.cmake
        DESTINATION ${QUORIX_CMAKE_DIR} COMPONENT development)

# pkg-config: quorix.pc for the C API, quorixc.pc for the ten classic functions.
foreach(face quorix quorixc)
  if(face STREQUAL "quorix")
    set(QUORIX_PC_DESCRIPTION "Fingerprint recognition: the handle-based C API")
    set(QUORIX_PC_VERSION ${PROJECT_VERSION})
    # The gallery file's SQLite, for linking the static archive (pkg-config --static). Named here
    # rather than as Requires.private: sqlite3, whose own private libraries ask for zlib's link
    # library, which libsqlite3-dev does not bring and linking against libsqlite3.so never needs.
    set(QUORIX_PC_PRIVATE_LIBS "-lsqlite3 -lstdc++ -lm")
  else()
    set(QUORIX_PC_DESCRIPTION "Fingerprint recognition: the ten classic functions")
    set(QUORIX_PC_VERSION ${QUORIXC_LIBRARY_VERSION})
    set(QUORIX_PC_PRIVATE_LIBS "-lstdc++ -lm")
  endif()
  set(QUORIX_PC_NAME ${face})
  # Relative to the .pc file, so that an installed tree can move (make install PREFIX=...).
  file(RELATIVE_PATH QUORIX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/quorix.pc.in ${PROJECT_BINARY_DIR}/${face}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${face}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorix COMPONENT libraries)

if(TARGET quorix)
  # The tool finds libquorix beside it under any prefix.
  set_target_properties(quorix PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS quorix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  # Man pages are installed compressed, as Debian's policy wants them; -n leaves out the name and the
  # time, so the same page always gives the same bytes. The tool depends on it, so that whatever
  # builds the tool alone (make demo) still leaves everything the install needs.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/quorix.1.gz
                     COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/quorix.1 > ${PROJECT_BINARY_DIR}/quorix.1.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/quorix.1 VERBATIM)
  add_custom_target(quorix_man_page DEPENDS ${PROJECT_BINARY_DIR}/quorix.1.gz)
  add_dependencies(quorix quorix_man_page)
  install(FILES ${PROJECT_BINARY_DIR}/quorix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/quorix DESTINATION lib/python3/dist-packages
        COMPONENT python PATTERN __pycache__ EXCLUDE)
