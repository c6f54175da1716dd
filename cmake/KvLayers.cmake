# The program's layers, each a static library: calc -> output -> command ->
# app, and command -> solver -> plots for the tool kvarnis-nec. A layer's
# headers are reachable only as "<layer>/<name>.h" through an include root of
# its own, a folder in the build tree that holds a link to that layer's folder
# and nothing else. A target sees the roots of the layers it links and no
# others, so a header of a layer above fails to build.
function(kv_layer target dir)
  set(root ${CMAKE_BINARY_DIR}/layers/${dir})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  kv_warnings(${target})
endfunction()

# The program's own layers (calc, output, command) decide every arithmetic
# error by testing operands and results (calc/extended.h) and never read
# errno, so the math functions need not set it.
function(kv_program_arithmetic target)
  target_compile_options(${target} PRIVATE -fno-math-errno)
endfunction()
