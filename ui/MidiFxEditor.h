#pragma once

#include "BassLineEditorBase.h"

#include "midifx/MidiFxProcessor.h"

namespace fondline
{
/** The MIDI effect's editor: the octave, the lowest note and "do not release"
    on the same panel as the application's editor, each attached to its host
    parameter: a choice here is a change gesture the host hears and records,
    and the host's automation moves the controls. The tone box, the volume
    and the instrument editor button exist but stay hidden and disabled; the
    two boxes sit 50 pixels right and 20 up from their places in the
    application, where the missing tone box leaves room. */
class MidiFxEditor : public BassLineEditorBase
{
public:
    explicit MidiFxEditor (MidiFxProcessor& audioProcessor);

    /** Moves the two boxes to the places the first editor of the program gave
        them, so that every editor shows them at the same place. */
    void resized() override;

private:
    void chooseOctaveTranspose (int itemIndex) override { fx.changeOctaveTranspose (itemIndex); }
    void chooseLowestNote (int itemIndex) override { fx.changeLowestNote (itemIndex); }
    void chooseDoNotRelease (bool on) override { fx.changeDoNotRelease (on); }

    MidiFxProcessor& fx;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFxEditor)
};
} // namespace fondline
