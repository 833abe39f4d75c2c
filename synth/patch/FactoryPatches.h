#pragma once

namespace fondline
{
/** The factory patches' stored bytes, the way the patch library reads them.

    The synthesizer only declares this table; the library that embeds the
    patches (resources/, fondline_factory_patches) defines it, so the factory
    data reaches the synthesizer through these two names alone.
*/
namespace FactoryPatches
{
constexpr int count = 86;

/** The stored bytes of one patch: null data and size 0 when there is none. */
struct StoredPatch
{
    const void* data = nullptr;
    int size = 0;
};

/** Factory patch index (0..count - 1); an empty patch for any other index. */
StoredPatch get (int index);
} // namespace FactoryPatches
} // namespace fondline
