# Writes the Markdown report of scripts/bench from the files a run leaves in
# build/bench:
#
#   awk -f bench/report.awk -v name=value ... samples.csv faucet.csv decode.csv \
#       [micro.csv] [Tindlewick.sizes.tsv] [TindlewickSetup.sizes.tsv]
#
# The files are told apart by name:
#   samples.csv, faucet.csv, decode.csv  "candidate,round,metric,ms" from
#                                        bench/timer; round 0 is the warm-up
#                                        and is not counted
#   micro.csv                            the micro-benchmarks' CSV; its section
#                                        is printed when it is given
#   <exe>.sizes.tsv                      bench/map_sizes.awk's lines for
#                                        <exe>.exe, one section each, in order
#
# What the samples do not say comes in -v values: when, cores, load_before,
# priority, wine_version, rounds, presses, decodes (the run), and the sizes in
# bytes app, setup, window_floor, writer_floor, dialogs_floor, nsis_store,
# nsis_lzma (the executables as they are now).

BEGIN {
  for (i = 1; i < ARGC; i++) {
    name = base(ARGV[i])
    if (name == "micro.csv") hasMicro = 1
    if (name ~ /\.sizes\.tsv$/) {
      sub(/\.sizes\.tsv$/, "", name)
      exes[++exeCount] = name
    }
  }
}

function base(path) { sub(/.*\//, "", path); return path }

{ file = base(FILENAME) }

file == "samples.csv" || file == "faucet.csv" || file == "decode.csv" {
  split($0, f, ",")
  if (f[3] == "fail") failures++
  if (f[2] + 0 > 0) {
    k = file SUBSEP f[1] SUBSEP f[3]
    samples[k, ++sampleCount[k]] = f[4] + 0
    # Keyed by round too, for the ratios within one round; a second sample
    # of the same round replaces the first.
    byRound[k, f[2]] = f[4] + 0
    seenRounds[f[2]] = 1
  }
  next
}

file == "micro.csv" {
  split($0, f, ",")
  if (f[1] ~ /_median"?$/) {
    n = f[1]
    gsub(/"/, "", n)
    sub(/_median$/, "", n)
    microRows[++microCount] = sprintf("| %s | %.0f %s | %.0f %s |", n, f[3], f[5], f[4], f[5])
  }
  next
}

file ~ /\.sizes\.tsv$/ {
  split($0, f, "\t")
  if (f[1] != "lib" && f[1] != "obj") next
  k = file SUBSEP f[1]
  n = ++sizeCount[k]
  sizeBytes[k, n] = f[2] + 0
  sizeName[k, n] = f[3]
  next
}

# Ascending, in place: v[1..n] numbers.
function sortNumbers(v, n,    gap, i, j, t) {
  for (gap = int(n / 2); gap > 0; gap = int(gap / 2))
    for (i = gap + 1; i <= n; i++) {
      t = v[i]
      for (j = i; j > gap && v[j - gap] > t; j -= gap) v[j] = v[j - gap]
      v[j] = t
    }
}

function median(v, n) { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }

# stats(FILE, CANDIDATE, METRIC) sets sN, sMed, sMin, sMax and sP99: the
# counted samples, as the tables print them ("-" when there are none).
function stats(file, cand, metric,    k, n, i, v, r) {
  k = file SUBSEP cand SUBSEP metric
  n = sampleCount[k] + 0
  sN = n
  if (n == 0) { sMed = sMin = sMax = sP99 = "-"; return }
  for (i = 1; i <= n; i++) v[i] = samples[k, i]
  sortNumbers(v, n)
  r = int(0.99 * n); if (r < 0.99 * n) r++; if (r < 1) r = 1
  sMed = sprintf("%.1f", median(v, n))
  sMin = sprintf("%.1f", v[1])
  sMax = sprintf("%.1f", v[n])
  sP99 = sprintf("%.2f", v[r])
}

# The median over counted rounds of candidate / floor within the same round,
# which a drift in the machine's load (other work on it) moves far less than
# the medians themselves. Each ratio is taken to six significant digits
# before the median, as the reports have always taken it.
function roundRatio(file, cand, floor, metric,    kc, kf, r, n, v) {
  kc = file SUBSEP cand SUBSEP metric
  kf = file SUBSEP floor SUBSEP metric
  n = 0
  for (r in seenRounds)
    if (((kc, r) in byRound) && ((kf, r) in byRound) && byRound[kf, r] > 0)
      v[++n] = sprintf("%.6g", byRound[kc, r] / byRound[kf, r]) + 0
  if (n == 0) return "-"
  sortNumbers(v, n)
  return sprintf("%.2f", median(v, n))
}

# A / B of two printed figures, to two decimals, or "-".
function ratio(a, b) { return (a == "-" || b == "-" || b + 0 == 0) ? "-" : sprintf("%.2f", a / b) }

function kb(bytes) { return sprintf("%.1f KB", bytes / 1024) }

# "met" or "missed by N%" (lower is better).
function verdict(v, limit) {
  if (v == "-") return "no figure"
  if (v + 0 <= limit + 0) return "met"
  return sprintf("missed by %.0f%%", (v / limit - 1) * 100)
}

function ratioRow(label, cand, floor, metric, floorMed, floorMin, limit,    r) {
  stats("samples.csv", cand, metric)
  r = ratio(sMed, floorMed)
  print "| " label " | " r " × | " roundRatio("samples.csv", cand, floor, metric) " × | " \
        ratio(sMin, floorMin) " × | ≤ " limit " × | " verdict(r, limit) " |"
}

# The KIND ("lib" or "obj") lines of EXE, the largest LIMIT of them; equal
# sizes in name order.
function sizeRows(exe, kind, limit,    k, n, i, j, b, s, t, order) {
  k = exe ".sizes.tsv" SUBSEP kind
  n = sizeCount[k] + 0
  for (i = 1; i <= n; i++) order[i] = i
  for (i = 2; i <= n; i++) {
    j = i
    while (j > 1) {
      b = sizeBytes[k, order[j - 1]]
      s = sizeName[k, order[j - 1]]
      if (b > sizeBytes[k, order[j]] || (b == sizeBytes[k, order[j]] && s <= sizeName[k, order[j]])) break
      t = order[j]; order[j] = order[j - 1]; order[j - 1] = t
      j--
    }
  }
  for (i = 1; i <= n && i <= limit; i++)
    printf "| %s | %d |\n", sizeName[k, order[i]], sizeBytes[k, order[i]]
}

END {
  overhead = setup - app

  stats("samples.csv", "floor_window", "first_window"); fwMed = sMed; fwMin = sMin
  stats("samples.csv", "floor_writer", "exited"); wrMed = sMed; wrMin = sMin
  stats("samples.csv", "floor_dialogs", "first_window"); dboxMed = sMed
  stats("samples.csv", "floor_dialogs", "exited"); dexMed = sMed

  print "# Tindlewick benchmark"
  print ""
  print when ", " cores " cores (load average before the Wine runs: " load_before "; Wine at " priority "), " \
        wine_version ", " (rounds - 1) " rounds counted (+1 warm-up), " presses " faucet presses, " \
        decodes " decodes of a 10^6-digit number; failed runs: " (failures + 0) \
        ". Times in ms from CreateProcessW; ranges are min – max."
  print ""
  print "## Targets"
  print ""
  print "Ratios: of the medians (the verdict's figure); of the same-round pairs (median), which a drift in"
  print "the machine's load moves less; and of the best runs, the least disturbed by other work on the machine."
  print ""
  print "| Figure | Measured | Same-round | Best | Target | Verdict |"
  print "|---|---|---|---|---|---|"
  print "| Tindlewick.exe size | " kb(app) " (" app " B) | | | ≤ 128 KB | " verdict(app, 131072) " |"
  print "| installer overhead (TindlewickSetup.exe − image) | " kb(overhead) " (" overhead " B) | | | ≤ 50 KB | " \
        verdict(overhead, 51200) " |"
  ratioRow("start → question box / bare window", "TindlewickSetup.exe", "floor_window", "first_window", fwMed, fwMin, "1.10")
  ratioRow("start → simulator window / bare window", "Tindlewick.exe", "floor_window", "first_window", fwMed, fwMin, "1.10")
  ratioRow("whole install / bare writer", "TindlewickSetup.exe", "floor_writer", "exited", wrMed, wrMin, "2.5")
  stats("faucet.csv", "faucet", "state_saved")
  print "| faucet press → state.json replaced, p99 | " sP99 " ms (n=" sN ") | | | ≤ 16 ms | " verdict(sP99, 16) " |"
  print ""
  print "## Start → first visible window (ms)"
  print ""
  print "| Candidate | Median | Range | × bare window | × bare dialogs |"
  print "|---|---|---|---|---|"
  split("floor_window floor_dialogs Tindlewick.exe TindlewickSetup.exe nsis_lzma nsis_store", cands, " ")
  for (i = 1; i in cands; i++) {
    c = cands[i]
    stats("samples.csv", c, "first_window")
    print "| " c " | " sMed " | " sMin " – " sMax " | " \
          ratio(sMed, fwMed) " (" roundRatio("samples.csv", c, "floor_window", "first_window") ") | " \
          ratio(sMed, dboxMed) " (" roundRatio("samples.csv", c, "floor_dialogs", "first_window") ") |"
  }
  print ""
  print "## Whole install: start → answered boxes → installer exited (ms)"
  print ""
  print "| Candidate | Median | Range | × bare writer | × bare dialogs | image on disk (median) | simulator window (median) |"
  print "|---|---|---|---|---|---|---|"
  split("floor_writer floor_dialogs TindlewickSetup.exe nsis_lzma nsis_store", cands, " ")
  for (i = 1; i in cands; i++) {
    c = cands[i]
    stats("samples.csv", c, "image_on_disk"); img = sMed
    stats("samples.csv", c, "app_window"); win = sMed
    stats("samples.csv", c, "exited")
    print "| " c " | " sMed " | " sMin " – " sMax " | " \
          ratio(sMed, wrMed) " (" roundRatio("samples.csv", c, "floor_writer", "exited") ") | " \
          ratio(sMed, dexMed) " (" roundRatio("samples.csv", c, "floor_dialogs", "exited") ") | " img " | " win " |"
  }
  print ""
  print "## Faucet press → state.json replaced (ms)"
  print ""
  stats("faucet.csv", "faucet", "state_saved")
  print "| Presses | p50 | p99 | Range |"
  print "|---|---|---|---|"
  print "| " sN " | " sMed " | " sP99 " | " sMin " – " sMax " |"
  print ""
  print "## Decoding a number of 10^6 digits (ms)"
  print ""
  print "The simulator's own reader, compiled as shipped, on 2.4999…9 (10^6 digits, every one significant)."
  print ""
  print "| What | Runs | Median | Range |"
  print "|---|---|---|---|"
  stats("decode.csv", "state_file", "decoded")
  print "| state.json whose balance has them (decodeState) | " sN " | " sMed " | " sMin " – " sMax " |"
  stats("decode.csv", "amount", "parsed")
  print "| the amount text alone (parseAmount) | " sN " | " sMed " | " sMin " – " sMax " |"
  print ""
  print "## Sizes"
  print ""
  print "| Executable | Size | − image |"
  print "|---|---|---|"
  print "| Tindlewick.exe (the image) | " kb(app) " | |"
  print "| TindlewickSetup.exe | " kb(setup) " | " kb(overhead) " |"
  print "| floor: bare window | " kb(window_floor) " | |"
  print "| floor: bare writer (image, self copy, one key) | " kb(writer_floor) " | " kb(writer_floor - app) " |"
  print "| floor: bare dialogs (the writer + two boxes + start) | " kb(dialogs_floor) " | " kb(dialogs_floor - app) " |"
  print "| peer: NSIS, stored | " kb(nsis_store) " | " kb(nsis_store - app) " |"
  print "| peer: NSIS, solid LZMA | " kb(nsis_lzma) " | (image compressed) |"
  if (hasMicro) {
    print ""
    print "## Micro-benchmarks (native, Release; median of 5)"
    print ""
    print "| Benchmark | Time | CPU |"
    print "|---|---|---|"
    for (i = 1; i <= microCount; i++) print microRows[i]
  }
  for (e = 1; e <= exeCount; e++) {
    print ""
    print "## Where the bytes of " exes[e] ".exe come from (linker map)"
    print ""
    print "From a build without link-time optimisation, so that each object keeps its own bytes;"
    print "the shipped file is smaller."
    print ""
    print "| Library | Bytes |"
    print "|---|---|"
    sizeRows(exes[e], "lib", 8)
    print ""
    print "| Largest object files | Bytes |"
    print "|---|---|"
    sizeRows(exes[e], "obj", 12)
  }
  print ""
  print "Raw samples: build/bench/samples.csv, build/bench/faucet.csv, build/bench/decode.csv. Reproduce: `scripts/bench`."
}
