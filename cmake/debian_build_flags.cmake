# The flags a Debian package is built with, as dpkg-buildflags gives them with every hardening
# feature on: the stack protector, _FORTIFY_SOURCE, a read-only GOT bound at start (relro and
# BIND_NOW), and the reproducible-builds map that turns the path of the tree into ".". They are
# asked for from the top of the tree, since that is the path the map replaces.
find_program(QV_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${QV_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE qv_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Set for this run only, never written to the cache: a second configure does not add them twice.
set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${qv_CPPFLAGS} ${qv_CXXFLAGS}")
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${qv_LDFLAGS}")
message(STATUS "Debian build flags: ${qv_CPPFLAGS} ${qv_CXXFLAGS} ${qv_LDFLAGS}")
