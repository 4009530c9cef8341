#!/bin/sh
# Measures lumaqc's colour reduction against pngquant on a corpus cut from Debian packages.
# Usage: scripts/quantize-quality.sh BUILD_FOLDER WORK_FOLDER
# Needs pngquant and imagemagick (apt-get install pngquant imagemagick); downloads
# mate-backgrounds, frozen-bubble-data and pingus-data with apt-get download (nothing installed).
# Prints one line a picture and job: lumaqc's PSNR, pngquant's where it has a like job, and the
# distinct console colours each shows; then the means. Then the dithered jobs (lumaqc -d diffuse
# against pngquant's dithering, and Qualetize's when QUALETIZE names its program): the pixels shown
# as another colour (CIEDE2000 over 10) and the PSNR after a 3x3 blur, summed and averaged.
set -eu
build=$(cd "$1" && pwd)
work=$2
mkdir -p "$work/debs" "$work/cut" "$work/out"
work=$(cd "$work" && pwd)
lumaqc=$build/cli/lumaqc
score=$build/bench/quantize_score

if [ ! -d "$work/root" ]; then
    (cd "$work/debs" && apt-get download mate-backgrounds frozen-bubble-data pingus-data)
    for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
fi
share=$work/root/usr/share
games=$share/games

# Full-colour pictures: scaled to cover 240x160 and cut at the centre.
cover() { convert "$1" -alpha off -resize 240x160^ -gravity center -extent 240x160 "PNG24:$work/cut/$2.png"; }
cover "$share/backgrounds/mate/nature/Garden.jpg" photo-garden
cover "$share/backgrounds/mate/nature/Dune.jpg" photo-dune
cover "$share/backgrounds/mate/nature/Storm.jpg" photo-storm
cover "$share/backgrounds/mate/nature/LadyBird.jpg" photo-ladybird
cover "$share/backgrounds/mate/nature/YellowFlower.jpg" photo-yellowflower
cover "$share/backgrounds/mate/nature/GreenMeadow.jpg" photo-greenmeadow
cover "$share/backgrounds/mate/nature/Aqua.jpg" photo-aqua
cover "$games/pingus/data/images/textures/desert_room.jpg" painted-desert-room
cover "$games/frozen-bubble/gfx/back_one_player.png" painted-frozen-bubble
cover "$games/frozen-bubble/gfx/back_hiscores.png" painted-hiscores
cover "$games/pingus/data/images/worldmaps/tutorial_layer0.jpg" painted-pingus-map
cover "$games/pingus/data/images/core/menu/layer1.png" painted-pingus-menu
# Sprite sheets with transparency, as they are (sides already multiples of 8).
for sheet in walker bomber digger climber; do
    convert "$games/pingus/data/images/pingus/player0/$sheet.png" "PNG32:$work/cut/sprite-$sheet.png"
done

mean() { awk '{ s += $1; n++ } END { printf "%.2f", s / n }'; }
: > "$work/scores.txt"
for picture in "$work"/cut/photo-*.png "$work"/cut/painted-*.png; do
    name=$(basename "$picture" .png)
    out=$work/out/$name
    "$lumaqc" -q -m 4 --quantize -f bin -o "$out.m4.bin" --preview "$out.m4.png" "$picture"
    pngquant --force --posterize 3 --nofs --output "$out.pq256.png" 256 "$picture"
    for banks in 16 8 4; do
        "$lumaqc" -q --tiles 4 --banks $banks -f bin -o "$work/out/" --preview "$out.b$banks.png" \
            "$picture"
    done
    set -- $("$score" "$picture" "$out.m4.png") $("$score" "$picture" "$out.pq256.png") \
        $("$score" "$picture" "$out.b16.png") $("$score" "$picture" "$out.b8.png") \
        $("$score" "$picture" "$out.b4.png")
    echo "mode4 $1 $4 $2 $5 $name" >> "$work/scores.txt"
    echo "banks $7 ${10} ${13} $name" >> "$work/scores.txt"
done
for picture in "$work"/cut/sprite-*.png; do
    name=$(basename "$picture" .png)
    out=$work/out/$name
    "$lumaqc" -q --tiles 4 --map none --colors 15 -f bin -o "$work/out/" --preview "$out.s16.png" \
        "$picture"
    pngquant --force --nofs --output "$out.pq16.png" 16 "$picture"
    set -- $("$score" "$picture" "$out.s16.png") $("$score" "$picture" "$out.pq16.png")
    echo "sprite16 $1 $4 $2 $5 $6 $name" >> "$work/scores.txt"
done

echo "Mode 4, 256 colours: picture, lumaqc dB, pngquant dB, distinct shown (lumaqc, pngquant)"
grep '^mode4' "$work/scores.txt" | awk '{ printf "  %-24s %6.2f %6.2f %4d %4d\n", $6, $2, $3, $4, $5 }'
printf '  mean %s dB, pngquant %s dB\n' "$(grep '^mode4' "$work/scores.txt" | awk '{print $2}' | mean)" \
    "$(grep '^mode4' "$work/scores.txt" | awk '{print $3}' | mean)"
echo "4bpp tiles over 16 / 8 / 4 banks of 15 colours + index 0: picture, dB each"
grep '^banks' "$work/scores.txt" | awk '{ printf "  %-24s %6.2f %6.2f %6.2f\n", $5, $2, $3, $4 }'
printf '  mean %s / %s / %s dB\n' "$(grep '^banks' "$work/scores.txt" | awk '{print $2}' | mean)" \
    "$(grep '^banks' "$work/scores.txt" | awk '{print $3}' | mean)" \
    "$(grep '^banks' "$work/scores.txt" | awk '{print $4}' | mean)"
echo "Sprite sheets, 15 colours + transparent: sheet, lumaqc dB, pngquant 16 dB, pngquant's transparency errors"
grep '^sprite16' "$work/scores.txt" | awk '{ printf "  %-24s %6.2f %6.2f %5d\n", $7, $2, $3, $6 }'
printf '  mean %s dB, pngquant %s dB\n' "$(grep '^sprite16' "$work/scores.txt" | awk '{print $2}' | mean)" \
    "$(grep '^sprite16' "$work/scores.txt" | awk '{print $3}' | mean)"

# Dithered: far-off pixels and blurred PSNR. Qualetize reads and writes BMP; its defaults are
# Floyd-Steinberg at 0.5, RGBA 5551 and index 0 of every palette transparent.
qualetize=${QUALETIZE:-}
: > "$work/dithered.txt"
for picture in "$work"/cut/photo-*.png "$work"/cut/painted-*.png; do
    name=$(basename "$picture" .png)
    out=$work/out/$name
    "$lumaqc" -q -m 4 --quantize -d diffuse -f bin -o "$out.m4d.bin" --preview "$out.m4d.png" \
        "$picture"
    pngquant --force --posterize 3 --output "$out.pq256d.png" 256 "$picture"
    line="$name $("$score" --dithered "$picture" "$out.m4d.png") $("$score" --dithered "$picture" "$out.pq256d.png")"
    if [ -n "$qualetize" ]; then
        convert "$picture" "BMP3:$out.bmp"
        for banks in 1 16 8 4; do
            cols=16
            [ $banks = 1 ] && cols=256
            "$qualetize" "$out.bmp" "$out.q$banks.bmp" -npal:$banks -cols:$cols > /dev/null
            convert "$out.q$banks.bmp" "PNG24:$out.q$banks.png"
        done
        line="$line $("$score" --dithered "$picture" "$out.q1.png")"
    fi
    echo "mode4 $line" >> "$work/dithered.txt"
    for banks in 16 8 4; do
        "$lumaqc" -q --tiles 4 --banks $banks -d diffuse -f bin -o "$work/out/" \
            --preview "$out.b${banks}d.png" "$picture"
        line="$name $("$score" --dithered "$picture" "$out.b${banks}d.png")"
        if [ -n "$qualetize" ]; then
            line="$line $("$score" --dithered "$picture" "$out.q$banks.png")"
        fi
        echo "banks$banks $line" >> "$work/dithered.txt"
    done
done
echo "Dithered, far-off pixels (CIEDE2000 > 10) summed and mean blurred PSNR: lumaqc, then peers"
for job in mode4 banks16 banks8 banks4; do
    grep "^$job " "$work/dithered.txt" | awk -v job=$job '{
        for (f = 3; f <= NF; f += 2) { far[f] += $f; psnr[f] += $(f + 1) }
        n++; fields = NF
        printf "  %-8s %-24s", job, $2
        for (f = 3; f <= NF; f += 2) printf " %6d %6.2f", $f, $(f + 1)
        printf "\n"
    } END {
        printf "  %-8s %-24s", job, "total / mean"
        for (f = 3; f <= fields; f += 2) printf " %6d %6.2f", far[f], psnr[f] / n
        printf "\n"
    }'
done
