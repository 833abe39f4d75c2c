// Playing cost of every factory patch as a real-time factor, seconds of audio
// per CPU second: 44100 Hz, 512-sample blocks, each patch played the way it is
// played: a bass patch (category 0) as one held note with a new legato note
// about every half second, the others as a held four-note chord struck again
// every half second. Baselines in the same run: "Heavy Bass Guitar" written
// out by hand as one plain loop, and written in Faust and compiled to scalar
// and to vector code (when faust was there at build time); each is checked
// against the synthesizer's samples before it is timed. After the run a
// table gives each patch's cost per sounding voice against the hand loop,
// the slowest first.
#include "PlayedSynth.h"

#if FONDLINE_HAVE_FAUST
#include "FaustVoice.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace fondline;

namespace
{
using BenchClock::hostBlockLength;
using BenchClock::hostRate;
constexpr int blocksPerNote = 43; // 43 x 512 samples: about half a second
constexpr int heavyBassGuitar = 65;
constexpr int keys[] = { 28, 31, 33, 26, 28, 35, 33, 31 }; // E1 G1 A1 D1 E1 B1 A1 G1
constexpr int numKeys = static_cast<int> (std::size (keys));
constexpr int chord[] = { 48, 52, 55, 60 }; // C3 E3 G3 C4
constexpr const char* handLoopName = "handWrittenHeavyBassGuitar";

/** The key of the note that starts at block, or -1 when none starts there. */
int keyStartingAt (long block)
{
    return block % blocksPerNote == 0 ? keys[(block / blocksPerNote) % numKeys] : -1;
}

//==============================================================================
/** A drawn curve as the patch stores it: points on a grid of columns and rows,
    joined by straight lines into one value per column, read by linear
    interpolation between columns. */
class DrawnCurve
{
public:
    DrawnCurve (int columns, int rows, double yMin, double xStart, double xEnd,
                std::initializer_list<std::pair<int, int>> points)
        : table (static_cast<size_t> (columns)), first (xStart), last (xEnd), scale ((columns - 1) / (xEnd - xStart))
    {
        const auto value = [rows, yMin] (int row)
        { return (static_cast<double> (rows - 1) - row) * (1.0 - yMin) / (rows - 1) + yMin; };

        const std::vector<std::pair<int, int>> p (points);
        for (size_t k = 0; k + 1 < p.size(); ++k)
        {
            const double v0 = value (p[k].second), v1 = value (p[k + 1].second);
            const double slope = (v1 - v0) / (p[k + 1].first - p[k].first);
            for (int c = p[k].first + 1; c < p[k + 1].first; ++c)
                table[static_cast<size_t> (c)] = v0 + (c - p[k].first) * slope;
            table[static_cast<size_t> (p[k].first)] = v0;
            table[static_cast<size_t> (p[k + 1].first)] = v1;
        }
    }

    double operator() (double x) const noexcept
    {
        if (x >= last)
            return table.back();
        if (! (x > first))
            return table.front();
        const double position = (x - first) * scale;
        const auto i = static_cast<size_t> (position);
        if (i + 1 >= table.size())
            return table.back();
        return table[i] + (table[i + 1] - table[i]) * (position - static_cast<double> (i));
    }

private:
    std::vector<double> table;
    double first, last, scale;
};

/** "Heavy Bass Guitar" written out as one loop:

        VCO1 = f / 2                                   (pitch bend stays 0)
        WVFM = smooth (vel * ENV2 + (1 - vel) * ENV3)
               * sum of k = 7..1 of a_k * [f < limit_k] * sin (k * (VCO1 - 0.0508))
        FREQ = f * 0.92, RESO = smooth (G1 (t0 - vel) * ENV4), high-pass filter

    ENV2 and ENV4 run on the note time t0, ENV3 on the voice time t, each
    read on the logarithmic time axis and held at its last value after a
    restart until the curve catches up with it; smooth is the slew limiter
    the synthesizer puts where block-rate values meet audio-rate ones. A note
    that starts from silence clears the filter and the time bases; a legato
    note restarts t0 only. The amplitude stays at 1 (no release is played).
    What depends on the note alone (the partials' on/off steps, the cut-off)
    is worked out once per block.
    Every sum and product is taken in the synthesizer's order, so the two
    give the same samples: bit for bit in this build, while the check before
    timing allows 1e-5 of the peak for other compilers and flags. */
class HandWrittenHeavyBass
{
public:
    struct Note
    {
        double frequency, velocity;
    };

    void setPhase (double newPhase) { phase = newPhase; }

    /** A note from silence (true) or legato over the sounding one (false). */
    void start (Note note, bool fromSilence)
    {
        frequency = note.frequency;
        velocity = note.velocity;
        noteTime = 0.0;
        catchUp2 = catchUp4 = true;
        if (fromSilence)
        {
            voiceTime = 0.0;
            catchUp3 = true;
            y1 = y2 = x1 = x2 = 0.0;
        }
    }

    /** Renders numSamples host samples (twice as many internal ones). */
    void render (float* out, int numSamples)
    {
        const juce::ScopedNoDenormals noDenormals; // as the synthesizer's block
        const double twoPi = 6.283185307179586;
        const double increment = frequency / 2.0 / rate;
        const double rateSquared = static_cast<double> (static_cast<float> (rate) * static_cast<float> (rate));
        const double a0 = 0.316 * (5714.0 - frequency > 0.0 ? 1.0 : 0.0);
        const double a1 = 0.514 * (6666.0 - frequency > 0.0 ? 1.0 : 0.0);
        const double a2 = 0.787 * (8000.0 - frequency > 0.0 ? 1.0 : 0.0);
        const double a3 = 1.177 * (10000.0 - frequency > 0.0 ? 1.0 : 0.0);
        const double a4 = 1.788 * (13332.0 - frequency > 0.0 ? 1.0 : 0.0);
        const double cutoff = std::clamp (frequency * 0.92, 40.0, 20000.0);
        const double a = cutoff * cutoff * 39.476089 / rateSquared;

        for (int o = 0; o < numSamples; ++o)
        {
            double pair = 0.0;
            for (int half = 0; half < 2; ++half)
            {
                const double e3 = envelope (env3, voiceTime, last3, catchUp3);
                const double e2 = envelope (env2, noteTime, last2, catchUp2);
                const double e4 = envelope (env4, noteTime, last4, catchUp4);

                phase = increment + phase;
                if (phase > 1.0)
                    phase -= std::floor (phase);

                const double s = phase - 0.0508;
                const double partials = a0 * std::sin (7.0 * s * twoPi) + a1 * std::sin (6.0 * s * twoPi)
                                        + a2 * std::sin (5.0 * s * twoPi) + a3 * std::sin (4.0 * s * twoPi)
                                        + a4 * std::sin (3.0 * s * twoPi) + 2.932 * std::sin (2.0 * s * twoPi)
                                        + 6.177 * std::sin (s * twoPi);
                const double x = slew (velocity * e2 + (1.0 - velocity) * e3, level) * partials;

                const double r = std::clamp (slew (g1 (-1.0 + noteTime + 1.0 - velocity) * e4, resonance), 0.0, 1.0);
                double c = std::min ((1.0 - r) * cutoff * 8.885503812390157 / rate, 1.9 - 0.5 * a);
                if (c * c < 0.0008 * a && (y1 - y2) * (y1 - y2) / a + y1 * y1 > 0.01)
                    c = std::sqrt (0.0008 * a);
                const double y = (x - y2) + x2 + 2.0 * (y1 - x1) - (a * y1 + (y1 - y2) * c);
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;

                pair += std::clamp (y * 0.05, -1.0, 1.0);
                noteTime += dt;
                voiceTime += dt;
            }
            out[o] = static_cast<float> (pair * 0.5);
        }
    }

private:
    static double envelope (const DrawnCurve& curve, double seconds, double& last, bool& catchUp) noexcept
    {
        double v = curve (std::log1p (60.0 * seconds));
        if (catchUp)
        {
            if (last <= v)
                catchUp = false;
            else
                v = last;
        }
        last = v;
        return v;
    }

    static double slew (double target, double& previous) noexcept
    {
        const double limit = 0.001 * (std::abs (previous) + std::abs (target) + 1.0);
        previous = std::clamp (target, previous - limit, previous + limit);
        return previous;
    }

    static constexpr double rate = 88200.0;
    static constexpr double dt = 1.0 / rate;
    static constexpr double envelopeEnd = 7.496097345175956; // ln (1 + 60 x 30 s)

    const DrawnCurve env2 { 173, 95, 0.0, 0.0, envelopeEnd, { { 0, 94 }, { 9, 0 }, { 58, 30 }, { 172, 49 } } };
    const DrawnCurve env3 { 173, 95, 0.0, 0.0, envelopeEnd, { { 0, 94 }, { 12, 86 }, { 172, 93 } } };
    const DrawnCurve env4 { 173, 95, 0.0, 0.0, envelopeEnd, { { 0, 42 }, { 14, 0 }, { 172, 0 } } };
    const DrawnCurve g1 { 225,  201, -1.0,
                          -1.0, 1.0, { { 0, 16 }, { 15, 17 }, { 48, 37 }, { 98, 64 }, { 136, 72 }, { 224, 81 } } };

    double frequency = 0.0, velocity = 0.0, phase = 0.0;
    double noteTime = 0.0, voiceTime = 0.0;
    double last2 = 0.0, last3 = 0.0, last4 = 0.0;
    bool catchUp2 = false, catchUp3 = false, catchUp4 = false;
    double level = 0.0, resonance = 0.0;           // the two slew limiters
    double y1 = 0.0, y2 = 0.0, x1 = 0.0, x2 = 0.0; // filter history
};

#if FONDLINE_HAVE_FAUST
/** "Heavy Bass Guitar" compiled by Faust, driven like the hand-written loop:
    its controls set at each note, rendered at the internal rate and brought
    to 44100 Hz by averaging sample pairs. The voice starts from silence when
    it is created; every later note is legato. */
class FaustHeavyBass
{
public:
    using Note = HandWrittenHeavyBass::Note;

    explicit FaustHeavyBass (std::unique_ptr<FaustVoice> compiled) : voice (std::move (compiled)) {}

    void setPhase (double phase) { voice->setControl ("phase", phase); }

    void start (Note note, bool)
    {
        voice->setControl ("freq", note.frequency);
        voice->setControl ("vel", note.velocity);
        voice->setControl ("note", static_cast<double> (++notes));
    }

    void render (float* out, int numSamples)
    {
        const juce::ScopedNoDenormals noDenormals; // as the synthesizer's block
        voice->render (internal, 2 * numSamples);
        for (int o = 0; o < numSamples; ++o)
            out[o] = static_cast<float> ((internal[2 * o] + internal[2 * o + 1]) * 0.5);
    }

private:
    std::unique_ptr<FaustVoice> voice;
    long notes = 0;
    double internal[2 * hostBlockLength];
};
#endif

/** The notes of the sequence with the synthesizer's own frequencies. */
std::vector<HandWrittenHeavyBass::Note> sequenceNotes (PlayedSynth& synth)
{
    std::vector<HandWrittenHeavyBass::Note> notes;
    for (int key : keys)
    {
        const voiceState record = synth.recordFor (key);
        notes.push_back ({ record.frequency, record.velocity });
    }
    return notes;
}

/** Plays the sequence for four seconds on "Heavy Bass Guitar" and on a
    baseline voice (the hand-written loop or a Faust build); an empty text
    when they agree. The synthesizer first plays and releases a note, so that
    its pitch-bend smoothing has settled (a freshly loaded patch glides up
    from 0 Hz over its first 400 samples) and both start from a silent, idle
    voice. */
template <typename Baseline> std::string compareWithSynth (Baseline& baseline)
{
    PlayedSynth synth;
    synth.load (true, heavyBassGuitar);
    if (synth.patch.programName != "Heavy Bass Guitar" || synth.patch.filterType != 3)
        return "factory patch 65 is not the high-pass \"Heavy Bass Guitar\" this loop was written from";

    synth.noteOn (keys[0]);
    for (int k = 0; k < 20; ++k)
        synth.block();
    synth.noteOff();
    for (int k = 0; k < 280; ++k) // the three-second fade
        synth.block();
    if (synth.currentVoice.state != voiceState::Idle)
        return "the warm-up note did not end";

    const auto notes = sequenceNotes (synth);
    baseline.setPhase (synth.lastPhase());
    float expected[hostBlockLength];
    double worst = 0.0, peak = 0.0;
    for (long block = 0; block < 8 * blocksPerNote; ++block)
    {
        if (const int key = keyStartingAt (block); key >= 0)
        {
            synth.noteOn (key);
            baseline.start (notes[static_cast<size_t> ((block / blocksPerNote) % numKeys)], block == 0);
        }
        const float* played = synth.block();
        baseline.render (expected, hostBlockLength);
        for (int i = 0; i < hostBlockLength; ++i)
        {
            worst = std::max (worst, static_cast<double> (std::abs (played[i] - expected[i])));
            peak = std::max (peak, static_cast<double> (std::abs (played[i])));
        }
    }
    if (peak < 0.01 || worst > 1e-5 * peak)
        return "the baseline differs from the synthesizer by " + std::to_string (worst) + " (peak "
               + std::to_string (peak) + ")";
    return {};
}

void setAudioCounters (benchmark::State& state, long blocks)
{
    const double audioSeconds = static_cast<double> (blocks) * hostBlockLength / hostRate;
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

//==============================================================================
/** Plays factory patch index, as a bass line or as chords; counts the blocks
    that end with the voice sounding. */
void synthPatch (benchmark::State& state, int index, bool bass)
{
    PlayedSynth synth;
    synth.load (true, index);
    long block = 0, sounding = 0;
    for (auto _ : state)
    {
        if (bass)
        {
            if (const int key = keyStartingAt (block); key >= 0)
                synth.noteOn (key);
        }
        else if (block % blocksPerNote == 0)
            for (int key : chord)
                synth.noteOn (key);
        benchmark::DoNotOptimize (synth.block());
        sounding += synth.currentVoice.state != voiceState::Idle ? 1 : 0;
        ++block;
    }
    setAudioCounters (state, block);
    state.counters["voices"] = static_cast<double> (sounding) / static_cast<double> (std::max (block, 1L));
}

/** Times a baseline voice over the sequence, after checking it against the synthesizer. */
template <typename Baseline, typename MakeBaseline>
void timeBaseline (benchmark::State& state, const std::string& mismatch, MakeBaseline makeBaseline)
{
    if (! mismatch.empty())
    {
        state.SkipWithError (mismatch.c_str());
        return;
    }

    PlayedSynth synth; // for the note frequencies only
    const auto notes = sequenceNotes (synth);
    Baseline baseline = makeBaseline();
    float out[hostBlockLength];
    long block = 0;
    for (auto _ : state)
    {
        if (keyStartingAt (block) >= 0)
            baseline.start (notes[static_cast<size_t> ((block / blocksPerNote) % numKeys)], block == 0);
        baseline.render (out, hostBlockLength);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
        ++block;
    }
    setAudioCounters (state, block);
}

void handWrittenHeavyBassGuitar (benchmark::State& state)
{
    static const std::string mismatch = []
    {
        HandWrittenHeavyBass hand;
        return compareWithSynth (hand);
    }();
    timeBaseline<HandWrittenHeavyBass> (state, mismatch, [] { return HandWrittenHeavyBass(); });
}
BENCHMARK (handWrittenHeavyBassGuitar)->Unit (benchmark::kMicrosecond);

#if FONDLINE_HAVE_FAUST
template <std::unique_ptr<FaustVoice> (*create)()> void faustHeavyBassGuitar (benchmark::State& state)
{
    static const std::string mismatch = []
    {
        FaustHeavyBass faust (create());
        return compareWithSynth (faust);
    }();
    timeBaseline<FaustHeavyBass> (state, mismatch, [] { return FaustHeavyBass (create()); });
}
BENCHMARK (faustHeavyBassGuitar<createFaustHeavyBassScalar>)
    ->Name ("faustHeavyBassGuitar/scalar")
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (faustHeavyBassGuitar<createFaustHeavyBassVector>)
    ->Name ("faustHeavyBassGuitar/vector")
    ->Unit (benchmark::kMicrosecond);
#endif

/** One benchmark per factory patch: "synth/<index>/<name>", the category as its label. */
const bool patchesRegistered = []
{
    for (int i = 0; i < PatchLibrary::numFactoryPatches; ++i)
    {
        juce::String name;
        int category = -1;
        if (! PatchLibrary::getNameAndCategory (true, i, name, category))
            continue;
        const auto benchmarkName =
            "synth/" + juce::String (i).paddedLeft ('0', 2) + "/" + name.replaceCharacter (' ', '_');
        benchmark::RegisterBenchmark (benchmarkName.toRawUTF8(), synthPatch, i, category == 0)
            ->Unit (benchmark::kMicrosecond);
    }
    return true;
}();

//==============================================================================
/** The console report, remembered: after the run, each patch's speed per
    sounding voice against the hand-written loop, slowest first. */
class PerVoiceTable : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            // One figure per benchmark: the median of repetitions, else the single run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || ! (median || run.repetitions <= 1))
                continue;
            const auto voices = run.counters.find ("voices");
            const auto factor = run.counters.find ("realtime_factor");
            results.push_back ({ run.run_name.function_name, run.GetAdjustedCPUTime(),
                                 voices != run.counters.end() ? voices->second.value : 1.0,
                                 factor != run.counters.end() ? factor->second.value : 0.0 });
        }
    }

    void printTable (std::ostream& out) const
    {
        const auto hand =
            std::find_if (results.begin(), results.end(), [] (const Result& r) { return r.name == handLoopName; });
        if (hand == results.end())
            return;

        std::vector<std::pair<double, const Result*>> patches;
        for (const auto& r : results)
            if (r.name.rfind ("synth/", 0) == 0 && r.cpuPerBlock > 0.0)
                patches.push_back ({ hand->cpuPerBlock * std::max (r.voices, 1e-9) / r.cpuPerBlock, &r });
        std::sort (patches.begin(), patches.end());

        out << "\nSpeed per sounding voice against the hand-written loop (" << hand->realtimeFactor
            << " x real time), slowest first:\n";
        char line[200];
        std::snprintf (line, sizeof (line), "%-60s %12s %8s %10s\n", "patch", "x real time", "voices", "per voice");
        out << line;
        for (const auto& [ratio, r] : patches)
        {
            std::snprintf (line, sizeof (line), "%-60s %12.0f %8.2f %9.2fx\n", r->name.c_str(), r->realtimeFactor,
                           r->voices, ratio);
            out << line;
        }
    }

private:
    struct Result
    {
        std::string name;
        double cpuPerBlock, voices, realtimeFactor;
    };
    std::vector<Result> results;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    PerVoiceTable table;
    benchmark::RunSpecifiedBenchmarks (&table);
    table.printTable (std::cout);
    benchmark::Shutdown();
    return 0;
}
