# What an install holds, and the packages made from it (make install,
# make package).
#
#   P/bin          the tools; on Windows also ramp8.dll and the tracing shim
#   P/lib          libramp8.so, libramp8_trace.so and libramp8_platform.so
#                  (Linux), the host library libramp8_host.a, pkgconfig/ramp8.pc
#                  and cmake/ramp8/ (the CMake package, and on Windows the
#                  toolchain file a host builds with)
#   P/include/ramp8  host/ and entry/ (C++), ramp8.h (the records for C hosts)
#   P/share        man/man1 (Linux), doc/ramp8 (README, LICENSE, docs/)
#
# Two components: runtime (driver, shim, tools, pages) and dev (headers, host
# library, pkg-config and CMake files). The Linux build packs them as the
# Debian packages ramp8 and ramp8-dev (i386), the Windows build as one zip.

# The tools find the driver in ../lib (host/loader.h); on Linux they and the
# driver find the stand-in the same way.
if(NOT WIN32)
  set_target_properties(ramp8 PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(${RAMP8_TOOLS} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  install(TARGETS ramp8 ramp8_platform LIBRARY DESTINATION lib COMPONENT runtime)
  set(RAMP8_DRIVER_DESTINATION lib)
  set(RAMP8_DRIVER_PC_FILE libramp8.so)
else()
  install(TARGETS ramp8 RUNTIME DESTINATION bin LIBRARY DESTINATION bin COMPONENT runtime)
  set(RAMP8_DRIVER_DESTINATION bin)
  set(RAMP8_DRIVER_PC_FILE ramp8.dll)
endif()
install(TARGETS ${RAMP8_TOOLS} RUNTIME DESTINATION bin COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/ramp8
        COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/ramp8/docs COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/ramp8-dev RENAME copyright COMPONENT dev)
if(NOT WIN32)
  foreach(tool ${RAMP8_TOOLS})
    install(FILES ${PROJECT_SOURCE_DIR}/man/${tool}.1 DESTINATION share/man/man1 COMPONENT runtime)
  endforeach()
endif()

# The host library and its headers under one include root.
file(GLOB RAMP8_HOST_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/*.h)
list(FILTER RAMP8_HOST_HEADERS EXCLUDE REGEX "/linked\\.h$")  # the driver linked in: tests only
install(FILES ${RAMP8_HOST_HEADERS} DESTINATION include/ramp8/host COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/src/entry/records.h ${PROJECT_SOURCE_DIR}/src/entry/slot.h
        ${PROJECT_SOURCE_DIR}/src/entry/contract.h ${PROJECT_SOURCE_DIR}/src/entry/colour_model.h DESTINATION include/ramp8/entry COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/host/c/ramp8.h DESTINATION include/ramp8 COMPONENT dev)
install(TARGETS ramp8_host ARCHIVE DESTINATION lib COMPONENT dev)

# What a host compiles and links with: the flags the host library was built
# with. A Windows host links the C and C++ runtimes statically, as the
# driver does, so that it needs only system DLLs.
if(WIN32)
  set(RAMP8_FOR_WINDOWS ON)
  set(RAMP8_HOST_FLAGS "-msse2;-mfpmath=sse")
  set(RAMP8_HOST_LINK_FLAGS "-static")
  set(RAMP8_PC_LIBS "-L\${libdir} -lramp8_host -lgdi32 -luser32 -static")
  set(RAMP8_PC_C_LIBS "-static")
else()
  set(RAMP8_FOR_WINDOWS OFF)
  set(RAMP8_HOST_FLAGS "-m32;-msse2;-mfpmath=sse")
  set(RAMP8_HOST_LINK_FLAGS "-m32")
  set(RAMP8_PC_LIBS "-m32 -L\${libdir} -lramp8_host -lramp8_platform -ldl -Wl,-rpath,\${libdir}")
  set(RAMP8_PC_C_LIBS "-m32 -ldl")
endif()
string(REPLACE ";" " " RAMP8_PC_CFLAGS "${RAMP8_HOST_FLAGS}")
set(RAMP8_HOST_LIBRARY $<TARGET_FILE_NAME:ramp8_host>)
set(RAMP8_DRIVER_FILE $<TARGET_FILE_NAME:ramp8>)

# pkg-config: ramp8 for C++ hosts on the host library, ramp8-records for C
# hosts on the records alone. Both find their prefix from where they lie.
foreach(pc ramp8 ramp8-records)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${pc}.pc DESTINATION lib/pkgconfig COMPONENT dev)
endforeach()

# find_package(ramp8 1.0): the package and its version (the same major
# version; not tied to the size of the finder's pointers, since the targets
# bring -m32 themselves).
include(CMakePackageConfigHelpers)
configure_file(${PROJECT_SOURCE_DIR}/cmake/ramp8Config.cmake.in ${CMAKE_BINARY_DIR}/ramp8Config.cmake.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/ramp8Config.cmake INPUT ${CMAKE_BINARY_DIR}/ramp8Config.cmake.configured)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ramp8ConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/ramp8Config.cmake ${CMAKE_BINARY_DIR}/ramp8ConfigVersion.cmake
        DESTINATION lib/cmake/ramp8 COMPONENT dev)
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake DESTINATION lib/cmake/ramp8 COMPONENT dev)
endif()

# --- packages ----------------------------------------------------------------
set(CPACK_PACKAGE_NAME ramp8)
set(CPACK_PACKAGE_VENDOR "The ramp8 authors")
set(CPACK_PACKAGE_CONTACT "The ramp8 authors <ramp8@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "8-bit software rendering display driver for a 3D library core")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ramp8)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6 (>= 2.36), libgcc-s1 (>= 12), libstdc++6 (>= 12)")
  if(TARGET ramp8-view)
    string(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS ", libsdl2-2.0-0, libx11-6")
  endif()
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
      "The driver (libramp8.so), its tracing shim, the Win32 stand-in it runs on\nand the tools: ramp8-demo, ramp8-tables, ramp8-cycles, ramp8-replay, ramp8-view.")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME ramp8-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_DEV_DESCRIPTION
      "The host library and the headers for hosts of the driver: the records for\nC++ and C hosts, pkg-config files and the CMake package (find_package(ramp8 1.0)).")
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
endif()
include(CPack)
