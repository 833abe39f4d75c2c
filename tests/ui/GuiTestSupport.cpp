/*
 * Shared helpers for the GUI tests: a gtest global environment keeps a JUCE GUI initialiser alive
 * from before the first test to after the last, so every test can build components and run the
 * message loop; the functions snapshot components, compare colours and images and pass images
 * through PNG encoding.
 */
#include "GuiTestSupport.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace fondline
{
namespace
{
/** JUCE's GUI for the whole run, on the test display (VirtualDisplay). */
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// Registered during static initialisation; gtest takes ownership of the environment object.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);
} // namespace

juce::Image renderComponent (juce::Component& component)
{
    // Includes children and uses scale 1, so the image's size in pixels equals the component's
    // bounds.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

std::string describe (juce::Colour colour)
{
    return colour.toDisplayString (true).toStdString();
}

bool nearlyEqual (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

juce::Image readPng (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? juce::PNGImageFormat().decodeImage (in) : juce::Image();
}

juce::Image throughPng (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    // The stream reads png's buffer without copying it; png outlives it within this function.
    juce::MemoryInputStream in (png.getData(), png.getDataSize(), false);
    return juce::PNGImageFormat().decodeImage (in);
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++different;
    return different;
}
} // namespace fondline
