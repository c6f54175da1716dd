# Install rules shared by the program, the tool and the package.

# kv_program(<target> <destination>): the program <target> installed into
# <destination> (relative to the prefix) and built into the same folder under
# the build folder, so that a build is laid out as an installation:
# kv_program(kvarnis-nec ${CMAKE_INSTALL_BINDIR}) gives build/bin/kvarnis-nec
# and <prefix>/bin/kvarnis-nec.
function(kv_program target destination)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${destination})
  install(TARGETS ${target} RUNTIME DESTINATION ${destination})
endfunction()

# kv_install_compressed(<file> <destination>): installs <file> (relative to the
# calling folder's source, or absolute) as <file name>.gz, compressed the way
# Debian's policy asks for man pages and changelogs (gzip -9, no name or time
# stamp, so the package is reproducible).
function(kv_install_compressed file destination)
  get_filename_component(source ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name ${file} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9 -n -c ${source} > ${compressed}
    DEPENDS ${source} VERBATIM)
  string(MAKE_C_IDENTIFIER "kv_gz_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

# kv_install_man_page(<page>): a man page beside the calling CMakeLists.txt,
# e.g. kvarnis.1, into the section its name ends with.
function(kv_install_man_page page)
  string(REGEX MATCH "[0-9]$" section "${page}")
  kv_install_compressed(${page} ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# kv_install_check_program(): the desktop entry of the check and drawing
# program kvarnis-check (which check/ installs with its man page), its icon,
# AppStream metadata and the .maa
# file type (so a file manager opens a saved model in it). Called once every
# folder is added; a build without the program installs none of them, so that
# no menu entry names a command the package lacks.
function(kv_install_check_program)
  if(NOT TARGET kvarnis-check)
    return()
  endif()
  set(dir ${PROJECT_SOURCE_DIR}/packaging/check)
  install(FILES ${dir}/kvarnis-check.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${dir}/kvarnis-check.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${dir}/io.github.kvarnis.KvarnisCheck.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${dir}/kvarnis-maa.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
endfunction()
