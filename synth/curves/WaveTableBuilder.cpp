#include "synth/curves/WaveTableBuilder.h"

#include <algorithm>

namespace fondline
{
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

    for (int i = 0; i < n; ++i)
    {
        const double phase = wrapPhase (x[i]);
        double d = std::abs (phase - previous);
        previous = phase;
        if (d > 0.5)
            d = 1.0 - d;
        b = bandLadder.choose (rate * d, b, limit);
        out[i] = interpolate (t[b], phase);
    }

    previousPhase = previous;
    band = b;
}
} // namespace fondline
