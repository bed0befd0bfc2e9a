#!/usr/bin/env bash
# Exports a few format, rate and bit-depth choices with export_tool and reads them back with
# sox's soxi and ffprobe (programs that share no code with the writers): type, rate, channels,
# bits and exact length. FLAC files must also decode without a single error.
set -u
tool="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# name format rate bits track-rate channels track-length expected-length soxi-type ffprobe-codec
while read -r name format rate bits trackRate channels length expected type codec; do
    file="$work/$name"
    if ! "$tool" "$file" "$format" "$rate" "$bits" "$trackRate" "$channels" "$length"; then
        fail "$name: export_tool"
        continue
    fi

    [ "$(soxi -t "$file")" = "$type" ] || fail "$name: soxi type $(soxi -t "$file")"
    [ "$(soxi -r "$file")" = "$rate" ] || fail "$name: soxi rate $(soxi -r "$file")"
    [ "$(soxi -c "$file")" = "$channels" ] || fail "$name: soxi channels $(soxi -c "$file")"
    [ "$(soxi -b "$file")" = "$bits" ] || fail "$name: soxi bits $(soxi -b "$file")"
    [ "$(soxi -s "$file")" = "$expected" ] || fail "$name: soxi samples $(soxi -s "$file"), expected $expected"

    probe=$(ffprobe -v error -select_streams a:0 -count_packets \
                    -show_entries stream=codec_name,sample_rate,channels -of default=noprint_wrappers=1 "$file")
    echo "$probe" | grep -qx "codec_name=$codec" || fail "$name: ffprobe codec: $probe"
    echo "$probe" | grep -qx "sample_rate=$rate" || fail "$name: ffprobe rate: $probe"
    echo "$probe" | grep -qx "channels=$channels" || fail "$name: ffprobe channels: $probe"

    decoded=$(ffmpeg -v error -i "$file" -f null - 2>&1)
    [ -z "$decoded" ] || fail "$name: ffmpeg decode errors: $decoded"

    if [ "$codec" = flac ]; then
        samples=$(ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 "$file")
        [ "$samples" = "$expected" ] || fail "$name: ffprobe samples $samples, expected $expected"
    fi
done <<'CASES'
wav16.wav 1 44100 16 44100 2 100000 100000 wav pcm_s16le
wav24_48k.wav 1 48000 24 44100 2 100000 108844 wav pcm_s24le
wav32_96k_mono.wav 1 96000 32 48000 1 50001 100002 wav pcm_f32le
aiff24_44k.aiff 2 44100 24 96000 2 96000 44100 aiff pcm_s24be
flac16.flac 3 44100 16 44100 2 100000 100000 flac flac
flac24_48k.flac 3 48000 24 44100 2 100000 108844 flac flac
flac24_192k_mono.flac 3 192000 24 44100 1 44100 192000 flac flac
CASES

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all exports read back as chosen"
