# Flags shared by every product target (the code that ships in the two executables).
function(tw_product_target target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(MSVC)
    target_compile_options(${target} PRIVATE /utf-8)  # the sources hold UTF-8 texts (em dashes)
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
  endif()
endfunction()

# A shipped Windows executable: GUI subsystem, Unicode entry, static, stripped.
function(tw_windows_executable target)
  tw_product_target(${target})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_link_options(${target} PRIVATE
    -municode               # wWinMain: the command line arrives as UTF-16
    -mwindows               # GUI subsystem: no console window, ever
    -static                 # libstdc++ and libgcc linked in: no extra DLLs
    -s                      # strip symbols
    -Wl,--gc-sections       # drop the unused sections kept apart above
    -Wl,--no-insert-timestamp)  # same sources, same bytes
  target_link_libraries(${target} PRIVATE tw_lean_runtime)
endfunction()
