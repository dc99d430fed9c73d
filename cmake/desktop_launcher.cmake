# Writes the launcher for the prefix being installed to, at install time: QV_DESKTOP from
# QV_DESKTOP_IN, with @QV_EXEC@ the game as the launcher starts it. QV_BARE_NAME: the bare name,
# for the package's /usr/games; otherwise the full path below the prefix, in QV_PROGRAM_DIR.
if(QV_BARE_NAME)
  set(QV_EXEC quorvinta)
else()
  set(QV_EXEC "${CMAKE_INSTALL_PREFIX}/${QV_PROGRAM_DIR}/quorvinta")
  # A path with a character that the Exec key reserves goes in double quotes, where a backslash,
  # double quote, backquote or dollar is escaped by a backslash; and every backslash of the
  # key's value is doubled, as in any value of the file.
  if(QV_EXEC MATCHES "[^-A-Za-z0-9_./+,:@]")
    string(REGEX REPLACE "([\\\"`$])" "\\\\\\1" QV_EXEC "${QV_EXEC}")
    string(REPLACE "\\" "\\\\" QV_EXEC "${QV_EXEC}")
    set(QV_EXEC "\"${QV_EXEC}\"")
  endif()
endif()
configure_file("${QV_DESKTOP_IN}" "${QV_DESKTOP}" @ONLY)
