#pragma once

#include "synth/signals/SignalBuffers.h"

namespace fondline
{
/** The voice's resonant filter: a two-pole or four-pole low-pass, a band-pass
    or a high-pass (the patch's filter type), over the coefficients the voice
    evaluated into the signal buffers, with its state kept from one segment
    to the next.
*/
class VoiceFilter
{
public:
    /** Filters [first, end) of wave into out at the internal rate. type is a
        SynthPatch::FilterType; noFilter copies, any other value plays
        unfiltered with its output kept in the rings. */
    void run (int type, const double* wave, double* out, const SignalBuffers& buffers, float rate, int first,
              int end) noexcept;

    /** Zeroes the rings: the next sample starts from silence. */
    void silence() noexcept;

    /** The rings: output ring B, output ring A (first section of the
        four-pole filter), input ring; three values each. */
    double history[9] = {};
    int ringPosition = 0; ///< 0..2, shared by the three rings
};
} // namespace fondline
