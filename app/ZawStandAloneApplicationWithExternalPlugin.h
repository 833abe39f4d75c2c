#pragma once

#include "MainWindow.h"

#include "hosting/AudioProcessorWithExternalPlugin.h"

/** The shell of an application whose processor can host an external
    instrument: its main window offers "choose a plugin instrument...". */
class ZawStandAloneApplicationWithExternalPlugin : public ZawStandAloneApplication
{
public:
    /** The main window with the instrument chooser item. */
    class MainWindowWithExternalPlugin : public MainWindow
    {
    public:
        MainWindowWithExternalPlugin (const juce::String& title, ZawStandAloneApplicationWithExternalPlugin* app);

        void addSpecificsItems (juce::PopupMenu& menu) override;
        void menuItemSelected (int itemId, int menuIndex) override;

        /** The processor's instrument owner, not owned. */
        ExternalPluginOwner* externalPluginOwner;
    };

    static constexpr const char* externalPluginRef = "externalPluginPath";

    /** The processor's instrument owner, set by the product once it has
        created its processor; not owned. */
    ExternalPluginOwner* externalPluginOwner = nullptr;
};
