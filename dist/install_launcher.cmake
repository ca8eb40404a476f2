# Run by `cmake --install`: writes the launcher, the desktop entry and the metainfo
# for the prefix being installed to, then installs them (DESTDIR applies, and the
# files go into the install manifest like every other).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(out "${SHOW_DIST_BINARY}/for-prefix")
# The desktop entry's Exec line splits at spaces unless the path is quoted.
set(launcher "${prefix}/games/${SHOW_PACKAGE}")
if(launcher MATCHES "[ \t\"'\\\\<>~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" launcher "${launcher}")
  set(launcher "\"${launcher}\"")
endif()
configure_file("${SHOW_DIST_SOURCE}/launcher.sh.in" "${out}/${SHOW_PACKAGE}" @ONLY)
configure_file("${SHOW_DIST_SOURCE}/${SHOW_PACKAGE}.desktop.in" "${out}/${SHOW_PACKAGE}.desktop" @ONLY)
configure_file("${SHOW_DIST_SOURCE}/${SHOW_PACKAGE}.metainfo.xml.in" "${out}/${SHOW_PACKAGE}.metainfo.xml" @ONLY)
file(INSTALL DESTINATION "${prefix}/games" TYPE PROGRAM FILES "${out}/${SHOW_PACKAGE}")
file(INSTALL DESTINATION "${prefix}/share/applications" TYPE FILE FILES "${out}/${SHOW_PACKAGE}.desktop")
file(INSTALL DESTINATION "${prefix}/share/metainfo" TYPE FILE FILES "${out}/${SHOW_PACKAGE}.metainfo.xml")
