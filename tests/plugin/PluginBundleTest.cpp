// The built LV2 and VST3 bundles loaded as hosts load them (JUCE's own LV2 and
// VST3 hosting): what they declare, the bass line they return against what
// `fondline-cli fx` writes, instances, state, automation, block sizes and
// rates, and random parameter values.

#include "engine/BassPitch.h"
#include "midifx/MidiFxProcessor.h"
#include "tests/support/HostedMidiFx.h"
#include "tests/support/MidiEvents.h"
#include "tools/FxCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace fondline;

using namespace MidiEvents;
using Format = HostedMidiFx::Format;

namespace
{
/** Plug-ins are created on the message thread: the test thread is it. The
    plug-ins' JUCE connects to an X display, a private one (VirtualDisplay):
    another program's server may stop while the tests run. */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);

MidiPerformance readPerformance (const char* name)
{
    juce::String error;
    auto performance = MidiPerformance::read (juce::File (FONDLINE_TEST_DATA_DIR).getChildFile (name), error);
    if (! performance)
        ADD_FAILURE() << name << ": " << error;
    return performance ? *performance : MidiPerformance {};
}

/** One event of a run's output: its sample and its message as text. */
using Output = std::vector<std::pair<int64_t, std::string>>;

Output runThrough (juce::AudioProcessor& processor, const MidiPerformance& performance,
                   const BlockRunner::Settings& settings)
{
    Output output;
    BlockRunner::run (processor, performance, settings,
                      [&] (int64_t blockStart, const juce::AudioBuffer<float>&, const juce::MidiBuffer& midi)
                      {
                          for (const auto event : midi)
                              output.emplace_back (blockStart + event.samplePosition, describe (event.getMessage()));
                      });
    return output;
}

Output expectedFromFx (const MidiPerformance& performance, const BassLineOptions& options,
                       const BlockRunner::Settings& settings)
{
    Output output;
    for (const auto& event : runMidiEffect (performance, options, settings))
        output.emplace_back (MidiPerformance::samplePosition (event.seconds, settings.sampleRate),
                             describe (event.message));
    return output;
}

/** The value that selects a choice, as a host's generic editor sets it: by
    its name, or for the toggle "do not release" (which JUCE's LV2 host shows
    as "On" and "Off") by its state. */
float valueOf (juce::AudioProcessorParameter& parameter, const juce::String& choice)
{
    if (choice == "on" || choice == "off")
        return choice == "on" ? 1.0f : 0.0f;
    return parameter.getValueForText (choice);
}

/** Whether the host shows the choice (a toggle's state in any case). */
bool shows (juce::AudioProcessor& instance, const char* name, const juce::String& choice)
{
    auto* parameter = HostedMidiFx::findParameter (instance, name);
    return parameter != nullptr && parameter->getCurrentValueAsText().equalsIgnoreCase (choice);
}

/** Sets the three settings through the hosted parameters, as a host's
    automation or its generic editor does. */
void setThroughParameters (juce::AudioProcessor& instance, const BassLineOptions& options)
{
    const std::pair<const char*, juce::String> settings[] = {
        { "octave", "-" + juce::String (options.octaveTranspose + 1) },
        { "lowest note", BassPitch::lowestNoteNames[static_cast<size_t> (options.lowestNote - 35)] },
        { "do not release", options.doNotRelease ? "on" : "off" },
    };
    for (const auto& [name, choice] : settings)
    {
        auto* parameter = HostedMidiFx::findParameter (instance, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValue (valueOf (*parameter, choice));
        ASSERT_TRUE (shows (instance, name, choice)) << name << ": " << parameter->getCurrentValueAsText();
    }
}

/** How many pitches are left sounding: a note-on starts its pitch (again, if
    it is struck again), a note-off of that pitch ends it. */
int soundingNotes (const Output& output)
{
    std::set<int> sounding;
    for (const auto& [position, text] : output)
    {
        int note = 0;
        if (std::sscanf (text.c_str(), "on %d", &note) == 1)
            sounding.insert (note);
        else if (std::sscanf (text.c_str(), "off %d", &note) == 1)
            sounding.erase (note);
    }
    return static_cast<int> (sounding.size());
}

/** Runs blocks of MIDI through an instance by hand. */
struct Blocks
{
    Blocks (juce::AudioProcessor& processorToUse, double rate, int size) : processor (processorToUse), blockSize (size)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        audio.setSize (2, blockSize);
    }

    ~Blocks() { processor.releaseResources(); }

    Output run (const std::vector<std::pair<int, juce::MidiMessage>>& input = {})
    {
        midi.clear();
        for (const auto& [position, message] : input)
            midi.addEvent (message, position);
        audio.clear();
        processor.processBlock (audio, midi);

        Output output;
        for (const auto event : midi)
            output.emplace_back (event.samplePosition, describe (event.getMessage()));
        return output;
    }

    juce::AudioProcessor& processor;
    int blockSize;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};

class PluginBundle : public ::testing::TestWithParam<Format>
{
protected:
    /** A new instance of the bundle under test; fails the test when it does not load. */
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = host.load (GetParam(), rate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << error;
        return instance;
    }

    HostedMidiFx host { juce::File (FONDLINE_MIDI_FX_LV2), juce::File (FONDLINE_MIDI_FX_VST3) };
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Formats, PluginBundle, ::testing::Values (Format::lv2, Format::vst3),
                          [] (const auto& test) { return test.param == Format::lv2 ? "Lv2" : "Vst3"; });

TEST_P (PluginBundle, DeclaresAMidiEffectWithItsSettings)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Fondline MIDI FX");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    // MIDI only: no audio bus, no latency; hosts place it as a MIDI processor.
    EXPECT_EQ (instance->getBusCount (true), 0);
    EXPECT_EQ (instance->getBusCount (false), 0);
    EXPECT_EQ (instance->getLatencySamples(), 0);

    const auto description = instance->getPluginDescription();
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.version, "1.0.0");
        EXPECT_EQ (description.category, "Fx|Instrument");
    }

    // What a host offers for automation: the three settings (and the
    // wrapper's bypass), never the MIDI-controller parameters of VST3.
    juce::StringArray automatable;
    for (auto* parameter : instance->getParameters())
        if (parameter->isAutomatable() && parameter != instance->getBypassParameter())
            automatable.add (parameter->getName (100));
    automatable.sort (false);
    EXPECT_EQ (automatable.joinIntoString (", "), "do not release, lowest note, octave");
}

/** A file with chords, the pedal held over key changes, pitch bend, channel
    pressure and controllers on several channels: the bundle returns exactly
    what the command line's MIDI effect returns for the same settings. */
TEST_P (PluginBundle, ReturnsTheBassLineTheCommandLineWrites)
{
    const auto performance = readPerformance ("plugin/pedal-and-controllers.mid");

    // JUCE's VST3 host hands controllers to a plug-in as parameter changes at
    // the start of a block (VST3 has no controller events): one sample per
    // block keeps every controller at its sample.
    BlockRunner::Settings settings;
    settings.sampleRate = GetParam() == Format::vst3 ? 22050.0 : 44100.0;
    settings.blockSize = GetParam() == Format::vst3 ? 1 : 512;

    BassLineOptions defaults;
    BassLineOptions changed;
    changed.octaveTranspose = 1;
    changed.lowestNote = 43;
    changed.doNotRelease = true;

    for (const auto& options : { defaults, changed })
    {
        auto instance = load (settings.sampleRate, settings.blockSize);
        ASSERT_NE (instance, nullptr);
        {
            // JUCE's LV2 host hands a control's value to the plug-in in the
            // next block, and preparing (as the runner does) starts the
            // plug-in anew from its state: set them while prepared.
            Blocks blocks (*instance, settings.sampleRate, settings.blockSize);
            setThroughParameters (*instance, options);
            blocks.run();
        }

        const auto expected = expectedFromFx (performance, options, settings);
        ASSERT_GT (expected.size(), 10u);
        EXPECT_EQ (runThrough (*instance, performance, settings), expected);
    }
}

TEST_P (PluginBundle, InstancesStartAtTheDefaultsAndStayIndependent)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    for (auto* instance : { first.get(), second.get() })
    {
        EXPECT_TRUE (shows (*instance, "octave", "-1"));
        EXPECT_TRUE (shows (*instance, "lowest note", "E0"));
        EXPECT_TRUE (shows (*instance, "do not release", "off"));
    }

    Blocks a (*first, 44100.0, 256);
    Blocks b (*second, 44100.0, 256);
    auto* octave = HostedMidiFx::findParameter (*first, "octave");
    octave->setValue (octave->getValueForText ("-3"));
    a.run();
    const std::vector<std::pair<int, juce::MidiMessage>> key { { 10, noteOn (72, 100) } };
    EXPECT_EQ (a.run (key), (Output { { 10, "on 36 100" } }));
    EXPECT_EQ (b.run (key), (Output { { 10, "on 60 100" } }));
    EXPECT_TRUE (shows (*second, "octave", "-1"));
}

TEST_P (PluginBundle, StateRoundTripRestoresTheSettings)
{
    juce::MemoryBlock saved;
    {
        auto original = load();
        ASSERT_NE (original, nullptr);
        BassLineOptions options;
        options.octaveTranspose = 4;
        options.lowestNote = 53;
        options.doNotRelease = true;
        // The host plays, its automation moves the settings, then it saves.
        Blocks blocks (*original, 48000.0, 128);
        setThroughParameters (*original, options);
        blocks.run();
        original->getStateInformation (saved);
    }
    ASSERT_GT (saved.getSize(), 0u);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, saved);

    // The restored settings play (key 50 lies below F1 in every octave down,
    // so it sounds itself), and the host shows them once a block has run.
    Blocks blocks (*restored, 48000.0, 128);
    blocks.run();
    EXPECT_EQ (blocks.run ({ { 5, noteOn (50, 90) } }), (Output { { 5, "on 50 90" } }));
    EXPECT_TRUE (shows (*restored, "octave", "-5"));
    EXPECT_TRUE (shows (*restored, "lowest note", "F1"));
    EXPECT_TRUE (shows (*restored, "do not release", "on"));

    // A host reloads the plug-in: released and prepared again, the state stays.
    restored->releaseResources();
    restored->prepareToPlay (48000.0, 128);
    juce::MemoryBlock afterReload;
    restored->getStateInformation (afterReload);
    EXPECT_EQ (afterReload, saved);
}

/** A project saved with the plug-in's first version, as each host format
    keeps it (octave "-2", lowest note "G0", "do not release" on, in the
    plug-in's 32-byte state block), reopens with those settings: they play,
    and the host shows them. Such an LV2 state holds no values for the
    settings' control ports (that version had none): the host learns the
    restored settings from the plug-in's editor. */
TEST_P (PluginBundle, AProjectSavedWithTheFirstVersionReopensWithItsSettings)
{
    juce::MemoryBlock saved;
    ASSERT_TRUE (juce::File (FONDLINE_TEST_DATA_DIR)
                     .getChildFile (GetParam() == Format::lv2 ? "plugin/first-version.lv2state"
                                                              : "plugin/first-version.vst3state")
                     .loadFileAsData (saved));
    auto instance = load (48000.0, 128);
    ASSERT_NE (instance, nullptr);
    instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    Blocks blocks (*instance, 48000.0, 128);
    blocks.run();
    // Key 72 two octaves down is 48 (above G0); held, its release sends nothing.
    EXPECT_EQ (blocks.run ({ { 3, noteOn (72, 100) } }), (Output { { 3, "on 48 100" } }));
    EXPECT_EQ (blocks.run ({ { 3, noteOff (72) } }), Output {});

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (GetParam() == Format::lv2)
    {
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }

    auto showsTheSettings = [&instance]
    {
        return shows (*instance, "octave", "-2") && shows (*instance, "lowest note", "G0")
               && shows (*instance, "do not release", "on");
    };
    for (int round = 0; round < 100 && ! showsTheSettings(); ++round)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        blocks.run();
    }
    juce::String texts;
    for (const char* name : { "octave", "lowest note", "do not release" })
        texts << name << ": " << HostedMidiFx::findParameter (*instance, name)->getCurrentValueAsText() << "; ";
    EXPECT_TRUE (showsTheSettings()) << texts;

    // What the host shows is what plays, also once the editor is closed
    // again: the held bass ends at the next key.
    editor.reset();
    blocks.run();
    EXPECT_EQ (blocks.run ({ { 3, noteOn (74, 100) } }), (Output { { 3, "off 48" }, { 3, "on 50 100" } }));

    juce::MemoryBlock again;
    instance->getStateInformation (again);
    auto reopened = load (48000.0, 128);
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (again.getData(), static_cast<int> (again.getSize()));
    for (const auto& [name, choice] :
         { std::pair { "octave", "-2" }, std::pair { "lowest note", "G0" }, std::pair { "do not release", "on" } })
        EXPECT_TRUE (shows (*reopened, name, choice)) << name;
}

/** A host moves each parameter while a chord is held: the old bass ends, and
    once the keys are up nothing is left sounding. */
TEST_P (PluginBundle, AutomationInAHeldChordLeavesNoHangingNote)
{
    for (const auto& [name, choice] :
         { std::pair { "octave", "-2" }, std::pair { "lowest note", "C1" }, std::pair { "do not release", "on" } })
    {
        SCOPED_TRACE (name);
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        Blocks blocks (*instance, 44100.0, 512);
        Output all;
        auto keep = [&all] (const Output& output) { all.insert (all.end(), output.begin(), output.end()); };

        keep (blocks.run ({ { 0, noteOn (48, 100) }, { 10, noteOn (55, 100) }, { 20, noteOn (64, 100) } }));
        auto* parameter = HostedMidiFx::findParameter (*instance, name);
        parameter->setValue (valueOf (*parameter, choice));
        const auto burst = blocks.run();
        keep (burst);
        EXPECT_EQ (burst, (Output { { 0, "off 36" } }));

        keep (blocks.run ({ { 0, noteOn (43, 100) } }));
        keep (blocks.run ({ { 0, noteOff (48) }, { 1, noteOff (55) }, { 2, noteOff (64) }, { 3, noteOff (43) } }));
        parameter->setValue (parameter->getDefaultValue());
        keep (blocks.run());
        keep (blocks.run());
        EXPECT_EQ (soundingNotes (all), 0);
    }
}

/** The same performance at every block size from 1 to 4096 and at rates from
    44.1 to 192 kHz gives the same bass line, note for note and at the same
    times. (JUCE's VST3 host hands controllers over at the start of their
    block, so VST3 plays the file's notes alone.) */
TEST_P (PluginBundle, EveryBlockSizeAndRateGiveTheSameBassLine)
{
    auto performance = readPerformance ("plugin/pedal-and-controllers.mid");
    if (GetParam() == Format::vst3)
        performance.events.erase (std::remove_if (performance.events.begin(), performance.events.end(),
                                                  [] (const auto& event) { return ! event.message.isNoteOnOrOff(); }),
                                  performance.events.end());

    const struct
    {
        double rate;
        int blockSize;
    } runs[] = { { 44100.0, 1 }, { 48000.0, 64 }, { 88200.0, 333 }, { 96000.0, 1024 }, { 192000.0, 4096 } };

    std::vector<std::pair<double, std::string>> reference;
    for (const auto& run : runs)
    {
        SCOPED_TRACE (std::to_string (run.rate) + " Hz, " + std::to_string (run.blockSize) + " samples");
        auto instance = load (run.rate, run.blockSize);
        ASSERT_NE (instance, nullptr);

        BlockRunner::Settings settings;
        settings.sampleRate = run.rate;
        settings.blockSize = run.blockSize;
        settings.tailSeconds = 0.1;

        std::vector<std::pair<double, std::string>> bassLine;
        for (const auto& [position, text] : runThrough (*instance, performance, settings))
            bassLine.emplace_back (static_cast<double> (position) / run.rate, text);

        if (reference.empty())
        {
            reference = bassLine;
            ASSERT_GT (reference.size(), 5u);
            continue;
        }

        ASSERT_EQ (bassLine.size(), reference.size());
        for (size_t i = 0; i < bassLine.size(); ++i)
        {
            EXPECT_EQ (bassLine[i].second, reference[i].second) << "event " << i;
            EXPECT_NEAR (bassLine[i].first, reference[i].first, 1.0 / 44100.0) << "event " << i;
        }
    }
}

/** A host sets random values on every parameter while keys are played on
    every channel: each parameter keeps a value in range and one of its
    choices, and once every key is up and the pedal released nothing sounds. */
TEST_P (PluginBundle, RandomParameterValuesAndKeysOnEveryChannel)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    Blocks blocks (*instance, 44100.0, 256);

    std::vector<juce::AudioProcessorParameter*> settings;
    for (const char* name : { "octave", "lowest note", "do not release" })
        settings.push_back (HostedMidiFx::findParameter (*instance, name));

    std::mt19937 random (16);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    std::uniform_int_distribution<int> note (0, 127), channel (1, 16), position (0, 255);
    Output all;

    for (int round = 0; round < 200; ++round)
    {
        auto* parameter = settings[static_cast<size_t> (round % 3)];
        parameter->setValue (value (random));
        EXPECT_GE (parameter->getValue(), 0.0f);
        EXPECT_LE (parameter->getValue(), 1.0f);
        EXPECT_TRUE (parameter->getAllValueStrings().isEmpty()
                     || parameter->getAllValueStrings().contains (parameter->getCurrentValueAsText()))
            << parameter->getCurrentValueAsText();

        std::vector<std::pair<int, juce::MidiMessage>> input;
        for (int i = 0; i < 4; ++i)
            input.emplace_back (position (random), noteOn (note (random), 1 + note (random) % 127, channel (random)));
        input.emplace_back (position (random), noteOff (note (random), channel (random)));
        input.emplace_back (position (random), pedal (round % 7 < 3, channel (random)));
        const auto output = blocks.run (input);
        all.insert (all.end(), output.begin(), output.end());
    }

    std::vector<std::pair<int, juce::MidiMessage>> allUp;
    for (int ch = 1; ch <= 16; ++ch)
    {
        allUp.emplace_back (0, pedal (false, ch));
        for (int n = 0; n < 128; ++n)
            allUp.emplace_back (1, noteOff (n, ch));
    }
    auto* doNotRelease = settings[2];
    doNotRelease->setValue (0.0f);
    for (const auto& output : { blocks.run (allUp), blocks.run() })
        all.insert (all.end(), output.begin(), output.end());
    EXPECT_EQ (soundingNotes (all), 0);
}

TEST_P (PluginBundle, TheEditorOpensInAHostWindowAndClosesWhileAudioRuns)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    Blocks blocks (*instance, 44100.0, 256);

    // Opened, shown, closed, and once more: a host opens the editor again and again.
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        EXPECT_EQ (instance->getActiveEditor(), editor.get());

        juce::DocumentWindow window ("host", juce::Colours::black, 0);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        const auto held = blocks.run ({ { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8)100) } });
        EXPECT_EQ (
            std::count_if (held.begin(), held.end(), [] (const auto& e) { return e.second.rfind ("on ", 0) == 0; }), 1);
        blocks.run ({ { 0, juce::MidiMessage::noteOff (1, 48) } });

        window.clearContentComponent();
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
}

/** With the LV2 editor open, a setting changed inside the plug-in (here a
    state restored without port values, as a choice in the editor would) is
    written to the host's control at once, and then plays. */
TEST (Lv2Editor, TellsTheHostOfASettingChangedInside)
{
    HostedMidiFx host { juce::File (FONDLINE_MIDI_FX_LV2), juce::File (FONDLINE_MIDI_FX_VST3) };
    juce::String error;
    auto instance = host.load (Format::lv2, 48000.0, 128, error);
    ASSERT_NE (instance, nullptr) << error;
    Blocks blocks (*instance, 48000.0, 128);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    blocks.run();

    // The plug-in's state block for octave "-4", lowest note "C1", as an LV2
    // host keeps it.
    MidiFxProcessor settings;
    settings.changeOctaveTranspose (3);
    settings.changeLowestNote (13);
    juce::MemoryBlock block;
    settings.getStateInformation (block);
    const auto state = "<" + juce::String (HostedMidiFx::uri) + "/savedState>\n\ta pset:Preset ;\n\tlv2:appliesTo <"
                       + HostedMidiFx::uri + "> ;\n\tstate:state [\n\t\t<" + HostedMidiFx::uri + ":StateString> \""
                       + block.toBase64Encoding() + "\"\n\t] .\n";
    instance->setStateInformation (state.toRawUTF8(), static_cast<int> (state.getNumBytesAsUTF8()));

    for (int round = 0; round < 100 && ! (shows (*instance, "octave", "-4") && shows (*instance, "lowest note", "C1"));
         ++round)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        blocks.run();
    }
    EXPECT_TRUE (shows (*instance, "octave", "-4"));
    EXPECT_TRUE (shows (*instance, "lowest note", "C1"));

    // Key 96 four octaves down is 48 (above C1).
    EXPECT_EQ (blocks.run ({ { 3, noteOn (96, 100) } }), (Output { { 3, "on 48 100" } }));
    editor.reset();
}
