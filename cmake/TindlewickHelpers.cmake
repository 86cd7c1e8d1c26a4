# Flags shared by every product target (the code that ships in the two executables).
function(tw_product_target target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(MSVC)
    target_compile_options(${target} PRIVATE /utf-8)  # the sources hold UTF-8 texts (em dashes)
  else()
    # A switch over an enum that names every value, without a default, is
    # how a new value is made to say what it does everywhere: one left out
    # stops the build rather than falling through unseen.
    target_compile_options(${target} PRIVATE -Wswitch -Werror=switch)
  endif()
  if(TW_WINDOWS)
    target_compile_options(${target} PRIVATE
      -Os                     # size over speed: nothing here is CPU-bound
      -ffunction-sections     # one section per function and datum, so the
      -fdata-sections         #   linker can drop whatever nothing calls
      -fno-exceptions         # no code throws; a failed allocation ends the process
      -fno-rtti               # no dynamic_cast or typeid anywhere
      -fno-asynchronous-unwind-tables
      -Wall -Wextra)
    if(TW_STACK_PROTECTOR)
      # A guard on the stack of every function with an array or a local whose
      # address is taken. Shipped executables get the guard from
      # platform/stack_guard_windows.cpp, test programs from the compiler's
      # own library (-fstack-protector-strong on their link line).
      target_compile_options(${target} PRIVATE -fstack-protector-strong)
    endif()
    if(TW_LTO)
      # Link-time optimisation across files: the shipped executables link
      # this code as one unit (about 12 KB less in each). The objects also
      # carry ordinary code, so test programs link them as they are.
      target_compile_options(${target} PRIVATE -flto -ffat-lto-objects)
    endif()
  endif()
endfunction()

# A shipped Windows executable: GUI subsystem, Unicode entry, static, stripped,
# and its application manifest as the one resource.
function(tw_windows_executable target)
  tw_product_target(${target})
  set(manifest_rc ${PROJECT_SOURCE_DIR}/platform/manifest.rc)
  # The resource compiler does not report the file the .rc names, so a
  # changed manifest would not rebuild the resource without this.
  set_source_files_properties(${manifest_rc} PROPERTIES
    OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/platform/tindlewick.manifest)
  target_sources(${target} PRIVATE ${manifest_rc})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_link_options(${target} PRIVATE
    -municode               # wWinMain: the command line arrives as UTF-16
    -mwindows               # GUI subsystem: no console window, ever
    -static                 # libstdc++ and libgcc linked in: no extra DLLs
    -s                      # strip symbols
    -Wl,--gc-sections       # drop the unused sections kept apart above
    -Wl,--no-insert-timestamp)  # same sources, same bytes
  if(TW_LTO)
    target_link_options(${target} PRIVATE -flto -flto-partition=one -Os)  # one unit, as small as it goes
  endif()
  target_link_libraries(${target} PRIVATE tw_lean_runtime)
  if(TW_STACK_PROTECTOR)
    target_link_libraries(${target} PRIVATE tw_stack_guard)
  endif()
endfunction()

# tw_entry_for_tests(TARGET SOURCE NAME): the process entry in SOURCE once more,
# as an object library whose wWinMain is called NAME, so that a Windows test
# program can hold both executables' entries and call them (tests/windows).
function(tw_entry_for_tests target source name)
  if(NOT TW_WINDOWS_TESTS)
    return()
  endif()
  add_library(${target} OBJECT ${source})
  tw_product_target(${target})
  target_compile_definitions(${target} PRIVATE wWinMain=${name})
endfunction()

# tw_embed_simulator(OUTPUT_VAR NAME): generates a C++ source holding the
# simulator's exact bytes and their SHA-256 (appImage, appImageSize,
# appImageSha256) and puts its path in OUTPUT_VAR. The simulator is the one
# built in this tree unless TW_EMBED_SIMULATOR names another file (a release
# embeds the signed simulator: scripts/sign). DEPENDS on the target, not only
# its file, so building the consumer builds the simulator first and a
# relinked simulator regenerates it.
set(TW_EMBED_SIMULATOR "" CACHE FILEPATH
    "The simulator file the installer embeds; empty: the Tindlewick.exe built here")
function(tw_embed_simulator output_var name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name})
  if(TW_EMBED_SIMULATOR)
    set(input ${TW_EMBED_SIMULATOR})
    set(depends ${TW_EMBED_SIMULATOR})
  else()
    set(input $<TARGET_FILE:Tindlewick>)
    set(depends Tindlewick $<TARGET_FILE:Tindlewick>)
  endif()
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${source}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_image.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/embed_image.cmake
    COMMENT "Embedding the simulator in ${name}"
    VERBATIM)
  set(${output_var} ${source} PARENT_SCOPE)
endfunction()
