# Helpers shared by every folder's CMakeLists.

# Warnings for our own code only (JUCE's own sources keep their defaults).
add_library(kestra_warnings INTERFACE)
target_compile_options(kestra_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
    -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code
    -Wcast-align -Wno-implicit-fallthrough -Wno-maybe-uninitialized
    -Wno-ignored-qualifiers -Wswitch-enum -Wredundant-decls -Wno-strict-overflow -Wshadow
    -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant
    -Werror -Wno-dangling-pointer)

add_library(kestra_config INTERFACE)
target_compile_options(kestra_config INTERFACE $<$<CONFIG:Debug>:-g -O0> $<$<CONFIG:Release>:-O3>)
if(KESTRA_SANITIZE STREQUAL "address")
    target_compile_options(kestra_config INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(kestra_config INTERFACE -fsanitize=address,undefined)
elseif(KESTRA_SANITIZE STREQUAL "thread")
    target_compile_options(kestra_config INTERFACE -fsanitize=thread)
    target_link_options(kestra_config INTERFACE -fsanitize=thread)
endif()

# A static library of our own code with no JUCE at all (the DSP kit and the
# platform services it needs).
function(kestra_add_plain_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE kestra_warnings PUBLIC kestra_config)
endfunction()

# A static library of our own code that uses JUCE: it sees JUCE's headers and
# the plug-in's settings exactly as the shared code target does, and links
# against it, so that JUCE is compiled only once.
set_property(GLOBAL PROPERTY KESTRA_PLUGIN_LIBRARIES "")
function(kestra_add_juce_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_include_directories(${name} SYSTEM PUBLIC $<TARGET_PROPERTY:Kestra,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PUBLIC $<TARGET_PROPERTY:Kestra,COMPILE_DEFINITIONS>)
    target_link_libraries(${name} PRIVATE kestra_warnings PUBLIC kestra_config Kestra)
    set_property(GLOBAL APPEND PROPERTY KESTRA_PLUGIN_LIBRARIES ${name})
endfunction()

# A test, tool or benchmark executable linking our libraries (and through
# them the shared JUCE objects).
function(kestra_add_executable name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE kestra_warnings kestra_config)
endfunction()

# The deliverables link every JUCE-using library of ours.
function(kestra_link_into_plugin)
    get_property(libs GLOBAL PROPERTY KESTRA_PLUGIN_LIBRARIES)
    foreach(format_target Kestra_VST3 Kestra_AAX)
        if(TARGET ${format_target})
            target_link_libraries(${format_target} PRIVATE ${libs})
            # Until the product processor exists there is no plug-in factory to link.
            if(NOT TARGET kestra_processor)
                set_target_properties(${format_target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
            endif()
        endif()
    endforeach()
endfunction()
