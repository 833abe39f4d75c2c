/*
 * Keeps each output in a hidden temporary file beside its target until commit renames it into
 * place; otherwise the destructor deletes it. Every temporary is also entered in a fixed table
 * shared with a signal handler. That handler is installed on first use, unlinks the listed files
 * on SIGINT, SIGTERM or SIGHUP, and then lets the signal end the process. checkOutputFiles runs
 * before any work: it compares outputs with inputs and with each other by device and inode, or by
 * resolved path when a file does not exist yet, and then refuses folders.
 */
#include "OutputFile.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fondline
{
namespace
{
/** What every command says of an output that is a folder. */
const char* const isAFolder = "is a folder, not a file";

/** The temporary files of the running command, kept where a signal handler
    can reach them: fixed storage, no allocation, only unlink() and raise(). */
struct PendingFiles
{
    // At most 8 temporaries are listed at once; a further one gets no slot and is removed only by
    // discard, not on a signal.
    static constexpr int capacity = 8;
    char paths[capacity][PATH_MAX] {};
    std::atomic<bool> used[capacity] {};
};

PendingFiles pending;

extern "C" void removePendingFilesAndStop (int signal)
{
    for (int i = 0; i < PendingFiles::capacity; ++i)
        if (pending.used[i].load())
            ::unlink (pending.paths[i]);

    // Restoring the default action and raising the signal again ends the process as that signal
    // normally would.
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

void installSignalHandlers()
{
    // The static is initialised once, so the handlers are installed on the first registration
    // only.
    static const bool installed = []
    {
        for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        {
            struct sigaction action
            {
            };
            action.sa_handler = removePendingFilesAndStop;
            sigemptyset (&action.sa_mask);
            sigaction (signal, &action, nullptr);
        }
        return true;
    }();
    juce::ignoreUnused (installed);
}

int registerPending (const juce::File& file)
{
    installSignalHandlers();
    const auto path = file.getFullPathName().toStdString();
    // A path too long for the table's storage is not registered; its slot of -1 leaves the file to
    // discard alone.
    if (path.size() >= PATH_MAX)
        return -1;

    for (int i = 0; i < PendingFiles::capacity; ++i)
    {
        if (pending.used[i].load())
            continue;
        std::memcpy (pending.paths[i], path.c_str(), path.size() + 1);
        // The path is copied before the flag is set, so the handler only sees slots whose path is
        // complete.
        pending.used[i].store (true);
        return i;
    }
    return -1;
}

void unregisterPending (int slot)
{
    if (slot >= 0)
        pending.used[slot].store (false);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat statA
    {
    }, statB {};
    // Two existing paths name the same file when device and inode match, also through a link.
    if (::stat (a.getFullPathName().toRawUTF8(), &statA) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &statB) == 0)
        return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;

    // Files that do not exist yet are the same when their resolved paths are.
    auto resolved = [] (const juce::File& file)
    {
        char buffer[PATH_MAX];
        const auto folder = file.getParentDirectory().getFullPathName();
        if (::realpath (folder.toRawUTF8(), buffer) == nullptr)
            return file.getFullPathName();
        return juce::File (juce::String::fromUTF8 (buffer)).getChildFile (file.getFileName()).getFullPathName();
    };
    return resolved (a) == resolved (b);
}
} // namespace

//==============================================================================
OutputFile::OutputFile (const juce::File& targetFile)
    : target (targetFile),
      temporary (targetFile.getSiblingFile ("." + targetFile.getFileName() + ".part-"
                                            + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())))
{
    slot = registerPending (temporary);
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::commit (juce::String& error)
{
    // rename replaces the target in one step, so the target holds either the old file or the new
    // one.
    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        error = target.isDirectory() ? isAFolder : "cannot write the file";
        discard();
        return false;
    }

    committed = true;
    unregisterPending (slot);
    return true;
}

void OutputFile::discard()
{
    // After a commit the temporary has become the target and must not be deleted. Because the slot
    // is cleared, discard may run more than once.
    if (committed)
        return;
    unregisterPending (slot);
    slot = -1;
    temporary.deleteFile();
}

//==============================================================================
FileArgument FileArgument::of (const juce::String& argument)
{
    return { argument, juce::File::getCurrentWorkingDirectory().getChildFile (argument) };
}

int checkOutputFiles (const CommandErrors& errors, const std::vector<FileArgument>& inputs,
                      const std::vector<FileArgument>& outputs)
{
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& output = outputs[i];
        for (const auto& input : inputs)
            if (isSameFile (output.file, input.file))
                return errors.usage (output.argument + " is the input " + input.argument);
        // Each pair of outputs is compared once, and the earlier one is named first.
        for (size_t j = 0; j < i; ++j)
            if (isSameFile (output.file, outputs[j].file))
                return errors.usage (outputs[j].argument + " and " + output.argument + " must be two different files");
    }

    // Folders are checked only after every same-file check, so a same-file error wins over a
    // folder error. A trailing '/' counts even when no such folder exists.
    for (const auto& output : outputs)
        if (output.argument.endsWithChar ('/') || output.file.isDirectory())
            return errors.work (output.argument, isAFolder);

    return 0;
}
} // namespace fondline
