/*
 * Wraps a class generated by Faust as a FaustVoice. The constructor initialises the dsp at the
 * given rate and has it announce its controls through this object's UI callbacks. Those callbacks
 * record the label and zone pointer of every button, check button, slider and number entry, and
 * ignore boxes, bargraphs and soundfiles. setControl writes through the recorded pointers, and
 * render hands the dsp one output buffer.
 */
#pragma once

// Included by the files that wrap a class Faust generated: Faust's own
// declarations of the dsp and UI bases, for double samples.
#define FAUSTFLOAT double
#include <faust/dsp/dsp.h>
#include <faust/gui/UI.h>
#include <faust/gui/meta.h>

#include "FaustVoice.h"

#include <cstring>
#include <vector>

/** A FaustVoice over a generated class: the control zones it announces are
    remembered by label. */
template <typename GeneratedDsp> class FaustVoiceOf final : public FaustVoice, private UI
{
public:
    explicit FaustVoiceOf (int sampleRate)
    {
        voice.init (sampleRate);
        // The recorded zones point into voice, so they stay usable for as long as this object
        // lives.
        voice.buildUserInterface (this);
    }

    void setControl (const char* label, double value) override
    {
        // Every control with a matching label is written, so duplicate labels all get the value.
        // An unknown label matches nothing and changes nothing.
        for (const auto& control : controls)
            if (std::strcmp (control.label, label) == 0)
                *control.zone = value;
    }

    void render (double* out, int count) override
    {
        // One output channel, out. No input buffers are passed.
        double* outputs[] = { out };
        voice.compute (count, nullptr, outputs);
    }

private:
    struct Control
    {
        // Kept as a pointer and compared with strcmp in setControl.
        const char* label;
        double* zone;
    };

    void remember (const char* label, double* zone) { controls.push_back ({ label, zone }); }

    void openTabBox (const char*) override {}
    void openHorizontalBox (const char*) override {}
    void openVerticalBox (const char*) override {}
    void closeBox() override {}
    void addButton (const char* label, double* zone) override { remember (label, zone); }
    void addCheckButton (const char* label, double* zone) override { remember (label, zone); }
    void addVerticalSlider (const char* label, double* zone, double, double, double, double) override
    {
        remember (label, zone);
    }
    void addHorizontalSlider (const char* label, double* zone, double, double, double, double) override
    {
        remember (label, zone);
    }
    void addNumEntry (const char* label, double* zone, double, double, double, double) override
    {
        remember (label, zone);
    }
    // Bargraphs, like soundfiles below, are not recorded, so setControl can never reach them.
    void addHorizontalBargraph (const char*, double*, double, double) override {}
    void addVerticalBargraph (const char*, double*, double, double) override {}
    void addSoundfile (const char*, const char*, Soundfile**) override {}

    GeneratedDsp voice;
    std::vector<Control> controls;
};
