/*
 * Encodes an image as PNG into an OutputFile's temporary file and closes the stream before
 * returning; committing it is left to the caller.
 */
#include "PngOutput.h"

namespace fondline
{
bool writePng (OutputFile& output, const juce::Image& image, juce::String& error)
{
    bool written = false;
    {
        juce::FileOutputStream stream (output.getTemporary());
        written = stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }
    if (! written)
        error = "cannot write the file";
    return written;
}
} // namespace fondline
