# Reads a GNU ld map file (-Wl,-Map) and prints, as tab-separated lines,
# where the bytes of the linked image come from:
#
#   lib    <bytes> <archive or object>          one line per library
#   obj    <bytes> <archive(member)>            one line per object file
#   sect   <bytes> <section> <archive(member)>  one line per input section
#
# Only sections that reached the image count: the map lists them after
# "Linker script and memory map"; debug sections, fill and zero-filled data
# (.bss, COMMON) are left out, as they take no room in the file.
# bench/report.awk sorts and formats the lines.

function basename(path) { sub(/.*\//, "", path); return path }

function add(section, size, file,    lib, obj) {
  # Debug info is stripped, and zero-filled data takes no room in the file.
  if (section ~ /^\.(debug|stab|comment|bss)/ || section == "COMMON" || file == "") return
  size = strtonum_hex(size)
  if (size == 0) return
  obj = basename(file)
  lib = obj
  sub(/\(.*$/, "", lib)
  libs[lib] += size
  objs[obj] += size
  sects[section "\t" obj] += size
}

function strtonum_hex(text,    n, i, c) {
  sub(/^0x/, "", text)
  n = 0
  for (i = 1; i <= length(text); i++) {
    c = index("0123456789abcdef", tolower(substr(text, i, 1)))
    if (c == 0) return 0
    n = n * 16 + c - 1
  }
  return n
}

/^Linker script and memory map/ { inMap = 1; next }
!inMap { next }

# An input section on one line: " .text  0xADDR  0xSIZE  file".
/^ [^ *]/ && NF >= 4 && $2 ~ /^0x/ && $3 ~ /^0x/ {
  file = $4
  for (i = 5; i <= NF; i++) file = file " " $i
  add($1, $3, file)
  pending = ""
  next
}
# A long section name stands alone; its address, size and file follow.
/^ [^ *]/ && NF == 1 { pending = $1; next }
pending != "" && /^ +0x/ && NF >= 3 && $2 ~ /^0x/ {
  file = $3
  for (i = 4; i <= NF; i++) file = file " " $i
  add(pending, $2, file)
  pending = ""
  next
}
{ pending = "" }

END {
  for (k in libs) printf "lib\t%d\t%s\n", libs[k], k
  for (k in objs) printf "obj\t%d\t%s\n", objs[k], k
  for (k in sects) printf "sect\t%d\t%s\n", sects[k], k
}
