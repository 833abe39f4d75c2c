/*
 * Fuzz entry functions, each feeding arbitrary bytes into one input path and aborting when a
 * stated property fails. The paths are MIDI file parsing, patch text round trips, patch and state
 * loading followed by a played key, and formula compilation and evaluation. The processor targets
 * share playKey, which prepares the processor and sends a note-on and then a note-off in two
 * blocks. It checks every output sample and then releases resources.
 */
#include "FuzzTargets.h"

#include "bass/BassProcessor.h"
#include "midifx/MidiFxProcessor.h"
#include "synth/formula/CompiledFormula.h"
#include "synth/patch/PatchText.h"
#include "tools/MidiPerformance.h"

#include <cstdlib>
#include <string>

namespace fondline
{
namespace FuzzTargets
{
namespace
{
void require (bool promise)
{
    // abort ends the process, which libFuzzer reports as a crash for the current input.
    if (! promise)
        std::abort();
}

/** Plays a key for one block and lets it go in the next, as a host would. */
void playKey (juce::AudioProcessor& processor, double rate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    for (const bool pressed : { true, false })
    {
        audio.clear();
        midi.clear();
        // The key event sits mid-block, so samples both before and after it are rendered.
        midi.addEvent (pressed ? juce::MidiMessage::noteOn (1, 40, static_cast<juce::uint8> (100))
                               : juce::MidiMessage::noteOff (1, 40),
                       blockSize / 2);
        processor.processBlock (audio, midi);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                require (std::abs (audio.getSample (channel, i)) <= 1.0f);
    }
    processor.releaseResources();
}
} // namespace

void midiFile (const uint8_t* data, size_t size)
{
    juce::String error;
    const auto performance = MidiPerformance::parse (data, size, error);
    if (! performance)
    {
        // A rejected file must come with an explanation.
        require (error.isNotEmpty());
        return;
    }

    for (const auto& event : performance->events)
    {
        require (event.seconds >= 0.0 && event.seconds <= MidiPerformance::maxSeconds);
        require (performance->tempoMap.nearestTick (event.seconds) >= 0);
    }
}

void patchText (const uint8_t* data, size_t size)
{
    juce::MemoryBlock binary;
    juce::String error, text;
    if (PatchText::toBinary (data, size, binary, error))
    {
        // Text made from an accepted binary must convert again, and that second binary must give
        // back exactly the same text.
        require (PatchText::toText (binary.getData(), binary.getSize(), text, error));
        juce::MemoryBlock again;
        require (PatchText::toBinary (text, again, error));
        juce::String textAgain;
        require (PatchText::toText (again.getData(), again.getSize(), textAgain, error));
        require (textAgain == text);
    }

    // The same bytes as a binary patch, as `patch dump` reads it.
    text.clear();
    // The result is ignored; this call only has to survive arbitrary bytes.
    PatchText::toText (data, size, text, error);
}

void patchLoader (const uint8_t* data, size_t size)
{
    // The synthesizer's random start phases: the same input plays the same way.
    std::srand (1);
    BassProcessor processor (true, true, {}, Tone::midiOutput, 0, 40, nullptr, false);
    processor.EquasynAudioProcessor::loadPatch (data, static_cast<int> (size));
    // This replaces the MIDI output tone the processor was built with, so the key below is
    // rendered by the built-in synthesizer with the loaded patch.
    processor.setSettingAtOnce (&BassLineEngine::Settings::tone, Tone::builtInSynthesizer);
    playKey (processor, 44100.0, 256);
}

void bassState (const uint8_t* data, size_t size)
{
    // It is seeded again for each input, so playback repeats, as in patchLoader.
    std::srand (1);
    BassProcessor processor (true, true, {}, Tone::midiOutput, 0, 40, nullptr, false);
    processor.setStateInformation (data, static_cast<int> (size));
    playKey (processor, 48000.0, 128);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
}

void midiFxState (const uint8_t* data, size_t size)
{
    MidiFxProcessor processor;
    processor.setStateInformation (data, static_cast<int> (size));
    playKey (processor, 44100.0, 64);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // Whatever state was loaded, the saved block must have this fixed size.
    require (saved.getSize() == 32);
}

void formula (const uint8_t* data, size_t size)
{
    static EquasynAudioProcessor synth;
    // The static initialiser prepares the synthesizer on the first input only, and later inputs
    // reuse it.
    static const bool prepared = (synth.prepareToPlay (44100.0, 512), true);
    juce::ignoreUnused (prepared);

    const std::string text (reinterpret_cast<const char*> (data), size);
    const juce::ScopedLock lock (synth);
    CompiledFormula compiled (text.c_str(), &synth.voice);
    // A formula with no result flags set is not evaluated.
    if (compiled.resultFlags == 0)
        return;

    const int blockSize = synth.voice.getInternalBlockSize();
    // These are fixed inputs for one internal block: 440 Hz at full velocity.
    std::fill (synth.voice.buffers.frequency, synth.voice.buffers.frequency + blockSize, 440.0);
    std::fill (synth.voice.buffers.velocity, synth.voice.buffers.velocity + blockSize, 1.0);
    compiled.allocateBlocks (0);
    compiled.evaluate (0, blockSize);
}
} // namespace FuzzTargets
} // namespace fondline
