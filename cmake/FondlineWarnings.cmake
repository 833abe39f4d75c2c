# Flags for the project's own code: warnings, and the sanitizers in the
# sanitizer build (JUCE's sources are compiled with JUCE's defaults inside
# fondline_juce).

add_library(fondline_warnings INTERFACE)
target_compile_options(fondline_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wformat=2)

# The sanitizer build instruments the project's own code only: JUCE inside
# fondline_juce is compiled exactly as in the normal build (so ccache shares
# it), and every project target picks the flags up through fondline_warnings.
if(FONDLINE_SANITIZE)
    target_compile_options(fondline_warnings INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(fondline_warnings INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build (clang) adds libFuzzer's coverage to the same sanitizers; the
# fuzz programs link libFuzzer itself (fuzz/CMakeLists.txt).
if(FONDLINE_FUZZ)
    target_compile_options(fondline_warnings INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(fondline_warnings INTERFACE -fsanitize=address,undefined)
endif()
