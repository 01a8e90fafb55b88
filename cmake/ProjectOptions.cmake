# Options and the shared warning/sanitizer target that every target links PRIVATE.
option(TARVEX_WERROR "Treat compiler warnings as errors" ON)
option(TARVEX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARVEX_BUILD_GUI "Build the Qt desktop viewer" ON)
option(TARVEX_BUILD_BENCH "Build the Google Benchmark programs" ON)
option(TARVEX_BUILD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(TARVEX_JEMALLOC "Link the programs with jemalloc (not with the sanitizers)" ON)

add_library(tarvex_options INTERFACE)
target_compile_options(tarvex_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>)
# The toolkit and the converters turn file bytes into numbers and lengths: there every
# narrowing is either a check or a named cast, and these warnings keep it so.
add_library(tarvex_strict_conversions INTERFACE)
target_compile_options(tarvex_strict_conversions INTERFACE
    -Wconversion -Wsign-conversion $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
if(TARVEX_WERROR)
    target_compile_options(tarvex_options INTERFACE -Werror)
endif()
if(TARVEX_SANITIZE)
    target_compile_options(tarvex_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(tarvex_options INTERFACE -fsanitize=address,undefined)
endif()

# Tests that read the shared corpus find it here and skip with a message when it is absent.
get_filename_component(TARVEX_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" ABSOLUTE)
add_library(tarvex_test_paths INTERFACE)
target_compile_definitions(tarvex_test_paths INTERFACE
    TARVEX_SHARED_DIR="${TARVEX_SHARED_DIR}"
    TARVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# The programs' allocator. Making a report page creates and frees millions of small nodes and
# strings on both cores; glibc's malloc spent about a third of a large page's time in itself
# (consolidating and trimming), jemalloc a small part of that. The sanitizers bring their own.
add_library(tarvex_allocator INTERFACE)
if(TARVEX_JEMALLOC AND NOT TARVEX_SANITIZE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
    target_link_libraries(tarvex_allocator INTERFACE PkgConfig::JEMALLOC)
endif()
