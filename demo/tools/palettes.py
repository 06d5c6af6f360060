"""The play scene's palettes, in palette-button order.

Each colour is authored as one base tone; the other three tones are derived
from it so that every colour shades the same way: the shade is darker and
turned a little towards blue (cooler), the dark tone darker still and cooler,
the light tone paler and turned a little towards yellow (warmer). Yellows are
the exception for the shade: turned towards blue they go olive, so they shade
towards gold.

Order matters: random colours are drawn from every palette but the last, and
from every colour of a palette but its last. So the last palette is "Skin"
(clothes never come out in skin tones at random) and each palette ends with its
deepest colour (random outfits stay bright and soft).
"""
import colorsys

PALETTES = [
    ("Rose", ["#ffc2d6", "#ff9ec0", "#f7a8c8", "#ffb3b3", "#f58fb0", "#e889b5", "#ffd6e4", "#c2466e"]),
    ("Peach", ["#ffcfb0", "#ffb38a", "#ffc79e", "#ffa98f", "#f7b27a", "#ffdcc2", "#f59a7a", "#c95a3a"]),
    ("Lemon", ["#fff1a8", "#ffe680", "#fff5c4", "#ffe0a0", "#f2e17a", "#ffd36b", "#fffadb", "#c99a1e"]),
    ("Mint", ["#c4f0d8", "#a6e8c4", "#b8f2e6", "#9fdcb0", "#d4f7c4", "#8fd9c0", "#c9ead2", "#3f9670"]),
    ("Sky", ["#bfe3ff", "#a3d2ff", "#c7ecff", "#9cc4f2", "#b3f0f7", "#8fb8f0", "#dcefff", "#3f6fb8"]),
    ("Lilac", ["#dccbff", "#c9b3ff", "#e8d4ff", "#b9a8f0", "#f0c8f5", "#cfa8f0", "#ece3ff", "#6a4bb0"]),
    ("Cocoa", ["#e6c3a0", "#d4a77e", "#c48f66", "#a8724f", "#8a5a3c", "#6e4530", "#f0dcc2", "#4a2e22"]),
    ("White", ["#ffffff", "#f5f0eb", "#e8e4f0", "#d9d6de", "#bfbcc6", "#9f9ca8", "#7a7784", "#3d3a45"]),
    # Gem colours have no palette button: the odd eye starts in one, and the
    # player recolours it from the other palettes.
    ("Gem", ["#f2a6e6", "#a6b8f7", "#8fe3d0", "#f7c97a", "#e8a0b8", "#b7a6f2", "#4a3a8a"]),
    ("Skin", ["#ffe8d9", "#ffd9c2", "#f7caa8", "#f0b98f", "#e0a57a", "#c98b62", "#a8704c", "#8a5a3c",
              "#6b4330", "#f5d0c8"]),
]

# Palettes that have no palette button (only the skin list offers them).
NO_BUTTON = {"Gem"}


def _hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, round(c * 255))) for c in rgb)


def _rgb(h):
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def _turn(hue, towards, amount):
    """Moves a hue (0..1) towards another by `amount` of a turn, the short way."""
    d = (towards - hue + 0.5) % 1.0 - 0.5
    step = max(-abs(amount), min(abs(amount), d))
    return (hue + step) % 1.0


BLUE, YELLOW = 230 / 360.0, 50 / 360.0


def tones(base):
    r, g, b = _rgb(base)
    h, l, s = colorsys.rgb_to_hls(r, g, b)
    grey = s < 0.08 or (r == g == b)
    # Yellows darkened and turned towards blue go olive; they shade golden instead.
    yellow = 35 / 360.0 < h < 75 / 360.0
    shade_h = h if grey else _turn(h, YELLOW - 0.05, 0.02) if yellow else _turn(h, BLUE, 0.025)
    dark_h = h if grey else _turn(h, BLUE, 0.045)
    light_h = h if grey else _turn(h, YELLOW, 0.02)
    # Pastels sit at high lightness with full saturation in HLS; keeping that
    # saturation while darkening makes loud shades, so it drops with depth.
    shade = colorsys.hls_to_rgb(shade_h, l * 0.84 - 0.03, s * (0.62 if l > 0.75 and not yellow else 0.85))
    dark = colorsys.hls_to_rgb(dark_h, l * 0.52 - 0.04, s * (0.5 if l > 0.75 else 0.7))
    light = colorsys.hls_to_rgb(light_h, max(l, min(0.97, l + (1 - l) * 0.6)), s)
    if grey:  # neutrals: keep a faint warm light and cool shade so whites do not look flat
        shade = (shade[0] * 0.97, shade[1] * 0.97, min(1.0, shade[2] * 1.02))
        light = light if l >= 0.97 else (light[0], light[1], light[2] * 0.985)
    return {"base": base, "shade": _hex(shade), "dark": _hex(dark), "light": _hex(light)}


def palette_json():
    return {"palettes": [{"name": name, "button": name not in NO_BUTTON, "colors": [tones(c) for c in colors]}
                         for name, colors in PALETTES]}


def colour(identifier):
    """The four tones of a colour identifier ("Rose+2")."""
    name, index = identifier.split("+")[:2]
    for n, colors in PALETTES:
        if n == name:
            return tones(colors[int(index)])
    raise KeyError(identifier)
