# Warnings are errors for the project's own targets. g++ 12 reports false "maybe uninitialized"
# warnings inside std::optional at -O2 with sanitizers, so that one warning stays off.
function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
                                           -Wno-maybe-uninitialized)
endfunction()
