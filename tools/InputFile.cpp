#include "InputFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fondline
{
bool readInputFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents, juce::String& error)
{
    // Opened without blocking, so that a pipe without a writer cannot hold the run.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot read the file";
        return false;
    }

    struct stat status
    {
    };
    const bool statted = ::fstat (fd, &status) == 0;
    auto fail = [&] (const juce::String& reason)
    {
        ::close (fd);
        error = reason;
        return false;
    };

    if (! statted)
        return fail ("cannot read the file");
    if (S_ISDIR (status.st_mode))
        return fail ("is a folder, not a file");
    if (! S_ISREG (status.st_mode))
        return fail ("is not a regular file");
    const juce::String tooLarge = "is larger than " + juce::String (static_cast<juce::int64> (maxBytes / (1024 * 1024)))
                                  + " MB, the most fondline-cli reads";
    if (static_cast<uint64_t> (status.st_size) > maxBytes)
        return fail (tooLarge);

    // The file may grow while it is read: the buffer grows with it, up to one
    // byte more than allowed, which tells that it is too large.
    size_t capacity = std::min<size_t> (static_cast<size_t> (status.st_size), maxBytes) + 1;
    contents.setSize (capacity);
    size_t done = 0;
    for (;;)
    {
        if (done == capacity)
        {
            if (capacity > maxBytes)
                return fail (tooLarge);
            capacity = std::min (maxBytes + 1, capacity * 2);
            contents.setSize (capacity);
        }
        const auto n = ::read (fd, static_cast<char*> (contents.getData()) + done, capacity - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail ("cannot read the file");
        if (n == 0)
            break;
        done += static_cast<size_t> (n);
    }

    ::close (fd);
    contents.setSize (done);
    return true;
}
} // namespace fondline
