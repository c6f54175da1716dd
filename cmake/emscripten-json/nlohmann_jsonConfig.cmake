# Debian's nlohmann-json (header-only) for the WebAssembly build, seen alone:
# its own package file would put /usr/include on the include path, whose C
# library headers are not emscripten's.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_kv_json_root ${CMAKE_BINARY_DIR}/nlohmann-json-include)
  file(MAKE_DIRECTORY ${_kv_json_root})
  file(CREATE_LINK /usr/include/nlohmann ${_kv_json_root}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_kv_json_root})
endif()
