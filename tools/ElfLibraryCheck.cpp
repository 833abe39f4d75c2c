/*
 * Tells whether a file is a complete ELF shared library. It checks the magic bytes, picks the 32-
 * or 64-bit layout from the class byte and requires type ET_DYN. The program header table, the
 * section header table and each loadable or dynamic segment must then lie inside the file. On
 * false, reason holds a short phrase such as "is truncated ...". One stream is used throughout,
 * repositioned before each read.
 */
#include "ElfLibraryCheck.h"

#include <elf.h>

#include <cstring>

namespace fondline
{
namespace
{
/** A byte range [offset, offset + count * size) lies inside a file of fileSize bytes. */
bool fits (uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize)
{
    // Dividing first checks count * size <= fileSize without computing a product that could wrap
    // in 64 bits.
    if (count != 0 && size > fileSize / count)
        return false;
    // offset <= fileSize is tested first, so fileSize - offset cannot underflow.
    return offset <= fileSize && count * size <= fileSize - offset;
}

template <typename Header, typename ProgramHeader>
bool checkLayout (juce::FileInputStream& in, uint64_t fileSize, juce::String& reason)
{
    Header header {};
    in.setPosition (0);
    if (in.read (&header, sizeof (header)) != static_cast<int> (sizeof (header)))
    {
        reason = "is truncated (no complete ELF header)";
        return false;
    }

    // Executables and object files are rejected; only ET_DYN passes.
    if (header.e_type != ET_DYN)
    {
        reason = "is not a shared library";
        return false;
    }

    // The entry size must equal the struct read below, or each read would misalign.
    if (header.e_phnum == 0 || header.e_phentsize != sizeof (ProgramHeader)
        || ! fits (header.e_phoff, header.e_phnum, header.e_phentsize, fileSize))
    {
        reason = "is truncated or damaged (program headers outside the file)";
        return false;
    }

    // An offset of 0 means there is no section header table, so the check is skipped.
    if (header.e_shoff != 0 && ! fits (header.e_shoff, header.e_shnum, header.e_shentsize, fileSize))
    {
        reason = "is truncated or damaged (section headers outside the file)";
        return false;
    }

    for (int i = 0; i < header.e_phnum; ++i)
    {
        ProgramHeader segment {};
        in.setPosition (static_cast<juce::int64> (header.e_phoff + static_cast<uint64_t> (i) * header.e_phentsize));
        if (in.read (&segment, sizeof (segment)) != static_cast<int> (sizeof (segment)))
        {
            reason = "cannot be read";
            return false;
        }

        // Only loadable and dynamic segments are checked; other segment types are not held to the
        // file's bounds.
        const bool mapped = segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC;
        if (mapped && ! fits (segment.p_offset, 1, segment.p_filesz, fileSize))
        {
            reason = "is truncated or damaged (a segment runs past the end of the file)";
            return false;
        }
    }
    return true;
}
} // namespace

bool isCompleteElfLibrary (const juce::File& file, juce::String& reason)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        reason = "cannot be read";
        return false;
    }

    unsigned char ident[EI_NIDENT] {};
    // Reads the identification bytes and compares the first SELFMAG of them with ELFMAG.
    if (in.read (ident, EI_NIDENT) != EI_NIDENT || std::memcmp (ident, ELFMAG, SELFMAG) != 0)
    {
        reason = "is not an ELF shared library";
        return false;
    }

    const auto fileSize = static_cast<uint64_t> (in.getTotalLength());
    if (ident[EI_CLASS] == ELFCLASS64)
        return checkLayout<Elf64_Ehdr, Elf64_Phdr> (in, fileSize, reason);
    if (ident[EI_CLASS] == ELFCLASS32)
        return checkLayout<Elf32_Ehdr, Elf32_Phdr> (in, fileSize, reason);

    // A class byte that is neither 32- nor 64-bit is not accepted.
    reason = "is not an ELF shared library";
    return false;
}
} // namespace fondline
