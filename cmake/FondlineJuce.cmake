# JUCE's modules compiled once, into one static library that every
# non-plug-in target (engine, synthesizer, command line, tests, benchmarks)
# links. Adding a test or a tool therefore never recompiles JUCE.

add_library(fondline_juce STATIC)

target_link_libraries(fondline_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_lto_flags)

target_compile_definitions(fondline_juce
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JUCE_PLUGINHOST_VST=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
    INTERFACE
        $<TARGET_PROPERTY:fondline_juce,COMPILE_DEFINITIONS>)

# VST-2 hosting compiles against Debian's fst headers through the layout
# shim in hosting/vst2shim (see its aeffect.h). fst marks undocumented
# opcodes with #warning, which GCC cannot silence by pragma.
set_source_files_properties(
    ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp
    TARGET_DIRECTORY fondline_juce
    PROPERTIES COMPILE_OPTIONS "-Wno-cpp")
# The application's JACK client, and so its ports, are called "Fondline".
set_source_files_properties(
    ${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    TARGET_DIRECTORY fondline_juce
    PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Fondline\"")
target_include_directories(fondline_juce SYSTEM
    PRIVATE
        ${PROJECT_SOURCE_DIR}/hosting/vst2shim
    INTERFACE
        $<TARGET_PROPERTY:fondline_juce,INCLUDE_DIRECTORIES>)

set_target_properties(fondline_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Debian's JUCE decodes images with the system's libpng and libjpeg.
target_link_libraries(fondline_juce INTERFACE $<LINK_ONLY:juce::pkgconfig_JUCE_IMG_LINUX_DEPS>)
