#include "synth/curves/WaveTableBuilder.h"

#include "synth/signals/Lanes.h"

#include <algorithm>

namespace fondline
{
#if FONDLINE_LANES
namespace
{
const bool hasAvx2 = Lanes::processorHasAvx2();

/** WaveTableBuilder::wrapPhase four lanes at a time (the truncation
    rounds towards zero as the conversion to an integer does); returns where
    the scalar tail begins. */
__attribute__ ((target ("avx2"))) int wrapPhaseLanes (const double* x, double* phases, int n) noexcept
{
    const __m256d magnitudeBits = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
    const __m256d wholeFrom = _mm256_set1_pd (4503599627370496.0), zero = _mm256_setzero_pd(),
                  one = _mm256_set1_pd (1.0);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m256d v = _mm256_loadu_pd (x + k);
        const __m256d wraps = _mm256_cmp_pd (_mm256_and_pd (v, magnitudeBits), wholeFrom, _CMP_LT_OQ);
        __m256d phase = _mm256_sub_pd (v, _mm256_round_pd (v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        phase = Lanes::select (_mm256_cmp_pd (phase, zero, _CMP_LT_OQ), _mm256_add_pd (phase, one), phase);
        const __m256d belowOne = _mm256_cmp_pd (phase, one, _CMP_LT_OQ);
        _mm256_storeu_pd (phases + k, _mm256_and_pd (phase, _mm256_and_pd (wraps, belowOne)));
    }
    return k;
}

/** WaveTableBuilder::interpolate four lanes at a time, in the tables that
    start offsets[k] doubles after tables (one contiguous set): the same
    operations in the same order, so the same values. Returns where the
    scalar tail begins. */
__attribute__ ((target ("avx2"))) int interpolateLanes (const double* tables, const int* offsets, const double* phases,
                                                        double* out, int n) noexcept
{
    constexpr int size = WaveTableSet::tableSize;
    const __m256d scale = _mm256_set1_pd (size), zero = _mm256_setzero_pd();
    const __m128i lastEntry = _mm_set1_epi32 (size - 1), one = _mm_set1_epi32 (1);
    const __m256d all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));

    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m256d phase = _mm256_loadu_pd (phases + k);
        const __m128i offset = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (offsets + k));
        const __m256d pos = _mm256_mul_pd (phase, scale);
        const __m128i index = _mm256_cvttpd_epi32 (pos);
        const __m256d fraction = _mm256_sub_pd (pos, _mm256_cvtepi32_pd (index));

        // Lanes that interpolate: a phase above 0 and an entry up to the
        // last (2047 interpolates towards entry 0); the others read entry 0.
        const __m256d above = _mm256_cmp_pd (phase, zero, _CMP_GT_OQ);
        const __m128i upToLast = _mm_cmpgt_epi32 (_mm_add_epi32 (lastEntry, one), index);
        const __m128i aboveInts = _mm256_castsi256_si128 (
            _mm256_permutevar8x32_epi32 (_mm256_castpd_si256 (above), _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6)));
        const __m128i interpolates = _mm_and_si128 (aboveInts, upToLast);
        const __m128i entry = _mm_and_si128 (index, interpolates);
        const __m128i next = _mm_andnot_si128 (_mm_cmpeq_epi32 (entry, lastEntry), _mm_add_epi32 (entry, one));

        const __m256d a = _mm256_mask_i32gather_pd (zero, tables, _mm_add_epi32 (offset, entry), all, 8);
        const __m256d b = _mm256_mask_i32gather_pd (zero, tables, _mm_add_epi32 (offset, next), all, 8);
        const __m256d first = _mm256_mask_i32gather_pd (zero, tables, offset, all, 8);
        const __m256d value = _mm256_add_pd (a, _mm256_mul_pd (_mm256_sub_pd (b, a), fraction));
        _mm256_storeu_pd (out + k,
                          Lanes::select (_mm256_castsi256_pd (_mm256_cvtepi32_epi64 (interpolates)), value, first));
    }
    return k;
}
} // namespace
#endif

WaveTableBuilder::WaveTableBuilder() = default;
WaveTableBuilder::~WaveTableBuilder() = default;

void WaveTableBuilder::prepare (double hostRate, float rate) noexcept
{
    internalRate = rate;
    ceiling = static_cast<double> (rate) * WaveBandLadder::ceilingFactor;
    bandLadder.rebuild (hostRate, rate);
}

ComplexFft& WaveTableBuilder::getFft()
{
    if (fft == nullptr)
        fft = std::make_unique<ComplexFft>();
    return *fft;
}

//==============================================================================
namespace
{
constexpr int tableSize = WaveTableSet::tableSize;
constexpr int maxHarmonic = tableSize / 2 - 1; // bin 1024 is always cleared
} // namespace

void WaveTableBuilder::build (double** tables, DrawnCurve* curve)
{
    if (tables == nullptr || curve == nullptr)
        return;

    using complex = ComplexFft::complex;
    auto& fourier = getFft();
    spectrum.resize (tableSize);
    bandSpectrum.resize (tableSize);

    // 1. Table 0: the curve over one period.
    double* raw = tables[0];
    for (int i = 0; i < tableSize; ++i)
        raw[i] = curve->func (i / static_cast<double> (tableSize));
    for (int i = 0; i < tableSize; ++i)
        spectrum[static_cast<size_t> (i)] = complex (raw[i], 0.0);

    // 2. Its spectrum.
    fourier.transform (WaveTableSet::log2TableSize, spectrum.data(), false);

    // 3. Each band keeps bins 1..h and N-h..N-1 (and DC unless the curve removes its mean).
    //    Both band spectra are Hermitian, so two bands share one inverse FFT:
    //    IFFT(Ya + i Yb) = ya + i yb with ya, yb real.
    const double dc = curve->removesMean() ? 0.0 : spectrum[0].real();
    const int bands = bandLadder.size();
    const complex* x = spectrum.data();
    complex* y = bandSpectrum.data();

    for (int k = 0; k < bands; k += 2)
    {
        const bool pair = k + 1 < bands;
        const int ha = std::min (std::max (bandLadder.harmonics (k), 0), maxHarmonic);
        const int hb = pair ? std::min (std::max (bandLadder.harmonics (k + 1), 0), maxHarmonic) : 0;
        const double useB = pair ? 1.0 : 0.0;

        std::fill (bandSpectrum.begin(), bandSpectrum.end(), complex());
        y[0] = complex (dc, dc * useB);
        const int hMax = std::max (ha, hb);
        for (int j = 1; j <= hMax; ++j)
        {
            const double ma = j <= ha ? 1.0 : 0.0;
            const double mb = (pair && j <= hb) ? 1.0 : 0.0;
            const complex lo = x[j];
            const complex hi = x[tableSize - j];
            // ma * X + i * mb * X
            y[j] = complex (ma * lo.real() - mb * lo.imag(), ma * lo.imag() + mb * lo.real());
            y[tableSize - j] = complex (ma * hi.real() - mb * hi.imag(), ma * hi.imag() + mb * hi.real());
        }

        fourier.transform (WaveTableSet::log2TableSize, y, true);

        const double* yd = reinterpret_cast<const double*> (y);
        double* ta = tables[k + 1];
        for (int i = 0; i < tableSize; ++i)
            ta[i] = yd[2 * i];
        if (pair)
        {
            double* tb = tables[k + 2];
            for (int i = 0; i < tableSize; ++i)
                tb[i] = yd[2 * i + 1];
        }
    }

    // 4.
    curve->setDrawing (false);
}

void WaveTableBuilder::build (WaveTableSet& tables, DrawnCurve& curve)
{
    if (! tables.isAllocated())
        return;

    if (tables.bandCount() >= bandLadder.size())
    {
        build (tables.tables(), &curve);
        return;
    }

    // A set allocated for fewer bands than the ladder now has: rebuild into a
    // full-size scratch set and copy what fits.
    WaveTableSet scratch (bandLadder.size());
    build (scratch.tables(), &curve);
    for (int k = 0; k < tables.tableCount(); ++k)
        std::copy (scratch.table (k), scratch.table (k) + tableSize, tables.table (k));
}

void WaveTableBuilder::readBlock (const WaveTableSet* tables, const DrawnCurve& curve, const double* x, double* out,
                                  int n, double& previousPhase, int& band) const noexcept
{
    if (curve.isDrawing() || tables == nullptr || ! tables->isAllocated())
    {
        for (int i = 0; i < n; ++i)
            out[i] = curve.func (wrapPhase (x[i]));
        return;
    }

    // The per-use state and the invariants in locals: out may alias x or the state.
    const double* const* t = tables->tables();
    const int limit = std::min (tables->bandCount(), bandLadder.size());
    const double rate = static_cast<double> (internalRate);
    double previous = previousPhase;
    int b = band;

    // A stretch at a time: the phases and the bands in order (each band
    // follows from the one before), then the tables read.
    constexpr int stretch = 64;
    double phases[stretch];
    int offsets[stretch];
    for (int from = 0; from < n; from += stretch)
    {
        const int count = std::min (stretch, n - from);
        int wrapped = 0;
#if FONDLINE_LANES
        if (hasAvx2)
            wrapped = wrapPhaseLanes (x + from, phases, count);
#endif
        for (; wrapped < count; ++wrapped)
            phases[wrapped] = wrapPhase (x[from + wrapped]);

        for (int k = 0; k < count; ++k)
        {
            const double phase = phases[k];
            double d = std::abs (phase - previous);
            previous = phase;
            if (d > 0.5)
                d = 1.0 - d;
            b = bandLadder.choose (rate * d, b, limit);
            offsets[k] = b * WaveTableSet::tableSize;
        }

        int k = 0;
#if FONDLINE_LANES
        if (hasAvx2)
            k = interpolateLanes (t[0], offsets, phases, out + from, count);
#endif
        for (; k < count; ++k)
            out[from + k] = interpolate (t[0] + offsets[k], phases[k]);
    }

    previousPhase = previous;
    band = b;
}
} // namespace fondline
