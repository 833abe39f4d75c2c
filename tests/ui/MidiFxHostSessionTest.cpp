// The MIDI effect as a host drives it over a long session: random playing
// interleaved with the host's automation, the plug-in's own editor, restored
// states, bypass, resets and stops. The bass line it returns never hangs a
// note, and its editor always shows the settings the host holds.
#include "EditorTestSupport.h"

#include "plugin/MidiFxPlugin.h"
#include "tests/support/NoteLedger.h"
#include "tests/support/ProcessorHarness.h"

#include <algorithm>
#include <random>
#include <set>

using namespace fondline;

using namespace MidiEvents;

namespace
{
using Processor = MidiFxPlugin;

// One simulated host session. It holds a seeded generator, the harness that runs the processor,
// the processor's editor, a ledger of every MIDI message the processor returns, and the keys the
// test is holding down. The same seed always replays the same sequence of actions.
struct HostSession
{
    explicit HostSession (unsigned seed) : random (seed) {}

    // Both ends are included, because uniform_int_distribution draws from the closed range: pick
    // (0, 11) yields one of 12 values.
    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); }

    // Performs one randomly chosen host action. Each action that produces MIDI output feeds that
    // output through the ledger, so the note balance is kept across the whole session.
    void step()
    {
        // Between two actions the editor's timer has shown the host's settings.
        editor->showEngineState();

        auto& processor = fx.processor;
        // There are 12 outcomes. 0 to 2 play a block (a quarter of all steps), 3 is host
        // automation, 4 to 6 use the editor's controls, 7 restores a state, 8 runs a bypassed
        // block, 9 resets, 10 prepares again and 11 checks the editor.
        switch (pick (0, 11))
        {
            case 0:
            case 1:
            case 2:
                playBlock();
                break;
            case 3:
            {
                // Sets one of the first three parameters to a normalised value on a 21-step grid:
                // 0, 0.05, ... 1.0.
                auto* parameter = processor.getParameters()[pick (0, 2)];
                parameter->setValue (static_cast<float> (pick (0, 20)) / 20.0f);
                break;
            }
            case 4:
                // Synchronous notification calls the control's listeners before this returns, so
                // the next step already sees the change.
                editor->octaveTransposeBox->setSelectedItemIndex (pick (0, 4), juce::sendNotificationSync);
                break;
            case 5:
                editor->lowestNoteBox->setSelectedItemIndex (pick (0, 18), juce::sendNotificationSync);
                break;
            case 6:
                editor->doNotReleaseButton->setToggleState (pick (0, 1) == 1, juce::sendNotificationSync);
                break;
            case 7:
            {
                juce::MemoryBlock state;
                // The lowest-note range 35 to 53 holds 19 values, as many as the indices 0 to 18
                // that the editor's lowest-note box is given in case 5.
                BassLineEngine::writeSettings (state,
                                               { pick (0, 4), pick (35, 53), Tone::midiOutput, pick (0, 1) == 1 });
                processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                break;
            }
            case 8:
            {
                juce::MidiBuffer midi;
                // A bypassed block's output still goes into the ledger, so any note-ons or
                // note-offs it emits count toward the balance.
                processor.processBlockBypassed (fx.audio, midi);
                ledger.take (midi);
                break;
            }
            case 9:
                processor.reset();
                break;
            case 10:
                // Releasing and preparing again mid-session leaves the test's held keys unchanged:
                // to the test those keys are still down.
                processor.releaseResources();
                processor.prepareToPlay (44100.0, ProcessorHarness<Processor>::blockSize);
                break;
            default:
                expectEditorShowsTheHostsSettings();
                break;
        }
    }

    void playBlock()
    {
        // Positions first, so that the keys held follow the events in time.
        std::vector<int> positions (static_cast<size_t> (pick (0, 4)));
        for (auto& position : positions)
            position = pick (0, ProcessorHarness<Processor>::blockSize - 1);
        std::sort (positions.begin(), positions.end());

        std::vector<ProcessorHarness<Processor>::Timed> events;
        for (const int position : positions)
        {
            // 0 to 4 play a note-on (half the draws). 5 to 7 release a held key, but fall through
            // to a pedal event when nothing is held. 8 is a pedal event and 9 is all notes off.
            const int what = pick (0, 9);
            if (what < 5)
            {
                const int note = pick (28, 90);
                // A repeated note-on for a key already held leaves one entry in the set, so only
                // one note-off is sent for it later.
                events.push_back ({ position, noteOn (note, pick (1, 127)) });
                held.insert (note);
            }
            else if (what < 8 && ! held.empty())
            {
                auto it = held.begin();
                std::advance (it, pick (0, static_cast<int> (held.size()) - 1));
                events.push_back ({ position, noteOff (*it) });
                held.erase (it);
            }
            else if (what < 9)
            {
                events.push_back ({ position, pedal (pick (0, 1) == 1) });
            }
            else
            {
                // Controller 123 is the MIDI all-notes-off message. The test therefore forgets
                // every held key and sends no note-off for them.
                events.push_back ({ position, controller (123, 0) });
                held.clear();
            }
        }
        fx.block (events);
        checkBlock();
    }

    // Each block must leave every note started at most once and at most one note sounding. It must
    // also produce no note-off without a matching note-on.
    void checkBlock()
    {
        ledger.take (fx.midi);
        for (const int count : ledger.sounding)
            ASSERT_LE (count, 1) << "a bass note started twice";
        ASSERT_LE (ledger.soundingNotes(), 1) << "two bass notes at once";
        ASSERT_EQ (ledger.strayNoteOffs, 0);
    }

    void expectEditorShowsTheHostsSettings()
    {
        auto& processor = fx.processor;
        // Each editor control must match the host-side parameter it edits, compared by choice
        // index.
        EXPECT_EQ (editor->octaveTransposeBox->getSelectedItemIndex(), processor.getOctaveParameter().getIndex());
        EXPECT_EQ (editor->lowestNoteBox->getSelectedItemIndex(), processor.getLowestNoteParameter().getIndex());
        EXPECT_EQ (editor->doNotReleaseButton->getToggleState(), processor.getDoNotReleaseParameter().getIndex() == 1);
    }

    std::mt19937 random;
    ProcessorHarness<Processor> fx { 44100.0 };
    // The editor is declared after fx, so it is destroyed first, before the processor that created
    // it.
    std::unique_ptr<MidiFxEditor> editor { dynamic_cast<MidiFxEditor*> (fx.processor.createEditor()) };
    NoteLedger ledger;
    std::set<int> held;
};
} // namespace

TEST (MidiFxHostSession, RandomPlayingAndChangesFromHostEditorAndStateNeverHangANote)
{
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        HostSession session (seed);
        // Runs 400 steps per seed, stopping at the first fatal failure raised inside a helper.
        for (int i = 0; i < 400 && ! testing::Test::HasFatalFailure(); ++i)
            session.step();
        // Ends the whole test, so later seeds do not run on top of a failure.
        if (testing::Test::HasFatalFailure())
            return;

        // Every key and the pedal up and "do not release" switched off in the
        // editor: the bass line has ended.
        std::vector<ProcessorHarness<Processor>::Timed> release { { 0, pedal (false) } };
        // The note-offs go at sample 1, after the pedal-up at sample 0, so the keys are released
        // with the pedal already up.
        for (const int note : session.held)
            release.push_back ({ 1, noteOff (note) });
        session.fx.block (release);
        session.checkBlock();
        session.editor->showEngineState();
        // With the keys and pedal up, switching off "do not release" and running an empty block
        // gives the engine a block in which to end the held bass note.
        session.editor->doNotReleaseButton->setToggleState (false, juce::sendNotificationSync);
        session.fx.block();
        session.checkBlock();
        EXPECT_EQ (session.ledger.soundingNotes(), 0) << session.ledger.describeSounding();

        session.editor->showEngineState();
        session.expectEditorShowsTheHostsSettings();
    }
}
