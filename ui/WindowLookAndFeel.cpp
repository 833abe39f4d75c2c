/*
 * Builds the application's window look by handing JUCE's LookAndFeel_V4 a colour scheme made from
 * the class's four colour constants. Highlighted text is plain white so that it reads against the
 * blue highlight fill.
 */
#include "WindowLookAndFeel.h"

namespace fondline
{
// The nine arguments follow ColourScheme's parameter order, so swapping two lines swaps which
// widget part gets which colour.
WindowLookAndFeel::WindowLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::ColourScheme (juce::Colour (windowColour),    // window background
                                                                juce::Colour (surfaceColour),   // widget background
                                                                juce::Colour (surfaceColour),   // menu background
                                                                juce::Colour (highlightColour), // outline
                                                                juce::Colour (textColour),      // default text
                                                                juce::Colour (highlightColour), // default fill
                                                                juce::Colours::white,           // highlighted text
                                                                juce::Colour (highlightColour), // highlighted fill
                                                                juce::Colour (textColour)))     // menu text
{
}
} // namespace fondline
