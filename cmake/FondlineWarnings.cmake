# Warning flags for the project's own code (JUCE's sources are compiled
# with JUCE's defaults inside fondline_juce).

add_library(fondline_warnings INTERFACE)
target_compile_options(fondline_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wformat=2)
