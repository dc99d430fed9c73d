# Read by cpack before it builds the package (CPACK_PROJECT_CONFIG_FILE): SOURCE_DATE_EPOCH, the
# time every file of the package is given, is the last commit's unless the caller set it. A tree
# that is no git clone keeps CPack's own times.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(QV_GIT git)
  if(QV_GIT)
    execute_process(COMMAND ${QV_GIT} -C "${CPACK_QUORVINTA_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE qv_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      RESULT_VARIABLE qv_git_status)
    if(qv_git_status EQUAL 0 AND qv_commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${qv_commit_time})
    endif()
  endif()
endif()
