# Plug-ins are built by juce_add_plugin, which compiles JUCE's modules into the
# plug-in's own shared-code library with the plug-in's settings (JucePlugin_*,
# JUCE_STANDALONE_APPLICATION=0). fondline_juce, configured for applications,
# must therefore never be linked into a plug-in: the project's libraries are
# compiled into it from their own source lists instead, once per plug-in.

# The JUCE settings every plug-in of the project shares.
function(fondline_plugin_juce_settings target)
    target_compile_definitions(${target} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_processors
        PUBLIC
            juce::juce_recommended_config_flags)
endfunction()

# Compiles the sources of the given project libraries into a plug-in's shared
# code, with the project's warnings and JUCE's headers as system headers, as
# every other target sees them.
function(fondline_add_library_sources target)
    set(sources)
    foreach(library IN LISTS ARGN)
        get_target_property(library_sources ${library} SOURCES)
        get_target_property(library_folder ${library} SOURCE_DIR)
        foreach(source IN LISTS library_sources)
            if(NOT IS_ABSOLUTE "${source}")
                set(source "${library_folder}/${source}")
            endif()
            list(APPEND sources "${source}")
        endforeach()
    endforeach()

    target_sources(${target} PRIVATE ${sources})
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "$<TARGET_PROPERTY:fondline_warnings,INTERFACE_COMPILE_OPTIONS>")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
endfunction()
