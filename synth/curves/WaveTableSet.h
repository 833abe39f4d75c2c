#pragma once

#include <cstddef>
#include <vector>

namespace fondline
{
/** The wave tables of one WAVE slot: (band count + 1) tables of
    2048 float64, table 0 the curve sampled over one period, table k >= 1 the
    curve limited to the harmonic count of band entry k - 1.

    One contiguous allocation, made by allocate (message thread, under the
    processor's lock); reading never allocates.
*/
class WaveTableSet
{
public:
    static constexpr int log2TableSize = 11;
    static constexpr int tableSize = 1 << log2TableSize; // 2048

    WaveTableSet() = default;
    explicit WaveTableSet (int bandCount) { allocate (bandCount); }

    /** (Re)allocates bandCount + 1 zeroed tables. */
    void allocate (int bandCount);

    /** Frees the tables (tableCount() becomes 0). */
    void release();

    /** Number of tables (band count + 1), 0 when not allocated. */
    int tableCount() const noexcept { return static_cast<int> (pointers.size()); }
    int bandCount() const noexcept { return tableCount() > 0 ? tableCount() - 1 : 0; }
    bool isAllocated() const noexcept { return ! pointers.empty(); }

    /** The classic form: an array of tableCount() pointers to 2048 doubles. */
    double** tables() noexcept { return pointers.empty() ? nullptr : pointers.data(); }
    const double* const* tables() const noexcept { return pointers.empty() ? nullptr : pointers.data(); }

    double* table (int k) noexcept { return pointers[static_cast<size_t> (k)]; }
    const double* table (int k) const noexcept { return pointers[static_cast<size_t> (k)]; }

private:
    std::vector<double> storage;
    std::vector<double*> pointers;
};
} // namespace fondline
