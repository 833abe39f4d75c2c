# `cmake --install` puts everything where Linux looks for it: the application
# in bin/ with its desktop entry and icon under share/, and the plug-in
# bundles where LV2 and VST3 hosts search: lib/lv2 and lib/vst3 under the
# prefix, or ~/.lv2 and ~/.vst3 when the prefix lies in the home folder (a user
# install, e.g. --prefix ~/.local). `cpack -G DEB` packages the same for /usr.

include(GNUInstallDirs)

if(TARGET Fondline)
    install(TARGETS Fondline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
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

set(CPACK_PACKAGE_NAME fondline)
set(CPACK_PACKAGE_VENDOR Fondline)
set(CPACK_PACKAGE_CONTACT Fondline)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Real-time bass lines from the keys you hold: application and LV2/VST3 MIDI effect")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Fondline)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
