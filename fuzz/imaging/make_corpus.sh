#!/usr/bin/env bash
# Writes the seed corpus of the image-decoder fuzz target: tiny images of
# every format and of the layouts the decoders handle, made by ImageMagick.
#
#   fuzz/imaging/make_corpus.sh fuzz/imaging/corpus/images
set -euo pipefail
out=${1:?folder}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A 16 x 12 source whose pixels differ, with an alpha ramp.
convert -size 16x12 gradient:'#f00'-'#00f' \( -size 16x12 gradient:'#0f0'-'#000' -rotate 90 -resize 16x12! \) \
  -compose blend -define compose:args=50 -composite -alpha off -depth 8 "$tmp/src.png"
convert "$tmp/src.png" \( -size 16x12 gradient:white-'#404040' \) -alpha off -compose copy_opacity \
  -composite -depth 8 "$tmp/srca.png"
src=$tmp/src.png srca=$tmp/srca.png
m() { convert "$@"; }
m "$src" BMP3:"$out/b24.bmp"
m "$srca" BMP:"$out/b32.bmp"
m "$src" -colors 12 -type Palette -compress None BMP3:"$out/b4.bmp"
m "$src" -colors 40 -type Palette -compress None BMP3:"$out/b8.bmp"
m "$src" -colors 40 -type Palette -compress RLE BMP3:"$out/b8rle.bmp"
m "$src" -define bmp:subtype=RGB565 BMP:"$out/b16.bmp"
m "$src" -threshold 50% -type bilevel BMP3:"$out/b1.bmp"
m "$src" PNG24:"$out/p24.png"
m "$srca" PNG32:"$out/p32.png"
m "$src" -colors 12 PNG8:"$out/p8.png"
m "$src" -threshold 50% -type bilevel "$out/p1.png"
m "$src" -interlace PNG "$out/pi.png"
m "$src" -colorspace gray -depth 16 "$out/p16g.png"
m "$src" -quality 80 "$out/j.jpg"
m "$src" -interlace JPEG "$out/jp.jpg"
m "$src" -colorspace gray "$out/jg.jpg"
m "$src" -colorspace cmyk "$out/jc.jpg"
m "$src" -colors 12 "$out/g.gif"
m "$src" -colors 12 -interlace GIF "$out/gi.gif"
m "$srca" -colors 12 "$out/gt.gif"
m "$src" -compress None "$out/t.tif"
m "$src" -compress LZW "$out/t_lzw.tif"
m "$src" -compress Zip -define tiff:tile-geometry=16x16 "$out/t_tiled.tif"
m "$src" -interlace Plane -compress None "$out/t_planar.tif"
m "$src" -colors 12 -type Palette "$out/t_pal.tif"
m "$src" -threshold 50% -type bilevel -compress Group4 "$out/t_1.tif"
m "$src" -depth 16 -define tiff:endian=msb "$out/t_be16.tif"
m "$src" -compress JPEG "$out/t_jpeg.tif"
m "$src" -colorspace cmyk "$out/t_cmyk.tif"
m "$srca" "$out/t_rgba.tif"
m "$src" "$srca" "$out/t_pages.tif"
# The smallest files: a 1 x 1 GIF and a BigTIFF.
printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b' >"$out/g1.gif"
m "$src" -define tiff:format=big TIFF64:"$out/t_big.tif"
