# Only the owner of extended arithmetic (calc/extended.*, calc/soft_extended.*)
# may depend on how a processor keeps an extended number. In the program's
# core (calc/, output/, command/) every other file must not
#   * name long double, its macros (LDBL_...) or __float80, nor write a
#     long double literal (1.5L, 1e3L): the type is ext::Ext;
#   * copy a number's bytes: no memcpy from an object's address, no
#     bit_cast, no reinterpret_cast, no sizeof(Ext).
#
#   cmake -DSOURCE_DIR=<tree> -P extended_owner_probe.cmake
set(forbidden
  "long[ \t]+double"
  "LDBL_"
  "__float80"
  "[0-9]\\.[0-9]*([eE][-+]?[0-9]+)?[lL][^a-zA-Z0-9_]"
  "[0-9][eE][-+]?[0-9]+[lL][^a-zA-Z0-9_]"
  "memcpy\\([^)]*&"
  "bit_cast"
  "reinterpret_cast"
  "sizeof[ \t]*\\(?[ \t]*(ext::)?Ext[^a-zA-Z0-9_]")
set(found "")
foreach(dir calc output command)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  foreach(f ${files})
    get_filename_component(name ${f} NAME_WE)
    if(dir STREQUAL "calc" AND (name STREQUAL "extended" OR name STREQUAL "soft_extended"))
      continue()
    endif()
    # One list element per line: semicolons and brackets, which CMake's
    # lists take for separators and groups, become other characters.
    file(READ ${f} content)
    string(REPLACE ";" "," content "${content}")
    string(REPLACE "[" "{" content "${content}")
    string(REPLACE "]" "}" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(n 0)
    foreach(line IN LISTS lines)
      math(EXPR n "${n} + 1")
      foreach(pattern ${forbidden})
        if(line MATCHES "${pattern}")
          file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
          string(APPEND found "${rel}:${n}: ${line}\n")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Outside calc/extended.h and calc/soft_extended.*, code depends on the extended format:\n${found}")
endif()
