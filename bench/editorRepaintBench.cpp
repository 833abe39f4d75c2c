// The cost of one full repaint of the application's editor (the brushed-metal
// look cut from the background image, the artwork) against a panel with the
// same controls at the same places drawn by plain juce::LookAndFeel_V2 on a
// flat colour, in the same run. Each repaint draws the whole 750 x 155
// component into an image, as a window's repaint would.
#include "ui/BassEditor.h"

#include <benchmark/benchmark.h>

using namespace fondline;

namespace
{
/** JUCE's GUI, for the whole run (no display is needed to paint into images). */
void initialiseGui()
{
    static juce::ScopedJuceInitialiser_GUI gui;
}

/** The editor's controls, set up alike, with JUCE's plain look. */
class PlainPanel : public juce::Component
{
public:
    PlainPanel()
    {
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        slider.setRange (0.0, 1.0);
        slider.setValue (1.0);
        toneBox.addItem ("Heavy Bass Guitar", 66);
        toneBox.setSelectedId (66);
        for (int octave = 1; octave <= 5; ++octave)
            octaveBox.addItem ("-" + juce::String (octave), octave);
        octaveBox.setSelectedId (1);
        lowestBox.addItem ("E0", 6);
        lowestBox.setSelectedId (6);
        doNotRelease.setButtonText ("do not release");

        const std::pair<juce::Component*, juce::Rectangle<int>> places[] = {
            { &slider, { 688, 8, 40, 112 } },         { &toneBox, { 432, 8, 216, 24 } },
            { &octaveBox, { 588, 48, 60, 24 } },      { &lowestBox, { 522, 88, 126, 24 } },
            { &doNotRelease, { 343, 131, 150, 24 } },
        };
        for (const auto& [control, bounds] : places)
        {
            addAndMakeVisible (control);
            control->setBounds (bounds);
        }
        setSize (750, 155);
        setLookAndFeel (&look);
    }

    ~PlainPanel() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff8480ce)); }

private:
    juce::LookAndFeel_V2 look;
    juce::Slider slider { "VOL" };
    juce::ComboBox toneBox { "tone box" }, octaveBox { "octave transpose box" }, lowestBox { "lowest note box" };
    juce::ToggleButton doNotRelease { "do not release" };
};

void repaintRepeatedly (benchmark::State& state, juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void plainLookAndFeelPanel (benchmark::State& state)
{
    initialiseGui();
    PlainPanel panel;
    repaintRepeatedly (state, panel);
}

void fondlineEditor (benchmark::State& state)
{
    initialiseGui();
    BassProcessor processor (true, true, {}, Tone::builtInSynthesizer, 0, 40, nullptr, false);
    BassEditor editor (processor);
    repaintRepeatedly (state, editor);
}
} // namespace

BENCHMARK (plainLookAndFeelPanel)->Unit (benchmark::kMicrosecond);
BENCHMARK (fondlineEditor)->Unit (benchmark::kMicrosecond);
