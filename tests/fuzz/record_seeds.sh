#!/usr/bin/env bash
# Records the fuzz targets' seeds from the real programs, on small clips made with ffmpeg's lavfi
# sources: ffmpeg's standard error for runs shaped as the runner starts them, ffprobe's JSON
# with the runner's options, and the probe helper's answers. Run once by hand when ffmpeg's
# output changes; the seeds are kept in corpus/. Usage: record_seeds.sh PATH/TO/reelprep-probe
set -euo pipefail
helper=$(realpath "$1")
corpus=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

make_clip() { ffmpeg -v error -y "$@"; }
make_clip -f lavfi -i testsrc2=size=320x180:rate=25:duration=2 -f lavfi -i sine=duration=2 \
    -c:v libx264 -c:a aac -shortest clip.mp4
make_clip -f lavfi -i testsrc2=size=320x180:rate=30000/1001:duration=1 \
    -f lavfi -i sine=duration=1:sample_rate=48000 -f lavfi -i sine=frequency=880:duration=1 \
    -map 0 -map 1 -map 2 -c:v libx264 -pix_fmt yuv422p10le -c:a pcm_s24le two-tracks.mov
make_clip -f lavfi -i testsrc2=size=320x240:rate=15:duration=1 -c:v libx265 \
    -pix_fmt yuv420p10le -x265-params log-level=none hevc.mkv
make_clip -i clip.mp4 -c copy -metadata:s:v:0 rotate=90 upright.mp4
make_clip -f lavfi -i testsrc2=size=320x180:rate=25:duration=2 -f lavfi -i sine=duration=2 \
    -c:v mpeg2video -c:a mp2 -f mpegts card.mts
make_clip -f lavfi -i sine=duration=2 -c:a aac sound.m4a
head -c 4096 /dev/urandom >noise.mp4
# Bytes overwritten in the middle of the stream: ffmpeg reads on, reporting the damage.
cp card.mts damaged.mts
dd if=/dev/urandom of=damaged.mts bs=1 seek=60000 count=20000 conv=notrunc status=none

# ffmpeg as the runner starts it (-y, the job's options, -truncate 0 into its file); only the
# standard error is kept, as the runner reads it.
record_run() {
    local seed=$1 input=$2 output=$3
    shift 3
    ffmpeg -y -i "$input" "$@" -truncate 0 "$output" 2>"$seed" </dev/null || true
}
lines=$corpus/FfmpegLinesFuzz errors=$corpus/FfmpegErrorsFuzz
proxy=(-vcodec dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p -vf
    "scale='2*trunc(iw*sar*min(1,960/max(iw*sar,ih))/2)':'2*trunc(ih*min(1,960/max(iw*sar,ih))/2)',setsar=1")
record_run "$lines/lq-dnxhr-lb.txt" clip.mp4 out.mov "${proxy[@]}" -acodec pcm_s16le
record_run "$lines/audio-only.txt" sound.m4a out.wav -acodec pcm_s16le
record_run "$lines/two-tracks-ffv1.txt" two-tracks.mov out.mkv -map 0:v:0 -map 0:a:0 \
    -map 0:a:1 -vcodec ffv1 -level 3 -g 1 -slicecrc 1 -acodec pcm_s24le
record_run "$errors/missing-input.txt" missing.mp4 out.avi -vcodec copy -acodec pcm_s16le
record_run "$errors/not-a-video.txt" noise.mp4 out.avi -vcodec copy -acodec pcm_s16le
record_run "$errors/disk-full.txt" clip.mp4 /dev/full -f avi -vcodec copy -acodec pcm_s16le
record_run "$errors/damaged-card.txt" damaged.mts out.mov "${proxy[@]}" -acodec pcm_s16le

# ffprobe with the options MediaProbe passes, and the probe helper on the same files.
entries='format=duration,size,format_name:stream=codec_type,codec_name,pix_fmt,width,height,'
entries+='r_frame_rate,avg_frame_rate,sample_rate,channels:stream_side_data=rotation'
json=$corpus/ProbeJsonFuzz
for clip in clip.mp4 two-tracks.mov hevc.mkv upright.mp4 card.mts sound.m4a noise.mp4; do
    ffprobe -v error -show_entries "$entries" -of json "file:$clip" >"$json/ffprobe-$clip.json" \
        2>/dev/null || true
done
for clip in two-tracks.mov upright.mp4 missing.mp4; do
    printf '%s\0' "$PWD/$clip" | ASAN_OPTIONS=detect_leaks=0 "$helper" >"$json/helper-$clip.json"
done
