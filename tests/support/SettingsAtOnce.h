#pragma once

#include "engine/BassLineEngine.h"

namespace fondline
{
/** Sets one of a bass processor's settings at once, as a state or a caller
    that plays nothing yet would: no burst, the other settings kept. */
template <typename Value> void setAtOnce (BassLineEngine& engine, Value BassLineEngine::Settings::*setting, Value value)
{
    auto settings = engine.currentSettings();
    settings.*setting = value;
    engine.setSettingsAtOnce (settings);
}
} // namespace fondline
