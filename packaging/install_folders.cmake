# Run by the install (include()d from install(CODE) rules, where
# CMAKE_INSTALL_PREFIX is the prefix of `cmake --install`, and DESTDIR, when
# set, stages everything under it).

# The folders of the loader module and the Python package for this prefix:
# GdkPixbuf's and Python's own when the prefix is the system's, so viewers
# and `import wpg` find them, else under the prefix. Sets WPG_PIXBUF_DEST
# and WPG_PYTHON_DEST (final paths, without DESTDIR).
function(wpg_resolve_install_folders)
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  if(WPG_PIXBUF_SYSTEM_MODULE_DIR AND prefix STREQUAL WPG_PIXBUF_SYSTEM_PREFIX)
    set(pixbuf "${WPG_PIXBUF_SYSTEM_MODULE_DIR}")
  else()
    set(pixbuf "${prefix}/${WPG_PIXBUF_MODULE_DIR}")
  endif()
  if(WPG_PYTHON_DIR)
    set(python "${WPG_PYTHON_DIR}")
  elseif(WPG_PYTHON)
    execute_process(COMMAND "${WPG_PYTHON}" "${WPG_PACKAGING_DIR}/python_site_dir.py" "${prefix}"
      OUTPUT_VARIABLE python OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT python)
      message(FATAL_ERROR "${WPG_PYTHON} cannot say where its packages go under ${prefix}")
    endif()
  else()
    set(python "lib/python3/dist-packages")
  endif()
  get_filename_component(python "${python}" ABSOLUTE BASE_DIR "${prefix}")
  set(WPG_PIXBUF_DEST "${pixbuf}" PARENT_SCOPE)
  set(WPG_PYTHON_DEST "${python}" PARENT_SCOPE)
endfunction()

# Before anything is written: every folder on the way to FOLDER... that
# does not exist yet (the prefix and above too, under DESTDIR or not), so the
# uninstall removes only folders this install made. Sets WPG_NEW_FOLDERS
# (final paths).
function(wpg_note_new_folders)
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  set(new "")
  foreach(folder IN LISTS ARGN)
    get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${prefix}")
    while(NOT IS_DIRECTORY "$ENV{DESTDIR}${folder}" AND NOT folder STREQUAL "/")
      list(APPEND new "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES new)
  set(WPG_NEW_FOLDERS "${new}" PARENT_SCOPE)
endfunction()

# After the last file: the record the uninstall reads beside the manifest,
# the staging folder (absolute) on its first line, then the new folders.
function(wpg_write_install_record record)
  set(destdir "$ENV{DESTDIR}")
  if(destdir)
    get_filename_component(destdir "${destdir}" ABSOLUTE)
  endif()
  string(REPLACE ";" "\n" folders "${WPG_NEW_FOLDERS}")
  file(WRITE "${record}" "DESTDIR=${destdir}\n${folders}\n")
endfunction()
