# Warnings for our own targets only; third-party code is never built with them.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
endfunction()
