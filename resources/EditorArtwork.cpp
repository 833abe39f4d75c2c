/*
 * Draws the editor's images in code: a brushed blue-violet metal plate, the title in a pixel font
 * and three captions, listed by pictures() with the file names the artwork generator writes. Text
 * comes from a small table of pixel glyphs; forEachLitCell walks a string and reports each lit
 * cell's column and row, and the drawing functions call it several times, first to measure and
 * then to paint each layer. The metal texture comes from a seeded xorshift generator, so each run
 * draws the same pixels.
 */
#include "EditorArtwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fondline
{
namespace EditorArtwork
{
namespace
{
//==============================================================================
/** A letter of the pixel font: rows top to bottom, '#' a lit cell. Capitals
    and the bodies of small letters stand on row 6; rows 7 and 8 hold the
    descenders. */
struct Glyph
{
    // The character looked up by glyphFor; the space entry must stay last, as it is the fallback.
    char character;
    // Every row of a glyph has the same length; the width is read from the first row.
    std::array<const char*, 9> rows;
};

// clang-format off
const Glyph glyphs[] = {
    { 'F', { "#####", "#....", "#....", "####.", "#....", "#....", "#....", ".....", "....." } },
    { 'O', { ".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", ".....", "....." } },
    { 'N', { "#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#", ".....", "....." } },
    { 'D', { "####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####.", ".....", "....." } },
    { 'L', { "#....", "#....", "#....", "#....", "#....", "#....", "#####", ".....", "....." } },
    { 'I', { "###", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..." } },
    { 'E', { "#####", "#....", "#....", "####.", "#....", "#....", "#####", ".....", "....." } },
    { 'a', { ".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....." } },
    { 'c', { ".....", ".....", ".####", "#....", "#....", "#....", ".####", ".....", "....." } },
    { 'e', { ".....", ".....", ".###.", "#...#", "#####", "#....", ".####", ".....", "....." } },
    { 'l', { "##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..." } },
    { 'n', { ".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....." } },
    { 'o', { ".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....." } },
    { 'p', { ".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...." } },
    { 'r', { ".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....." } },
    { 's', { ".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....." } },
    { 't', { ".#..", ".#..", "####", ".#..", ".#..", ".#.#", "..#.", "....", "...." } },
    { 'v', { ".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#..", ".....", "....." } },
    { 'w', { ".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", ".....", "....." } },
    { ':', { ".", ".", ".", "#", ".", ".", "#", ".", "." } },
    { ' ', { "..", "..", "..", "..", "..", "..", "..", "..", ".." } },
};
// clang-format on

constexpr int glyphRows = 9;
// Rows 0..6, where capitals stand; the title uses this for its height and its unlit grid.
constexpr int capitalRows = 7;

// A linear search; an unknown character asserts in debug builds and is drawn as the last entry,
// the space.
const Glyph& glyphFor (juce::juce_wchar character)
{
    for (const auto& glyph : glyphs)
        if (glyph.character == character)
            return glyph;

    jassertfalse; // a letter the artwork does not use
    return glyphs[std::size (glyphs) - 1];
}

int glyphWidth (const Glyph& glyph)
{
    return (int)std::strlen (glyph.rows[0]);
}

/** Calls lit (column, row) for every lit cell of the text, one empty column
    between letters; returns the width in cells. */
template <typename Lit> int forEachLitCell (const juce::String& text, Lit&& lit)
{
    // Columns accumulate as width plus one gap: for "Fo", F spans 0..4, o spans 6..10, and the
    // function returns 11.
    int column = 0;
    for (auto character : text)
    {
        const Glyph& glyph = glyphFor (character);
        const int width = glyphWidth (glyph);
        for (int row = 0; row < glyphRows; ++row)
            for (int x = 0; x < width; ++x)
                if (glyph.rows[(size_t)row][x] == '#')
                    lit (column + x, row);
        column += width + 1;
    }
    // The gap after the last letter is not counted, and empty text gives 0.
    return column > 0 ? column - 1 : 0;
}

//==============================================================================
/** A small xorshift generator: the texture is the same on every machine. */
class Noise
{
public:
    explicit Noise (uint32_t seed) : state (seed) {}

    /** A value in -1..1. */
    double next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2147483647.5 maps state 0 to -1.0 and 4294967295 to 1.0.
        return (double)state / 2147483647.5 - 1.0;
    }

private:
    uint32_t state;
};

juce::uint8 toByte (double value)
{
    // Rounds and clamps to a byte: 300.4 gives 255 and -3.0 gives 0.
    return (juce::uint8)juce::jlimit (0, 255, (int)std::lround (value));
}

/** Per pixel brightness offsets of brushed metal: noise smeared along each
    row, and a darker or lighter line here and there. */
std::vector<double> brushedStreaks (int width, int height)
{
    // A fixed seed, so the streaks come out the same each time.
    Noise noise (0x2f6b9d1u);
    std::vector<double> streaks ((size_t)(width * height));
    std::vector<double> raw ((size_t)width);
    // The row is averaged over a 48-sample window, wrapping around the row's ends; the modulo wrap
    // needs a width of at least smear.
    constexpr int smear = 24;

    for (int y = 0; y < height; ++y)
    {
        for (auto& value : raw)
            value = noise.next();

        // One draw sets a brightness offset shared by the whole row and another picks its scale:
        // 10 when that draw's magnitude exceeds 0.8, else 3.
        const double line = noise.next() * (std::abs (noise.next()) > 0.8 ? 10.0 : 3.0);

        // The starting sum covers raw[-24..23], the window centred on x = 0.
        double sum = 0.0;
        for (int x = -smear; x < smear; ++x)
            sum += raw[(size_t)((x + width) % width)];

        for (int x = 0; x < width; ++x)
        {
            // Brightness is the row's offset, plus 16 times the window mean (in -16..16), plus 2.5
            // times the pixel's own noise.
            streaks[(size_t)(y * width + x)] = line + 16.0 * sum / (2 * smear) + 2.5 * raw[(size_t)x];
            // Slides the window one step: adds raw[x + 24] and removes raw[x - 24], so the next x
            // sums raw[x - 23..x + 24].
            sum += raw[(size_t)((x + smear) % width)] - raw[(size_t)((x - smear + width) % width)];
        }
    }
    return streaks;
}

// A dark shadow one pixel down and right, a head lit from the top left, then a diagonal slot
// across it.
void drawScrew (juce::Graphics& g, float centreX, float centreY)
{
    const float radius = 3.5f;
    g.setColour (juce::Colour (0x70000010));
    g.fillEllipse (centreX - radius + 1.0f, centreY - radius + 1.0f, 2 * radius, 2 * radius);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe4e2ff), centreX - radius, centreY - radius,
                                             juce::Colour (0xff55508f), centreX + radius, centreY + radius, false));
    g.fillEllipse (centreX - radius, centreY - radius, 2 * radius, 2 * radius);
    g.setColour (juce::Colour (0xff2c2860));
    g.drawLine (centreX - radius + 1.5f, centreY + 1.5f, centreX + radius - 1.5f, centreY - 1.5f, 1.2f);
}
} // namespace

//==============================================================================
juce::Image drawBackground()
{
    constexpr int width = 750, height = 155;
    juce::Image image (juce::Image::RGB, width, height, false);
    const auto streaks = brushedStreaks (width, height);

    {
        // The inner block ends the direct pixel access before a Graphics draws over the same
        // image.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // A broad diagonal sheen over a blue-violet plate.
                const double across = (x + 2.2 * y) / (width + 2.2 * height);
                // across runs from 0 at the top-left towards 1 at the bottom-right, weighting y by
                // 2.2; the sheen peaks at +14 where across is 0.35 and falls to -14 at 0.85.
                const double sheen = 14.0 * std::cos ((across - 0.35) * juce::MathConstants<double>::twoPi);
                const double light = streaks[(size_t)(y * width + x)] + sheen;
                // With no light the plate is (132, 128, 206); blue takes only 0.8 of the light.
                pixels.setPixelColour (
                    x, y, juce::Colour (toByte (132.0 + light), toByte (128.0 + light), toByte (206.0 + 0.8 * light)));
            }
        }
    }

    juce::Graphics g (image);

    // The plate's rim: lit along the top and left, shaded along the bottom and right.
    g.setColour (juce::Colour (0x90ffffff));
    g.fillRect (0, 0, width, 1);
    g.fillRect (0, 0, 1, height);
    g.setColour (juce::Colour (0x40ffffff));
    g.fillRect (1, 1, width - 2, 1);
    g.fillRect (1, 1, 1, height - 2);
    g.setColour (juce::Colour (0x90100830));
    g.fillRect (0, height - 1, width, 1);
    g.fillRect (width - 1, 0, 1, height);
    g.setColour (juce::Colour (0x40100830));
    g.fillRect (1, height - 2, width - 2, 1);
    g.fillRect (width - 2, 1, 1, height - 2);

    // Screw centres sit 7 pixels in from the top and left and size - 8 from the bottom and right.
    drawScrew (g, 7.0f, 7.0f);
    drawScrew (g, 7.0f, height - 8.0f);
    drawScrew (g, width - 8.0f, 7.0f);
    drawScrew (g, width - 8.0f, height - 8.0f);
    return image;
}

juce::Image drawTitle()
{
    constexpr int width = 296, height = 56, cell = 6;
    const juce::String text ("FONDLINE");

    const int columns = forEachLitCell (text, [] (int, int) {});
    const int left = (width - columns * cell) / 2;
    const int top = (height - capitalRows * cell) / 2 - 1;

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    // Each cell of the grid is a square of cell - 1 pixels.
    const auto cellAt = [&] (int column, int row, int shift)
    { return juce::Rectangle<int> (left + column * cell + shift, top + row * cell + shift, cell - 1, cell - 1); };

    // The unlit grid behind the letters, then their shadow, then the lit cells.
    g.setColour (juce::Colour (0x22000020));
    // The unlit grid covers only the capital rows and the text's own columns.
    for (int row = 0; row < capitalRows; ++row)
        for (int column = 0; column < columns; ++column)
            g.fillRect (cellAt (column, row, 0));

    g.setColour (juce::Colour (0xa0080420));
    // The shadow is each lit square shifted 2 pixels down and right.
    forEachLitCell (text, [&] (int column, int row) { g.fillRect (cellAt (column, row, 2)); });

    forEachLitCell (text,
                    [&] (int column, int row)
                    {
                        const auto square = cellAt (column, row, 0);
                        g.setGradientFill (juce::ColourGradient (
                            juce::Colour (0xffffffff), (float)square.getX(), (float)square.getY(),
                            juce::Colour (0xffc4dcff), (float)square.getRight(), (float)square.getBottom(), false));
                        g.fillRect (square);
                        g.setColour (juce::Colour (0xff7c86d0));
                        // Darker bottom and right edges inside each lit square.
                        g.fillRect (square.getX() + 1, square.getBottom() - 1, square.getWidth() - 1, 1);
                        g.fillRect (square.getRight() - 1, square.getY() + 1, 1, square.getHeight() - 1);
                    });
    return image;
}

juce::Image drawCaption (const juce::String& text, int width, int height)
{
    // Caption cells are 2 pixels with no gap between them, so neighbouring cells join into solid
    // strokes.
    constexpr int cell = 2;

    // Centred on the rows the text uses, one pixel in from the left edge.
    int firstRow = glyphRows, lastRow = 0;
    forEachLitCell (text,
                    [&] (int, int row)
                    {
                        firstRow = std::min (firstRow, row);
                        lastRow = std::max (lastRow, row);
                    });
    // The extra pixel makes room for the highlight below. "tone:" lights rows 0..6, giving 15
    // pixels and, at height 19, top 2; "octave transpose:" reaches the descender rows through p,
    // 19 pixels, so at height 25 top is 3.
    const int textHeight = (lastRow - firstRow + 1) * cell + 1;
    const int left = 1;
    const int top = (height - textHeight) / 2 - firstRow * cell;

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    const auto cellAt = [&] (int column, int row, int shift)
    { return juce::Rectangle<int> (left + column * cell + shift, top + row * cell + shift, cell, cell); };

    // A light edge below and right of each cell first, so the letters look pressed into the metal.
    g.setColour (juce::Colour (0x80ffffff));
    // The highlight layer goes first, one pixel down and right, and the dark cells are painted
    // over it.
    forEachLitCell (text, [&] (int column, int row) { g.fillRect (cellAt (column, row, 1)); });
    g.setColour (juce::Colour (0xff16123c));
    forEachLitCell (text, [&] (int column, int row) { g.fillRect (cellAt (column, row, 0)); });
    return image;
}

const std::vector<Picture>& pictures()
{
    // Built once on first use; each entry pairs the file name the generator writes with the
    // function that draws it, and the caption sizes are fixed here.
    static const std::vector<Picture> all {
        { "resource_FondlineEditor_metal_bleu.png", drawBackground },
        { "resource_FondlineEditor_fondline.png", drawTitle },
        { "resource_FondlineEditor_tone.png", [] { return drawCaption ("tone:", 73, 19); } },
        { "resource_FondlineEditor_octaveTranspose.png", [] { return drawCaption ("octave transpose:", 229, 25); } },
        { "resource_FondlineEditor_lowestNote.png", [] { return drawCaption ("lowest note:", 163, 25); } },
    };
    return all;
}
} // namespace EditorArtwork
} // namespace fondline
