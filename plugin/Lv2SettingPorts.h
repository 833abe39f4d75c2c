#pragma once

#include "midifx/MidiFxProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace fondline
{
/** The MIDI effect's three settings as the LV2 plug-in's control input ports
    "octave" (-1..-5), "lowest_note" (the MIDI note 35..53, "B-1".."F1") and
    "do_not_release" (0 off, 1 on), which every LV2 host shows, automates and
    keeps with its session.

    The host owns a control port's value; the plug-in follows it: at the start
    of each block a port whose value differs from the one read before sets its
    setting's parameter. A value that stays put changes nothing, so a setting
    changed from inside (a restored state, the editor) holds until the host
    moves the port; the editor tells the host of its changes (Lv2Editor).
*/
class Lv2SettingPorts
{
public:
    enum Setting
    {
        octave,
        lowestNote,
        doNotRelease,
        numSettings
    };

    /** The ports' indices: after the plug-in's atom ports "in" (0) and "out" (1). */
    static constexpr uint32_t firstPortIndex = 2;

    explicit Lv2SettingPorts (MidiFxProcessor& processorToFollowThePorts);

    /** True for the index of one of the three ports. */
    static bool isSettingPort (uint32_t portIndex) noexcept;
    void connect (uint32_t portIndex, const float* data) noexcept;

    /** Hands every port value the host changed since the last block to its
        setting. Audio thread; allocates nothing. */
    void followTheHost() noexcept;

    /** The setting's current choice, and the choice of the port value the
        host gave last (as read by followTheHost). Any thread. */
    int choice (Setting setting) const noexcept;
    int hostChoice (Setting setting) const noexcept;

    /** The port value that stands for a choice, and the choice a port value
        stands for (out-of-range values fall to the nearest choice). */
    static float portValue (Setting setting, int choice) noexcept;
    static int choiceOf (Setting setting, float portValue) noexcept;

private:
    SettingParameter& parameter (Setting setting) const noexcept;

    MidiFxProcessor& processor;
    std::array<const float*, numSettings> ports {};
    std::array<std::atomic<float>, numSettings> lastPortValues;
};
} // namespace fondline
