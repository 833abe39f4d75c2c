#pragma once

#include "ApplicationShell.h"
#include "MainWindow.h"

#include "hosting/AudioProcessorWithExternalPlugin.h"

namespace fondline
{
/** The shell of an application whose processor can host an external
    instrument: its main window offers "choose a plugin instrument...", and
    the instrument is kept across runs, its identifier in the settings key
    "externalPluginPath" and its state, the bytes it gives, unchanged, in a
    side file beside the settings file. */
class ApplicationShellWithInstrument : public ApplicationShell
{
public:
    /** The main window with the instrument chooser item. */
    class MainWindowWithExternalPlugin : public MainWindow
    {
    public:
        MainWindowWithExternalPlugin (const juce::String& title, ApplicationShellWithInstrument* app);

        void addSpecificsItems (juce::PopupMenu& menu) override;
        void menuItemSelected (int itemId, int menuIndex) override;

        /** The processor's instrument owner, not owned. */
        ExternalPluginOwner* externalPluginOwner;
    };

    static constexpr const char* externalPluginRef = "externalPluginPath";

    /** The side file with the instrument's state:
        "Fondline_external_plugin_state_information" beside the settings file. */
    static juce::File GetExternalPluginStateInformationFile();

    /** When the processor's tone is the external instrument, creates the
        instrument the settings name and gives it the side file's bytes, before
        the processor is first prepared. Returns why it failed in one line,
        empty when it did not (or there was nothing to restore); the processor
        then has no instrument. */
    juce::String restoreExternalInstrument();

    /** With an instrument loaded: writes its state to the side file (through a
        hidden temporary file moved over it; no side file when the state is
        empty) and its identifier to the settings. Without one, touches
        neither. Returns why the side file could not be written, or empty. */
    juce::String saveExternalInstrument();

    /** The processor's instrument owner, set by the product once it has
        created its processor; not owned. */
    ExternalPluginOwner* externalPluginOwner = nullptr;
};
} // namespace fondline
