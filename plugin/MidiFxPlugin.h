#pragma once

#include "midifx/MidiFxProcessor.h"
#include "ui/MidiFxEditor.h"

namespace fondline
{
/** The processor the MIDI-effect plug-in instantiates: the MIDI-effect
    processor with its editor. */
class MidiFxPlugin : public MidiFxProcessor
{
public:
    using MidiFxProcessor::MidiFxProcessor;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new MidiFxEditor (*this); }
};
} // namespace fondline
