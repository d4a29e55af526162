#!/bin/sh
# The same document on every system: the Windows build, under wine, writes
# byte for byte the documents that the Linux build writes from the same sound
# files with the same options. The Linux build is the reference; it is built
# from the same sources with Debian's libsndfile and libsoxr. The sounds are
# made here with sox: 8-, 16- and 24-bit and float WAV, FLAC, Ogg Vorbis and
# MP3, and a stereo WAV.
# Usage: same_document_test.sh LINUX_CONVERTER COMMAND...
#   COMMAND... runs the Windows converter, e.g.
#   "wine64 /path/to/morvelin-convert.exe".
set -eu
linux=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift

LC_ALL=C.UTF-8
export LC_ALL

work=$(mktemp -d "${TMPDIR:-/tmp}/morvelin-same-document-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A rising tone whose loudness swells and fades, with a little noise, so that
# fitting, following and reducing all meet uneven values. sox's noise is
# seeded, so the sounds are the same on every run.
sound() {
  name=$1
  shift
  "${SOX:-sox}" -R -n "$@" "$name" synth 1.3 sine 110-1760 synth 1.3 whitenoise amod 0.02 \
    tremolo 1.7 80 fade t 0.05 1.3 0.2
}
sound u8.wav -r 22050 -c 1 -b 8 -e unsigned-integer
sound s16.wav -r 44100 -c 1 -b 16 -e signed-integer
sound s24.wav -r 48000 -c 1 -b 24 -e signed-integer
sound f32.wav -r 44100 -c 1 -b 32 -e floating-point
sound s16.flac -r 44100 -c 1 -b 16
sound vorbis.ogg -r 44100 -c 1 -C 3
sound stereo.wav -r 44100 -c 2 -b 16 -e signed-integer
sound mp3.mp3 -r 44100 -c 1 -C 128

# Each sound with each set of options (the table is read from a pipe, so
# the converters read no standard input): the name the documents are kept
# under, then the options. --split writes NAME-001.xml, NAME-002.xml, ...
# Fitting to fewer than 1/256 of the frames (the steps and one rows) goes in
# several steps, at rates the converter computes with pow. The last rows take
# the file's bytes as they are, not decoded (--raw).
table='
plain --decode
lines --decode --lines 16
tempo --decode --tempo 133 --lpb 6
split --decode --tempo 97 --split 4
rms --decode --follow rms --window 7.5
peak --decode --follow peak --lines 8
reduce --decode --reduce 0.01
reduce-lines --decode --lines 32 --reduce 0.002 --follow rms
channel --decode --channel 1 --points 3000 --polarity unipolar --play-mode points
steps --decode --points 100
one --decode --points 1 --follow peak
shaped --decode --follow rms --attack 3 --release 40 --hold 5 --lines 8 --per-line 16 --range 0.8:0.1
invert --decode --lines 4 --invert --reduce 0.01
band --decode --band 200:2000 --follow rms --lines 8
band-low --decode --band 0:300 --lines 16
band-high --decode --band 3000:max --follow peak --db -60 --normalize --lines 8
gate --decode --start 0.2 --end 1.1 --follow rms --gate 0.3:0.2 --release 20 --lines 8
bytes --raw --rate 11025 --lines 4
bytes-follow --raw --follow rms --tempo 120
'

for input in u8.wav s16.wav s16.flac s24.wav f32.wav vorbis.ogg mp3.mp3 stereo.wav; do
  echo "$table" | while read -r name options; do
    [ -n "$name" ] || continue
    case_name="$input $name"
    mkdir -p linux windows
    # shellcheck disable=SC2086 # the options, one word each
    if ! "$linux" $options -o "linux/$input-$name.xml" "$input" \
      </dev/null 2>linux/error; then
      echo "not ok - $case_name: the Linux build failed: $(cat linux/error)"
      echo failed >>outcomes
      continue
    fi
    # shellcheck disable=SC2086 # the options, one word each
    if ! "$@" $options -o "windows/$input-$name.xml" "$input" \
      </dev/null 2>windows/error; then
      echo "not ok - $case_name: the Windows build failed: $(cat windows/error)"
      echo failed >>outcomes
      continue
    fi
    rm linux/error windows/error
    documents=$(cd linux && ls "$input-$name"*.xml)
    if [ "$(cd windows && ls "$input-$name"*.xml)" != "$documents" ]; then
      echo "not ok - $case_name: the documents' names differ"
      echo failed >>outcomes
      continue
    fi
    differs=""
    for document in $documents; do
      if ! cmp -s "linux/$document" "windows/$document"; then
        differs="$differs $document (first difference: $(diff "linux/$document" \
          "windows/$document" | sed -n '2p;4p' | tr -s ' \n' ' '))"
      fi
    done
    if [ -n "$differs" ]; then
      echo "not ok - $case_name:$differs"
      echo failed >>outcomes
    else
      echo "ok - $case_name ($(echo "$documents" | wc -w) documents)"
      echo passed >>outcomes
    fi
  done
done

passed=$(grep -c passed outcomes || true)
failed=$(grep -c failed outcomes || true)
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
