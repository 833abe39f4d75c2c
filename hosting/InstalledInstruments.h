#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace fondline
{
/** An instrument found installed on the machine, as the chooser lists it. */
struct InstalledInstrument
{
    juce::String name;
    juce::String format;     ///< "LV2", "VST3" or "VST-2"
    juce::String maker;      ///< empty when only loading the plug-in would tell
    juce::String identifier; ///< what createExternalInstrument takes
};

/** The instruments installed in the standard folders: LV2 instruments
    (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2 and LV2_PATH) with their names and
    makers from their metadata, VST3 bundles (~/.vst3, /usr/lib/vst3,
    /usr/local/lib/vst3) and VST-2 files (VST_PATH, or /usr/lib/vst,
    /usr/local/lib/vst, ~/.vst) by their names. No plug-in's code is loaded,
    so a broken plug-in cannot take the program down: it fails, with its
    reason, only when it is chosen. Sorted by name, then format. Touches no
    audio state; call it on any one thread at a time. */
std::vector<InstalledInstrument> findInstalledInstruments();

/** The VST3 bundles and VST-2 files in the given folders (searched
    recursively), named after their files. */
std::vector<InstalledInstrument> findInstrumentFiles (const juce::FileSearchPath& vst3Folders,
                                                      const juce::FileSearchPath& vst2Folders);
} // namespace fondline
