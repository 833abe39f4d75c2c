/*
 * Keeps a hosted external instrument and the window that shows its editor. ExternalPluginOwner
 * swaps the instrument while its processor is briefly detached from the player, so no audio block
 * sees the swap, and it deletes the instrument's editor before the instrument. The window signals
 * that it is closing only by switching its owner's editor button off, which leaves the button's
 * handler to act.
 */
#include "AudioProcessorWithExternalPlugin.h"

namespace fondline
{
ExternalPluginOwner::~ExternalPluginOwner()
{
    if (externalInstance != nullptr)
    {
        // The editor tells its processor it is going, so it must go first.
        delete externalInstance->getActiveEditor();
        externalInstance.reset();
    }
}

std::unique_ptr<juce::AudioPluginInstance>
ExternalPluginOwner::installExternalInstrument (std::unique_ptr<juce::AudioPluginInstance> instrument,
                                                const juce::String& path)
{
    // The player's lock waits for a running block to end; once detached, the
    // processor is released, and with it the instrument that goes.
    auto* attached = player != nullptr ? player->getCurrentProcessor() : nullptr;
    // Only a player that drives this very object is detached. If it drives some other processor,
    // or none, the swap happens without touching the player.
    if (dynamic_cast<ExternalPluginOwner*> (attached) != this)
        attached = nullptr;

    if (attached != nullptr)
        player->setProcessor (nullptr);

    // After the swap, instrument holds the previous one, which goes back to the caller instead of
    // being destroyed here.
    std::swap (externalInstance, instrument);
    externalPluginPath = path;

    if (attached != nullptr)
        player->setProcessor (attached);

    return instrument;
}

//==============================================================================
namespace
{
juce::String instrumentWindowTitle (const ExternalPluginWindowOwner* owner)
{
    const juce::String title = "Plugin Editor";
    // Any missing link gives the bare title, for example for a window built before an instrument
    // is installed.
    if (owner == nullptr || owner->pluginOwner == nullptr || owner->pluginOwner->externalInstance == nullptr)
        return title;
    return title + ": " + owner->pluginOwner->externalInstance->getName();
}
} // namespace

ExternalPluginWindowOwner::ExternalPluginWindow::ExternalPluginWindow (ExternalPluginWindowOwner* windowOwner)
    : juce::DocumentWindow (instrumentWindowTitle (windowOwner), juce::Colour (0xFFFFFFFFu),
                            juce::DocumentWindow::closeButton, true),
      owner (windowOwner)
{
    setUsingNativeTitleBar (true);
}

void ExternalPluginWindowOwner::ExternalPluginWindow::closeButtonPressed()
{
    // The window is not removed here. The toggle goes off with a synchronous notification, so the
    // button's handler runs before this returns; with no button, the press does nothing.
    if (owner != nullptr && owner->editorButton != nullptr)
        owner->editorButton->setToggleState (false, juce::sendNotificationSync);
}

bool ExternalPluginWindowOwner::ExternalPluginWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        closeButtonPressed();
        return true;
    }

    // Other keys, and Escape with a modifier, go unhandled so that the window's parents can still
    // use them.
    return false;
}

//==============================================================================
ExternalPluginWindowOwner::ExternalPluginWindowOwner (juce::Button* button, ExternalPluginOwner* owner)
    : editorButton (button), pluginOwner (owner)
{
}

ExternalPluginWindowOwner::~ExternalPluginWindowOwner()
{
    // Released in the body, before any member is destroyed.
    externalPluginWindow.reset();
}
} // namespace fondline
