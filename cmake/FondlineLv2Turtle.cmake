# Writes an LV2 bundle's Turtle files after the build (the plug-in's binary
# tells JUCE's helper to write none):
#   cmake -DBUNDLE=folder -DTEMPLATES=folder -DURI=... -DBINARY=file.so
#         -DVERSION=x.y.z -DLV2_MINOR_VERSION=n -DLV2_MICRO_VERSION=n
#         -DDESCRIPTION=text -DMAINTAINER=name -P FondlineLv2Turtle.cmake
# Every TEMPLATES/NAME.ttl.in becomes BUNDLE/NAME.ttl with @VARIABLE@s
# replaced; any other Turtle file in the bundle (one an earlier build wrote)
# is removed.
foreach(variable BUNDLE TEMPLATES URI BINARY VERSION LV2_MINOR_VERSION LV2_MICRO_VERSION DESCRIPTION MAINTAINER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "FondlineLv2Turtle.cmake needs -D${variable}=...")
    endif()
endforeach()

file(GLOB old_turtle "${BUNDLE}/*.ttl")
if(old_turtle)
    file(REMOVE ${old_turtle})
endif()

file(GLOB templates "${TEMPLATES}/*.ttl.in")
foreach(template IN LISTS templates)
    get_filename_component(name "${template}" NAME)
    string(REGEX REPLACE "\\.in$" "" name "${name}")
    configure_file("${template}" "${BUNDLE}/${name}" @ONLY)
endforeach()
