#!/usr/bin/perl
# Writes char_widths.inc, the characters that do not take one cell, from the Unicode data
# that comes with perl: `perl make_char_widths.pl > char_widths.inc`.
#
# None: combining marks (Mn, Me) and format characters (Cf) but the soft hyphen and the
# prepended concatenation marks, which terminals show; the Hangul medial vowels and final
# consonants U+1160 to U+11FF, which join the syllable before. Two: East Asian Wide and
# Fullwidth (with the unassigned code points of the CJK blocks, which Unicode makes Wide),
# and emoji whose default presentation is emoji. That is the rule the C library's wcwidth
# follows, so the cells agree with what a terminal does with the characters.
use strict;
use warnings;

my @kind; # 0 or 2 cells, -1 unassigned, 1 otherwise
for my $c (0 .. 0x10FFFF) {
    next if $c >= 0xD800 && $c <= 0xDFFF;
    my $s = chr($c);
    my $k = 1;
    if (($s =~ /[\p{Mn}\p{Me}\p{Cf}]/ && $c != 0xAD && $s !~ /\p{Prepended_Concatenation_Mark}/)
        || ($c >= 0x1160 && $c <= 0x11FF)) {
        $k = 0;
    } elsif ($s =~ /[\p{East_Asian_Width=Wide}\p{East_Asian_Width=Fullwidth}\p{Emoji_Presentation}]/) {
        $k = 2;
    } elsif ($s =~ /\p{Unassigned}/) {
        $k = -1;
    }
    $kind[$c] = $k;
}

# The ranges of one kind; a gap of unassigned code points between two is taken into them,
# which keeps the table short.
sub ranges {
    my ($want) = @_;
    my @r;
    my $c = 0;
    while ($c <= 0x10FFFF) {
        if (!defined $kind[$c] || $kind[$c] != $want) {
            $c++;
            next;
        }
        my ($first, $last) = ($c, $c);
        for (my $d = $c + 1; $d <= 0x10FFFF; $d++) {
            last if !defined $kind[$d] || ($kind[$d] != $want && $kind[$d] != -1);
            $last = $d if $kind[$d] == $want;
        }
        push @r, [$first, $last];
        $c = $last + 1;
    }
    return @r;
}

my $version = Unicode::UCD::UnicodeVersion();
print "// Made by make_char_widths.pl from Unicode $version; do not edit.\n";
for my $table (['kZeroWidth', 0, 'No cell'], ['kDoubleWidth', 2, 'Two cells']) {
    my ($name, $cells, $what) = @$table;
    print "\n// $what.\nconstexpr CharRange $name\[\] = {\n";
    my @items = map { sprintf "{0x%04X, 0x%04X}", @$_ } ranges($cells);
    while (@items) {
        print "    ", join(", ", splice(@items, 0, 5)), ",\n";
    }
    print "};\n";
}
