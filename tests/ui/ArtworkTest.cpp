// The editor's images: the committed PNGs are exactly what the generator
// draws, at the sizes the editor places them, and nothing is cut off.
#include "GuiTestSupport.h"

#include "resources/EditorArtwork.h"

using namespace fondline;

namespace
{
// The file name and pixel size that one generated picture must have.
struct Expected
{
    const char* fileName;
    int width, height;
};

// Kept in the order EditorArtwork::pictures() returns, since the tests pair the two lists by
// index.
const Expected expected[] = {
    { "resource_FondlineEditor_metal_bleu.png", 750, 155 }, { "resource_FondlineEditor_fondline.png", 296, 56 },
    { "resource_FondlineEditor_tone.png", 73, 19 },         { "resource_FondlineEditor_octaveTranspose.png", 229, 25 },
    { "resource_FondlineEditor_lowestNote.png", 163, 25 },
};

// True only when every pixel of the first and last row and column is fully transparent, so any
// paint touching an edge fails it.
bool edgeIsClear (const juce::Image& image)
{
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, 0).getAlpha() != 0 || image.getPixelAt (x, image.getHeight() - 1).getAlpha() != 0)
            return false;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (0, y).getAlpha() != 0 || image.getPixelAt (image.getWidth() - 1, y).getAlpha() != 0)
            return false;
    return true;
}
} // namespace

TEST (Artwork, CommittedImagesAreWhatTheGeneratorDrawsAtTheirSizes)
{
    const juce::File folder = juce::File (FONDLINE_SOURCE_DIR).getChildFile ("resources/images");
    const auto& pictures = EditorArtwork::pictures();
    // The size check comes first so that indexing expected by the pictures' positions stays in
    // range.
    ASSERT_EQ (pictures.size(), std::size (expected));

    for (size_t i = 0; i < pictures.size(); ++i)
    {
        SCOPED_TRACE (expected[i].fileName);
        EXPECT_STREQ (pictures[i].fileName, expected[i].fileName);

        const auto drawn = pictures[i].draw();
        EXPECT_EQ (drawn.getWidth(), expected[i].width);
        EXPECT_EQ (drawn.getHeight(), expected[i].height);

        const auto committed = readPng (folder.getChildFile (pictures[i].fileName));
        ASSERT_TRUE (committed.isValid()) << "missing: run scripts/regenerate-artwork";
        ASSERT_EQ (committed.getBounds(), drawn.getBounds());
        // The drawn image goes through throughPng before the count, and every pixel must match the
        // committed file.
        EXPECT_EQ (countDifferentPixels (committed, throughPng (drawn)), 0) << "stale: run scripts/regenerate-artwork";
    }
}

TEST (Artwork, LettersFitTheirImages)
{
    // The title and the captions are drawn on clear ground; a letter cut off
    // at an edge would leave paint there.
    EXPECT_TRUE (edgeIsClear (EditorArtwork::drawTitle()));
    // Starts at index 2, skipping the first two entries; the title is checked through drawTitle
    // above.
    for (size_t i = 2; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i].fileName);
        EXPECT_TRUE (edgeIsClear (EditorArtwork::pictures()[i].draw()));
    }
}

TEST (Artwork, CaptionsAreDarkLetters)
{
    const auto caption = EditorArtwork::drawCaption ("tone:", 73, 19);
    int dark = 0;
    for (int y = 0; y < caption.getHeight(); ++y)
        for (int x = 0; x < caption.getWidth(); ++x)
            dark += caption.getPixelAt (x, y).getAlpha() == 255 && caption.getPixelAt (x, y).getBrightness() < 0.3f;
    // More than 100 such pixels out of the caption's 73 × 19 = 1387.
    EXPECT_GT (dark, 100);
}
