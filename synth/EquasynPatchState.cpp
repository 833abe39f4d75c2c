// The patch as a chunk stream: the writer's canonical order and the loader.

#include "synth/EquasynAudioProcessor.h"

#include "engine/readAndWriteDataChunk.h"

namespace
{
/** "VCO" + digit and the like. */
struct IndexedTag
{
    IndexedTag (const char* prefix, int n) noexcept
    {
        std::memcpy (tag, prefix, 3);
        tag[3] = static_cast<char> ('0' + n);
        tag[4] = 0;
    }
    operator const char*() const noexcept { return tag; }
    char tag[5];
};
} // namespace

//==============================================================================
void EquasynAudioProcessor::getStateInformation (juce::MemoryBlock& block)
{
    const juce::ScopedLock scopedLock (*this);

    writeDataChunkWithTextEdit (block, "PGNM", programName);
    writeIntChunk (block, "CATG", category);
    writeIntChunk (block, "FACT", isFactoryPatch ? 1 : 0);
    writeDataChunkWithTextEdit (block, "PTNG", patternG);
    writeDataChunkWithTextEdit (block, "PTNH", patternH);
    writeDataChunkWithTextEdit (block, "WVFM", waveForm.text);
    writeDataChunkWithTextEdit (block, "FREQ", filterFrequency.text);
    writeDataChunkWithTextEdit (block, "RESO", filterResonance.text);
    writeDataChunkWithTextEdit (block, "HELP", helpText);
    writeIntChunk (block, "FTYP", filterType);
    writeIntChunk (block, "POLY", polyMode);
    writeFloatChunk (block, "PORT", static_cast<float> (portamento));
    writeIntChunk (block, "SPMN", pedalHoldsMonoNote);
    writeIntChunk (block, "RTRG", returnToHeldKey);
    writeIntChunk (block, "RELP", refitLegatoGlide);
    writeFloatChunk (block, "POLS", static_cast<float> (chordWindowFactor));
    writeFloatChunk (block, "VOLU", static_cast<float> (volume));

    for (int n = 1; n <= numIndexed; ++n)
    {
        if (const auto* oscillator = getOscillator (n))
            writeDataChunkWithTextEdit (block, IndexedTag ("VCO", n), oscillator->text);
        if (const auto* expression = getExpression (n))
            writeDataChunkWithTextEdit (block, IndexedTag ("EXP", n), expression->text);
    }

    for (int n = 1; n <= numIndexed; ++n)
    {
        writeFloatChunk (block, IndexedTag ("SLD", n), static_cast<float> (sliderValues[n - 1]));
        const DrawnCurve* curves[] = { waveCurves[n - 1].get(), transferCurves[n - 1].get(),
                                       envelopeCurves[n - 1].get(), releaseCurves[n - 1].get() };
        const char* prefixes[] = { "WAV", "GGG", "ENV", "REL" };
        for (int k = 0; k < 4; ++k)
            if (curves[k] != nullptr)
                curves[k]->writeDataChunk (block, IndexedTag (prefixes[k], n));
    }
}

//==============================================================================
void EquasynAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadPatch (data, sizeInBytes);
}

EquasynAudioProcessor::PatchLoadReport EquasynAudioProcessor::loadPatch (const void* data, int sizeInBytes)
{
    const juce::ScopedLock scopedLock (*this);
    ChunkReader reader (data, data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0);
    PatchLoadReport report;
    report.size = reader.remaining();

    resetBeforePatch();
    readPatchNameAndFlags (reader);

    juce::String definitionOfG, definitionOfH;
    reader.readText ("PTNG", definitionOfG);
    reader.readText ("PTNH", definitionOfH);

    readMainFormulas (reader, definitionOfG, definitionOfH, report);
    readPlayModes (reader);
    readOscillatorsAndExpressions (reader, definitionOfG, definitionOfH, report);
    readSlidersAndCurves (reader);

    setBlocks (-1);
    report.bytesRead = reader.position();
    return report;
}

void EquasynAudioProcessor::resetBeforePatch()
{
    std::fill (std::begin (filterHistory), std::end (filterHistory), 0.0);

    for (auto* field : { &waveForm, &filterFrequency, &filterResonance })
    {
        field->text = "0";
        changeFormula (*field, -1, {}, {});
    }
}

void EquasynAudioProcessor::readPatchNameAndFlags (ChunkReader& reader)
{
    int32_t value = 0;
    if (reader.readText ("PGNM", programName) && reader.readInt ("CATG", value))
        category = value;

    if (reader.readInt ("FACT", value))
        isFactoryPatch = value != 0;
}

void EquasynAudioProcessor::compileLoaded (FormulaField& field, const char* tag, const juce::String& definitionOfG,
                                           const juce::String& definitionOfH, PatchLoadReport& report)
{
    const juce::String text = field.text;
    if (! changeFormula (field, -1, definitionOfG, definitionOfH) && report.failedTag.isEmpty())
    {
        report.failedTag = tag;
        report.failedText = text;
        report.message = compileMessage;
    }
}

void EquasynAudioProcessor::readMainFormulas (ChunkReader& reader, const juce::String& definitionOfG,
                                              const juce::String& definitionOfH, PatchLoadReport& report)
{
    for (auto [tag, field] : { std::pair { "WVFM", &waveForm }, std::pair { "FREQ", &filterFrequency },
                               std::pair { "RESO", &filterResonance } })
    {
        reader.readText (tag, field->text);
        compileLoaded (*field, tag, definitionOfG, definitionOfH, report);
    }

    reader.readText ("HELP", helpText);
}

void EquasynAudioProcessor::readPlayModes (ChunkReader& reader)
{
    int32_t value = 0;
    float number = 0.0f;

    if (reader.readInt ("FTYP", value))
        filterType = value;

    // A patch without a play mode plays monophonically, as the bass line does.
    polyMode = reader.readInt ("POLY", value) ? value : 0;
    queueSlotSelector = renderSlotSelector;
    if (currentVoice.state != voiceState::Idle && currentVoice.state != voiceState::Released)
    {
        currentVoice.state = voiceState::Released;
        polyReleaseRestart = true;
        if (queueSlotSelector == 0)
            monoReleaseRestart = true;
    }

    // A patch without a glide time does not glide.
    setParameterAndNotifyingHostIfItHasToBe (1, reader.readFloat ("PORT", number) ? number : 0.0f);

    pedalHoldsMonoNote = reader.readInt ("SPMN", value) ? value : 1;
    returnToHeldKey = reader.readInt ("RTRG", value) ? value : 1;
    refitLegatoGlide = reader.readInt ("RELP", value) ? value : 1;
    chordWindowFactor = reader.readFloat ("POLS", number) ? number : 0.5;

    if (reader.readFloat ("VOLU", number))
        setParameterAndNotifyingHostIfItHasToBe (0, number);
}

void EquasynAudioProcessor::readOscillatorsAndExpressions (ChunkReader& reader, const juce::String& definitionOfG,
                                                           const juce::String& definitionOfH, PatchLoadReport& report)
{
    // In any order. A chunk for a field no formula uses is read past.
    for (bool more = true; more;)
    {
        more = false;
        for (int n = 1; n <= numIndexed && ! more; ++n)
        {
            for (auto* fields : { oscillators, expressions })
            {
                const IndexedTag tag (fields == oscillators ? "VCO" : "EXP", n);
                juce::String text;
                if (! reader.nextTagIs (tag) || ! reader.readText (tag, text))
                    continue;
                if (auto& field = fields[n - 1]; field != nullptr)
                {
                    field->text = text;
                    compileLoaded (*field, tag, definitionOfG, definitionOfH, report);
                }
                more = true;
                break;
            }
        }
    }
}

void EquasynAudioProcessor::readSlidersAndCurves (ChunkReader& reader)
{
    // A curve chunk for a curve no formula uses is read past.
    for (bool more = true; more;)
    {
        more = false;
        for (int n = 1; n <= numIndexed && ! more; ++n)
        {
            float number = 0.0f;
            if (reader.readFloat (IndexedTag ("SLD", n), number))
            {
                setParameterAndNotifyingHostIfItHasToBe (n + 1, number);
                more = true;
                break;
            }

            std::unique_ptr<DrawnCurve>* families[] = { waveCurves, transferCurves, envelopeCurves, releaseCurves };
            const char* prefixes[] = { "WAV", "GGG", "ENV", "REL" };
            for (int k = 0; k < 4 && ! more; ++k)
            {
                const IndexedTag tag (prefixes[k], n);
                if (! reader.nextTagIs (tag))
                    continue;
                if (auto* curve = families[k][n - 1].get())
                {
                    more = curve->readDataChunk (reader, tag);
                    if (more && k == 0)
                        updateWaveForm (curve);
                }
                else
                {
                    const uint8_t* payload = nullptr;
                    size_t numBytes = 0;
                    more = reader.readData (tag, payload, numBytes);
                }
            }
        }
    }
}

//==============================================================================
void EquasynAudioProcessor::setParameterAndNotifyingHostIfItHasToBe (int index, float value)
{
    if (auto* parameter = getParameters()[index])
    {
        parameter->setValueNotifyingHost (value);
        return;
    }
    if (index < 0 || index >= getNumParameters())
        return;

    setParameter (index, value);
    sendParamChangeMessageToListeners (index, value);
}

void EquasynAudioProcessor::load (bool factory, int index)
{
    const auto bytes = PatchLibrary::patchBytes (factory, index);
    if (bytes.data == nullptr)
        return;

    // The patch reader itself: a derived processor's state block is another stream.
    const juce::ScopedLock scopedLock (*this);
    EquasynAudioProcessor::setStateInformation (bytes.data, bytes.size);
    isFactoryPatch = factory;
}

void EquasynAudioProcessor::load (const juce::String& name)
{
    bool factory = true;
    int index = 0;
    if (PatchLibrary::findPatch (name, factory, index))
        load (factory, index);
}
