#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace fondline
{
class ExternalPluginWindowOwner;

/** Mix-in of the standalone's bass processor: holds the hosted external
    instrument. The processor feeds it the bass line in tone 2 and renders it
    into externalBuffer; the instrument is swapped on the message thread only
    while the processor is detached from the audio callback. */
class ExternalPluginOwner
{
public:
    ExternalPluginOwner() = default;

    /** Deletes the instrument's active editor first, then the instrument. */
    virtual ~ExternalPluginOwner();

    /** The editor side that owns the instrument's editor window, or null. */
    virtual ExternalPluginWindowOwner* GetExternalPluginWindowOwner() = 0;

    /** True when the processor's tone is 2 (external instrument). */
    virtual bool IsExternalPluginSelected() const = 0;

    /** Makes instrument the hosted instrument, identified by path, and hands
        back the previous one. While the processor is attached to player, it
        is detached for the swap, so that no block runs meanwhile, and attached
        again, so that the player prepares it, and with it the new instrument,
        at the device's rate and block size. The caller closes the previous
        instrument's editor, then deletes it. Message thread only. */
    std::unique_ptr<juce::AudioPluginInstance>
    installExternalInstrument (std::unique_ptr<juce::AudioPluginInstance> instrument, const juce::String& path);

    /** The player that drives the processor, not owned; none until the
        application gives it. */
    juce::AudioProcessorPlayer* player = nullptr;

    std::unique_ptr<juce::AudioPluginInstance> externalInstance;
    juce::String externalPluginPath;
    juce::AudioBuffer<float> externalBuffer;

private:
    JUCE_DECLARE_NON_COPYABLE (ExternalPluginOwner)
};

/** Mix-in of the processor's editor: holds the window that shows the
    instrument's own editor while the editor's "PLUGIN EDITOR" toggle is on. */
class ExternalPluginWindowOwner
{
public:
    /** The window titled "Plugin Editor: " and the instrument's name: white,
        close button only, native title bar. Escape without modifiers closes
        it like its close button, which switches the owner's editor button
        off. */
    class ExternalPluginWindow : public juce::DocumentWindow
    {
    public:
        explicit ExternalPluginWindow (ExternalPluginWindowOwner* owner);

        void closeButtonPressed() override;
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        ExternalPluginWindowOwner* owner;

        JUCE_DECLARE_NON_COPYABLE (ExternalPluginWindow)
    };

    ExternalPluginWindowOwner (juce::Button* editorButton = nullptr, ExternalPluginOwner* pluginOwner = nullptr);

    /** Releases the window (and with it the instrument's editor). */
    virtual ~ExternalPluginWindowOwner();

    /** Selects the external instrument as tone and lets the user choose one. */
    virtual void SetToneIsExternalPlugin() = 0;

    juce::Button* editorButton = nullptr;
    ExternalPluginOwner* pluginOwner = nullptr;
    std::unique_ptr<ExternalPluginWindow> externalPluginWindow;

private:
    JUCE_DECLARE_NON_COPYABLE (ExternalPluginWindowOwner)
};
} // namespace fondline
