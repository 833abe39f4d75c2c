#pragma once

#include "midifx/FondlineAudioProcessor.h"

/** The processor the MIDI-effect plug-in instantiates: the MIDI-effect
    processor with its editor. */
namespace MidiFx
{
class FondlineAudioProcessorWithEditor : public FondlineAudioProcessor
{
public:
    using FondlineAudioProcessor::FondlineAudioProcessor;
};
} // namespace MidiFx
