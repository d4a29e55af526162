# The Debian changelog is the release history. Its latest entry has to be the
# project's version, so that a new version cannot ship without one; its date
# is the release date that the AppStream metainfo gives.
block(PROPAGATE MORVELIN_RELEASE_DATE)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.in changelog_lines)
  list(GET changelog_lines 0 changelog_heading)
  if(NOT changelog_heading MATCHES "^morvelin \\(([^)]+)\\) ")
    message(FATAL_ERROR "packaging/changelog.in: the first line names no version")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog.in: the latest entry is ${CMAKE_MATCH_1}, "
                        "not ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
  endif()

  list(FILTER changelog_lines INCLUDE REGEX "^ -- ")
  list(GET changelog_lines 0 changelog_trailer)
  if(NOT changelog_trailer MATCHES
     "  [A-Z][a-z][a-z], 0?([1-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/changelog.in: the latest entry's date is not "
                        "\"Day, DD Mon YYYY hh:mm:ss +zzzz\": ${changelog_trailer}")
  endif()
  set(release_day ${CMAKE_MATCH_1})
  set(release_month_name ${CMAKE_MATCH_2})
  set(release_year ${CMAKE_MATCH_3})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${release_month_name} release_month)
  if(release_month EQUAL -1)
    message(FATAL_ERROR "packaging/changelog.in: no month is called ${release_month_name}")
  endif()
  math(EXPR release_month "${release_month} + 1")
  foreach(part IN ITEMS release_day release_month)
    if(${part} LESS 10)
      set(${part} 0${${part}})
    endif()
  endforeach()
  set(MORVELIN_RELEASE_DATE ${release_year}-${release_month}-${release_day})
endblock()
