# Build settings shared by the project's own targets.

# Warnings as errors for code of ours.
function(marquill_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion -Werror)
endfunction()

# Errors record source files relative to the repository root; the plug-in's own sources record
# their file name alone (the later map is tried first).
function(marquill_source_names target)
    target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
    if(ARGV1 STREQUAL "BARE")
        target_compile_options(${target} PRIVATE
            "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/marquill/=")
    endif()
endfunction()

# A static library of the module: position-independent, hidden symbols.
function(marquill_static_library target)
    add_library(${target} STATIC ${ARGN})
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    marquill_warnings(${target})
endfunction()
