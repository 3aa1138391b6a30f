# Removes every file the last install wrote, as install_manifest.txt lists
# them, under DESTDIR when it is set (the manifest holds the final paths).
set(manifest "${WPG_BINARY_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "nothing to uninstall: ${manifest} is missing (run the install first)")
endif()
file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
  if(IS_SYMLINK "$ENV{DESTDIR}${file}" OR EXISTS "$ENV{DESTDIR}${file}")
    message(STATUS "Removing $ENV{DESTDIR}${file}")
    file(REMOVE "$ENV{DESTDIR}${file}")
  endif()
endforeach()
