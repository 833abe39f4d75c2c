#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace fondline
{
/** Draws the editor's artwork: the brushed-metal panel, the product name and
    the three captions. The PNGs in resources/images are what these functions
    draw (fondline_artwork_generator writes them; a test checks they agree). */
namespace EditorArtwork
{
/** 750 x 155 brushed metal in blue-violet, with a bevelled rim and four screws. */
juce::Image drawBackground();

/** 296 x 56: "FONDLINE" in large letters made of a grid of lit squares. */
juce::Image drawTitle();

/** A caption in dark pixel letters on a transparent image of this size,
    the text starting at the left edge and centred vertically. */
juce::Image drawCaption (const juce::String& text, int width, int height);

/** One image of the editor: the file it is stored in and how it is drawn. */
struct Picture
{
    const char* fileName;
    juce::Image (*draw)();
};

/** The five images, in the order the editor loads them. */
const std::vector<Picture>& pictures();
} // namespace EditorArtwork
} // namespace fondline
