# Warnings are errors for the project's own targets. g++ 12 reports false "maybe uninitialized",
# "restrict" and "string operation overread/overflow" warnings inside the standard library at -O2
# and -O3 (inlined std::optional, std::string and std::copy), so those stay off for g++; the
# sanitizer builds check the same ground. Clang, used for fuzzing, keeps them all.
function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized -Wno-restrict -Wno-stringop-overread -Wno-stringop-overflow>
    # The typed plugin bases add handlers for a client type beside the interface's on purpose; g++
    # does not warn about that either.
    $<$<CXX_COMPILER_ID:Clang>:-Wno-overloaded-virtual>)
endfunction()
