// The level warning: the audio thread raises a flag, the editor's timer shows
// it on the volume slider for a moment.
#include "EditorTestSupport.h"

#include "tests/synth/PatchTestSupport.h"
#include "ui/BassEditor.h"

using namespace fondline;

// poll takes the current time in milliseconds, so the test sets the clock: a flag taken at 1200
// keeps the warning up through 1200 + shownForMs - 1 and hides it exactly at 1200 + shownForMs,
// counted from the last poll that found the flag raised.
TEST (LevelWarning, ShowsForAMomentAfterTheLastRaisedFlag)
{
    juce::Component parent, control;
    parent.setSize (100, 100);
    parent.addAndMakeVisible (control);
    control.setBounds (10, 10, 20, 50);
    std::atomic<bool> flag { false };
    LevelWarning warning (flag, control);

    warning.poll (1000);
    EXPECT_FALSE (warning.isShowing());

    flag = true;
    warning.poll (1040);
    EXPECT_TRUE (warning.isShowing());
    EXPECT_FALSE (flag); // taken

    flag = true;
    warning.poll (1200); // raised again: shown longer
    warning.poll (1200 + LevelWarning::shownForMs - 1);
    EXPECT_TRUE (warning.isShowing());
    warning.poll (1200 + LevelWarning::shownForMs);
    EXPECT_FALSE (warning.isShowing());
}

TEST (LevelWarning, ALoudBlockShowsRedOnTheVolumeSlider)
{
    ScopedUserDataFolder userData;
    BassProcessor processor (true, true, {}, Tone::builtInSynthesizer, 0, 40, nullptr, false);
    // Waveform formula "30" with filter type 4 gives the loud voice the comment below works out.
    processor.patch.waveForm.text = "30";
    ASSERT_TRUE (processor.patch.changeFormula (processor.patch.waveForm, -1, {}, {}));
    processor.patch.filterType = 4;
    prepare (processor);
    BassEditor editor (processor);

    const auto sliderPixel = [&]
    {
        const auto image = renderComponent (editor);
        // A pixel two pixels inside the slider's bottom-left corner, in editor coordinates.
        return image.getPixelAt (editor.volumeSlider->getX() + 2, editor.volumeSlider->getBottom() - 2);
    };
    const auto plain = sliderPixel();

    // A key: the voice plays 30 x 0.05 = 1.5, past the warning level.
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8)100), 0);
    processor.processBlock (audio, midi);
    EXPECT_TRUE (processor.outputOverLevel);

    // Takes the flag processBlock raised; the slider pixel must then be the plain one under
    // half-opaque red.
    editor.levelWarning.poll (5000);
    const auto warned = sliderPixel();
    EXPECT_TRUE (nearlyEqual (warned, plain.overlaidWith (juce::Colour (0x80ff0000)), 2))
        << describe (warned) << " over " << describe (plain);

    // Exactly shownForMs later the warning is gone and the pixel is back to the plain one.
    editor.levelWarning.poll (5000 + LevelWarning::shownForMs);
    EXPECT_EQ (sliderPixel(), plain);
}
