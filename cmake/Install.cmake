# What `cmake --install` puts where: the two programs, the desktop entry, the
# AppStream metadata, the icon, the MIME type of chat files, the manual pages,
# the systemd user unit of the bot, the README and the licence.
#
# Everything is relative to the install prefix (GNUInstallDirs), so any
# prefix and DESTDIR work; the one absolute path inside a file, the program
# in the unit's ExecStart, is written at install time from the prefix in use.

include(GNUInstallDirs)
# Debian and most distributions name the doc folder after the package, in
# lower case; a folder the user chose stays as it is.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/velmochat" CACHE PATH
      "Documentation (DATAROOTDIR/doc/velmochat)" FORCE)
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/velmochat")
  set(CMAKE_INSTALL_FULL_DOCDIR "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}")
endif()

# VELMO_VERSION_TEXT ("4.00b") is set beside project() in CMakeLists.txt.
if(NOT DEFINED VELMO_RELEASE_DATE)
  set(VELMO_RELEASE_DATE "2026-12-12")
endif()

set(VELMO_APPSTREAM_ID "io.github.velmochat.velmochat")
set(VELMO_HOMEPAGE "https://github.com/velmochat/velmochat" CACHE STRING
    "The project's web page, named in the AppStream metadata")
set(VELMO_SCREENSHOT_URL
    "https://raw.githubusercontent.com/velmochat/velmochat/main/docs/velmochat-main-window.png"
    CACHE STRING "The screenshot the AppStream metadata refers to")
set(VELMO_SYSTEMD_USER_UNIT_DIR "lib/systemd/user" CACHE STRING
    "Where the systemd user unit goes, relative to the install prefix")
set(VELMO_ICON_SIZES 16 22 24 32 48 64 128 256)

set(velmo_data ${CMAKE_SOURCE_DIR}/data)
set(velmo_gen ${CMAKE_BINARY_DIR}/install-data)

# --- the programs --------------------------------------------------------------------
if(TARGET velmochat)
  install(TARGETS velmochat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET chat-server)
  # The build keeps the name its tests and scripts use; installed, it gets
  # a name of the program's family.
  install(PROGRAMS $<TARGET_FILE:chat-server> DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME velmochat-server)
  # install(PROGRAMS) does not strip; packages want it stripped like the rest.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velmochat-server\")
    endif()")
endif()

# --- manual pages (gzip -n: the same bytes on every build) -------------------------
find_program(VELMO_GZIP gzip REQUIRED)
set(velmo_man_pages)
foreach(page velmochat.1 velmochat-server.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${velmo_gen}/${page} @ONLY)
  add_custom_command(OUTPUT ${velmo_gen}/${page}.gz
    COMMAND ${VELMO_GZIP} -9nc ${velmo_gen}/${page} > ${velmo_gen}/${page}.gz
    DEPENDS ${velmo_gen}/${page} ${CMAKE_SOURCE_DIR}/man/${page}.in
    COMMENT "Compressing the manual page ${page}" VERBATIM)
  list(APPEND velmo_man_pages ${velmo_gen}/${page}.gz)
endforeach()
add_custom_target(velmo_man_pages ALL DEPENDS ${velmo_man_pages})
install(FILES ${velmo_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- the bot's systemd user unit --------------------------------------------------------
# ExecStart needs the installed program's absolute path, known only when
# installing (cmake --install --prefix, or the package's /usr).
install(CODE "
  file(READ \"${velmo_data}/velmochat-bot@.service.in\" unit)
  string(REPLACE \"@VELMO_UNIT_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
  file(WRITE \"${velmo_gen}/unit/velmochat-bot@.service\" \"\${unit}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VELMO_SYSTEMD_USER_UNIT_DIR}\" TYPE FILE
       FILES \"${velmo_gen}/unit/velmochat-bot@.service\")")

# --- README and licence -----------------------------------------------------------------
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the desktop: entry, metadata, MIME type, icon -------------------------------------
if(VELMO_GUI)
  install(FILES ${velmo_data}/velmochat.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${velmo_data}/velmochat.metainfo.xml.in
                 ${velmo_gen}/${VELMO_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${velmo_gen}/${VELMO_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${velmo_data}/velmochat-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME velmochat.xml)
  install(FILES ${velmo_data}/velmochat.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The bitmap sizes are rendered from the SVG when building.
  find_program(VELMO_RSVG_CONVERT rsvg-convert)
  if(NOT VELMO_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian: librsvg2-bin) renders the program icon; "
                        "scripts/install-deps.sh installs it")
  endif()
  set(velmo_icon_pngs)
  foreach(size ${VELMO_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/velmochat.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
      COMMAND ${VELMO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${velmo_data}/velmochat.svg
      DEPENDS ${velmo_data}/velmochat.svg
      COMMENT "Rendering the ${size}x${size} program icon" VERBATIM)
    list(APPEND velmo_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(velmo_icons ALL DEPENDS ${velmo_icon_pngs})

  # The window's own icon: the same bitmaps, built into the program, so it
  # shows before (and without) an install.
  if(TARGET velmo_ui AND ui_srcs)
    qt6_add_resources(velmo_ui velmo_app_icon PREFIX "/velmochat" BASE ${CMAKE_BINARY_DIR}
                      FILES ${velmo_icon_pngs})
  endif()
endif()

# --- checks of the above (ctest); the package is checked by `make test-package` ---
if(VELMO_TESTS AND VELMO_GUI)
  add_test(NAME install_data COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-install.sh data ${CMAKE_BINARY_DIR})
  add_test(NAME install_tree COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-install.sh tree ${CMAKE_BINARY_DIR})
  set_tests_properties(install_data install_tree PROPERTIES LABELS "install" TIMEOUT 300)
endif()
