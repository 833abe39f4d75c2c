#pragma once

#include <juce_core/juce_core.h>

namespace fondline
{
/** Removes the temporary files a save into `target` leaves behind when the
    program is killed between writing them and moving them over the target
    (juce::TemporaryFile's names: the target's name, "_temp", a hexadecimal
    number and the target's extension; with a leading dot when hidden).

    Only files older than a minute go: another instance may be saving right
    now. */
void removeStaleTemporaryFilesOf (const juce::File& target, bool hidden = false);
} // namespace fondline
