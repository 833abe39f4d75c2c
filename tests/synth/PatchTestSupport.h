#pragma once

#include "synth/EquasynAudioProcessor.h"
#include "synth/patch/PatchText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fondline
{
/** A patch's chunks as (tag, value text) pairs in stored order, from its
    text form. */
struct PatchChunks
{
    struct Chunk
    {
        juce::String tag;
        juce::String value;
    };

    static PatchChunks of (const juce::MemoryBlock& bytes)
    {
        PatchChunks chunks;
        juce::String text, error;
        EXPECT_TRUE (PatchText::toText (bytes.getData(), bytes.getSize(), text, error)) << error;
        juce::StringArray lines;
        lines.addLines (text.trimEnd());
        for (const auto& line : lines)
            chunks.list.push_back ({ line.substring (0, 4), line.substring (5) });
        return chunks;
    }

    bool has (const char* tag) const { return find (tag) != nullptr; }

    const Chunk* find (const char* tag) const
    {
        for (const auto& chunk : list)
            if (chunk.tag == tag)
                return &chunk;
        return nullptr;
    }

    juce::String value (const char* tag) const
    {
        const auto* chunk = find (tag);
        return chunk != nullptr ? chunk->value : juce::String();
    }

    std::vector<Chunk> list;
};

/** Points the home folder (and with it the user's application-data folder,
    ~/.config) at a fresh temporary folder for the life of the object, so that
    user patch files never touch the real one. */
struct ScopedUserDataFolder
{
    ScopedUserDataFolder()
    {
        folder.createDirectory();
        previous = std::getenv ("HOME");
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        EXPECT_TRUE (PatchLibrary::userPatchFile (0).isAChildOf (folder));
    }

    ~ScopedUserDataFolder()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** Writes user patch file index from patch text. */
    void writeUserPatch (int index, const juce::String& text) const
    {
        juce::MemoryBlock binary;
        juce::String error;
        ASSERT_TRUE (PatchText::toBinary (text, binary, error)) << error;
        writeUserPatchBytes (index, binary);
    }

    void writeUserPatchBytes (int index, const juce::MemoryBlock& bytes) const
    {
        ASSERT_TRUE (PatchLibrary::userPatchFile (index).replaceWithData (bytes.getData(), bytes.getSize()));
    }

    juce::File folder = juce::File::createTempFile ("userdata");
    juce::String previous;
};

/** Patch text as a binary patch. */
inline juce::MemoryBlock binaryPatch (const juce::String& text)
{
    juce::MemoryBlock binary;
    juce::String error;
    EXPECT_TRUE (PatchText::toBinary (text, binary, error)) << error;
    return binary;
}

inline juce::MemoryBlock stateOf (EquasynAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace fondline
