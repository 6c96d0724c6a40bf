# `make package`: Debian packages from the install components, one each: libquorix1 (both shared
# libraries), libquorix-dev (headers, archives, CMake and pkg-config files), quorix-tools (the tool
# and its man page) and python3-quorix (the Python package). Package dependencies on system libraries come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "quorix")
set(CPACK_PACKAGE_CONTACT "quorix maintainers <maintainers@quorix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fingerprint recognition library")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libraries development tool python)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's own library is in a sibling package: dpkg-shlibdeps finds it in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME libquorix1)
set(CPACK_COMPONENT_LIBRARIES_DESCRIPTION
    "fingerprint recognition: shared libraries\n libquorix.so.1, the handle-based C API, and libquorixc.so.1, the ten classic\n functions.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquorix-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# What a program needs to link the static archives, as the CMake package (find_dependency(SQLite3);
# quorix::quorix_static links stdc++ and m) and quorix.pc (Libs.private) say: SQLite's
# headers and library, and the C++ runtime's link library from the compiler the archives were built
# with (or any other, for those who build with another).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  string(REGEX MATCH "^[0-9]+" QUORIX_GCC_MAJOR ${CMAKE_CXX_COMPILER_VERSION})
  set(QUORIX_STDCXX_DEV "libstdc++-${QUORIX_GCC_MAJOR}-dev | libstdc++-dev")
else()
  set(QUORIX_STDCXX_DEV "libstdc++-dev")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libquorix1 (= ${PROJECT_VERSION}), libsqlite3-dev, ${QUORIX_STDCXX_DEV}")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "fingerprint recognition: development files\n C and C++ headers, static libraries, CMake package and pkg-config files.")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME quorix-tools)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libquorix1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_TOOL_DESCRIPTION
    "fingerprint recognition: the quorix command-line tool\n Minutiae, enrollment, verification, identification and evaluation from the shell.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quorix)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "libquorix1 (= ${PROJECT_VERSION}), python3")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-numpy)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "fingerprint recognition: Python package\n ctypes over libquorix: enrollment, verification and identification on numpy arrays or bytes.")

include(CPack)
