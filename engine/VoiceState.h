#pragma once

#include <cstdint>

namespace fondline
{
/** One voice record: the value type exchanged by the bass-line engine, the
    synthesizer and the MIDI generators. Always copied by value.

    The bass-line engine reads and writes only time, state, heldByDoNotRelease,
    fresh, glide, velocity, note, frequency and keyPosition; the other fields
    are the synthesizer's working fields and travel along unchanged.
*/
struct voiceState
{
    enum State : int32_t
    {
        Idle = 0,    ///< nothing sounding
        On = 1,      ///< key down
        Held = 2,    ///< key up, kept sounding by the pedal or by "do not release"
        Released = 3 ///< note-off
    };

    int32_t time = 0; ///< sample offset in the current block, in the owner's event clock
    int32_t state = Idle;
    uint8_t heldByDoNotRelease = 0; ///< the release was turned into a hold by "do not release"
    uint8_t fresh = 0;              ///< created or re-triggered, not yet consumed by the generator
    uint8_t glide = 0;              ///< the pitch glides from the previous voice's pitch
    uint8_t legato = 0;
    float blendWeight = 0.0f;
    float blendOffset = 0.0f;
    uint8_t reinserted = 0;
    double velocity = 0.0; ///< key velocity, 0..1
    double randomValues[9] = {};
    double glideStep = 0.0;
    uint8_t switchToPoly = 0;
    int32_t note = 0;         ///< the MIDI note of the key played (not transposed)
    double frequency = 0.0;   ///< Hz of the sounding (transposed) pitch; 0 when nobody computed it
    double keyPosition = 0.0; ///< position of the sounding pitch on an 88-key keyboard, 0 <= p < 1
};
} // namespace fondline
