# Warnings are errors for the project's own targets. g++ 12 reports false "maybe uninitialized"
# warnings inside std::optional at -O2 with sanitizers, so that one warning stays off (clang, used
# for fuzzing, has no such option).
function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
                                           $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endfunction()
