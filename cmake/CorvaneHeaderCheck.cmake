# Every public header must compile on its own. The target corvane-header-check builds, for each
# header of a library's header set, a source that includes only that header, with the library's
# usage requirements and the project's warnings. It is not part of the default build.
add_custom_target(corvane-header-check)

function(corvane_check_headers target)
  get_target_property(headers ${target} HEADER_SET)
  set(sources)
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH included ${PROJECT_SOURCE_DIR} ${header})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header-check/${included}.cpp)
    # Rewritten only when the text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include <${included}>\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(${target}_header_check OBJECT EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${target}_header_check PRIVATE ${target})
  corvane_warnings(${target}_header_check)
  add_dependencies(corvane-header-check ${target}_header_check)
endfunction()
