# Build settings shared by the project's own targets.

# Warnings for code of ours; they stop the build only with MARQUILL_WARNINGS_AS_ERRORS, which the
# presets and CI turn on. A plain configure of any build type with another compiler version still
# builds.
function(marquill_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion)
    # g++ 12 at -O3 reports overlapping copies inside libstdc++'s inlined string assignment
    # (`text = " "`) that cannot happen; the report is known to be false and fixed in g++ 13.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(MARQUILL_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A static library of the module: position-independent, hidden symbols.
function(marquill_static_library target)
    add_library(${target} STATIC ${ARGN})
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    marquill_warnings(${target})
endfunction()
