#pragma once

#include "GuiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace fondline
{
/** The editor's child component with this name, or null. */
inline juce::Component* childNamed (juce::Component& editor, const juce::String& name)
{
    for (auto* child : editor.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

/** The items of a combo box as "ID text" lines, separators left out. */
inline std::vector<std::string> itemsOf (const juce::ComboBox& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.push_back (std::to_string (box.getItemId (i)) + " " + box.getItemText (i).toStdString());
    return items;
}

/** Prepares a processor as the application's player does. */
inline void prepare (juce::AudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
}

/** Runs one empty block of 512 samples. */
inline void runBlock (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
}

/** Delivers the messages components posted to themselves (asynchronous
    change notifications). */
inline void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace fondline
