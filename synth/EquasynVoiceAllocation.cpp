// The synthesizer's side of the voice records: the sounding frequency of a
// record, and the application of the queued records at their sample times
// while the block is rendered.
#include "synth/EquasynAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// A draw leaving 57 after the remainder by 101 gives 0.57, and 1.0 is the largest value.
double randomPercent (RandomSource& random) noexcept
{
    return (random.next() % 101) * 0.01;
}

/** New random values for the listed rdm slots (0-based), then one draw that
    lands in glideStep. */
template <size_t N> void drawRandomValues (RandomSource& random, voiceState& record, const int (&slots)[N]) noexcept
{
    // glideStep is drawn after the slots, and startGlide may later overwrite it.
    for (int slot : slots)
        record.randomValues[slot] = randomPercent (random);
    record.glideStep = randomPercent (random);
}

// On a monophonic note-on the even slots are always drawn anew, while the odd ones are copied from
// a voice that is still on.
constexpr int evenRandomSlots[] = { 1, 3, 5, 7 };   // rdm2, rdm4, rdm6, rdm8
constexpr int oddRandomSlots[] = { 0, 2, 4, 6, 8 }; // rdm1, rdm3, rdm5, rdm7, rdm9
} // namespace

void EquasynAudioProcessor::fillNoteFrequencies() noexcept
{
    // Minor thirds by repeated multiplication, the semitones between them by
    // fixed ratios: entries 4g .. 4g + 3 of each group g.
    double base = 8.175798915636872;
    // Each group spans four semitones, because the base grows by the cube root of two per group,
    // so 32 groups fill 128 entries; entry 69 is group 17, offset 1, which gives 440 Hz up to
    // float rounding.
    for (int group = 0; group < 32; ++group)
    {
        noteFrequency[4 * group] = static_cast<float> (base);
        noteFrequency[4 * group + 1] = static_cast<float> (base * 1.059463094359);
        noteFrequency[4 * group + 2] = static_cast<float> (base * 1.1224620483087473);
        noteFrequency[4 * group + 3] = static_cast<float> (base * 1.1892071150017267);
        base *= 1.2599210498934685;
    }
}

void EquasynAudioProcessor::setVoiceState (voiceState& record, int note, int velocity, int time, int octave)
{
    ZawMidiInput::setVoiceState (record, note, velocity, time, octave);

    // A note outside 0..127 takes the nearest end entry.
    const double frequency = noteFrequency[std::clamp (note, 0, 127)];
    // Octave -1 doubles the frequency and any other octave divides it by two to that power, so
    // note 69 with octave 1 gives 220 Hz.
    record.frequency = octave == -1 ? frequency * 2.0 : frequency / std::ldexp (1.0, octave);
    record.reinserted = 0;
    record.switchToPoly = 0;
}

//==============================================================================
bool EquasynAudioProcessor::rendersMonophonic (int slot) const noexcept
{
    if (patch.polyMode == SynthPatch::monophonicMode)
        return true;
    if (patch.polyMode == SynthPatch::polyphonicMode)
        return false;
    // In the remaining mode only the selected slot renders monophonically, and not while a
    // hand-over is under way.
    return renderSlotSelector == slot && ! slotHandOver;
}

void EquasynAudioProcessor::processReplacing (int slot)
{
    const int length = internalBlockLength;
    // This value is fixed for every record in the block, while renderSegment asks again for each
    // segment.
    const bool monophonic = rendersMonophonic (slot);

    int start = 0;
    for (size_t k = 0; k < voiceEvents.size(); ++k)
    {
        // Clamping into [start, length] keeps segments in order: with length 64, records at 10 and
        // then 5 give 0..10 and then an empty segment, and a record at 80 renders up to 64, is
        // applied and ends the loop, so the records after it are cleared without being applied.
        const int time = std::clamp (voiceEvents[k].time, start, std::max (length, start));
        renderSegment (slot, start, time);
        applyRecord (k, monophonic);
        start = time;

        // A record at or past the end of the block ends it.
        if (voiceEvents[k].time >= length && length > 0)
            break;
    }

    renderSegment (slot, start, length);
    voiceEvents.clear();
}

void EquasynAudioProcessor::renderSegment (int slot, int first, int end)
{
    // The caller still applies the record at this point even when nothing renders.
    if (first >= end || ! InternalAudioIsEnabled())
        return;

    if (rendersMonophonic (slot))
        processReplacingExecuteMono (first, end);
    else
        processReplacingExecute (slot, first, end);
}

void EquasynAudioProcessor::applyRecord (size_t index, bool monophonic)
{
    voiceState& record = voiceEvents[index];
    const voiceState& voice = currentVoice;

    if (monophonic)
    {
        if (record.state == voiceState::On)
        {
            noteOnRestart = true;
            drawRandomValues (randomSource, record, evenRandomSlots);
            // A note-on over a voice that is still on keeps the odd slots and glides if the record
            // asks for it; from any other state the glide is cleared and the odd slots are drawn
            // fresh.
            if (voice.state == voiceState::On)
            {
                for (int slot : oddRandomSlots)
                    record.randomValues[slot] = voice.randomValues[slot];
                if (record.glide != 0)
                    startGlide (index);
            }
            else
            {
                record.glide = 0;
                voiceStartRestart = true;
                for (int slot : oddRandomSlots)
                    record.randomValues[slot] = randomPercent (randomSource);
            }
        }
        else if (record.state == voiceState::Released && voice.state != voiceState::Released)
            monoReleaseRestart = true;
    }
    else
    {
        if (record.state == voiceState::On)
        {
            attackRestart = true;
            if (patch.polyMode == SynthPatch::monoPolyphonicMode)
            {
                constexpr int allButFirst[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
                drawRandomValues (randomSource, record, allButFirst);
            }
        }
        else if (record.state == voiceState::Released && voice.state != voiceState::Released)
            polyReleaseRestart = true;
    }

    // A note on a silent voice starts from a silent filter.
    if (record.state == voiceState::On && voice.state == voiceState::Idle)
        std::fill (std::begin (filterHistory), std::end (filterHistory), 0.0);

    // fresh is cleared on the copy only, and the queued record keeps its own value.
    currentVoice = record;
    currentVoice.fresh = 0;
}

void EquasynAudioProcessor::startGlide (size_t index)
{
    voiceState& record = voiceEvents[index];
    const int size = buffers.getSize();
    if (size <= 0)
        return;

    // The glide starts from the frequency at the sample before the record, clamped into the
    // buffer; an empty buffer leaves the drawn glideStep in place.
    const double from = buffers.frequency[std::clamp (sampleBefore (record.time), 0, size - 1)];

    // From 220 to 440 Hz at a rate of 44100 this gives 0.499 with portamento 0, and a thousandth
    // of that with portamento 1.
    record.glideStep = (record.frequency - from) * 100.0 * std::pow (10.0, -3.0 * patch.portamento)
                       / static_cast<double> (clock.getInternalRate());

    // Later records in the block take the same step, and a later monophonic note-on draws its own
    // again.
    for (size_t k = index + 1; k < voiceEvents.size(); ++k)
        voiceEvents[k].glideStep = record.glideStep;
}
