# The install of the framework: its libraries, their public headers and a CMake package, so that
# another project writes find_package(Corvane) and links Corvane::Rpc. The app is not part of it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CORVANE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Corvane)

install(TARGETS corvane_core corvane_buffers corvane_sockets corvane_rpc corvane_http corvane_webrpc
  EXPORT CorvaneTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT CorvaneTargets NAMESPACE Corvane:: DESTINATION ${CORVANE_PACKAGE_DIR})

# A static library leaves its private dependencies to the program that links it, so the package
# then looks for those as well.
if(BUILD_SHARED_LIBS)
  set(CORVANE_LINKS_PRIVATE_DEPENDENCIES OFF)
else()
  set(CORVANE_LINKS_PRIVATE_DEPENDENCIES ON)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/CorvaneConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfig.cmake INSTALL_DESTINATION ${CORVANE_PACKAGE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/CorvaneConfigVersion.cmake
        DESTINATION ${CORVANE_PACKAGE_DIR})
