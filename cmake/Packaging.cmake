# A Debian package of what `cmake --install` lays out, under /usr:
#   cmake --build build/release && (cd build/release && cpack -G DEB)
# Its dependencies are read from the program's shared libraries by
# dpkg-shlibdeps. A cross build packages for its target architecture.
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelvane developers")
set(CPACK_PACKAGE_CONTACT "The Kelvane developers <kelvane@localhost>" CACHE STRING "Maintainer of the package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline OpenStreetMap map viewer")
set(CPACK_PACKAGE_DESCRIPTION "Kelvane downloads OpenStreetMap extracts of the regions you pick, imports them
into map databases of its own and draws them without a network, on desktops and phones.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Location and compass come from these services when the system has them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "geoclue-2.0, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "iio-sensor-proxy")
if(KELVANE_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KELVANE_DEB_ARCHITECTURE})
  # dpkg-shlibdeps, run by cpack, reads the target's libraries and symbols files.
  set(KELVANE_CPACK_HOST_ARCH ${KELVANE_DEB_ARCHITECTURE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackCross.cmake.in ${PROJECT_BINARY_DIR}/CPackCross.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackCross.cmake)
endif()
include(CPack)
