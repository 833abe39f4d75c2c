#pragma once

#include <complex>
#include <vector>

namespace fondline
{
/** In-place radix-2 complex FFT, owned by WaveTableBuilder and
    created on first use.

    The twiddle factors and the bit-reversal permutation of a size are
    computed once, the first time that size is used (or by prepare), and kept;
    a transform of an already prepared size allocates nothing.
*/
class ComplexFft
{
public:
    using complex = std::complex<double>;

    /** Largest supported size: 2^maxLog2Size points. */
    static constexpr int maxLog2Size = 20;

    ComplexFft() = default;

    /** Builds the tables for 2^log2Size points (does nothing if already built). */
    void prepare (int log2Size);

    /** Transforms the 2^log2Size points of data in place.
        Forward: X[k] = sum x[n] e^(-2 pi i k n / N). Inverse: the conjugate
        kernel, divided by N. Sizes outside 0..maxLog2Size leave data untouched. */
    void transform (int log2Size, complex* data, bool inverse);

private:
    int preparedLog2Size = -1;
    std::vector<complex> twiddles;     // e^(-2 pi i k / N), k < N / 2
    std::vector<unsigned> bitReversed; // the permutation
};
} // namespace fondline
