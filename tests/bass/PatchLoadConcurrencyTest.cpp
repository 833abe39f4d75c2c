// Patches loaded on one thread while blocks are rendered on another: the
// processor's lock keeps every block whole (under the sanitizers a torn
// block would read freed formula nodes).
#include "BassProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace fondline;

TEST (PatchLoadConcurrency, LoadsWhileBlocksRunNeverTearABlock)
{
    BassProcessorHarness harness (Tone::builtInSynthesizer);
    std::atomic<bool> done { false };
    std::atomic<int> loads { 0 };

    std::thread loader (
        [&]
        {
            const char* names[] = { "Heavy Bass Guitar", "Growl Bass FM", "Bass Guitar", "FM superboost" };
            while (! done)
                harness.processor.load (juce::String (names[loads++ % 4]));
        });

    for (int k = 0; k < 400; ++k)
    {
        std::vector<BassProcessorHarness::Timed> input;
        if (k % 10 == 0)
            input.push_back ({ 64, juce::MidiMessage::noteOn (1, 40 + k % 12, 0.8f) });
        if (k % 10 == 5)
            input.push_back ({ 64, juce::MidiMessage::noteOff (1, 40 + (k - 5) % 12) });
        harness.block (input);
        for (int i = 0; i < BassProcessorHarness::blockSize; ++i)
            ASSERT_TRUE (std::isfinite (harness.audio.getSample (0, i))) << "block " << k;
    }

    done = true;
    loader.join();
    EXPECT_GT (loads.load(), 4);
}
