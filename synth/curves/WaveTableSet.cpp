/*
 * Keeps a set's tables in one zeroed block with one pointer per table; a negative band count still
 * gets one table, and release frees both vectors' memory.
 */
#include "synth/curves/WaveTableSet.h"

namespace fondline
{
void WaveTableSet::allocate (int bandCount)
{
    const auto count = static_cast<size_t> (bandCount < 0 ? 1 : bandCount + 1);
    storage.assign (count * tableSize, 0.0);
    pointers.resize (count);
    for (size_t k = 0; k < count; ++k)
        pointers[k] = storage.data() + k * tableSize;
}

void WaveTableSet::release()
{
    std::vector<double>().swap (storage);
    std::vector<double*>().swap (pointers);
}
} // namespace fondline
