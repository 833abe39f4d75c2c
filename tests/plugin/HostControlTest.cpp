// The MIDI effect as hosts control it: its three settings as host parameters,
// changes from the host, the editor and a restored state, and what happens
// when the host stops it. Driven directly, without a plug-in wrapper.

#include "tests/engine/MidiFxHarness.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace fondline;

using namespace MidiEvents;

namespace
{
float valueOf (const SettingParameter& parameter, const juce::String& choice)
{
    return parameter.getValueForText (choice);
}

SettingParameter* findSetting (MidiFxProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return dynamic_cast<SettingParameter*> (parameter);
    return nullptr;
}

/** A host's play head whose transport the test starts and stops. */
struct Transport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = false;
};

/** The pitches the output left sounding: a note-on starts its pitch (again,
    if it is struck again), a note-off of that pitch ends it. */
struct SoundingNotes
{
    void add (const Lines& lines)
    {
        for (const auto& line : lines)
        {
            int note = 0;
            if (std::sscanf (line.c_str(), "on %d", &note) == 1)
                pitches.insert (note);
            else if (std::sscanf (line.c_str(), "off %d", &note) == 1)
                pitches.erase (note);
        }
    }

    int total() const { return static_cast<int> (pitches.size()); }

    std::set<int> pitches;
};
} // namespace

TEST (HostParameters, ThreeSettingsWithTheirChoicesAndDefaults)
{
    MidiFxProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 3);

    EXPECT_EQ (parameters[0]->getName (100), "octave");
    EXPECT_EQ (parameters[0]->getAllValueStrings(), (juce::StringArray { "-1", "-2", "-3", "-4", "-5" }));
    EXPECT_EQ (parameters[0]->getCurrentValueAsText(), "-1");

    EXPECT_EQ (parameters[1]->getName (100), "lowest note");
    EXPECT_EQ (parameters[1]->getAllValueStrings().joinIntoString (" "),
               "B-1 C0 C#0 D0 D#0 E0 F0 F#0 G0 G#0 A0 A#0 B0 C1 C#1 D1 D#1 E1 F1");
    EXPECT_EQ (parameters[1]->getCurrentValueAsText(), "E0");

    EXPECT_EQ (parameters[2]->getName (100), "do not release");
    EXPECT_TRUE (parameters[2]->isBoolean());
    EXPECT_EQ (parameters[2]->getCurrentValueAsText(), "off");

    for (auto* parameter : parameters)
    {
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_TRUE (parameter->isDiscrete());
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue());
    }
}

/** A host change of each setting in the middle of a held chord: the next
    block ends the old bass with the old settings, the new setting applies from
    the next key on, and nothing hangs once the chord is let go. */
TEST (HostParameters, AChangeInAHeldChordEndsTheOldBass)
{
    struct Case
    {
        const char* parameter;
        const char* choice;
        int key;             ///< pressed after the change
        const char* newBass; ///< what it plays then
    };
    const Case cases[] = {
        { "octave", "-3", 84, "on 48 100 @0" },
        { "lowest note", "F1", 52, "on 52 100 @0" },
        { "do not release", "on", 62, "on 50 100 @0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        MidiFxHarness fx;
        SoundingNotes sounding;

        sounding.add (fx.block ({ { 0, noteOn (60, 100) }, { 1, noteOn (64, 100) }, { 2, noteOn (67, 100) } }));
        auto* parameter = findSetting (fx.processor, c.parameter);
        ASSERT_NE (parameter, nullptr);

        parameter->setValue (valueOf (*parameter, c.choice)); // as a host's automation does
        const auto burst = fx.block();
        sounding.add (burst);
        EXPECT_EQ (burst, (Lines { "off 48 @0" }));
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.choice);

        const auto next = fx.block ({ { 0, noteOn (c.key, 100) } });
        sounding.add (next);
        EXPECT_EQ (next, (Lines { c.newBass }));

        // Every key up, the pedal up, then the burst of a change back: nothing sounds.
        sounding.add (
            fx.block ({ { 0, noteOff (60) }, { 0, noteOff (64) }, { 0, noteOff (67) }, { 0, noteOff (c.key) } }));
        parameter->setValue (parameter->getDefaultValue());
        sounding.add (fx.block());
        EXPECT_EQ (sounding.total(), 0) << "a note hangs";
    }
}

TEST (HostParameters, TheSameValueAgainIsNoChange)
{
    MidiFxHarness fx;
    fx.block ({ { 0, noteOn (60, 100) } });
    for (auto* parameter : fx.processor.getParameters())
        parameter->setValue (parameter->getValue()); // hosts resend values when they read automation
    EXPECT_EQ (fx.block(), Lines {}) << "no burst, the bass keeps sounding";
    EXPECT_EQ (fx.block ({ { 0, noteOff (60) } }), (Lines { "off 48 @0" }));
}

TEST (HostParameters, ValuesOutsideTheRangeFallToTheNearestChoice)
{
    MidiFxHarness fx;
    auto& octave = fx.processor.getOctaveParameter();
    const struct
    {
        float value;
        int index;
    } cases[] = { { -3.0f, 0 },
                  { 7.0f, 4 },
                  { 0.49f, 2 },
                  { std::numeric_limits<float>::quiet_NaN(), 0 },
                  { std::numeric_limits<float>::infinity(), 0 },
                  { 1.0f, 4 } };

    for (const auto& c : cases)
    {
        octave.setValue (c.value);
        EXPECT_EQ (octave.getIndex(), c.index) << c.value;
        EXPECT_GE (octave.getValue(), 0.0f);
        EXPECT_LE (octave.getValue(), 1.0f);
        EXPECT_EQ (fx.processor.requestedSettings().octaveTranspose, c.index);
        fx.block();
        EXPECT_EQ (fx.processor.currentSettings().octaveTranspose, c.index);
    }
}

/** The editor and a restored state change a setting through its parameter:
    the host hears of it, and while audio runs it waits for the next block's
    burst like a host's change. */
TEST (HostParameters, EditorAndStateChangesReachTheHost)
{
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float value) override { changes.emplace_back (index, value); }
        void parameterGestureChanged (int, bool starting) override { gestures += starting ? "[" : "]"; }
        std::vector<std::pair<int, float>> changes;
        std::string gestures;
    } listener;

    MidiFxHarness fx;
    for (auto* parameter : fx.processor.getParameters())
        parameter->addListener (&listener);

    fx.block ({ { 0, noteOn (60, 100) } });
    fx.processor.changeOctaveTranspose (1);
    EXPECT_EQ (listener.gestures, "[]");
    ASSERT_EQ (listener.changes.size(), 1u);
    EXPECT_EQ (listener.changes[0].first, 0);
    EXPECT_EQ (fx.processor.currentSettings().octaveTranspose, 0) << "audio runs: applied at the end of the next block";
    EXPECT_EQ (fx.block(), (Lines { "off 48 @0" }));
    EXPECT_EQ (fx.processor.currentSettings().octaveTranspose, 1);

    // A restored state: "OCTA" 3, "LOWN" 36, "MIDI" 1, "DNRL" 1.
    juce::MemoryBlock state;
    {
        MidiFxProcessor other;
        other.changeOctaveTranspose (3);
        other.changeLowestNote (1);
        other.changeDoNotRelease (true);
        other.getStateInformation (state);
    }
    fx.block ({ { 0, noteOn (60, 100) } });
    listener.changes.clear();
    fx.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (listener.changes.size(), 3u);

    juce::MemoryBlock saved;
    fx.processor.getStateInformation (saved);
    EXPECT_EQ (saved, state) << "the state shows the settings chosen, before the block applies them";
    EXPECT_EQ (fx.block(), (Lines { "off 36 @0" })) << "the old bass ends under the old settings";
    EXPECT_EQ (fx.processor.currentSettings().octaveTranspose, 3);
    EXPECT_EQ (fx.processor.currentSettings().lowestNote, 36);
    EXPECT_TRUE (fx.processor.currentSettings().doNotRelease);

    for (auto* parameter : fx.processor.getParameters())
        parameter->removeListener (&listener);
}

TEST (HostParameters, WithoutAudioAChangeAppliesAtOnce)
{
    MidiFxProcessor processor;
    processor.getLowestNoteParameter().setValue (processor.getLowestNoteParameter().getValueForText ("C1"));
    processor.changeDoNotRelease (true);
    EXPECT_EQ (processor.currentSettings().lowestNote, 48);
    EXPECT_TRUE (processor.currentSettings().doNotRelease);
    EXPECT_FALSE (processor.hasPendingChanges());
    EXPECT_FALSE (processor.noteOffBurstPending()) << "nothing sounds that a burst could end";
}

//==============================================================================
/** Each way a host stops the effect ends the sounding bass in the next block
    it runs, and only once. */
TEST (Stopping, EveryWayAHostStopsTheEffectEndsTheBass)
{
    struct Case
    {
        const char* name;
        std::function<void (MidiFxHarness&, Transport&)> stop;
    };
    const Case cases[] = {
        { "reset", [] (MidiFxHarness& fx, Transport&) { fx.processor.reset(); } },
        { "releaseResources",
          [] (MidiFxHarness& fx, Transport&)
          {
              fx.processor.releaseResources();
              fx.processor.prepareToPlay (44100.0, MidiFxHarness::blockSize);
          } },
        { "transport stop", [] (MidiFxHarness&, Transport& transport) { transport.playing = false; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiFxHarness fx;
        Transport transport;
        transport.playing = true;
        fx.processor.setPlayHead (&transport);

        fx.block ({ { 0, noteOn (60, 100) }, { 1, noteOn (64, 100) } });
        c.stop (fx, transport);
        EXPECT_EQ (fx.block(), (Lines { "off 48 @0" }));
        EXPECT_EQ (fx.block(), Lines {});
        EXPECT_EQ (fx.block ({ { 0, noteOn (55, 90) } }), (Lines { "on 43 90 @0" })) << "plays on afterwards";
        fx.processor.setPlayHead (nullptr);
    }
}

TEST (Stopping, NothingSoundingSendsNothing)
{
    MidiFxHarness fx;
    Transport transport;
    fx.processor.setPlayHead (&transport);
    fx.processor.reset();
    EXPECT_EQ (fx.block(), Lines {});
    transport.playing = true;
    EXPECT_EQ (fx.block(), Lines {});
    transport.playing = false;
    EXPECT_EQ (fx.block(), Lines {});
    fx.processor.setPlayHead (nullptr);
}

/** Bypassed, nothing comes through but the note-off of the bass that was
    sounding: the keys played meanwhile would otherwise pass as notes that the
    bass rule swallows the note-offs of once the bypass ends. */
TEST (Stopping, BypassEndsTheBassAndLetsNothingThrough)
{
    MidiFxHarness fx;
    fx.block ({ { 0, noteOn (60, 100) } });

    auto bypassed = [&fx] (std::vector<ProcessorHarness<MidiFxProcessor>::Timed> input)
    {
        fx.midi.clear();
        for (const auto& event : input)
            fx.midi.addEvent (event.message, event.position);
        fx.processor.processBlockBypassed (fx.audio, fx.midi);
        return describe (fx.midi);
    };

    EXPECT_EQ (bypassed ({ { 3, noteOn (50, 100) }, { 4, controller (7, 90) } }), (Lines { "off 48 @0" }));
    EXPECT_EQ (bypassed ({ { 3, noteOff (50) }, { 4, noteOn (40, 100) } }), Lines {});
    EXPECT_EQ (fx.block ({ { 5, noteOff (40) }, { 6, noteOn (62, 100) } }), (Lines { "on 50 100 @6" }));
}

/** The host's audio thread changes parameters, bypasses, stops the transport:
    none of it allocates or takes a lock. */
TEST (Stopping, NothingOnTheAudioThreadAllocatesOrLocks)
{
    {
        // The counter sees a lock taken through JUCE.
        LockCounter locks;
        juce::CriticalSection section;
        const juce::ScopedLock hold (section);
        ASSERT_EQ (locks.count(), 1u);
    }

    MidiFxHarness fx;
    Transport transport;
    fx.processor.setPlayHead (&transport);
    auto& parameters = fx.processor.getParameters();

    auto round = [&] (int i, bool count)
    {
        AllocationCounter counter;
        LockCounter locks;
        transport.playing = i % 3 != 0;
        parameters[i % 3]->setValue (static_cast<float> (i % 5) / 4.0f);
        fx.midi.clear();
        fx.midi.addEvent (noteOn (40 + i % 30, 100), 0);
        fx.midi.addEvent (pedal (i % 2 == 0), 10);
        fx.midi.addEvent (noteOff (40 + (i + 7) % 30), 20);
        if (i % 4 == 3)
            fx.processor.processBlockBypassed (fx.audio, fx.midi);
        else
            fx.processor.processBlock (fx.audio, fx.midi);
        if (count)
        {
            EXPECT_EQ (counter.count(), 0u) << "round " << i;
            EXPECT_EQ (locks.count(), 0u) << "round " << i;
        }
    };

    for (int i = 0; i < 12; ++i)
        round (i, false);
    for (int i = 0; i < 60; ++i)
        round (i, true);
    fx.processor.setPlayHead (nullptr);
}
