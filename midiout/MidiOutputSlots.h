#pragma once

#include "MidiOutputDevice.h"

#include <memory>

namespace fondline
{
/** The application's two MIDI output slots, each holding the device open for
    one output or none: the bass line and the other keys.

    The router sends through them on the MIDI input thread while the selector
    replaces their devices on the message thread; both hold `lock`, the
    router for each incoming message, the selector for each replacement.
*/
class MidiOutputSlots
{
public:
    /** Swaps device into the slot under the lock and returns the device the
        slot held, so that the caller closes it after the lock is released. */
    std::unique_ptr<MidiOutputDevice> exchange (std::unique_ptr<MidiOutputDevice>& slot,
                                                std::unique_ptr<MidiOutputDevice> device)
    {
        const juce::ScopedLock hold (lock);
        std::swap (slot, device);
        return device;
    }

    std::unique_ptr<MidiOutputDevice> bass;       ///< the bass line ("moFondlineName")
    std::unique_ptr<MidiOutputDevice> otherNotes; ///< the other keys ("moNoFondlineName")
    juce::CriticalSection lock;
};
} // namespace fondline
