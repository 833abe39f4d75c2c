/*
    VST-2 interface declarations for JUCE's VSTPluginFormat, taken from the
    fst headers (Debian's fst-dev) with two structures laid out the way the
    host code expects them.

    fst declares VstSpeakerArrangement with an open-ended speaker array and
    VstPinProperties as 80 bytes. JUCE's host allocates speaker arrangements
    with room for 8 speakers and hands plug-ins 128-byte pin properties to
    fill, so with fst's layouts the host overflows its own heap blocks. The
    two structures below keep fst's field order and give them the sizes of
    the original interface.

    JUCE includes this file (and aeffectx.h) inside its Vst2 namespace.
*/

#pragma once

#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif

#define FST2VST 1
#define VstSpeakerArrangement fstOpenEndedSpeakerArrangement
#define VstPinProperties fstShortPinProperties

#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wcpp"
#endif

#include <pluginterfaces/fst/fst.h>

#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

#undef VstSpeakerArrangement
#undef VstPinProperties

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};

static_assert (sizeof (VstSpeakerProperties) == 112, "speaker properties must match the plug-ins' layout");
static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * sizeof (VstSpeakerProperties),
               "the host sizes speaker arrangements for 8 speakers");
static_assert (sizeof (VstPinProperties) == 128, "plug-ins fill 128-byte pin properties");
