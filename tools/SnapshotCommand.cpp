/*
 * Renders either the MIDI effect's editor or the application's editor offscreen and saves the
 * image as a PNG through an OutputFile. The PNG goes to a temporary file and replaces the target
 * only on commit. Usage checks run first, then the output path is checked. Then a processor is
 * built from the parsed options, and an editor is built on that processor and snapshotted over its
 * whole bounds. The application's editor first has its posted messages run, so that asynchronous
 * updates appear in the image.
 */
#include "SnapshotCommand.h"

#include "BassLineOptions.h"
#include "CommandLine.h"
#include "OutputFile.h"
#include "PngOutput.h"

#include "ui/BassEditor.h"
#include "ui/MidiFxEditor.h"

#include <iostream>

namespace fondline
{
namespace
{
const CommandErrors errors { "snapshot" };

const char* const usage = "usage: fondline-cli snapshot -o OUT.png [options]\n"
                          "\n"
                          "Renders the editor of the application or of the MIDI effect, showing the given\n"
                          "settings, to a PNG image (750 x 155) without opening a window.\n"
                          "\n"
                          "options:\n"
                          "  -o OUT.png         the image to write\n"
                          "  --form FORM        app (the application's editor) or plugin (the MIDI effect's)\n"
                          "                     (default app)\n"
                          "  --tone NAME        app only: the tone, any patch name or \"MIDI Output\"\n"
                          "                     (default \"Heavy Bass Guitar\")\n"
                          "  --octave N         the octave box shows -N, 1..5 (default 1)\n"
                          "  --lowest NAME      lowest bass note, B-1 C0 C#0 ... F1 (default E0)\n"
                          "  --do-not-release   \"do not release\" switched on (default off)\n"
                          "  --help             show this text\n";

// Matched exactly and case-sensitively. This tone selects Tone::midiOutput instead of a patch.
const juce::String midiOutputTone ("MIDI Output");

/** Runs the messages the editor posted to itself (a tone box shows "MIDI
    Output" through an asynchronous notification, as a window shortly after
    it opens). */
void deliverPendingMessages()
{
    // Runs the message loop for 50 milliseconds; a message posted after that does not reach the
    // image.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace

int runSnapshotCommand (const juce::StringArray& args)
{
    CommandLine line (args, { { "--help", false },
                              { "-o", true },
                              { "--form", true },
                              { "--tone", true },
                              { "--octave", true },
                              { "--lowest", true },
                              { "--do-not-release", false } });

    if (line.has ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    // Option errors found here are reported first, before the form and tone checks below.
    const auto options = BassLineOptions::parse (line);
    const auto form = line.value ("--form", "app");
    const auto tone = line.value ("--tone", "Heavy Bass Guitar");

    if (line.failed())
        return errors.usage (line.error());
    if (form != "app" && form != "plugin")
        return errors.usage ("--form must be app or plugin (got \"" + form + "\")");
    // Refused whenever --tone is given with the plugin form, even when its value equals the
    // default.
    if (form == "plugin" && line.has ("--tone"))
        return errors.usage ("--tone: the MIDI effect's editor has no tone box");
    if (! line.positionals().isEmpty())
        return errors.usage ("unexpected argument \"" + line.positionals()[0] + "\"");
    if (! line.has ("-o"))
        return errors.usage ("missing -o OUT.png");

    const auto output = FileArgument::of (line.value ("-o"));
    if (const int refused = checkOutputFiles (errors, {}, { output }); refused != 0)
        return refused;
    const auto& target = output.file;
    // Checked before anything is rendered, so a missing folder costs no editor construction.
    if (! target.getParentDirectory().isDirectory())
        return errors.work (output.argument, "the folder does not exist");

    juce::Image image;
    if (form == "plugin")
    {
        MidiFxProcessor processor;
        // The options go into the processor before the editor exists, so the editor shows them
        // from the start.
        options.restoreInto (processor);
        MidiFxEditor editor (processor);
        image = editor.createComponentSnapshot (editor.getLocalBounds());
    }
    else
    {
        bool factory = false;
        int index = 0;
        // findPatch fills factory and index, but only whether the patch exists is used here.
        if (tone != midiOutputTone && ! PatchLibrary::findPatch (tone, factory, index))
            return errors.work ("--tone: no patch named \"" + tone + "\" (fondline-cli patch list shows them)");

        const bool midiOutput = tone == midiOutputTone;
        // With MIDI output, the patch name is empty and the tone is Tone::midiOutput.
        BassProcessor processor (true, true, midiOutput ? juce::String() : tone,
                                 midiOutput ? Tone::midiOutput : Tone::builtInSynthesizer, options.octaveTranspose,
                                 options.lowestNote, nullptr, options.doNotRelease);
        BassEditor editor (processor);
        deliverPendingMessages();
        image = editor.createComponentSnapshot (editor.getLocalBounds());
    }

    OutputFile png (target);
    juce::String error;
    // Short-circuits: commit runs only after writePng succeeded, and error holds the reason from
    // whichever call failed.
    if (! writePng (png, image, error) || ! png.commit (error))
        return errors.work (output.argument, error);

    std::cout << "wrote " << target.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight()
              << std::endl;
    return 0;
}
} // namespace fondline
