# Checks the shipped executables against their size budgets: two file sizes,
# never a time.
#
#   cmake -DAPP=<Tindlewick.exe> -DSETUP=<TindlewickSetup.exe>
#         -DEMBEDDED=<the simulator file the installer carries>
#         -DAPP_BUDGET=<bytes> -DOVERHEAD_BUDGET=<bytes> -P size_budget.cmake
#
# The installer's overhead is what it adds to the simulator it carries: its
# size less the embedded file's. Prints both figures and the slack left, and
# fails when either passes its budget.
foreach(var APP SETUP EMBEDDED APP_BUDGET OVERHEAD_BUDGET)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "size_budget: ${var} is not set")
  endif()
endforeach()
foreach(file APP SETUP EMBEDDED)
  if(NOT EXISTS "${${file}}")
    message(FATAL_ERROR "size_budget: ${${file}} does not exist (build the windows preset first)")
  endif()
endforeach()

file(SIZE "${APP}" app)
file(SIZE "${SETUP}" setup)
file(SIZE "${EMBEDDED}" embedded)
math(EXPR overhead "${setup} - ${embedded}")
math(EXPR app_slack "${APP_BUDGET} - ${app}")
math(EXPR overhead_slack "${OVERHEAD_BUDGET} - ${overhead}")

message("Tindlewick.exe: ${app} B of ${APP_BUDGET} B, slack ${app_slack} B")
message("installer overhead (TindlewickSetup.exe ${setup} B less the embedded ${embedded} B): "
        "${overhead} B of ${OVERHEAD_BUDGET} B, slack ${overhead_slack} B")

set(over "")
if(app GREATER APP_BUDGET)
  list(APPEND over "Tindlewick.exe")
endif()
if(overhead GREATER OVERHEAD_BUDGET)
  list(APPEND over "the installer's overhead")
endif()
if(over)
  list(JOIN over " and " over)
  message(FATAL_ERROR "over budget: ${over}")
endif()
