#pragma once

#include <cstdint>

namespace fondline
{
/** What plays the bass line in the standalone: its built-in synthesizer, MIDI
    output devices, or a hosted instrument plug-in. The MIDI effect always
    plays MIDI output.

    The values are what the settings file and the state blocks store, so they
    never change. */
enum class Tone : int32_t
{
    builtInSynthesizer = 0,
    midiOutput = 1,
    externalInstrument = 2
};

/** The stored value of a tone. */
constexpr int32_t toInt (Tone tone) noexcept
{
    return static_cast<int32_t> (tone);
}

/** True for a stored value that names a tone (0, 1 or 2). */
constexpr bool isTone (int32_t value) noexcept
{
    return value >= toInt (Tone::builtInSynthesizer) && value <= toInt (Tone::externalInstrument);
}

/** The tone a stored value names, or fallback for any other value. */
constexpr Tone toneFromInt (int32_t value, Tone fallback) noexcept
{
    return isTone (value) ? static_cast<Tone> (value) : fallback;
}
} // namespace fondline
