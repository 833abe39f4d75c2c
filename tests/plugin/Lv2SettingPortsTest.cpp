// The LV2 plug-in's settings as control ports (plugin/Lv2SettingPorts): the
// port values and their choices, and how the processor follows the host's
// ports block by block without undoing a setting changed from inside.

#include "plugin/Lv2SettingPorts.h"
#include "tests/engine/MidiFxHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fondline;

using namespace MidiEvents;
using Setting = Lv2SettingPorts::Setting;

namespace
{
/** The three ports as a host holds them, connected and at their defaults. */
struct Ports
{
    explicit Ports (MidiFxProcessor& processor) : ports (processor)
    {
        for (uint32_t i = 0; i < 3; ++i)
            ports.connect (Lv2SettingPorts::firstPortIndex + i, &values[i]);
    }

    float& operator[] (Setting setting) { return values[static_cast<size_t> (setting)]; }

    float values[3] { -1.0f, 40.0f, 0.0f };
    Lv2SettingPorts ports;
};
} // namespace

TEST (Lv2SettingPorts, PortValuesAndChoices)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const struct
    {
        Setting setting;
        float value;
        int choice;
    } cases[] = {
        { Setting::octave, -1.0f, 0 },       { Setting::octave, -5.0f, 4 },       { Setting::octave, -2.4f, 1 },
        { Setting::octave, 3.0f, 0 },        { Setting::octave, -80.0f, 4 },      { Setting::octave, -inf, 4 },
        { Setting::lowestNote, 35.0f, 0 },   { Setting::lowestNote, 40.0f, 5 },   { Setting::lowestNote, 53.0f, 18 },
        { Setting::lowestNote, 0.0f, 0 },    { Setting::lowestNote, 127.0f, 18 }, { Setting::lowestNote, inf, 18 },
        { Setting::doNotRelease, 0.0f, 0 },  { Setting::doNotRelease, 1.0f, 1 },  { Setting::doNotRelease, 0.2f, 1 },
        { Setting::doNotRelease, -1.0f, 0 }, { Setting::doNotRelease, nan, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Lv2SettingPorts::choiceOf (c.setting, c.value), c.choice) << c.setting << " " << c.value;

    for (int choice = 0; choice < 5; ++choice)
        EXPECT_EQ (Lv2SettingPorts::choiceOf (Setting::octave, Lv2SettingPorts::portValue (Setting::octave, choice)),
                   choice);
    EXPECT_EQ (Lv2SettingPorts::portValue (Setting::octave, 1), -2.0f);
    EXPECT_EQ (Lv2SettingPorts::portValue (Setting::lowestNote, 8), 43.0f);
    EXPECT_EQ (Lv2SettingPorts::portValue (Setting::doNotRelease, 1), 1.0f);
}

/** A port the host moves sets its setting at the start of the next block
    (the old bass ends under the old settings); a port left alone never
    undoes a setting changed from inside, such as a restored state. */
TEST (Lv2SettingPorts, TheProcessorFollowsAPortOnlyWhenTheHostMovesIt)
{
    MidiFxHarness fx;
    Ports ports (fx.processor);

    ports.ports.followTheHost();
    EXPECT_EQ (fx.block ({ { 0, noteOn (60, 100) } }), (Lines { "on 48 100 @0" }));

    ports[Setting::octave] = -3.0f;
    ports.ports.followTheHost();
    EXPECT_EQ (ports.ports.choice (Setting::octave), 2);
    EXPECT_EQ (fx.block(), (Lines { "off 48 @0" }));
    EXPECT_EQ (fx.block ({ { 0, noteOff (60) }, { 1, noteOn (72, 90) } }), (Lines { "on 36 90 @1" }));

    // The editor changes the setting; the host's port stays at -3.
    fx.processor.changeOctaveTranspose (0);
    fx.block();
    ports.ports.followTheHost();
    EXPECT_EQ (ports.ports.choice (Setting::octave), 0);
    EXPECT_EQ (ports.ports.hostChoice (Setting::octave), 2);

    // The same value again, or a value that is not a number, changes nothing.
    ports[Setting::octave] = std::numeric_limits<float>::quiet_NaN();
    ports.ports.followTheHost();
    ports[Setting::octave] = -3.0f;
    ports.ports.followTheHost();
    EXPECT_EQ (ports.ports.choice (Setting::octave), 0);

    ports[Setting::lowestNote] = 43.0f;
    ports[Setting::doNotRelease] = 1.0f;
    ports.ports.followTheHost();
    fx.block();
    EXPECT_EQ (fx.processor.getLowestNoteParameter().getIndex(), 8);
    EXPECT_EQ (fx.processor.getDoNotReleaseParameter().getIndex(), 1);
    EXPECT_EQ (ports.ports.hostChoice (Setting::lowestNote), 8);

    // An unconnected port is left alone.
    Lv2SettingPorts unconnected (fx.processor);
    unconnected.followTheHost();
    EXPECT_EQ (fx.processor.getLowestNoteParameter().getIndex(), 8);
    EXPECT_FALSE (Lv2SettingPorts::isSettingPort (1));
    EXPECT_FALSE (Lv2SettingPorts::isSettingPort (5));
}
