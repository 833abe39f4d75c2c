#include "MainComponent.h"

namespace fondline
{
MainComponent::MainComponent (juce::AudioProcessorPlayer& playerToUse, juce::AudioProcessor& processorToShow)
    : player (playerToUse), processor (processorToShow)
{
    if (auto* editor = processor.createEditorIfNeeded())
    {
        content.reset (editor);
        content->setOpaque (true);
    }
    else
    {
        // Transparent: the window's background shows through.
        content = std::make_unique<juce::Component>();
        content->setSize (standInWidth, standInHeight);
    }

    addAndMakeVisible (*content);

    // No parent yet: the menu bar height comes from the default look-and-feel.
    setSize (content->getWidth(),
             content->getHeight() + juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight());
}

MainComponent::~MainComponent() = default;

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    return content != nullptr && content->keyPressed (key);
}
} // namespace fondline
