// The LV2 bundle's two entry points. JUCE's LV2 wrapper is compiled with its
// entry points renamed (see CMakeLists.txt); these hand out the plug-in and
// its editor as this bundle's Turtle declares them (Lv2Plugin, Lv2Editor),
// each wrapping JUCE's.

#include "Lv2Editor.h"
#include "Lv2Plugin.h"

#include <cstring>

using namespace fondline;

// JUCE's LV2 entry points under their renamed symbols; only index 0 of each is used here.
extern "C" const LV2_Descriptor* fondlineJuceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* fondlineJuceLv2UiDescriptor (uint32_t index);

namespace
{
// Each call goes back to JUCE's entry point; nothing is cached.
const LV2_Descriptor& juceDescriptor()
{
    return *fondlineJuceLv2Descriptor (0);
}

const LV2UI_Descriptor& juceUiDescriptor()
{
    return *fondlineJuceLv2UiDescriptor (0);
}

// The handle is the Lv2Plugin that the instantiate lambda in lv2_descriptor returned, not JUCE's
// instance.
Lv2Plugin& pluginOf (LV2_Handle handle)
{
    return *static_cast<Lv2Plugin*> (handle);
}

Lv2Editor& editorOf (LV2UI_Handle handle)
{
    return *static_cast<Lv2Editor*> (handle);
}

const void* pluginExtensionData (const char* uri)
{
    // The host calls this interface with the outer handle; the lambdas forward to Lv2Plugin, which
    // passes JUCE's own handle to JUCE's state interface. Handing the host JUCE's interface
    // directly would give it the wrong handle.
    static const LV2_State_Interface state {
        [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, uint32_t flags,
            const LV2_Feature* const* features)
        { return pluginOf (handle).save (store, stateHandle, flags, features); },
        [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, uint32_t flags,
            const LV2_Feature* const* features)
        { return pluginOf (handle).restore (retrieve, stateHandle, flags, features); }
    };

    // JUCE's build step asks the binary to write the bundle's Turtle; this
    // bundle's is written from plugin/lv2 instead, so the binary writes
    // nothing (JUCE's writer would also build an editor, which needs an X
    // display during the build).
    struct TurtleWriter
    {
        // Only a write function is laid out; it gets the binary's path and returns an int.
        int (*write) (const char* binaryPath);
    };
    // Returns 0 and writes nothing.
    static const TurtleWriter noTurtle { [] (const char*) { return 0; } };

    // Any other URI gets null, so the host finds no other plug-in extension here.
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    if (std::strcmp (uri, "https://lv2-extensions.juce.com/turtle_recall") == 0)
        return &noTurtle;
    return nullptr;
}

const void* editorExtensionData (const char* uri)
{
    // Each forwarder treats its handle argument as the Lv2Editor that the UI's instantiate lambda
    // returned.
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle) { return editorOf (handle).idle(); } };
    // The feature handle field is null; the resize callback reads its handle argument as the
    // editor.
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height)
                                       { return editorOf (handle).resize (width, height); } };
    // The options callbacks receive an LV2_Handle and read it as the editor too, forwarding get
    // and set to it.
    static const LV2_Options_Interface options { [] (LV2_Handle handle, LV2_Options_Option* list)
                                                 { return editorOf (handle).getOptions (list); },
                                                 [] (LV2_Handle handle, const LV2_Options_Option* list)
                                                 { return editorOf (handle).setOptions (list); } };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;
    return nullptr;
}
} // namespace

// Only index 0 exists. The descriptor is built on the first call and reuses JUCE's URI; its
// cleanup deletes the Lv2Plugin, whose destructor cleans up JUCE's instance.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor {
        juceDescriptor().URI,
        [] (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features) {
            // A null Lv2Plugin from instantiate reaches the host as a null handle, a failed
            // instantiation.
            return static_cast<LV2_Handle> (
                Lv2Plugin::instantiate (juceDescriptor(), sampleRate, bundlePath, features));
        },
        [] (LV2_Handle handle, uint32_t port, void* data) { pluginOf (handle).connect (port, data); },
        [] (LV2_Handle handle) { pluginOf (handle).activate(); },
        [] (LV2_Handle handle, uint32_t numSamples) { pluginOf (handle).run (numSamples); },
        [] (LV2_Handle handle) { pluginOf (handle).deactivate(); },
        [] (LV2_Handle handle) { delete &pluginOf (handle); },
        pluginExtensionData
    };
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    // The UI descriptor is built the same way around JUCE's, with cleanup deleting the Lv2Editor
    // and port events forwarded to it.
    static const LV2UI_Descriptor descriptor {
        juceUiDescriptor().URI,
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
        {
            return static_cast<LV2UI_Handle> (Lv2Editor::instantiate (juceUiDescriptor(), pluginUri, bundlePath, write,
                                                                      controller, widget, features));
        },
        [] (LV2UI_Handle handle) { delete &editorOf (handle); },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        { editorOf (handle).portEvent (port, size, format, buffer); },
        editorExtensionData
    };
    return &descriptor;
}
