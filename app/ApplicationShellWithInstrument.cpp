#include "ApplicationShellWithInstrument.h"

#include "StaleTemporaryFiles.h"

#include "hosting/ExternalInstrumentLoader.h"

namespace fondline
{
namespace
{
/** A side file larger than this is no instrument state of ours. */
constexpr juce::int64 maximumStateSize = 64 * 1024 * 1024;
} // namespace

juce::File ApplicationShellWithInstrument::GetExternalPluginStateInformationFile()
{
    const auto options = getSettingsOptions();
    return options.getDefaultFile().getSiblingFile (options.applicationName + "_external_plugin_state_information");
}

juce::String ApplicationShellWithInstrument::restoreExternalInstrument()
{
    removeStaleTemporaryFilesOf (GetExternalPluginStateInformationFile(), true);

    if (externalPluginOwner == nullptr || ! externalPluginOwner->IsExternalPluginSelected())
        return {};

    const auto path = getSettings().getValue (externalPluginRef);
    if (path.isEmpty())
        return {};

    juce::String error;
    auto instrument = createExternalInstrument (path, error);
    if (instrument == nullptr)
        return juce::translate ("The instrument could not be restored: ") + error;

    // The bytes go to the instrument as they were saved; an empty or
    // unreadable file gives it none, and it keeps its own defaults.
    const auto stateFile = GetExternalPluginStateInformationFile();
    juce::MemoryBlock state;
    if (stateFile.existsAsFile() && stateFile.getSize() <= maximumStateSize)
        if (! stateFile.loadFileAsData (state))
            state.reset();
    if (! state.isEmpty())
        instrument->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    externalPluginOwner->externalInstance = std::move (instrument);
    externalPluginOwner->externalPluginPath = path;
    return {};
}

juce::String ApplicationShellWithInstrument::saveExternalInstrument()
{
    if (externalPluginOwner == nullptr || externalPluginOwner->externalInstance == nullptr)
        return {};

    getSettings().setValue (externalPluginRef, externalPluginOwner->externalPluginPath);

    juce::MemoryBlock state;
    externalPluginOwner->externalInstance->getStateInformation (state);

    const auto stateFile = GetExternalPluginStateInformationFile();
    if (state.isEmpty())
    {
        if (stateFile.existsAsFile() && ! stateFile.deleteFile())
            return juce::translate ("The old instrument state could not be removed: ") + stateFile.getFullPathName();
        return {};
    }

    // Written beside it and moved over it: the state saved last time stays
    // whole until the new one is.
    stateFile.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (stateFile, juce::TemporaryFile::useHiddenFile);
    if (! temporary.getFile().replaceWithData (state.getData(), state.getSize())
        || ! temporary.overwriteTargetFileWithTemporary())
        return juce::translate ("The instrument state could not be written: ") + stateFile.getFullPathName();

    return {};
}

using MainWindowWithExternalPlugin = ApplicationShellWithInstrument::MainWindowWithExternalPlugin;

MainWindowWithExternalPlugin::MainWindowWithExternalPlugin (const juce::String& title,
                                                            ApplicationShellWithInstrument* app)
    : MainWindow (title, *app, *app), externalPluginOwner (app->externalPluginOwner)
{
}

void MainWindowWithExternalPlugin::addSpecificsItems (juce::PopupMenu& menu)
{
    menu.addItem (choosePluginItem, juce::translate ("choose a plugin instrument..."));
}

void MainWindowWithExternalPlugin::menuItemSelected (int itemId, int menuIndex)
{
    if (itemId != choosePluginItem)
        return MainWindow::menuItemSelected (itemId, menuIndex);

    // The editor that owns the instrument's window chooses; until the
    // processor shows such an editor there is nothing to choose with.
    if (externalPluginOwner != nullptr)
        if (auto* windowOwner = externalPluginOwner->GetExternalPluginWindowOwner())
            windowOwner->SetToneIsExternalPlugin();
}
} // namespace fondline
