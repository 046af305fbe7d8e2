# Gathers what the web package preloads into OUT: the built art, the charts,
# the sound effects, and the fonts that fonts.ini names, with fonts.ini
# pointing at their place in the package. With PYFTSUBSET the fonts keep only
# the characters the game can draw (ASCII and Latin-1), a twentieth of their size.
# Run as: cmake -DASSETS=... -DOUT=... [-DPYFTSUBSET=...] -DSTAMP=... -P stage_assets.cmake

foreach(var ASSETS OUT STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "stage_assets.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/art ${OUT}/fonts ${OUT}/charts ${OUT}/sounds)

file(GLOB pictures ${ASSETS}/art/*.png ${ASSETS}/art/*.jpg)
file(COPY ${pictures} ${ASSETS}/art/sprites.ini DESTINATION ${OUT}/art)
file(GLOB charts ${ASSETS}/charts/*.ini)
file(COPY ${charts} DESTINATION ${OUT}/charts)
file(GLOB sounds ${ASSETS}/sounds/*.ogg)
file(COPY ${sounds} DESTINATION ${OUT}/sounds)

# The font table, with every file= line moved into the package.
file(STRINGS ${ASSETS}/art/fonts.ini lines)
set(table "")
set(fonts "")
foreach(line IN LISTS lines)
  if(line MATCHES "^file[ \t]*=[ \t]*(.*[^ \t])[ \t]*$")
    set(source ${CMAKE_MATCH_1})
    get_filename_component(font_name ${source} NAME)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${ASSETS}/art/fonts.ini names the font ${source}, which is missing")
    endif()
    list(APPEND fonts ${source})
    set(line "file=/assets/fonts/${font_name}")
  endif()
  string(APPEND table "${line}\n")
endforeach()
file(WRITE ${OUT}/art/fonts.ini "${table}")

list(REMOVE_DUPLICATES fonts)
foreach(source IN LISTS fonts)
  get_filename_component(font_name ${source} NAME)
  if(PYFTSUBSET)
    execute_process(
      COMMAND ${PYFTSUBSET} ${source} --unicodes=U+0020-007E,U+00A0-00FF --output-file=${OUT}/fonts/${font_name}
      RESULT_VARIABLE failed ERROR_VARIABLE errors)
    if(failed)
      message(FATAL_ERROR "pyftsubset could not make a subset of ${source}: ${errors}")
    endif()
  else()
    file(COPY ${source} DESTINATION ${OUT}/fonts)
  endif()
endforeach()
if(NOT PYFTSUBSET)
  message(STATUS "pyftsubset not found (Debian package fonttools): the package carries the whole fonts")
endif()

file(TOUCH ${STAMP})
