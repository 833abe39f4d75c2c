/*
 * Builds the brushed-metal panel that both bass editors share. The constructor creates every
 * control at fixed pixel positions, loads the caption artwork from embedded images, sets the
 * look-and-feels and starts a 20 Hz timer. A change in a control goes out through the virtual
 * choose methods. The timer's showEngineState puts the controls back to the engine's requested
 * settings without notifying the listeners, so a refresh never turns into a new request. The
 * destructor stops the timer and deletes the controls before clearing the look-and-feel they use.
 */
#include "BassLineEditorBase.h"

#include "engine/BassPitch.h"

#include <EditorImages.h>

namespace fondline
{
namespace
{
juce::Image loadImage (const char* data, int size)
{
    // ImageCache keeps decoded images, so loading the same embedded resource again reuses one
    // image.
    return juce::ImageCache::getFromMemory (data, size);
}

void setUpBox (juce::ComboBox& box)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    // An empty text, so a box whose selection matches no item shows nothing.
    box.setTextWhenNothingSelected ({});
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
}

void drawArtwork (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    // An empty rectangle means that caption is not shown.
    if (area.isEmpty())
        return;
    g.setColour (juce::Colours::black);
    // The whole source image is scaled into the area, so artwork of any size fills its caption's
    // rectangle.
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                 image.getHeight());
}
} // namespace

const juce::Image& BassLineEditorBase::getBackground()
{
    // A function-local static is decoded once, on the first call, with thread-safe initialisation,
    // and kept until exit.
    static const juce::Image background = loadImage (EditorImages::resource_FondlineEditor_metal_bleu_png,
                                                     EditorImages::resource_FondlineEditor_metal_bleu_pngSize);
    return background;
}

BassLineEditorBase::BassLineEditorBase (juce::AudioProcessor& audioProcessor, BassLineEngine& bassLineEngine)
    : juce::AudioProcessorEditor (audioProcessor), engine (bassLineEngine), zawLookAndFeel (&getBackground(), this)
{
    volumeSlider = std::make_unique<juce::Slider> ("VOL");
    addAndMakeVisible (volumeSlider.get());
    volumeSlider->setSliderStyle (juce::Slider::LinearVertical);
    // An interval of 0.0 makes the slider continuous from 0 to 1.
    volumeSlider->setRange (0.0, 1.0, 0.0);
    volumeSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    volumeSlider->addListener (this);
    volumeSlider->setBounds (688, 8, 40, 112);

    toneBox = std::make_unique<juce::ComboBox> ("tone box");
    addAndMakeVisible (toneBox.get());
    setUpBox (*toneBox);
    toneBox->addListener (this);
    toneBox->setBounds (432, 8, 216, 24);

    octaveTransposeBox = std::make_unique<juce::ComboBox> ("octave transpose box");
    addAndMakeVisible (octaveTransposeBox.get());
    setUpBox (*octaveTransposeBox);
    // IDs run from 1 to maxOctaveTranspose + 1 with the texts -1, -2 and so on; the item index (0
    // for -1) is what is shown and requested.
    for (int octave = 1; octave <= BassPitch::maxOctaveTranspose + 1; ++octave)
        octaveTransposeBox->addItem ("-" + juce::String (octave), octave);
    octaveTransposeBox->addListener (this);
    octaveTransposeBox->setBounds (588, 48, 60, 24);

    lowestNoteBox = std::make_unique<juce::ComboBox> ("lowest note box");
    addAndMakeVisible (lowestNoteBox.get());
    setUpBox (*lowestNoteBox);
    // IDs start at 1 because 0 means no selection in a ComboBox.
    for (size_t index = 0; index < BassPitch::lowestNoteNames.size(); ++index)
        lowestNoteBox->addItem (BassPitch::lowestNoteNames[index], (int)index + 1);
    lowestNoteBox->addListener (this);
    lowestNoteBox->setBounds (522, 88, 126, 24);

    pluginEditorButton = std::make_unique<juce::ToggleButton> ("EDIT");
    addAndMakeVisible (pluginEditorButton.get());
    pluginEditorButton->setButtonText (TRANS ("PLUGIN EDITOR"));
    pluginEditorButton->addListener (this);
    pluginEditorButton->setBounds (650, 21, 32, 16);

    debugLabel = std::make_unique<juce::Label> ("new label", TRANS ("DEBUG"));
    addAndMakeVisible (debugLabel.get());
    debugLabel->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    debugLabel->setJustificationType (juce::Justification::centredLeft);
    debugLabel->setEditable (false, false, false);
    debugLabel->setColour (juce::Label::textColourId, juce::Colours::black);
    debugLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    debugLabel->setBounds (48, 8, 56, 24);

    doNotReleaseButton = std::make_unique<juce::ToggleButton> ("do not release");
    addAndMakeVisible (doNotReleaseButton.get());
    doNotReleaseButton->setButtonText (TRANS ("do not release"));
    doNotReleaseButton->addListener (this);
    doNotReleaseButton->setBounds (343, 131, 150, 24);

    titleImage = loadImage (EditorImages::resource_FondlineEditor_fondline_png,
                            EditorImages::resource_FondlineEditor_fondline_pngSize);
    toneImage =
        loadImage (EditorImages::resource_FondlineEditor_tone_png, EditorImages::resource_FondlineEditor_tone_pngSize);
    octaveTransposeImage = loadImage (EditorImages::resource_FondlineEditor_octaveTranspose_png,
                                      EditorImages::resource_FondlineEditor_octaveTranspose_pngSize);
    lowestNoteImage = loadImage (EditorImages::resource_FondlineEditor_lowestNote_png,
                                 EditorImages::resource_FondlineEditor_lowestNote_pngSize);

    pluginEditorButton->setVisible (false);

    setSize (editorWidth, editorHeight);

    setLookAndFeel (&zawLookAndFeel);
    // These four use the plain V2 look rather than the brushed-metal one set on the editor.
    for (juce::Component* plain : std::initializer_list<juce::Component*> {
             toneBox.get(), octaveTransposeBox.get(), lowestNoteBox.get(), doNotReleaseButton.get() })
        plain->setLookAndFeel (&comboLookAndFeel);

    debugLabel->setVisible (false);

    // At 20 Hz, showEngineState catches any change in the engine within 50 ms.
    startTimerHz (20);
}

BassLineEditorBase::~BassLineEditorBase()
{
    // The timer stops first, so no callback reaches controls that are being deleted.
    stopTimer();
    volumeSlider.reset();
    toneBox.reset();
    octaveTransposeBox.reset();
    lowestNoteBox.reset();
    pluginEditorButton.reset();
    debugLabel.reset();
    doNotReleaseButton.reset();
    // This comes last, after the controls are gone; the editor then no longer refers to
    // zawLookAndFeel, which is destroyed with the members.
    setLookAndFeel (nullptr);
}

void BassLineEditorBase::showBassLineSettings()
{
    const auto settings = engine.requestedSettings();
    // The item index equals the octave transpose, so 0 selects "-1".
    octaveTransposeBox->setSelectedItemIndex (settings.octaveTranspose, juce::dontSendNotification);
    // The box lists notes upward from minLowestNote, so a lowest note of minLowestNote + 3 selects
    // the fourth item.
    lowestNoteBox->setSelectedItemIndex (settings.lowestNote - BassPitch::minLowestNote, juce::dontSendNotification);
    doNotReleaseButton->setToggleState (settings.doNotRelease, juce::dontSendNotification);
}

void BassLineEditorBase::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    // Drawn at its own size from the top-left corner, not scaled to the editor.
    g.drawImageAt (getBackground(), 0, 0);

    drawArtwork (g, titleImage, { 12, 33, 296, 56 });
    drawArtwork (g, toneImage, toneCaptionArea);
    drawArtwork (g, octaveTransposeImage, octaveTransposeCaptionArea);
    drawArtwork (g, lowestNoteImage, lowestNoteCaptionArea);
}

void BassLineEditorBase::comboBoxChanged (juce::ComboBox* box)
{
    // Item indices, not item IDs, go to the choose methods.
    if (box == octaveTransposeBox.get())
        chooseOctaveTranspose (box->getSelectedItemIndex());
    else if (box == lowestNoteBox.get())
        chooseLowestNote (box->getSelectedItemIndex());
}

void BassLineEditorBase::buttonClicked (juce::Button* button)
{
    if (button == doNotReleaseButton.get())
        chooseDoNotRelease (button->getToggleState());
}
} // namespace fondline
