# What `cmake --install` puts where, and the Debian package CPack makes of
# the same. Included after every program target is defined, so that the
# viewer's rules take effect once its targets exist.
#
#   bin/quendal, bin/dovrane, bin/DOVRANE.OVR   the programs; the viewer
#                                               finds its overlay beside it
#   share/quendal/dorvask.hlp                   help pages, fresh settings
#   share/quendal/sample/                       the sample documents
#   share/man/man1/quendal.1, dovrane.1         the manual pages

install(TARGETS quendal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dovrane)
  install(TARGETS dovrane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS dovrane_overlay LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES man/dovrane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET helpfile)
  install(FILES ${CMAKE_BINARY_DIR}/dorvask.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/quendal)
endif()
install(FILES sample/welcome.txt sample/welcome.qdv sample/unicode.txt sample/unicode.qdv
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quendal/sample)
install(FILES man/quendal.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quendal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quendal developers <quendal@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hypertext maker and reader for plain text documents")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quendal turns plain text documents into hypertext link files (.qdv) on an\n80 x 25 colour text screen in the terminal, with keyboard and mouse.\nThe maker, quendal, converts text files, makes links and program buttons,\nfollows them and edits.")
if(TARGET dovrane)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "\nThe reader, dovrane, shows finished link files.")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Printing goes to "lp -o raw" unless QUENDAL_PRINTER says otherwise.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
include(CPack)
