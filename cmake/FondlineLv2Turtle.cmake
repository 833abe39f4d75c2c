# Run after JUCE's helper has written an LV2 bundle's Turtle files
# (cmake -DBUNDLE=path -P FondlineLv2Turtle.cmake). JUCE declares every plug-in
# that is not an instrument a plain lv2:Plugin; hosts list MIDI effects by the
# class lv2:MIDIPlugin, so the plug-in gets that class too. The maintainer's
# homepage and mailbox are left out rather than written as empty links.
file(GLOB turtle_files "${BUNDLE}/*.ttl")
foreach(turtle IN LISTS turtle_files)
    file(READ "${turtle}" text)
    string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:MIDIPlugin , lv2:Plugin ;" text "${text}")
    string(REPLACE "\t\tfoaf:homepage <> ;\n" "" text "${text}")
    string(REPLACE "\t\tfoaf:mbox <> ;\n" "" text "${text}")
    file(WRITE "${turtle}" "${text}")
endforeach()
