#pragma once

#include <cstddef>
#include <cstdint>

namespace fondline
{
/** The fuzz targets: each takes arbitrary bytes as one kind of input that
    comes from outside (a file, a host's saved state, a typed formula) and
    runs it through the code that reads it, then a little further, as the
    program would. None may crash, hang, leak or touch memory it does not
    own; a target that finds a broken promise of the reader stops the run
    with abort().

    They are built as libFuzzer programs (fuzz/, scripts/fuzz) and replayed
    by the tests over every input that ever made one fail.
*/
namespace FuzzTargets
{
using Target = void (*) (const uint8_t* data, size_t size);

/** A Standard MIDI File: the reader with its tempo map, then every event's
    time mapped back to a tick. */
void midiFile (const uint8_t* data, size_t size);

/** Patch text: text to binary and back must give the same text; the bytes
    also go through the binary-to-text reader. */
void patchText (const uint8_t* data, size_t size);

/** A binary patch loaded into the synthesizer as the bass processor's tone,
    which then plays a key for two blocks. */
void patchLoader (const uint8_t* data, size_t size);

/** The standalone bass processor's saved state, restored, played and saved. */
void bassState (const uint8_t* data, size_t size);

/** The MIDI effect's saved state, restored, played and saved. */
void midiFxState (const uint8_t* data, size_t size);

/** A formula text analysed as `formula check` does and, when it compiles,
    evaluated over one block. */
void formula (const uint8_t* data, size_t size);

struct Named
{
    const char* name; ///< also the folder of its inputs: fuzz/corpus/NAME, tests/data/fuzz-regressions/NAME
    Target run;
};

inline constexpr Named all[] = {
    { "midi_file", midiFile },   { "patch_text", patchText },     { "patch_loader", patchLoader },
    { "bass_state", bassState }, { "midifx_state", midiFxState }, { "formula", formula },
};
} // namespace FuzzTargets
} // namespace fondline
