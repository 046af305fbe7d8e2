# A small INI reader for configure-time checks of the art manifests.
#
# lajur_read_ini(<file> <prefix>) sets, in the caller's scope:
#   <prefix>_SECTIONS          the section names in file order
#   <prefix>_<section>_KEYS    the keys of a section in file order
#   <prefix>_<section>_<key>   each value
# Lines starting with ';' or '#' are comments. Anything else that is not a
# section header or key=value stops configuring with the file and line.

function(lajur_read_ini file prefix)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file}: file not found")
  endif()
  file(STRINGS "${file}" lines)
  set(sections)
  set(section "")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^[;#]")
      continue()
    endif()
    if(line MATCHES "^\\[([A-Za-z0-9_]+)\\]$")
      set(section "${CMAKE_MATCH_1}")
      if(section IN_LIST sections)
        message(FATAL_ERROR "${file}:${line_number}: section [${section}] appears twice")
      endif()
      list(APPEND sections "${section}")
      set(${prefix}_${section}_KEYS "" PARENT_SCOPE)
      set(keys_${section})
    elseif(line MATCHES "^([A-Za-z0-9_]+)[ \t]*=[ \t]*(.*)$")
      if(section STREQUAL "")
        message(FATAL_ERROR "${file}:${line_number}: key before any section: ${line}")
      endif()
      set(key "${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_2}")
      if(key IN_LIST keys_${section})
        message(FATAL_ERROR "${file}:${line_number}: key '${key}' appears twice in [${section}]")
      endif()
      list(APPEND keys_${section} "${key}")
      set(${prefix}_${section}_KEYS "${keys_${section}}" PARENT_SCOPE)
      set(${prefix}_${section}_${key} "${value}" PARENT_SCOPE)
    else()
      message(FATAL_ERROR "${file}:${line_number}: neither a [section] nor key=value: ${line}")
    endif()
  endforeach()
  set(${prefix}_SECTIONS "${sections}" PARENT_SCOPE)
endfunction()
