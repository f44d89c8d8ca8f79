# The warnings every file of ours builds with. Code that sees JUCE takes
# JUCE's recommended set as well, through the shared code (cmake/Layers.cmake).
# Linked PRIVATE, so a library's warnings stay its own.
add_library(kelvane_warnings INTERFACE)
target_compile_options(kelvane_warnings INTERFACE -Wall -Wextra)
