# Install-time half of the plug-in install rules (see FondlineInstall.cmake):
# copies the LV2 and VST3 bundles FONDLINE_LV2_BUNDLE and FONDLINE_VST3_BUNDLE
# where hosts search, stripped when the install strips.

set(home "$ENV{HOME}")
if(home AND NOT home STREQUAL "/" AND CMAKE_INSTALL_PREFIX MATCHES "^${home}(/|$)")
    set(lv2_folder "${home}/.lv2")
    set(vst3_folder "${home}/.vst3")
else()
    set(lv2_folder "${CMAKE_INSTALL_PREFIX}/lib/lv2")
    set(vst3_folder "${CMAKE_INSTALL_PREFIX}/lib/vst3")
endif()

foreach(pair "${FONDLINE_LV2_BUNDLE}|${lv2_folder}" "${FONDLINE_VST3_BUNDLE}|${vst3_folder}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 bundle)
    list(GET pair 1 folder)
    get_filename_component(name "${bundle}" NAME)

    # A bundle from an earlier version may hold files this one no longer has.
    file(REMOVE_RECURSE "$ENV{DESTDIR}${folder}/${name}")
    file(INSTALL "${bundle}" DESTINATION "${folder}" USE_SOURCE_PERMISSIONS)

    if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB_RECURSE binaries "$ENV{DESTDIR}${folder}/${name}/*.so")
        foreach(binary IN LISTS binaries)
            execute_process(COMMAND strip --strip-unneeded "${binary}" RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "cannot strip ${binary}")
            endif()
        endforeach()
    endif()
endforeach()
