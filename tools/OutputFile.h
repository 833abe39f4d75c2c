#pragma once

#include "CommandLine.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace fondline
{
/** A file a command writes. Everything goes into a temporary file beside the
    target, which takes the target's place only when the run commits; a run
    that fails, returns early or is stopped by SIGINT, SIGTERM or SIGHUP
    leaves neither the temporary file nor a partial target behind.
*/
class OutputFile
{
public:
    explicit OutputFile (const juce::File& target);
    ~OutputFile();

    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporary() const noexcept { return temporary; }

    /** Moves the temporary file onto the target in one step. False, with the
        reason in error, when that fails (the target is then untouched). */
    bool commit (juce::String& error);

    /** Removes the temporary file (nothing happens after a commit). */
    void discard();

private:
    juce::File target;
    juce::File temporary;
    int slot = -1; ///< the entry that removes the temporary file on a signal
    bool committed = false;
};

/** A file argument of a command as the user wrote it, with the file it names. */
struct FileArgument
{
    juce::String argument;
    juce::File file;

    /** The file an argument names, relative to the working folder. */
    static FileArgument of (const juce::String& argument);
};

/** Checks the files a command will write before it does any work. Returns 0
    when they may be written; otherwise prints one line and returns the exit
    status: 2 when an output is the same file as an input or as another
    output (also through a link), 1 when an output is a folder or its
    argument ends in '/'. */
int checkOutputFiles (const CommandErrors& errors, const std::vector<FileArgument>& inputs,
                      const std::vector<FileArgument>& outputs);
} // namespace fondline
