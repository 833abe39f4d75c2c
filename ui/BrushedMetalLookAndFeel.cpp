/*
 * Draws an editor's controls as boxes either standing on or sunk into one background image, so
 * each control shows the picture beneath it. Raised boxes go through drawParallelepiped and most
 * sunken ones through drawBlackDeepRectangle. Those two and the pressed-button path fill both
 * faces and slanted bevel bands through copyBackground, with the bands drawn under the two shear
 * transforms. Every drawing call reads the background pointer, the origin component and the public
 * opacity pointer. The colour, font and origin these calls leave on the Graphics carry into
 * whatever the caller draws next.
 */
#include "BrushedMetalLookAndFeel.h"

namespace fondline
{
namespace
{
/** x' = x + y: a rectangle drawn under it leans to the right as it goes down. */
const juce::AffineTransform shearAlongX (1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f);
/** y' = x + y: a rectangle drawn under it leans down as it goes right. */
const juce::AffineTransform shearAlongY (1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);

const juce::Colour opaqueBlack (0xff000000);
const juce::Colour disabledText (0xff808080);
// Half transparent; it tints a hovered button face and is also the text colour for buttons with
// one particular button colour.
const juce::Colour hoverTint (0x8000ffff);

/** Writes text centred on centreX, standing on baselineY. */
void drawCentredText (juce::Graphics& g, const juce::String& text, int centreX, int baselineY)
{
    g.drawSingleLineText (text, centreX, baselineY, juce::Justification::horizontallyCentred);
}

// True for the four vertical linear styles, including the two- and three-value ones; every other
// style counts as horizontal here.
bool isVertical (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
           || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}

// The pixels a text box takes above the slider, by which the track and thumb are pushed down; 0
// for any other text box position.
int textBoxHeightAbove (juce::Slider& slider)
{
    return slider.getTextBoxPosition() == juce::Slider::TextBoxAbove ? slider.getTextBoxHeight() : 0;
}
} // namespace

// Only the pointers are kept and the image is read on every draw. The slider colours set here are
// defaults that a slider's own colours override.
BrushedMetalLookAndFeel::BrushedMetalLookAndFeel (const juce::Image* image, juce::Component* originComponent)
    : backgroundImage (image), origin (originComponent)
{
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffff));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff000000));
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xffbcbcff));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::trackColourId, juce::Colour (0xff000000));
}

// Sets the drawing colour before any return, so the image is drawn at that colour's opacity: fully
// opaque with opacity unset, faded onto the white fill otherwise. Callers must set their own
// colour before filling anything afterwards.
void BrushedMetalLookAndFeel::copyBackground (juce::Graphics& g, juce::Rectangle<int> imageArea,
                                              juce::Rectangle<int> destination) const
{
    if (opacity != nullptr)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (destination);
        const float value = *opacity;
        // Clamps to 0..255: 0.5 gives roundToInt (127.5) = 128, while -0.2 gives 0 and 1.3 gives
        // 255.
        const int alpha = value <= 0.0f ? 0 : value >= 1.0f ? 255 : juce::roundToInt (value * 255.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8)alpha));
    }
    else
    {
        g.setColour (opaqueBlack);
    }

    // A missing or invalid image draws nothing, but with opacity set the white fill has already
    // landed on the destination.
    if (backgroundImage == nullptr || ! backgroundImage->isValid() || imageArea.isEmpty() || destination.isEmpty())
        return;

    g.drawImage (*backgroundImage, destination.getX(), destination.getY(), destination.getWidth(),
                 destination.getHeight(), imageArea.getX(), imageArea.getY(), imageArea.getWidth(),
                 imageArea.getHeight());
}

//==============================================================================
void BrushedMetalLookAndFeel::drawParallelepiped (juce::Graphics& g, int depth, int anchorX, int anchorY, int faceWidth,
                                                  int faceHeight, int imageX, int imageY, juce::Colour tint,
                                                  juce::Colour textColour, const juce::String& text, float fontHeight,
                                                  const juce::String& caption, int captionX, int captionY)
{
    // The face sits depth pixels up and left of the anchor, leaving a depth-wide strip below and
    // right of it for the bevel bands; a button passes anchor (d, d), so its face starts at (0,
    // 0).
    const juce::Rectangle<int> face (anchorX - depth, anchorY - depth, faceWidth, faceHeight);

    // The caption goes down first, so a face drawn over it hides it.
    if (caption.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (10.0f);
        g.drawSingleLineText (caption, captionX, captionY);
    }

    copyBackground (g, { imageX, imageY, faceWidth, faceHeight }, face);

    // A zero ARGB value, as from a default Colour, means no tint.
    if (tint.getARGB() != 0)
    {
        g.setColour (tint);
        g.fillRect (face);
    }

    if (text.isNotEmpty())
    {
        // A fontHeight of 0 keeps the context's current font, such as the 10 point one
        // drawButtonBackground sets for short buttons.
        if (fontHeight != 0.0f)
            g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, fontHeight), juce::Font::bold));
        g.setColour (textColour);
        // Puts the middle of the ascent at the middle of the face: with ascent 10 and faceHeight
        // 21 the baseline is 15 pixels below the face's top.
        const int baseline = (int)((g.getCurrentFont().getAscent() + (float)faceHeight) * 0.5f) + face.getY();
        drawCentredText (g, text, face.getX() + faceWidth / 2, baseline);
    }

    g.setColour (opaqueBlack);
    {
        // Each band gets its own saved state, so the shear is undone before the next drawing.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (shearAlongX);
        // Under x' = x + y, starting at face.getX() - face.getBottom() makes the band's top row
        // begin at the face's bottom-left corner, moving one pixel right per row: for face (0, 0,
        // 20, 10) and depth 3, row 10 spans x 0..20 and row 13 spans 3..23.
        const juce::Rectangle<int> bottom (face.getX() - face.getBottom(), face.getBottom(), faceWidth, depth);
        // The face's last image row is stretched over all depth rows, then darkened by black at
        // alpha 0xaa.
        copyBackground (g, { imageX, imageY + faceHeight - 1, faceWidth, 1 }, bottom);
        g.setColour (juce::Colour (0xaa000000));
        g.fillRect (bottom);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (shearAlongY);
        // Likewise down the right edge: under y' = x + y the band meets the face's top-right
        // corner and slants down; the last image column fills it and black at alpha 0x55 shades it
        // more lightly.
        const juce::Rectangle<int> right (face.getRight(), face.getY() - face.getRight(), depth, faceHeight);
        copyBackground (g, { imageX + faceWidth - 1, imageY, 1, faceHeight }, right);
        g.setColour (juce::Colour (0x55000000));
        g.fillRect (right);
    }
}

void BrushedMetalLookAndFeel::drawBlackDeepRectangle (juce::Graphics& g, juce::Rectangle<int> imageArea, int depth,
                                                      int x, int y, juce::Colour colour)
{
    g.setColour (colour);
    // The body is depth smaller each way, so body and bands together match imageArea's size.
    g.fillRect (x + depth, y + depth, imageArea.getWidth() - depth, imageArea.getHeight() - depth);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (shearAlongX);
        // x - y cancels the shear on row y, so the band starts at (x, y) and leans right one pixel
        // per row.
        const juce::Rectangle<int> top (x - y, y, imageArea.getWidth(), depth);
        copyBackground (g, imageArea.withHeight (1), top);
        // Keeps the RGB but only the top alpha bit: an opaque colour shades this band at alpha
        // 0x80 (0x40 on the left band), while any colour with alpha below 0x80 leaves the band
        // unshaded.
        g.setColour (juce::Colour (colour.getARGB() & 0x80ffffffu));
        g.fillRect (top);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (shearAlongY);
        const juce::Rectangle<int> left (x, y - x, depth, imageArea.getHeight());
        copyBackground (g, imageArea.withWidth (1), left);
        g.setColour (juce::Colour (colour.getARGB() & 0x40ffffffu));
        g.fillRect (left);
    }

    // Not inside a saved state, so the shift lasts for the caller's remaining drawing; drawLabel
    // relies on it to put the text inside the box.
    g.setOrigin (depth, depth);
}

//==============================================================================
void BrushedMetalLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The button's position in its parent doubles as its position over the image, so image areas
    // use x and y while destinations start at 0.
    const auto bounds = button.getBounds();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    int d = 3;
    // Short buttons get a shallower bevel and a 10 point font; the font stays on the context, so
    // the text in both branches uses it.
    if (h < 24)
    {
        d = 2;
        g.setFont (g.getCurrentFont().withHeight (10.0f));
    }

    const bool enabled = button.isEnabled();

    // Raised only while neither pressed nor toggled on, so a ToggleButton that is on always draws
    // sunken.
    if (! shouldDrawButtonAsDown && ! button.getToggleState())
    {
        // A button whose button colour is exactly 0xfffbffbb gets its name in hoverTint instead of
        // black.
        auto textColour =
            button.findColour (juce::TextButton::buttonColourId) == juce::Colour (0xfffbffbb) ? hoverTint : opaqueBlack;
        auto tint = shouldDrawButtonAsHighlighted ? hoverTint : juce::Colour();
        if (! enabled)
        {
            textColour = disabledText;
            tint = juce::Colour();
        }
        // The face is cut from the image d pixels right and down of the button's corner and drawn
        // at (0, 0), so the picture looks lifted up and left by d.
        drawParallelepiped (g, d, d, d, w - d, h - d, x + d, y + d, tint, textColour, button.getName(), 0.0f, {}, 0, 0);
    }
    else
    {
        // The rims show the background where it is, the inside moved down and right.
        copyBackground (g, { x, y, w, d }, { 0, 0, w, d });
        copyBackground (g, { x, y + d, d, h - d }, { 0, d, d, h - d });
        // For w 60, h 30, d 3: the image's (x + 3, y + 3, 54, 24) lands at (6, 6), reaching the
        // button's right and bottom edges.
        copyBackground (g, { x + d, y + d, w - 2 * d, h - 2 * d }, { 2 * d, 2 * d, w - 2 * d, h - 2 * d });

        g.setColour (enabled ? opaqueBlack : disabledText);
        // The same centring as drawParallelepiped, over the moved area of height h - d that starts
        // at 2 * d.
        const int baseline = (int)((g.getCurrentFont().getAscent() + (float)(h - d)) * 0.5f) + 2 * d;
        drawCentredText (g, button.getName(), (w - d) / 2 + 2 * d, baseline);

        g.setColour (opaqueBlack);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (shearAlongX);
            // Under the shear this band runs from row d, starting at x = d, to row 2d, starting at
            // x = 2d, filling the slanted gap between the top rim and the moved inside.
            const juce::Rectangle<int> top (0, d, w - d, d);
            copyBackground (g, { x + d, y + d, w - d, 1 }, top);
            g.setColour (juce::Colour (0xaa000000));
            g.fillRect (top);
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (shearAlongY);
            // Likewise on the left: column d starts at y = d and column 2d at y = 2d.
            const juce::Rectangle<int> left (d, 0, d, h - d);
            copyBackground (g, { x + d, y + d, 1, h - d }, left);
            g.setColour (juce::Colour (0x55000000));
            g.fillRect (left);
        }
    }

    g.setColour (opaqueBlack);
}

void BrushedMetalLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}

void BrushedMetalLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // drawButtonBackground ignores the colour argument.
    drawButtonBackground (g, button, opaqueBlack, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void BrushedMetalLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                        juce::TextEditor& editor)
{
    const auto border = editor.getBorder();
    // Editors under 24 pixels lose their top and bottom border so the text gets the full height;
    // checking first means setBorder runs once, not on every paint.
    if (editor.getHeight() < 24 && (border.getTop() != 0 || border.getBottom() != 0))
        editor.setBorder ({ 0, border.getLeft(), 0, border.getRight() });

    const auto colour = editor.findColour (juce::TextEditor::backgroundColourId);
    // A transparent background colour paints nothing, letting the parent's drawing show through.
    if (! colour.isTransparent())
    {
        g.setColour (colour);
        g.fillRect (0, 0, width, height);
    }
}

void BrushedMetalLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const bool small = label.getHeight() < 24;
    g.setColour (opaqueBlack);

    auto position = label.getPosition();
    // Adds each ancestor's position up to origin: a label at (5, 6) in a group at (100, 40) that
    // is a child of origin maps to (105, 46). Without origin among the ancestors, it sums up to
    // the top.
    for (auto* parent = label.getParentComponent(); parent != nullptr && parent != origin;
         parent = parent->getParentComponent())
        position += parent->getPosition();

    const juce::Rectangle<int> imageArea (position.x, position.y, label.getWidth(), label.getHeight());
    // A label the user cannot edit shows the background in place; an editable one sits in a sunken
    // box, 1 deep when short and 2 otherwise.
    if (! label.isEditableOnSingleClick() && ! label.isEditableOnDoubleClick())
        copyBackground (g, imageArea, label.getLocalBounds());
    else
        drawBlackDeepRectangle (g, imageArea, small ? 1 : 2, 0, 0, opaqueBlack);

    g.setColour (opaqueBlack);
    const auto border = label.getBorderSize();
    // The border changes after this paint has begun, so a repaint is requested to draw the label
    // again with the new border.
    if (small && (border.getTop() != 0 || border.getBottom() != 0))
    {
        label.setBorderSize ({ 0, border.getLeft(), 0, border.getRight() });
        label.repaint();
    }

    // LookAndFeel_V2 draws the text, shifted by the sunken box's origin change when the label is
    // editable.
    LookAndFeel_V2::drawLabel (g, label);
}

//==============================================================================
void BrushedMetalLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float,
                                                          float, float, juce::Slider::SliderStyle style,
                                                          juce::Slider& slider)
{
    // A track 6 pixels thick that reaches slightly past the slider's range at both ends:
    // horizontal with x 10, width 200 and height 30 gives (8, 12, 205, 6). The centring across
    // uses only width / 2 or height / 2, not x or y.
    juce::Rectangle<int> track = isVertical (style) ? juce::Rectangle<int> (width / 2 - 3, y - 2, 6, height + 5)
                                                    : juce::Rectangle<int> (x - 2, height / 2 - 3, width + 5, 6);
    track.translate (0, textBoxHeightAbove (slider));

    // Adding the slider's position maps the track into image coordinates; the track colour fills
    // the body and shades the bands.
    drawBlackDeepRectangle (g, track + slider.getPosition(), 1, track.getX(), track.getY(),
                            slider.findColour (juce::Slider::trackColourId));
}

void BrushedMetalLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float, float, juce::Slider::SliderStyle style,
                                                     juce::Slider& slider)
{
    if (! slider.isEnabled())
        return;

    g.setColour (opaqueBlack);
    // Rounds a non-negative position to the nearest pixel: 57.6 becomes 58.
    const int r = (int)(sliderPos + 0.5f);
    const juce::Colour tint (0x20000000);

    if (isVertical (style))
    {
        // Vertical thumb: the face spans rows r - 8 to r + 3 across the width less 6, and carries
        // the slider's name in 13 point bold.
        drawParallelepiped (g, 3, 3, r - 5, width - 6, 11, slider.getX() + 3, slider.getY() + y + height - 5, tint,
                            opaqueBlack, slider.getName(), 13.0f, {}, 0, 0);
    }
    else
    {
        const int d = 3 + textBoxHeightAbove (slider);
        // Horizontal thumb: it sits below any text box above, with its face on columns r - 8 to r
        // + 3 and its bevel out to r + 6. The slider's name is drawn first as a caption in the
        // track colour, near the bottom edge and starting at the middle.
        drawParallelepiped (g, 3, r - 5, d, 11, height - 6, x + slider.getX() - 5, slider.getY() + d, tint,
                            slider.findColour (juce::Slider::trackColourId), {}, 0.0f, slider.getName(), width / 2 + 3,
                            height - 2);
    }
}

juce::Label* BrushedMetalLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V2::createSliderTextBox (slider);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffbcbcff));
    return label;
}
} // namespace fondline
