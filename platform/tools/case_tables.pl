#!/usr/bin/perl
# Prints the two case tables of platform/text.cpp from the Unicode data that
# ships with Perl (Unicode::UCD). Rerun and paste when moving to a newer
# Unicode version:  perl platform/tools/case_tables.pl
#
# kLower: the simple lower-case mapping as ranges {first, span, step, delta}:
#   first, first+step, ..., first+span map to cp+delta (delta taken modulo
#   2^16: every mapping stays inside its own plane).
# kFoldExtra: the code points whose simple case folding is not reached by
#   lower-casing, each with the lower-case form of its folding. Equality of
#   lower(fold(c)) is then equality of fold(c); the script checks that claim
#   over all code points (U+0130 aside, which folds to itself but lower-cases
#   to i, and which text.cpp handles on its own).
use strict;
use warnings;
use Unicode::UCD qw(prop_invmap);

sub table {
  my ($prop) = @_;
  my ($list, $map) = prop_invmap($prop);
  my %h;
  for my $i (0 .. $#$list - 1) {
    my $m = $map->[$i];
    next if ref $m || $m eq "0";
    for my $cp ($list->[$i] .. $list->[$i + 1] - 1) {
      my $v = $m + ($cp - $list->[$i]);
      $h{$cp} = $v if $v != $cp;
    }
  }
  return \%h;
}

my $lower = table('Simple_Lowercase_Mapping');
my $fold = table('Simple_Case_Folding');
sub low { my $c = shift; exists $lower->{$c} ? $lower->{$c} : $c }
sub fld { my $c = shift; exists $fold->{$c} ? $fold->{$c} : $c }

my %extra;
for my $c (keys %$fold) {
  my $k = low(fld($c));
  $extra{$c} = $k if low($c) != $k;
}
sub key { my $c = shift; return $c if $c == 0x130; exists $extra{$c} ? $extra{$c} : low($c) }

my (%byKey, %byFold);
for my $c (0 .. 0x10FFFF) {
  next if $c >= 0xD800 && $c <= 0xDFFF;
  my ($k, $f) = (key($c), fld($c));
  die sprintf("key of U+%04X merges two foldings\n", $c) if exists $byKey{$k} && $byKey{$k} != $f;
  die sprintf("folding of U+%04X splits into two keys\n", $c) if exists $byFold{$f} && $byFold{$f} != $k;
  $byKey{$k} = $f;
  $byFold{$f} = $k;
}

my @ranges;
for my $c (sort { $a <=> $b } keys %$lower) {
  my $d = $lower->{$c} - $c;
  if (@ranges) {
    my $r = $ranges[-1];
    if ($r->{d} == $d && $r->{hi} - $r->{lo} < 255) {
      if ($r->{n} == 1 && ($c - $r->{lo} == 1 || $c - $r->{lo} == 2)) {
        @$r{qw(s hi)} = ($c - $r->{lo}, $c); $r->{n}++; next;
      }
      if ($r->{n} > 1 && $c - $r->{hi} == $r->{s}) { $r->{hi} = $c; $r->{n}++; next; }
    }
  }
  push @ranges, {lo => $c, hi => $c, d => $d, s => 1, n => 1};
}

printf "// Unicode %s, %d ranges.\n", Unicode::UCD::UnicodeVersion(), scalar @ranges;
print "constexpr LowerRange kLower[] = {\n";
my @cells = map { sprintf("{0x%04X, %d, %d, D(%d)},", $_->{lo}, $_->{hi} - $_->{lo}, $_->{s}, $_->{d}) } @ranges;
print "    ", join(" ", @cells[$_ * 3 .. ($_ * 3 + 2 > $#cells ? $#cells : $_ * 3 + 2)]), "\n" for 0 .. int($#cells / 3);
print "};\n\n";
print "constexpr FoldExtra kFoldExtra[] = {\n";
my @pairs = map { sprintf("{0x%04X, 0x%04X},", $_, $extra{$_}) } sort { $a <=> $b } keys %extra;
print "    ", join(" ", @pairs[$_ * 4 .. ($_ * 4 + 3 > $#pairs ? $#pairs : $_ * 4 + 3)]), "\n" for 0 .. int($#pairs / 4);
print "};\n";
