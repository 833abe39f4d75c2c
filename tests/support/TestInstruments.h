#pragma once

// The real instruments the hosting and application tests play: Kars as LV2
// and VST-2 (Debian's dpf-plugins-lv2 and dpf-plugins-vst), JX10 as LV2
// (mda-lv2), and the VST3 sine built from tests/hosting/sine. A test target
// that uses them defines FONDLINE_TEST_SINE_VST3 as the sine bundle's path.

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>

namespace fondline
{
struct Instrument
{
    const char* label;       ///< test name suffix
    juce::String identifier; ///< what createExternalInstrument is given
    juce::String installed;  ///< a file that exists when the plug-in is installed
    const char* source;      ///< where it comes from, for the skip message
    bool deterministic;      ///< two fresh instances render the same samples for the same MIDI
    bool hasEditor;          ///< offers an editor of its own
};

inline const Instrument testInstruments[] = {
    { "KarsLv2", "http://distrho.sf.net/plugins/Kars", "/usr/lib/lv2/Kars.lv2/manifest.ttl",
      "Debian package dpf-plugins-lv2", false, false },
    { "KarsVst2", "/usr/lib/vst/Kars-vst.so", "/usr/lib/vst/Kars-vst.so", "Debian package dpf-plugins-vst", false,
      false },
    { "MdaJx10Lv2", "http://drobilla.net/plugins/mda/JX10", "/usr/lib/lv2/mda.lv2/manifest.ttl",
      "Debian package mda-lv2", true, false },
    { "TestSineVst3", FONDLINE_TEST_SINE_VST3, FONDLINE_TEST_SINE_VST3, "built from tests/hosting/sine", true, true },
};

inline void PrintTo (const Instrument& instrument, std::ostream* out)
{
    *out << instrument.label;
}

inline bool isInstalled (const Instrument& instrument)
{
    return instrument.installed.isNotEmpty() && juce::File (instrument.installed).exists();
}

inline std::string absentReason (const Instrument& instrument)
{
    return std::string (instrument.label) + " is not installed (" + instrument.source + ")";
}
} // namespace fondline
