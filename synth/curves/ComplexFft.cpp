/*
 * Runs an in-place iterative radix-2 FFT. prepare caches the twiddle factors and the bit-reversal
 * permutation for one size only, and transform reuses them: it permutes the data, runs log2 N
 * butterfly stages, and scales by 1/N when inverse. A transform of a different size rebuilds both
 * tables, which allocates.
 */
#include "synth/curves/ComplexFft.h"

#include <cmath>

namespace fondline
{
void ComplexFft::prepare (int log2Size)
{
    // An out-of-range size returns without touching the tables, so preparedLog2Size keeps the last
    // valid size.
    if (log2Size == preparedLog2Size || log2Size < 0 || log2Size > maxLog2Size)
        return;

    const unsigned n = 1u << log2Size;
    twiddles.resize (n / 2);
    const double step = -2.0 * 3.14159265358979323846 / n;
    for (unsigned k = 0; k < n / 2; ++k)
        twiddles[k] = complex (std::cos (step * k), std::sin (step * k)); // exact per index, no recurrence drift

    bitReversed.resize (n);
    for (unsigned i = 0; i < n; ++i)
    {
        unsigned r = 0;
        // Reverses the low log2Size bits of i; for log2Size 3, i = 1 (001) maps to 4 (100).
        for (int b = 0; b < log2Size; ++b)
            r |= ((i >> b) & 1u) << (log2Size - 1 - b);
        bitReversed[i] = r;
    }

    preparedLog2Size = log2Size;
}

void ComplexFft::transform (int log2Size, complex* data, bool inverse)
{
    if (data == nullptr || log2Size < 0 || log2Size > maxLog2Size)
        return;

    prepare (log2Size);
    const unsigned n = 1u << log2Size;

    for (unsigned i = 0; i < n; ++i)
    {
        const unsigned j = bitReversed[i];
        // Swapping only when i < j handles each pair once; a second swap would undo the first.
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Work on the interleaved doubles: plain multiply-adds the compiler can schedule freely
    // (std::complex multiplication carries NaN/inf recovery code).
    auto* d = reinterpret_cast<double*> (data);
    const auto* w = reinterpret_cast<const double*> (twiddles.data());
    const double sign = inverse ? -1.0 : 1.0;

    // Each stage doubles the butterfly span and halves the twiddle stride; for N = 8, half = 2
    // uses stride 2, reading twiddles 0 and 2.
    for (unsigned half = 1, stride = n / 2; half < n; half *= 2, stride /= 2)
    {
        for (unsigned start = 0; start < n; start += 2 * half)
        {
            double* a = d + 2 * start;
            double* b = a + 2 * half;
            for (unsigned k = 0; k < half; ++k)
            {
                const double wr = w[2 * k * stride];
                // The inverse negates the imaginary part, giving the conjugate twiddle.
                const double wi = sign * w[2 * k * stride + 1];
                const double br = b[2 * k] * wr - b[2 * k + 1] * wi;
                const double bi = b[2 * k] * wi + b[2 * k + 1] * wr;
                const double ar = a[2 * k];
                const double ai = a[2 * k + 1];
                a[2 * k] = ar + br;
                a[2 * k + 1] = ai + bi;
                b[2 * k] = ar - br;
                b[2 * k + 1] = ai - bi;
            }
        }
    }

    if (inverse)
    {
        const double scale = 1.0 / n;
        for (unsigned i = 0; i < 2 * n; ++i)
            d[i] *= scale;
    }
}
} // namespace fondline
