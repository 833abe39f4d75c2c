#pragma once

#include "bass/FondlineAudioProcessor.h"

/** The processor the standalone application creates: the bass processor with
    its editor. The editor does not exist yet, so it offers none. */
class FondlineAudioProcessorWithEditor : public FondlineAudioProcessor
{
public:
    using FondlineAudioProcessor::FondlineAudioProcessor;
};
