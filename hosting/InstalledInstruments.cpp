/*
 * Lists installed instruments without loading any plug-in code: LV2 instruments from their
 * bundles' metadata, and VST3 bundles and VST-2 files from the folder tree.
 * findInstalledInstruments gathers the LV2 instruments first, then the file-based formats from
 * each format's default folders, and sorts the merged list. findInstrumentFiles also works on its
 * own with any folders. Each entry's identifier is the text createExternalInstrument takes.
 */
#include "InstalledInstruments.h"

#include <algorithm>

namespace fondline
{
namespace
{
void addLv2Instruments (std::vector<InstalledInstrument>& found)
{
#if JUCE_PLUGINHOST_LV2
    // The format reads the standard folders when it is created; LV2_PATH's
    // other folders are read on top of them.
    juce::LV2PluginFormat format;
    // LV2_PATH entries already among the standard folders are skipped so their instruments are not
    // listed twice; empty entries, such as those from doubled colons, are skipped too.
    const auto standard = format.getDefaultLocationsToSearch();
    juce::FileSearchPath folders;
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}), ":", {}))
        if (folder.isNotEmpty() && ! standard.isFileInPath (juce::File (folder), false))
            folders.addIfNotAlreadyThere (juce::File (folder));

    // The descriptions come from the bundles' Turtle files alone.
    for (const auto& uri : format.searchPathsForPlugins (folders, true, false))
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, uri);
        // Types without declared outputs are left out, since createExternalInstrument rejects an
        // instance that has none.
        for (const auto* type : types)
            if (type->isInstrument && type->numOutputChannels > 0)
                found.push_back ({ type->name, "LV2", type->manufacturerName, type->fileOrIdentifier });
    }
#else
    juce::ignoreUnused (found);
#endif
}

/** The maker a VST3 bundle declares in its module information, if it has one. */
juce::String vst3Maker (const juce::File& bundle)
{
    const auto info = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    // A missing file, or one over 1 MiB, gives no maker, so a huge file is never read into memory.
    if (! info.existsAsFile() || info.getSize() > 1024 * 1024)
        return {};

    const auto json = juce::JSON::parse (info.loadFileAsString());
    // A missing key at either level yields an empty string instead of an error.
    return json.getProperty ("Factory Info", {}).getProperty ("Vendor", {}).toString();
}
} // namespace

std::vector<InstalledInstrument> findInstrumentFiles (const juce::FileSearchPath& vst3Folders,
                                                      const juce::FileSearchPath& vst2Folders)
{
    std::vector<InstalledInstrument> found;

    for (int i = 0; i < vst3Folders.getNumPaths(); ++i)
        for (const auto& entry :
             juce::RangedDirectoryIterator (vst3Folders[i], true, "*.vst3", juce::File::findDirectories))
        {
            const auto bundle = entry.getFile();
            // A bundle's own folders are no further bundles.
            if (! bundle.getParentDirectory().getRelativePathFrom (vst3Folders[i]).containsIgnoreCase (".vst3"))
                found.push_back (
                    { bundle.getFileNameWithoutExtension(), "VST3", vst3Maker (bundle), bundle.getFullPathName() });
        }

    // VST-2 files carry no maker, because only loading them would tell.
    for (int i = 0; i < vst2Folders.getNumPaths(); ++i)
        for (const auto& entry : juce::RangedDirectoryIterator (vst2Folders[i], true, "*.so", juce::File::findFiles))
            found.push_back (
                { entry.getFile().getFileNameWithoutExtension(), "VST-2", {}, entry.getFile().getFullPathName() });

    return found;
}

std::vector<InstalledInstrument> findInstalledInstruments()
{
    std::vector<InstalledInstrument> found;
    addLv2Instruments (found);

    // A format that is not built in leaves its folder list empty, so findInstrumentFiles finds
    // nothing for it.
    juce::FileSearchPath vst3Folders, vst2Folders;
#if JUCE_PLUGINHOST_VST3
    vst3Folders = juce::VST3PluginFormat().getDefaultLocationsToSearch();
#endif
#if JUCE_PLUGINHOST_VST
    vst2Folders = juce::VSTPluginFormat().getDefaultLocationsToSearch();
#endif
    const auto files = findInstrumentFiles (vst3Folders, vst2Folders);
    found.insert (found.end(), files.begin(), files.end());

    // compareNatural orders numbers by value, so "Synth 2" comes before "Synth 10". Equal names
    // fall back to the format text, giving LV2, then VST-2, then VST3, and stable_sort keeps
    // complete ties in the order they were found.
    std::stable_sort (found.begin(), found.end(),
                      [] (const auto& a, const auto& b)
                      {
                          const int byName = a.name.compareNatural (b.name);
                          return byName != 0 ? byName < 0 : a.format < b.format;
                      });
    return found;
}
} // namespace fondline
