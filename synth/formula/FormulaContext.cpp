/*
 * Picks the buffer t or t0 reads in a slot by play mode: mono note or voice time, polyphonic note
 * time, or null for unknown modes.
 */
#include "synth/formula/FormulaContext.h"

const double* FormulaContext::timeBuffer (int slot, bool noteTime) const noexcept
{
    const double* mono = noteTime ? buffers.noteTimeMono : buffers.voiceTimeMono;
    switch (polyMode)
    {
        case monophonicMode:
            return mono;
        case polyphonicMode:
            // Polyphonic mode gives t and t0 the same buffer, whatever noteTime asks.
            return buffers.noteTimePoly;
        case monoPolyphonicMode:
            // During a slot hand-over, or in any slot but the selected one, the polyphonic note
            // time is read.
            return (slotHandOver || slot != renderSlotSelector) ? buffers.noteTimePoly : mono;
        default:
            return nullptr;
    }
}
