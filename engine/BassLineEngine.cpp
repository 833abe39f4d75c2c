#include "BassLineEngine.h"

#include "BassPitch.h"

#include <algorithm>
#include <cmath>

namespace fondline
{
BassLineEngine::BassLineEngine (NoteIntake& owner) : intake (owner)
{
    pressedNotes.reserve (128);
    midiOutput.ensureSize (midiOutputCapacity);
}

int BassLineEngine::octaveFor (int note) const noexcept
{
    return BassPitch::octaveFor (note, octaveTranspose, lowestNote);
}

void BassLineEngine::selectOnInsert (int note, int velocity, int time, int octave)
{
    PressedNote key {};
    intake.setVoiceState (key, note, velocity, time, octave);
    key.glide = 1;

    // A key becomes the bass when the bass is free (idle, released, or only
    // kept by "do not release") or the key is not above it, and when no held
    // key lies below it.
    const voiceState& reference = intake.referenceVoice();
    const bool candidate = reference.state == voiceState::Idle || reference.state == voiceState::Released
                           || reference.heldByDoNotRelease != 0 || note <= reference.note;

    if (candidate && (pressedNotes.empty() || note <= pressedNotes.front().note))
        intake.voiceEvents.push_back (key);

    auto it = std::lower_bound (pressedNotes.begin(), pressedNotes.end(), note,
                                [] (const PressedNote& entry, int n) { return entry.note < n; });

    if (it != pressedNotes.end() && it->note == note)
    {
        // Struck again while still listed (e.g. held by the pedal): keep its press time.
        it->state = voiceState::On;
        it->time = time;
        it->velocity = key.velocity;
        it->fresh = 1;
        return;
    }

    key.pressTime = time;
    pressedNotes.insert (it, key);
}

void BassLineEngine::selectOnRemove (int note, int time, float eventClockRate)
{
    const bool released = intake.removeOneVoice (note, time, 0, nullptr);

    // "Do not release" turns the release just queued into a hold; a bass
    // that had ended before stays ended, and a settings change ends it.
    if (released && doNotRelease && ! endingEveryNote)
    {
        voiceState& release = intake.voiceEvents.back();
        release.state = voiceState::Held;
        release.heldByDoNotRelease = 1;
    }

    // The list holds at most one entry per note.
    auto it = std::find_if (pressedNotes.begin(), pressedNotes.end(),
                            [note] (const PressedNote& entry) { return entry.note == note; });
    if (it == pressedNotes.end())
        return;

    const bool wasFirst = it == pressedNotes.begin();

    if (intake.sustainPedalDown)
    {
        if (wasFirst)
            it->state = voiceState::Held;
        else
            pressedNotes.erase (it);
        return;
    }

    pressedNotes.erase (it);

    if (pressedNotes.empty() || ! wasFirst)
        return;

    // Legato window: a key pressed less than 65 ms before the bass key went up
    // takes the bass over at once. Only a key that is actually down can take
    // it (an entry kept by the pedal has been released already), and nothing
    // takes it while All Notes Off ends every key.
    PressedNote& next = pressedNotes.front();
    const float window = 0.065f * eventClockRate;

    if (next.note != note && next.state == voiceState::On && ! intake.endingAllNotes
        && window > static_cast<float> (time - next.pressTime))
    {
        if (released)
            intake.voiceEvents.pop_back();

        next.time = time;
        next.fresh = 1;
        intake.voiceEvents.push_back (next);
    }
}

void BassLineEngine::passThrough (const uint8_t* data, int numBytes, int time)
{
    if (tone != Tone::builtInSynthesizer)
        midiOutput.addEvent (data, numBytes, time);
}

void BassLineEngine::selectOnPedalRelease (int time)
{
    const voiceState reference = intake.referenceVoice();

    if (reference.state == voiceState::Held)
        intake.removeNote (reference.note, time);

    pressedNotes.erase (std::remove_if (pressedNotes.begin(), pressedNotes.end(),
                                        [] (const PressedNote& entry) { return entry.state == voiceState::Held; }),
                        pressedNotes.end());
}

//==============================================================================
void BassLineEngine::addNoteOff (int pitch, int time)
{
    const uint8_t bytes[] = { 0x80, static_cast<uint8_t> (pitch), 0 };
    midiOutput.addEvent (bytes, 3, time);
}

void BassLineEngine::endMidiBass (int time)
{
    if (lastBassMidiNote != -1)
        addNoteOff (lastBassMidiNote, time);
    lastBassMidiNote = -1;
}

void BassLineEngine::generateBassMidi (EventClock clock)
{
    for (const voiceState& record : intake.voiceEvents)
    {
        if (record.state == voiceState::Released)
        {
            // A note-on sent is ended even when the voice was marked released
            // meanwhile (a patch loaded while a hosted instrument plays);
            // consecutive releases send one note-off.
            endMidiBass (clock.toDevice (record.time));
            lastBassNote = -1;
        }
        else if (record.state == voiceState::On)
        {
            if (tone != Tone::builtInSynthesizer)
            {
                const int pitch = BassPitch::midiBassNote (record.note, octaveTranspose, lowestNote);

                // Every note-on gets its own note-off: a re-struck bass is
                // ended before it sounds again.
                if (lastBassMidiNote != -1)
                    addNoteOff (lastBassMidiNote, clock.toDevice (record.time));

                const float scaled = std::nearbyint (static_cast<float> (record.velocity) * 127.0f);
                const auto velocity = static_cast<uint8_t> (std::clamp (scaled, 0.0f, 127.0f));
                const uint8_t bytes[] = { 0x90, static_cast<uint8_t> (pitch), velocity };
                midiOutput.addEvent (bytes, 3, clock.toDevice (record.time));
                lastBassMidiNote = pitch;
            }

            lastBassNote = record.note;
        }

        intake.currentVoice = record;
        intake.currentVoice.fresh = 0;
    }

    intake.voiceEvents.clear();
}

void BassLineEngine::dispatchBlock (const juce::MidiBuffer& midiMessages, EventClock clock)
{
    for (const auto event : midiMessages)
        intake.processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (
            event.data, event.numBytes, clock.toEvent (event.samplePosition), event.samplePosition);
}

void BassLineEngine::agePressedNotes (int blockLength) noexcept
{
    for (auto& entry : pressedNotes)
        entry.pressTime -= blockLength;
}

void BassLineEngine::copyMidiOutputTo (juce::MidiBuffer& midiMessages) const
{
    for (const auto event : midiOutput)
        if (event.samplePosition >= 0)
            midiMessages.addEvent (event.data, event.numBytes, event.samplePosition);
}

void BassLineEngine::startBlock()
{
    if (! allNotesOffPending.exchange (false))
        return;

    // The bits first: a value written after them belongs to a request whose
    // bit is still pending, so nothing requested is ever lost.
    blockChanges = pendingChanges.exchange (0);
    blockOctaveTranspose = pendingOctaveTranspose;
    blockLowestNote = pendingLowestNote;
    blockTone = pendingTone;
    const bool doNotReleaseAfterwards = pendingDoNotRelease;
    blockEndedEveryNote = true;

    endEveryNote (0);

    // "do not release" takes its new value with the burst that ended the
    // bass it kept, so a key released later in this block follows it.
    if ((blockChanges & doNotReleasePending) != 0)
        doNotRelease = doNotReleaseAfterwards;

    // The voice may have been marked released without a record (a patch
    // loaded meanwhile): the note-on sent last still gets its note-off.
    if (tone != Tone::builtInSynthesizer)
        endMidiBass (0);
    else
        lastBassMidiNote = -1;
}

void BassLineEngine::endEveryNote (int time)
{
    // All Notes Off releases every note 0..127 exactly as 128 note-offs would,
    // without letting the bass move from one released key to the next. The
    // messages go straight to the note operations: the MIDI-in filter would
    // drop them on any channel but 1.
    const uint8_t allNotesOff[] = { 0xB0, 0x7B, 0x00 };
    const uint8_t pedalUp[] = { 0xB0, 0x40, 0x00 };

    endingEveryNote = true;
    intake.processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (allNotesOff, 3, time, time);
    intake.processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (pedalUp, 3, time, time);
    endingEveryNote = false;
}

void BassLineEngine::endBassLeavingItsTone (int position)
{
    if ((blockChanges & tonePending) != 0 && blockTone != tone)
        endMidiBass (position);
}

void BassLineEngine::finishBlock() noexcept
{
    apply (blockChanges & ~doNotReleasePending, blockOctaveTranspose, blockLowestNote, blockTone, false);
    blockChanges = 0;

    if (blockEndedEveryNote)
    {
        blockEndedEveryNote = false;
        noteOffBurstsFinished.fetch_add (1);
    }
}

//==============================================================================
BassLineEngine::Settings BassLineEngine::currentSettings() const noexcept
{
    return { octaveTranspose.load(), lowestNote.load(), tone.load(), doNotRelease.load() };
}

void BassLineEngine::setSettingsAtOnce (const Settings& settings) noexcept
{
    octaveTranspose = pendingOctaveTranspose = settings.octaveTranspose;
    lowestNote = pendingLowestNote = settings.lowestNote;
    tone = pendingTone = settings.tone;
    doNotRelease = pendingDoNotRelease = settings.doNotRelease;
}

BassLineEngine::Settings BassLineEngine::requestedSettings() const noexcept
{
    const int bits = pendingChanges.load();
    const auto current = currentSettings();
    return { (bits & octavePending) != 0 ? pendingOctaveTranspose.load() : current.octaveTranspose,
             (bits & lowestNotePending) != 0 ? pendingLowestNote.load() : current.lowestNote,
             (bits & tonePending) != 0 ? pendingTone.load() : current.tone,
             (bits & doNotReleasePending) != 0 ? pendingDoNotRelease.load() : current.doNotRelease };
}

void BassLineEngine::writeSettings (juce::MemoryBlock& block, const Settings& settings)
{
    writeIntChunk (block, "OCTA", settings.octaveTranspose);
    writeIntChunk (block, "LOWN", settings.lowestNote);
    writeIntChunk (block, "MIDI", toInt (settings.tone));
    writeIntChunk (block, "DNRL", settings.doNotRelease ? 1 : 0);
}

BassLineEngine::Settings BassLineEngine::readSettings (ChunkReader& reader, Settings settings)
{
    // A value outside the editor's range would make the octave search run
    // away or the bass line leave the keyboard.
    int32_t value = 0;
    if (reader.readInt ("OCTA", value) && value >= BassPitch::minOctaveTranspose
        && value <= BassPitch::maxOctaveTranspose)
        settings.octaveTranspose = value;

    if (reader.readInt ("LOWN", value) && value >= BassPitch::minLowestNote && value <= BassPitch::maxLowestNote)
        settings.lowestNote = value;

    if (reader.readInt ("MIDI", value))
        settings.tone = toneFromInt (value, settings.tone);

    if (reader.readInt ("DNRL", value))
        settings.doNotRelease = value != 0;

    return settings;
}

//==============================================================================
void BassLineEngine::requestOctaveTranspose (int itemIndex)
{
    pendingOctaveTranspose = itemIndex;
    requestChange (octavePending);
}

void BassLineEngine::requestLowestNote (int itemIndex)
{
    pendingLowestNote = itemIndex + BassPitch::minLowestNote;
    requestChange (lowestNotePending);
}

void BassLineEngine::requestTone (Tone newTone)
{
    pendingTone = newTone;
    requestChange (tonePending);
}

void BassLineEngine::requestDoNotRelease (bool on)
{
    pendingDoNotRelease = on;
    requestChange (doNotReleasePending);
}

void BassLineEngine::requestNoteOffBurst()
{
    requestChange (0);
}

void BassLineEngine::requestChange (int bit)
{
    pendingChanges.fetch_or (bit);

    if (allNoteRemover != nullptr)
        allNoteRemover->AllNoteRemoverExecute();

    allNotesOffPending = true;

    if (! audioPrepared)
        applyPendingChanges();
}

void BassLineEngine::applyPendingChanges() noexcept
{
    const int bits = pendingChanges.exchange (0);
    apply (bits, pendingOctaveTranspose, pendingLowestNote, pendingTone, pendingDoNotRelease);
}

void BassLineEngine::apply (int bits, int octave, int lowest, Tone newTone, bool holdLastBass) noexcept
{
    if ((bits & octavePending) != 0)
        octaveTranspose = octave;
    if ((bits & lowestNotePending) != 0)
        lowestNote = lowest;
    if ((bits & tonePending) != 0)
        tone = newTone;
    if ((bits & doNotReleasePending) != 0)
        doNotRelease = holdLastBass;
}
} // namespace fondline
