#pragma once

#include <memory>

/** A voice Faust compiled from a program in bench/faust (double precision):
    its controls set by label, its output rendered a block at a time. The
    compiled-code baseline of the rendering benchmark. */
class FaustVoice
{
public:
    virtual ~FaustVoice() = default;

    /** Sets the control with this label; unknown labels are ignored. */
    virtual void setControl (const char* label, double value) = 0;

    /** Renders count samples of the voice's single output. */
    virtual void render (double* out, int count) = 0;
};

/** "Heavy Bass Guitar" (faust/HeavyBassGuitar.dsp) at 88200 Hz, compiled as
    plain scalar code (-double) and as vector code (-double -vec). */
std::unique_ptr<FaustVoice> createFaustHeavyBassScalar();
std::unique_ptr<FaustVoice> createFaustHeavyBassVector();
