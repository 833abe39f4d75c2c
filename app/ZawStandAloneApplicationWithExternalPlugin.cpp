#include "ZawStandAloneApplicationWithExternalPlugin.h"

using MainWindowWithExternalPlugin = ZawStandAloneApplicationWithExternalPlugin::MainWindowWithExternalPlugin;

MainWindowWithExternalPlugin::MainWindowWithExternalPlugin (const juce::String& title,
                                                            ZawStandAloneApplicationWithExternalPlugin* app)
    : MainWindow (title, app), externalPluginOwner (app->externalPluginOwner)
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
