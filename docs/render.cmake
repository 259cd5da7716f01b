# Renders every picture of docs/ with the programs of a build tree:
#   cmake -DBUILD=<build tree> -DOUT=<folder> -P docs/render.cmake
# The docs target runs it into the source tree's docs/; the docs test into a scratch folder, to
# compare with what is committed.

foreach(var BUILD OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "render.cmake needs -D${var}=...")
  endif()
endforeach()

# The README's stills (seconds of music) and the contact sheet: one capture at the default 60
# frames a second, as a user who runs ombix-capture gets them.
set(stills 25,100,200,236,330,362,425,452,465,500,530,545)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}): ${errors}")
  endif()
  message(STATUS "${what}")
endfunction()

file(MAKE_DIRECTORY ${OUT}/screens ${OUT}/gallery)
run("stills and contact sheet"
    ${BUILD}/ombix-capture --quiet --force --still ${stills} --png-dir ${OUT}/screens
                           --contact-sheet ${OUT}/contact-sheet.png)
run("gallery" ${BUILD}/ombix-gallery ${OUT}/gallery)
run("glyph sheet" ${BUILD}/ombix-glyphsheet ${OUT})
run("sonogram" ${BUILD}/ombix-soundtrack --sonogram ${BUILD}/media/ombix.mp3 ${OUT}/sonogram.png)
# The line renderer's test picture comes with the tests.
if(EXISTS ${BUILD}/lines_glowpicture)
  run("line glow" ${BUILD}/lines_glowpicture 95 ${OUT}/lines-glow.png)
endif()
