/*
 * Scans the target's folder for names made of the prefix, "_temp", anything and the extension. It
 * deletes those whose middle part is hexadecimal and which are over a minute old.
 */
#include "StaleTemporaryFiles.h"

namespace fondline
{
void removeStaleTemporaryFilesOf (const juce::File& target, bool hidden)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return;

    const auto prefix = (hidden ? "." : "") + target.getFileNameWithoutExtension() + "_temp";
    const auto extension = target.getFileExtension();
    const auto oldest = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, prefix + "*" + extension, juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        // For "song.xml", the name "song_temp3fa.xml" leaves "3fa", which passes; "song_tempx.xml"
        // does not.
        const auto number = file.getFileNameWithoutExtension().fromFirstOccurrenceOf (prefix, false, false);
        if (number.isNotEmpty() && number.containsOnly ("0123456789abcdefABCDEF")
            && file.getLastModificationTime() < oldest)
            file.deleteFile();
    }
}
} // namespace fondline
