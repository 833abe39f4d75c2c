// The raised and sunken drawing: faces cut from the background at the
// control's place, shifted by the depth; tint, disabled look, label boxes
// and the slider thumb.
#include "GuiTestSupport.h"

#include "ui/BrushedMetalLookAndFeel.h"

using namespace fondline;

namespace
{
/** A background in which every pixel tells where it came from. */
juce::Image makeBackground()
{
    juce::Image image (juce::Image::RGB, 240, 160, false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8)x, (juce::uint8)y, (juce::uint8)160));
    return image;
}

/** The component the look takes as the background's origin; it shows the
    background itself, so a control's surroundings look as in an editor. */
struct Panel : juce::Component
{
    Panel() : look (&background, this)
    {
        setSize (background.getWidth(), background.getHeight());
        setLookAndFeel (&look);
    }
    ~Panel() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.drawImageAt (background, 0, 0); }

    /** The look's drawing of a button as its paint would do it, in the panel's pixels. */
    juce::Image drawButton (juce::Button& button, bool highlighted, bool down)
    {
        auto image = renderComponent (*this);
        juce::Graphics g (image);
        g.setOrigin (button.getPosition());
        look.drawButtonBackground (g, button, juce::Colours::black, highlighted, down);
        return image;
    }

    juce::Image background = makeBackground();
    BrushedMetalLookAndFeel look;
};

const juce::Colour hoverTint (0x8000ffff);
} // namespace

TEST (BrushedMetalLookAndFeel, ButtonFacesAreCutFromTheBackgroundAtTheirDepth)
{
    struct Case
    {
        const char* what;
        int width, height;
        bool highlighted, toggledOn, enabled;
        int depth;
        bool tinted;
    };
    const Case cases[] = {
        { "32 x 16 raised: depth 2", 32, 16, false, false, true, 2, false },
        { "150 x 24 raised: depth 3", 150, 24, false, false, true, 3, false },
        { "hovered: tinted face", 150, 24, true, false, true, 3, true },
        { "hovered but disabled: no tint", 150, 24, true, false, false, 3, false },
        { "switched on: sunken", 150, 24, false, true, true, 3, false },
        { "small and switched on: sunken by 2", 32, 16, false, true, true, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Panel panel;
        juce::ToggleButton button; // no name: nothing is written on the face
        panel.addAndMakeVisible (button);
        button.setBounds (40, 50, c.width, c.height);
        button.setToggleState (c.toggledOn, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        const auto image = panel.drawButton (button, c.highlighted, false);
        const int x = button.getX(), y = button.getY();

        if (! c.toggledOn)
        {
            // A raised face shows the background from depth pixels further down and right...
            auto expected = panel.background.getPixelAt (x + 1 + c.depth, y + 1 + c.depth);
            if (c.tinted)
                expected = expected.overlaidWith (hoverTint);
            const auto face = image.getPixelAt (x + 1, y + 1);
            EXPECT_TRUE (nearlyEqual (face, expected, 2)) << describe (face) << " vs " << describe (expected);

            // ...and its bottom bevel is shaded.
            const int bevelY = y + c.height - 1, bevelX = x + c.width / 2;
            EXPECT_LT (image.getPixelAt (bevelX, bevelY).getBrightness(),
                       panel.background.getPixelAt (bevelX, bevelY).getBrightness() * 0.6f);
        }
        else
        {
            // The inside of a sunken box shows the background moved down and right.
            const int insideX = c.width - 2, insideY = c.height - 2;
            const auto expected = panel.background.getPixelAt (x + insideX - c.depth, y + insideY - c.depth);
            EXPECT_EQ (image.getPixelAt (x + insideX, y + insideY), expected);
            // Its top rim shows the background where it is.
            EXPECT_EQ (image.getPixelAt (x + c.width - 1, y), panel.background.getPixelAt (x + c.width - 1, y));
        }
    }
}

TEST (BrushedMetalLookAndFeel, EditableLabelsAreSunkenAndShiftTheirText)
{
    struct Case
    {
        int height, shift;
    };
    for (const auto c : { Case { 30, 2 }, Case { 20, 1 } })
    {
        SCOPED_TRACE ("height " + std::to_string (c.height));

        // Where the plain look writes the text...
        const juce::Font font (16.0f, juce::Font::bold);
        juce::Label reference ({}, "H");
        reference.setFont (font);
        reference.setBounds (0, 0, 60, c.height);
        reference.setBorderSize ({ 0, 5, 0, 5 });
        reference.setColour (juce::Label::textColourId, juce::Colours::white);
        juce::LookAndFeel_V2 plain;
        juce::Image plainImage (juce::Image::RGB, 60, c.height, true);
        {
            juce::Graphics g (plainImage);
            plain.drawLabel (g, reference);
        }

        // ...and where the sunken box puts it.
        Panel panel;
        juce::Label label ({}, "H");
        label.setFont (font);
        panel.addAndMakeVisible (label);
        label.setBounds (30, 40, 60, c.height);
        label.setBorderSize ({ 0, 5, 0, 5 });
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setEditable (true);
        auto image = renderComponent (label);

        const auto whiteBounds = [] (const juce::Image& im)
        {
            juce::Rectangle<int> area;
            for (int y = 0; y < im.getHeight(); ++y)
                for (int x = 0; x < im.getWidth(); ++x)
                    if (im.getPixelAt (x, y).getBrightness() > 0.95f)
                        area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
            return area;
        };
        const auto plainText = whiteBounds (plainImage);
        ASSERT_FALSE (plainText.isEmpty());
        EXPECT_EQ (whiteBounds (image), plainText.translated (c.shift, c.shift));

        // The floor of the box is black, away from the text.
        EXPECT_EQ (image.getPixelAt (55, c.height - 2), juce::Colours::black);
    }
}

TEST (BrushedMetalLookAndFeel, PlainLabelsShowTheBackgroundUnderThem)
{
    Panel panel;
    juce::Label label ({}, {});
    panel.addAndMakeVisible (label);
    label.setBounds (30, 40, 60, 24);
    const auto image = renderComponent (label);
    EXPECT_EQ (image.getPixelAt (10, 10), panel.background.getPixelAt (40, 50));
}

TEST (BrushedMetalLookAndFeel, SliderThumbCarriesTheNameCentredAndHidesWhenDisabled)
{
    Panel panel;
    juce::Slider slider ("VOL");
    panel.addAndMakeVisible (slider);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);
    slider.setBounds (120, 8, 40, 112);

    // Away from the track, a disabled slider shows only the background; an
    // enabled one shows its thumb.
    const auto differencesBesideTheTrack = [&]
    {
        const auto image = renderComponent (panel);
        int count = 0;
        for (int y = slider.getY(); y < slider.getBottom(); ++y)
            for (int x = slider.getX(); x < slider.getX() + 12; ++x)
                count += image.getPixelAt (x, y) != panel.background.getPixelAt (x, y);
        return count;
    };
    EXPECT_GT (differencesBesideTheTrack(), 0);
    slider.setEnabled (false);
    EXPECT_EQ (differencesBesideTheTrack(), 0);
    slider.setEnabled (true);

    // The name sits on the thumb, centred, inside the slider.
    const auto image = renderComponent (slider);
    int left = slider.getWidth(), right = -1;
    const int middle = slider.getHeight() / 2;
    for (int y = middle - 8; y < middle + 6; ++y)
    {
        for (int x = 0; x < slider.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() == 255 && pixel.getBrightness() < 0.08f && (x < 17 || x > 24))
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
        }
    }
    ASSERT_GE (right, 0) << "no name on the thumb";
    EXPECT_GT (left, 1);
    EXPECT_LT (right, slider.getWidth() - 4);
    EXPECT_NEAR ((left + right) / 2.0, 18.0, 3.0);
}
