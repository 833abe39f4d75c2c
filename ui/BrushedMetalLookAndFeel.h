#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace fondline
{
/** The look of both editors: controls carved out of, or standing on, the
    editor's brushed-metal background.

    Nothing is filled flat. A raised box (a button at rest, a slider thumb)
    copies the background under the control, shifted up and left by its depth,
    with bevel bands below and right made by stretching the face's last row
    and column into slanted bands and shading them. A sunken box (a pressed or
    switched-on button, an editable label, a slider track) shows the
    background moved down and right, with shaded bands along its top and
    left. Everything else is juce::LookAndFeel_V2.

    The drawing takes a control's position in its parent as its position over
    the background image, which holds for the direct children of the editor
    (the origin component).
*/
class BrushedMetalLookAndFeel : public juce::LookAndFeel_V2
{
public:
    /** image: the editor's background, which must outlive this object; origin:
        the component whose top-left corner is the image's pixel (0, 0). */
    BrushedMetalLookAndFeel (const juce::Image* image, juce::Component* origin);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Draws nothing: drawButtonBackground writes the button's name. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** A raised box while off, a sunken one while on, labelled with the
        button's component name. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;

    /** LookAndFeel_V2's text box in a plain 12 point font, white on black. */
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** A raised box whose face is (anchorX - depth, anchorY - depth, faceWidth,
        faceHeight), cut from the background at (imageX, imageY); the face is
        tinted unless tint is fully zero, and carries text (bold in fontHeight,
        or the current font when fontHeight is 0) centred on it. A non-empty
        caption is written in 10 point at (captionX, captionY) first. */
    void drawParallelepiped (juce::Graphics&, int depth, int anchorX, int anchorY, int faceWidth, int faceHeight,
                             int imageX, int imageY, juce::Colour tint, juce::Colour textColour,
                             const juce::String& text, float fontHeight, const juce::String& caption, int captionX,
                             int captionY);

    /** A sunken box of colour at (x, y) the size of imageArea, its rims cut
        from imageArea of the background. Leaves the context translated by
        (depth, depth), so what the caller draws next sits in the box. */
    void drawBlackDeepRectangle (juce::Graphics&, juce::Rectangle<int> imageArea, int depth, int x, int y,
                                 juce::Colour colour);

    /** When set, every copy of the background is faded onto white by this
        value (0..1). Both editors leave it unset. */
    const float* opacity = nullptr;

private:
    /** Draws imageArea of the background into destination, stretched when
        the sizes differ. */
    void copyBackground (juce::Graphics&, juce::Rectangle<int> imageArea, juce::Rectangle<int> destination) const;

    const juce::Image* backgroundImage;
    juce::Component* origin;

    JUCE_DECLARE_NON_COPYABLE (BrushedMetalLookAndFeel)
};
} // namespace fondline
