#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace fondline
{
/** Wall-clock milliseconds for the router's time windows: unsigned 32-bit,
    wrapping, compared by unsigned differences. */
class MillisecondClock
{
public:
    virtual ~MillisecondClock() = default;

    virtual uint32_t now() const noexcept = 0;

    /** The framework's millisecond counter, the application's clock. */
    static const MillisecondClock& system() noexcept
    {
        struct SystemClock final : MillisecondClock
        {
            uint32_t now() const noexcept override { return juce::Time::getMillisecondCounter(); }
        };
        static const SystemClock clock;
        return clock;
    }
};
} // namespace fondline
