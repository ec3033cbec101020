# The Debian package: cmake --build BUILD --target package (or ./run package) writes
# BUILD/vecballs_VERSION_ARCH.deb. Its library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the vecballs authors")
set(CPACK_PACKAGE_CONTACT "vecballs maintainers <maintainers@vecballs.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MS-DOS demo of shaded vector balls, ported to a modelled PC")
# CPack puts the summary first and indents each line of this one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Shaded balls form words and numbers, rise into view and turn in three
dimensions while the lower sixth of the screen mirrors the picture upside
down. Colour ramps cycle, a title logo rolls up over fading-in blue bands, a
text types itself into the bottom line, and a four-channel module plays.
.
The program runs on a model of the PC it was written for: VGA, timer,
keyboard controller, DMA controller and Sound Blaster. The package holds the
window front end (vecballs), a front end that records pictures and sound on
a virtual clock (vecballs-headless), and a module player (modplay).")
# The programs live in /usr/bin, beside the module player, not in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}_${PROJECT_VERSION}")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
