# The Windows tests' one Wine session, as CTest's "wine" fixture: the set-up
# test starts an Xvfb and a fresh prefix, the clean-up test ends them by
# their ids. Every test that runs under Wine requires the fixture and reaches
# the session through TW_WINE_SESSION, a file in this build tree.
set(TW_WINE_SESSION ${PROJECT_BINARY_DIR}/wine-session.env)
set(TW_WINE_FIXTURE ${PROJECT_SOURCE_DIR}/scripts/lib/wine-fixture)
# The emulator: runs a program in that session.
set(TW_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/lib/wine-run ${TW_WINE_SESSION})
# The e2e driver in that session: TW_E2E_RUN BIN SCREENS scenario...
set(TW_E2E_RUN ${PROJECT_SOURCE_DIR}/scripts/lib/e2e-scenario ${TW_WINE_SESSION}
    ${PROJECT_BINARY_DIR}/tests/e2e/tw_e2e.exe)

add_test(NAME wine.session_start COMMAND ${TW_WINE_FIXTURE} start ${TW_WINE_SESSION})
add_test(NAME wine.session_stop COMMAND ${TW_WINE_FIXTURE} stop ${TW_WINE_SESSION})
set_tests_properties(wine.session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS wine)
set_tests_properties(wine.session_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS wine)

# tw_wine_tests(TARGET [LABELS label...] [TIMEOUT s]): each GoogleTest case
# of TARGET a CTest test of its own, run alone under Wine, so a crash or a
# silent exit fails that case and keeps its output. A target whose
# TW_WINE_WRAPPER property names a script is run through it
# (WRAPPER program.exe [gtest args...], with the session's WINEPREFIX and
# DISPLAY in its environment; it runs wine itself).
function(tw_wine_tests target)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS windows-tables)
  endif()
  # A hang guard only, far above a loaded machine's time for one case (a
  # few seconds), and above the cases' own hang guards.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  get_target_property(wrapper ${target} TW_WINE_WRAPPER)
  set(emulator ${TW_WINE_RUN})
  if(wrapper)
    list(APPEND emulator --through ${wrapper})
  endif()
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${emulator})
  # Listed when CTest starts (in the session the fixture then adopts), not
  # at build time: a build starts no Wine.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    PROPERTIES LABELS "${T_LABELS}" FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT})
endfunction()
