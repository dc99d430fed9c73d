# `make package`: a Debian package of the installed tree, built by CPack. Its runtime libraries
# come from dpkg-shlibdeps, so the package pulls in whatever SDL2, libpng, zlib and libvterm the
# build linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvinta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvinta developers")
set(CPACK_PACKAGE_CONTACT "Seed 43bcfe28 maintainers <maintainers@users.noreply.c-seed-43bcfe28.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripping keeps the compilers' notes in .comment, which a package carries for nothing; they go
# as dh_strip takes them, after the programs are installed (the subdirectories' install rules
# run before this one).
if(QV_DEBIAN_PACKAGE)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program quorvinta quorvinta-headless)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QV_INSTALL_GAMESDIR}/\${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
  install(FILES ${PROJECT_SOURCE_DIR}/dist/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorvinta)
endif()
# Every file of the package bears the time of the last commit (CPack gives all of them the time
# SOURCE_DATE_EPOCH names), so that two builds of one commit are the same bytes wherever they
# are made. cpack reads the commit's time when it runs, unless SOURCE_DATE_EPOCH is given.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/source_date_epoch.cmake)
set(CPACK_QUORVINTA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The 8x16 glyphs of the window's text screen, read at run time: without them the text screen
# keeps its 8x8 ones, so the font is recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS console-data)
# The synopsis is the project's description; CPack indents these lines and marks the empty ones
# as paragraph breaks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorvinta is a board game for one or two players on a grid of 142 hexagons.
A piece placed on an empty cell captures every straight, unbroken run of the
opponent's pieces that it closes off against a piece of its own.

It is a faithful recreation of a mouse-driven DOS game: three game types (one
board, three stacked boards that capture across the levels, three independent
boards), play against the computer at four skill levels or between two
players, a board setup editor and a help window.

The package also holds quorvinta-headless, which runs the game from a script
with virtual time, for tests and screenshots.")
# The licence for the generators that show one; the package's own is in its copyright file.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
