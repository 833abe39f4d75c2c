# `cmake --install` puts everything where Linux looks for it: the application
# and fondline-cli in bin/, the desktop entry and icon under share/ (manual
# pages and documentation: packaging/CMakeLists.txt), and the plug-in
# bundles where LV2 and VST3 hosts search: lib/lv2 and lib/vst3 under the
# prefix, or ~/.lv2 and ~/.vst3 when the prefix lies in the home folder (a user
# install, e.g. --prefix ~/.local). `cpack -G DEB` packages the same for /usr.

include(GNUInstallDirs)

foreach(program Fondline fondline-cli)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
if(EXISTS ${PROJECT_SOURCE_DIR}/app/fondline.desktop)
    install(FILES ${PROJECT_SOURCE_DIR}/app/fondline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/icons/fondline.svg)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/fondline.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
elseif(EXISTS ${PROJECT_SOURCE_DIR}/resources/icons/fondline.png)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/fondline.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()

if(TARGET fondline_plugin)
    # The bundles are folders written by the build; where they go is decided
    # when installing, from the prefix given then.
    get_target_property(lv2_bundle fondline_plugin_LV2 LIBRARY_OUTPUT_DIRECTORY)
    get_target_property(vst3_bundle fondline_plugin_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    install(CODE "set(FONDLINE_LV2_BUNDLE \"${lv2_bundle}\")\nset(FONDLINE_VST3_BUNDLE \"${vst3_bundle}\")")
    install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/FondlineInstallPlugins.cmake)
endif()

# The package: Depends comes from the libraries the binaries link
# (dpkg-shlibdeps) and from those JUCE opens at run time by name (X11 and its
# extensions for the windows, JACK for the audio), which no tool can see.
set(FONDLINE_MAINTAINER "Fondline maintainers <maintainers@users.noreply.c-seed-78372681.example>"
    CACHE STRING "The package's maintainer, name and address")
set(CPACK_PACKAGE_NAME fondline)
set(CPACK_PACKAGE_VENDOR Fondline)
set(CPACK_PACKAGE_CONTACT "${FONDLINE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time bass-line generator for MIDI keyboards")
# The extended description as the package shows it, lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Fondline plays the bass while you play the keyboard: from the keys you
hold it takes the lowest and sounds it one to five octaves lower, never
below the lowest note you allow. It follows the sustain pedal, hands the
bass over smoothly from one chord to the next and can keep the last bass
note ringing until the next one.

This package holds the standalone application Fondline, which plays the
bass line through its own formula synthesizer, a MIDI output device or an
instrument plug-in (LV2, VST3, VST-2) on ALSA or JACK; Fondline MIDI FX,
the same bass line as an LV2 and VST3 MIDI effect for hosts; and
fondline-cli, which renders the bass line of MIDI files to WAV and MIDI
files without a sound card or a display.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Fondline)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, libxrender1, libjack-jackd2-0 | libjack0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "jackd2 | jackd1")
set(CPACK_GENERATOR DEB)
include(CPack)
