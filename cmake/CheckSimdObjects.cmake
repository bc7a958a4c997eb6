# Fails when an object of vector bodies defines a global or weak symbol other
# than its own entry points (namespace simd_<set>): an inline function
# compiled there with wider instructions could otherwise be chosen by the
# linker for every caller.
foreach(obj ${OBJECTS})
  execute_process(COMMAND ${NM} -C --defined-only --extern-only ${obj}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${obj}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line ${lines})
    if(line STREQUAL "")
      continue()
    endif()
    # Entry points live in namespace simd_sse2/simd_ssse3/simd_avx2 and are
    # strong text symbols; everything else must have internal linkage.
    if(line MATCHES " [T] .*::simd_(sse2|ssse3|avx2)::")
      continue()
    endif()
    if(line MATCHES " [a-z] ")
      continue()
    endif()
    # The weak reference to the C++ personality routine, which a body that
    # calls out (and so may be unwound through) carries: one and the same
    # pointer in every object, no code.
    if(line MATCHES " V DW\\.ref\\.__gxx_personality_v0$")
      continue()
    endif()
    list(APPEND bad "${obj}: ${line}")
  endforeach()
endforeach()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "vector bodies export symbols other than their entry points:\n${bad}")
endif()
