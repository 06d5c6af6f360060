"""The demo characters and their wardrobe, drawn in world units.

The girl stands centred on x = 0 with her feet near y = -6 and the top of her
hair near y = 5 (about 11 units). Her head is about 40 % of her height. A pet
stands at her right (x about 3.3). Every function returns layers:
  {"kind": "line"|"color"|"link", "name": ..., "shapes": [...]}
front to back. (A colour layer's paint guide is drawn from its own shapes.)
"""
from art import (PLUM, LINE, THIN, Shape, blob, circle, curve, ellipse, ellipse_d, heart_points, outline, poly,
                 shaded, smooth_d, star_points, sym)

BLUSH = "#ff8fa8"


def line(shapes):
    return {"kind": "line", "name": "line", "shapes": shapes}


def color(name, shapes, guide=None):
    return {"kind": "color", "name": name, "shapes": shapes}


def link(name, shapes):
    return {"kind": "link", "name": name, "shapes": shapes}


def behind(shape, front):
    """The outline of `shape`, cut where the `front` shapes cover it."""
    return outline(shape).styled(clip_out=[f.d for f in front])


# ---- body --------------------------------------------------------------------

HEAD = blob(sym([(0, 4.3), (1.4, 4.0), (2.05, 2.95), (2.0, 1.65), (1.55, 0.78), (0.75, 0.38), (0, 0.33)]))
NECK = poly([(-0.3, 0.7), (0.3, 0.7), (0.32, 0.05), (-0.32, 0.05)])
TORSO = blob(sym([(0, 0.3), (0.5, 0.28), (0.92, 0.05), (1.0, -0.55), (0.8, -1.45), (0.98, -2.35), (0.85, -2.9),
                  (0, -2.95)]))
ARM_R = blob([(0.86, 0.12), (1.26, -0.06), (1.54, -0.95), (1.72, -1.9), (1.4, -1.98), (1.18, -1.12), (0.96, -0.5)])
HAND_R = ellipse(1.57, -2.1, 0.28, 0.3)
LEG_R = blob([(0.08, -2.55), (0.86, -2.55), (0.76, -4.2), (0.66, -5.55), (0.3, -5.55), (0.2, -4.2)])
FOOT_R = ellipse(0.5, -5.74, 0.3, 0.19)
EAR_R = ellipse(1.98, 2.0, 0.28, 0.38)
EYE_Y = 1.78
EYE_X = 0.88


def mirrored(shapes):
    return [s.mirrored() for s in shapes]


def body():
    """The skin item: every visible part of the body follows "skin"."""
    legs = [LEG_R, LEG_R.mirrored(), FOOT_R, FOOT_R.mirrored()]
    arms = [ARM_R, ARM_R.mirrored(), HAND_R, HAND_R.mirrored()]
    ears = [EAR_R, EAR_R.mirrored()]
    fills = []
    for part in legs + [TORSO] + arms + ears + [HEAD]:
        fills += shaded(part, 0.16, 0.1)
        if part is TORSO:
            fills.append(NECK.styled(fill="base"))
    lines = []
    for leg, foot in ((LEG_R, FOOT_R), (LEG_R.mirrored(), FOOT_R.mirrored())):
        lines += [behind(leg, [TORSO, foot]), outline(foot)]
    # Every bottom covers the hips, so the torso's lower edge is never outlined.
    hips = "M -5,-2.3 L 5,-2.3 L 5,-9 L -5,-9 Z"
    lines.append(behind(TORSO, arms + [NECK, HEAD]).styled(clip_out=[s.d for s in arms + [NECK, HEAD]] + [hips]))
    for arm, hand in ((ARM_R, HAND_R), (ARM_R.mirrored(), HAND_R.mirrored())):
        lines += [behind(arm, [hand]), outline(hand)]
    lines.append(behind(NECK, [HEAD]))
    for s in ears:
        lines.append(behind(s, [HEAD]))
    lines.append(outline(HEAD))
    face = [curve([(-0.2, 1.0), (0, 0.9), (0.2, 1.0)], width=THIN),
            ellipse(-1.25, 1.2, 0.32, 0.16, fill=BLUSH, opacity=0.45),
            ellipse(1.25, 1.2, 0.32, 0.16, fill=BLUSH, opacity=0.45),
            curve([(1.72, 2.1), (1.86, 1.95), (1.8, 1.8)], width=THIN), curve([(-1.72, 2.1), (-1.86, 1.95), (-1.8, 1.8)], width=THIN)]
    return [line(lines + face), link("skin", fills)]


def body_with_cheeks():
    """The skin item with a colour layer for the cheeks. The skin entry draws
    only the outline and the skin, so the cheeks stay a picture on its button."""
    cheeks = [ellipse(-1.25, 1.2, 0.34, 0.18, fill="base"), ellipse(1.25, 1.2, 0.34, 0.18, fill="base")]
    layers = body()
    return layers[:1] + [color("cheeks", cheeks)] + layers[1:]


# ---- blush and glasses ------------------------------------------------------------

def blush(style):
    """Cheek make-up: one colour layer on both cheeks."""
    g = [circle(0, 0, 0.5, fill="#ffffff")]
    cheeks = []
    for side in (-1, 1):
        x, y = 1.25 * side, 1.2
        if style == "rosy":
            cheeks += [ellipse(x, y, 0.36, 0.2, fill="base", opacity=0.8), ellipse(x, y + 0.04, 0.18, 0.08, fill="light")]
        elif style == "hearts":
            cheeks.append(poly(heart_points(x, y, 0.16), fill="base"))
        elif style == "freckles":
            cheeks += [circle(x + dx, y + dy, 0.045, fill="shade") for dx, dy in ((-0.18, 0.05), (0, 0.12), (0.17, 0.02), (-0.05, -0.08))]
        elif style == "stars":
            cheeks.append(poly(star_points(x, y, 0.17, 0.07), fill="base"))
        else:
            raise ValueError(style)
    return [line([]), color("blush", cheeks, g)]


def glasses(style):
    """Glasses sit in front of everything on the face, hair included."""
    g = [circle(0, 0, 0.5, fill="#ffffff")]
    cx, cy = EYE_X, EYE_Y - 0.02
    if style == "round":
        lens = ellipse(cx, cy, 0.62, 0.62)
    elif style == "square":
        lens = blob([(cx - 0.68, cy + 0.5), (cx + 0.68, cy + 0.5), (cx + 0.62, cy - 0.5), (cx - 0.62, cy - 0.5)])
    elif style == "heart":
        lens = poly(heart_points(cx, cy - 0.05, 0.62))
    elif style == "star":
        lens = poly(star_points(cx, cy, 0.78, 0.42))
    else:
        raise ValueError(style)
    lenses = [lens, lens.mirrored()]
    bridge = curve([(-cx + 0.45, cy + 0.18), (0, cy + 0.3), (cx - 0.45, cy + 0.18)], stroke="base", width=0.09)
    frames = [outline(l, 0.11).styled(stroke="base") for l in lenses] + [bridge]
    glint = curve([(cx - 0.3, cy + 0.22), (cx - 0.08, cy + 0.36)], stroke="light", width=0.06)
    return [line([outline(l, THIN) for l in lenses]),
            color("frame", frames, g),
            color("lens", [l.styled(fill="light", opacity=0.35) for l in lenses] + [glint, glint.mirrored()], g)]


# ---- eyes --------------------------------------------------------------------

EYE_STYLES = {
    # name: (white rx, ry, iris rx, ry, lid tilt, lash wing)
    "round": (0.5, 0.62, 0.38, 0.5, 0.0, 0.0),
    "sparkle": (0.54, 0.68, 0.42, 0.56, 0.05, 0.08),
    "sleepy": (0.52, 0.46, 0.4, 0.46, -0.05, 0.0),
    "cat": (0.52, 0.56, 0.36, 0.48, 0.16, 0.18),
    "doe": (0.56, 0.7, 0.44, 0.6, -0.08, 0.04),
}


def eyes(style):
    wrx, wry, irx, iry, tilt, wing = EYE_STYLES[style]
    cx, cy = EYE_X, EYE_Y
    white = ellipse(cx, cy, wrx, wry)
    lid_top = cy + wry * (0.75 if style != "sleepy" else 0.5)
    # the upper lid: a thick arc the eyeliner colour follows
    arc = [(cx - wrx - 0.02, cy + wry * 0.38 - tilt), (cx - wrx * 0.45, lid_top + 0.07), (cx + wrx * 0.35, lid_top + 0.06),
           (cx + wrx + 0.04, cy + wry * 0.28 + tilt), (cx + wrx + 0.1 + wing, cy + wry * 0.36 + tilt + wing)]
    lid_cut = blob([(cx - wrx - 0.3, lid_top - 0.02), (cx, lid_top + 0.06), (cx + wrx + 0.3, lid_top + tilt),
                    (cx + wrx + 0.4, cy + wry + 1), (cx - wrx - 0.4, cy + wry + 1)])
    cut = [lid_cut.d] if style == "sleepy" else []
    white_fill = [white.styled(fill="base", clip_out=cut),
                  ellipse(cx, cy + wry * 0.9, wrx * 1.2, wry * 0.45, fill="shade", opacity=0.8, clip=white.d, clip_out=cut),
                  # the upper lid's shadow line and the light the lower white catches
                  ellipse(cx, cy + wry * 1.22, wrx * 1.2, wry * 0.42, fill="dark", clip=white.d, clip_out=cut),
                  ellipse(cx + wrx * 0.2, cy - wry * 0.72, wrx * 0.45, wry * 0.12, fill="light", clip=white.d,
                          clip_out=cut)]
    iris = ellipse(cx, cy - 0.06, irx, iry)
    ball = [iris.styled(fill="base", clip=white.d),
            ellipse(cx, cy + iry * 0.85, irx * 1.4, iry * 0.6, fill="shade", clip=iris.d),
            ellipse(cx, cy - 0.04, irx * 0.45, iry * 0.5, fill="dark", clip=iris.d),
            ellipse(cx, cy - iry * 0.62, irx * 0.62, iry * 0.22, fill="light", opacity=0.85, clip=iris.d)]
    if style == "sleepy":
        for s in ball:
            s.clip_out = [lid_cut.d]
    liner = [curve(arc, stroke="base", width=0.15),
             curve([(cx + wrx * 0.55, lid_top), (cx + wrx * 0.9, lid_top + 0.22)], stroke="base", width=0.07)]
    lower = curve([(cx - wrx * 0.6, cy - wry * 0.78), (cx, cy - wry - 0.02), (cx + wrx * 0.55, cy - wry * 0.8)],
                  width=THIN)
    lines = [lower, curve([(cx - wrx - 0.02, cy + 0.05), (cx - wrx + 0.02, cy - wry * 0.45)], width=THIN)]
    shine = [circle(cx - irx * 0.35, cy + iry * 0.3, 0.13, fill="light"),
             circle(cx + irx * 0.4, cy - iry * 0.2, 0.065, fill="light")]
    if style == "sparkle":
        shine.append(poly(star_points(cx + irx * 0.1, cy + iry * 0.45, 0.12, 0.05, 4, 90), fill="light"))
    if style == "sleepy":
        for s in shine:
            s.clip_out = [lid_cut.d]
    m = lambda shapes: [s.mirrored() for s in shapes]
    layers = [line(lines + m(lines)),
              color("shine", shine + m(shine), [circle(0, 0, 0.5, fill="#ffffff")]),
              link("eyeliner", liner + m(liner))]
    if style == "sleepy":
        # The heavy lid is skin: it follows the skin colour like the face.
        lid = [white.styled(fill="base", clip=lid_cut.d),
               ellipse(cx, lid_top + 0.02, wrx * 1.1, 0.08, fill="shade", opacity=0.6, clip=white.d)]
        layers.append(link("skin", lid + m(lid)))
    return layers + [{"kind": "link", "name": "ballL", "shapes": m(ball)},
                     {"kind": "link", "name": "ballR", "shapes": ball},
                     {"kind": "link", "name": "whiteL", "shapes": m(white_fill)},
                     {"kind": "link", "name": "whiteR", "shapes": white_fill}]


def brows(style):
    y = EYE_Y + 0.95
    pts = {
        "soft": [(0.5, y - 0.02), (0.85, y + 0.1), (1.2, y + 0.02)],
        "straight": [(0.5, y + 0.02), (0.85, y + 0.05), (1.2, y + 0.02)],
        "worried": [(0.5, y + 0.14), (0.85, y + 0.06), (1.18, y - 0.06)],
        "bold": [(0.5, y - 0.02), (0.86, y + 0.14), (1.22, y + 0.04)],
    }[style]
    w = 0.13 if style == "bold" else 0.085
    b = [curve(pts, stroke="dark", width=w * 1.25), curve(pts, stroke="base", width=w),
         curve([(p[0], p[1] + w * 0.2) for p in pts], stroke="shade", width=w * 0.35),
         curve([(p[0], p[1] - w * 0.3) for p in pts[:2]], stroke="light", width=w * 0.2)]
    return [line([]), link("eyebrow", b + [s.mirrored() for s in b])]


# ---- hair ----------------------------------------------------------------------

def hair_fill(shape, strands=()):
    out = shaded(shape, 0.2, 0.14)
    out.append(blob([(-1.2, 3.9), (-0.4, 4.25), (0.3, 4.2), (-0.3, 3.95)], fill="light", opacity=0.75, clip=shape.d))
    for s in strands:
        out.append(curve(s, stroke="shade", width=0.05, clip=shape.d))
    return out


FRONT_STYLES = {
    "straight": [(0, 4.62), (1.35, 4.45), (2.22, 3.5), (2.33, 2.2), (2.22, 0.95), (1.92, 1.05), (1.85, 2.45),
                 (1.5, 2.78), (1.1, 2.52), (0.62, 2.82), (0.22, 2.6), (0, 2.68)],
    "swept": [(0, 4.62), (1.35, 4.45), (2.22, 3.5), (2.35, 2.1), (2.2, 0.8), (1.9, 1.0), (1.82, 2.4), (1.4, 3.0),
              (0.6, 3.3), (-0.2, 3.2)],
    "curly": [(0, 4.7), (1.4, 4.55), (2.3, 3.6), (2.4, 2.3), (2.0, 1.6), (1.85, 2.6), (1.45, 2.72), (1.15, 3.0),
              (0.8, 2.7), (0.4, 3.02), (0, 2.78)],
    "short": [(0, 4.6), (1.35, 4.42), (2.2, 3.55), (2.25, 2.4), (2.0, 2.0), (1.8, 2.8), (1.3, 3.15), (0.7, 3.05),
              (0.25, 3.3), (0, 3.1)],
}


def front_hair(style, extra=None):
    pts = FRONT_STYLES[style]
    if style == "swept":
        left = [(-1.9, 3.05), (-2.22, 2.3), (-2.2, 1.0), (-1.9, 1.05), (-1.85, 2.4)]
        shape = blob(pts + [(-1.2, 3.0)] + list(reversed([(-x, y) for x, y in pts[1:6]])))
    else:
        shape = blob(sym(pts))
    strands = [[(0.3, 4.2), (0.5, 3.6), (0.55, 3.1)], [(-0.5, 4.2), (-0.7, 3.6), (-0.75, 3.0)],
               [(1.2, 4.1), (1.6, 3.4), (1.75, 2.7)], [(-1.2, 4.1), (-1.6, 3.4), (-1.75, 2.7)]]
    extra_layers, extra_lines = extra if extra else ([], [])
    return [line([outline(shape)] + [curve(s, width=THIN, clip=shape.d) for s in strands[:2]] + extra_lines)] + \
        extra_layers + [link("hair", hair_fill(shape, strands))]


def hair_clip():
    st = poly(star_points(1.45, 3.55, 0.36, 0.16), fill="base")
    return [color("clip", shaded(st, 0.06, 0.05), [poly(star_points(0, 0, 0.5, 0.22), fill="#ffffff")])], [outline(st, THIN)]


def hair_bow():
    l = blob([(1.1, 4.1), (1.5, 4.55), (1.85, 4.45), (1.8, 3.85), (1.4, 3.8)])
    r = blob([(1.1, 4.1), (0.95, 4.65), (0.6, 4.7), (0.45, 4.2), (0.8, 3.9)])
    k = circle(1.12, 4.12, 0.16)
    shapes = shaded(l, 0.08, 0.06) + shaded(r, 0.08, 0.06) + shaded(k, 0.04, 0.03)
    return [link("ribbon", shapes)], [outline(l, THIN), outline(r, THIN), outline(k, THIN)]


def headband():
    band = curve([(-2.1, 3.0), (-1.5, 4.15), (0, 4.58), (1.5, 4.15), (2.1, 3.0)], stroke="base", width=0.2)
    return [color("band", [band, curve([(-1.5, 4.2), (0, 4.64), (1.5, 4.2)], stroke="light", width=0.05)],
                  [blob([(-0.6, 0.1), (0, 0.45), (0.6, 0.1), (0.5, -0.05), (0, 0.25), (-0.5, -0.05)], fill="#ffffff")])], []


BACK_STYLES = {
    "long": [(0, 4.5), (1.6, 4.2), (2.38, 2.9), (2.42, 0.6), (2.55, -1.5), (2.1, -2.05), (1.35, -1.6), (0, -0.9)],
    "bob": [(0, 4.5), (1.6, 4.2), (2.4, 2.9), (2.45, 1.2), (2.2, 0.55), (1.4, 0.5), (0, 0.9)],
    "wavy": [(0, 4.5), (1.65, 4.25), (2.45, 3.0), (2.6, 1.4), (2.4, 0.4), (2.75, -0.6), (2.4, -1.6), (1.6, -1.3),
             (0, -0.6)],
}


def back_hair(style):
    if style in BACK_STYLES:
        shapes = [blob(sym(BACK_STYLES[style]))]
    elif style == "twintails":
        cap = blob(sym([(0, 4.5), (1.6, 4.2), (2.35, 2.9), (2.3, 1.3), (1.6, 1.0), (0, 1.2)]))
        tail = blob([(2.0, 3.6), (2.9, 3.5), (3.25, 2.3), (3.1, 0.6), (3.3, -0.9), (2.75, -1.3), (2.55, 0.2),
                     (2.45, 1.6), (2.1, 2.6)])
        shapes = [cap, tail, tail.mirrored()]
    elif style == "ponytail":
        cap = blob(sym([(0, 4.5), (1.6, 4.2), (2.35, 2.9), (2.3, 1.3), (1.6, 1.0), (0, 1.2)]))
        tail = blob([(0.6, 4.4), (1.6, 4.9), (2.7, 4.4), (3.0, 2.8), (2.8, 1.0), (2.3, 1.9), (2.0, 3.3), (1.2, 4.2)])
        shapes = [tail, cap]
    elif style == "buns":
        cap = blob(sym([(0, 4.5), (1.6, 4.2), (2.35, 2.9), (2.3, 1.3), (1.6, 1.0), (0, 1.2)]))
        bun = circle(1.75, 4.3, 0.72)
        shapes = [bun, bun.mirrored(), cap]
    fills = []
    for s in shapes:
        fills += shaded(s, 0.22, 0.16)
    lines = []
    for i, s in enumerate(shapes):
        lines.append(behind(s, shapes[i + 1:]))
    return [line(lines), link("hair", fills)]


# ---- clothes -------------------------------------------------------------------

TOP_BODY = blob(sym([(0, 0.36), (0.42, 0.36), (0.95, 0.1), (1.08, -0.45), (0.9, -1.2), (1.02, -1.82), (0, -1.9)]))
SLEEVE_SHORT = blob([(0.78, 0.3), (1.28, 0.05), (1.6, -0.72), (1.14, -0.92), (0.92, -0.45)])
SLEEVE_LONG = blob([(0.78, 0.3), (1.28, 0.05), (1.55, -0.9), (1.78, -1.85), (1.32, -1.98), (1.1, -1.15), (0.92, -0.45)])
CUFF = blob([(1.28, -1.75), (1.8, -1.72), (1.84, -1.96), (1.3, -2.04)])
COLLAR = blob([(0.02, 0.34), (0.56, 0.36), (0.68, 0.02), (0.3, -0.25), (0.04, 0.05)])


def top(style):
    guide_body = [blob(sym([(0, 0.5), (0.4, 0.45), (0.55, 0.1), (0.45, -0.5), (0, -0.55)]), fill="#ffffff")]
    guide_trim = [blob([(-0.5, 0.1), (0, 0.3), (0.5, 0.1), (0.3, -0.3), (0, -0.1), (-0.3, -0.3)], fill="#ffffff")]
    layers = []
    if style in ("tee", "blouse", "sailor"):
        parts = [SLEEVE_SHORT, SLEEVE_SHORT.mirrored(), TOP_BODY]
    elif style in ("sweater", "hoodie"):
        parts = [SLEEVE_LONG, SLEEVE_LONG.mirrored(), TOP_BODY]
    elif style == "tank":
        strapless = blob(sym([(0, -0.05), (0.5, 0.02), (0.9, -0.15), (1.0, -0.55), (0.88, -1.2), (1.02, -1.82),
                              (0, -1.9)]))
        parts = [strapless]
    cloth = []
    for p in parts:
        cloth += shaded(p, 0.18, 0.1)
    lines = []
    for i, p in enumerate(parts):
        lines.append(behind(p, parts[i + 1:] if p is not TOP_BODY else []))
    trim = []
    if style == "blouse":
        c = [COLLAR, COLLAR.mirrored()]
        for s in c:
            trim += shaded(s, 0.05, 0.04)
        lines += [outline(s, THIN) for s in c]
        lines += [circle(0, -0.55, 0.05, fill=PLUM), circle(0, -1.0, 0.05, fill=PLUM)]
    elif style == "sailor":
        sc = blob(sym([(0, -0.45), (0.45, 0.3), (0.95, 0.12), (0.85, -0.2), (0.3, -0.35)]))
        tie = blob([(0, -0.42), (0.32, -0.3), (0.42, -0.75), (0.12, -0.6), (0, -0.5), (-0.12, -0.6), (-0.42, -0.75),
                    (-0.32, -0.3)])
        trim += shaded(sc, 0.05, 0.04)
        trim.append(curve([(-0.85, -0.08), (0, -0.38), (0.85, -0.08)], stroke="light", width=0.05, clip=sc.d))
        lines += [outline(sc, THIN), outline(tie, THIN)]
        layers.append(link("ribbon", shaded(tie, 0.05, 0.04)))
    elif style == "sweater":
        c = [CUFF, CUFF.mirrored()]
        hem = blob(sym([(0, -1.6), (1.0, -1.6), (1.02, -1.9), (0, -1.95)]))
        for s in c + [hem]:
            trim += shaded(s, 0.04, 0.03)
        lines += [outline(s, THIN) for s in c + [hem]]
        for x in (-0.6, -0.3, 0, 0.3, 0.6):
            lines.append(curve([(x, -1.63), (x, -1.88)], width=0.02))
    elif style == "hoodie":
        hood = blob(sym([(0, -0.3), (0.55, 0.42), (1.05, 0.25), (0.9, -0.1), (0.4, -0.2)]))
        pocket = blob(sym([(0, -1.0), (0.55, -1.0), (0.7, -1.55), (0, -1.6)]))
        for s in (hood, pocket):
            trim += shaded(s, 0.05, 0.04)
        lines += [outline(hood, THIN), outline(pocket, THIN), curve([(-0.18, -0.15), (-0.2, -0.7)], width=0.03),
                  curve([(0.18, -0.15), (0.2, -0.7)], width=0.03)]
    elif style == "tee":
        heart = poly(heart_points(0.0, -0.8, 0.36))
        trim += shaded(heart, 0.04, 0.03)
        lines.append(outline(heart, THIN))
    elif style == "tank":
        straps = [curve([(0.45, 0.3), (0.55, -0.05)], stroke="base", width=0.12),
                  curve([(-0.45, 0.3), (-0.55, -0.05)], stroke="base", width=0.12)]
        frill = blob(sym([(0, -0.05), (0.5, 0.02), (0.92, -0.14), (0.95, -0.35), (0, -0.28)]))
        trim += straps + shaded(frill, 0.04, 0.03)
        lines.append(outline(frill, THIN))
        # the bare shoulders above the neckline follow the skin colour
        shoulders = blob(sym([(0, 0.3), (0.5, 0.28), (0.92, 0.05), (1.0, -0.2), (0, -0.2)]))
        layers.append(link("skin", shaded(shoulders, 0.1, 0.06)))
    # front to back: outline, tie, trim, cloth, bare skin
    ribbon = [l for l in layers if l["name"] == "ribbon"]
    skin = [l for l in layers if l["name"] == "skin"]
    return [line(lines)] + ribbon + ([color("trim", trim, guide_trim)] if trim else []) + \
        [color("cloth", cloth, guide_body)] + skin


SKIRT = blob(sym([(0, -1.5), (0.88, -1.5), (1.05, -2.2), (1.42, -3.05), (0, -3.2)]))
SHORTS = poly(sym([(0, -1.5), (0.9, -1.5), (1.04, -2.4), (1.05, -3.05), (0.12, -3.05), (0, -2.75)]))
PANTS = poly(sym([(0, -1.5), (0.9, -1.5), (1.0, -2.6), (0.9, -5.3), (0.2, -5.3), (0.06, -3.1), (0, -3.02)]))


def bottom(style):
    guide = [blob(sym([(0, 0.4), (0.35, 0.4), (0.6, -0.4), (0, -0.45)]), fill="#ffffff")]
    band_guide = [poly(sym([(0, 0.15), (0.6, 0.15), (0.6, -0.15), (0, -0.15)]), fill="#ffffff")]
    lines, trim = [], []
    band = poly(sym([(0, -1.45), (0.9, -1.45), (0.94, -1.72), (0, -1.72)]))
    if style == "pleated":
        shape = SKIRT
        for x in (-0.9, -0.45, 0, 0.45, 0.9):
            lines.append(curve([(x * 0.75, -1.75), (x * 1.1, -3.1)], width=0.025))
    elif style == "frilly":
        hem = [(1.42, -3.0)] + [(1.42 - 0.355 * i, -3.2 if i % 2 else -3.0) for i in range(1, 5)]
        shape = blob(sym([(0, -1.5), (0.88, -1.5), (1.1, -2.2)] + hem))
        fr = blob(sym([(0, -2.85), (1.3, -2.8), (1.48, -3.2), (0, -3.35)]))
        trim += shaded(fr, 0.05, 0.04)
        lines.append(behind(fr, []))
    elif style == "shorts":
        shape = SHORTS
        for x in (0.6, -0.6):
            lines.append(curve([(x, -2.85), (x, -3.0)], width=0.02))
    elif style == "pants":
        shape = PANTS
        lines.append(curve([(0.5, -2.0), (0.55, -5.2)], width=0.02))
        lines.append(curve([(-0.5, -2.0), (-0.55, -5.2)], width=0.02))
    elif style == "tutu":
        shape = blob(sym([(0, -1.45), (0.9, -1.45), (1.3, -2.05), (1.75, -2.7), (1.25, -2.85), (0.8, -2.72),
                          (0.4, -2.9), (0, -2.8)]))
        for x in (-1.1, -0.55, 0, 0.55, 1.1):
            lines.append(curve([(x * 0.6, -1.8), (x, -2.45)], width=0.02))
    cloth = shaded(shape, 0.18, 0.12)
    trim += shaded(band, 0.03, 0.03)
    lines = [outline(shape)] + lines + [outline(band, THIN)]
    layers = [line(lines), color("band", trim, band_guide), color("cloth", cloth, guide)]
    if style == "shorts":
        # the thighs below the hems show skin
        band = "M -5,-2.9 L 5,-2.9 L 5,9 L -5,9 Z M -5,-3.5 L 5,-3.5 L 5,-9 L -5,-9 Z"
        thighs = [s.styled(clip_out=[band]) for leg in (LEG_R, LEG_R.mirrored()) for s in shaded(leg, 0.16, 0.1)]
        layers.append(link("skin", thighs))
    return layers


def shoes(style):
    shoe_guide = [blob([(-0.6, 0.1), (0.3, 0.25), (0.65, -0.05), (0.55, -0.25), (-0.6, -0.25)], fill="#ffffff")]
    sock_guide = [poly([(-0.25, 0.5), (0.25, 0.5), (0.25, -0.5), (-0.25, -0.5)], fill="#ffffff")]
    if style == "maryjane":
        shoe = blob([(0.22, -5.5), (0.76, -5.46), (0.9, -5.72), (0.84, -5.95), (0.18, -5.95), (0.16, -5.7)])
        sock = poly([(0.21, -4.05), (0.77, -4.05), (0.68, -5.6), (0.3, -5.6)])
        strap = [curve([(0.22, -5.46), (0.5, -5.38), (0.78, -5.46)], stroke="base", width=0.07)]
    elif style == "sneaker":
        shoe = blob([(0.2, -5.38), (0.6, -5.3), (0.82, -5.55), (0.95, -5.8), (0.85, -5.96), (0.15, -5.96)])
        sock = poly([(0.25, -4.85), (0.72, -4.85), (0.68, -5.45), (0.3, -5.45)])
        strap = [curve([(0.15, -5.86), (0.9, -5.86)], stroke="light", width=0.1)]
    elif style == "boot":
        shoe = blob([(0.16, -4.25), (0.8, -4.25), (0.76, -5.5), (0.94, -5.75), (0.86, -5.96), (0.16, -5.96)])
        sock = poly([(0.13, -3.95), (0.83, -3.95), (0.82, -4.3), (0.14, -4.3)])
        strap = [curve([(0.2, -4.4), (0.78, -4.4)], stroke="light", width=0.06)]
    elif style == "sandal":
        shoe = blob([(0.18, -5.8), (0.85, -5.8), (0.9, -5.95), (0.15, -5.95)])
        sock = poly([(0.28, -5.42), (0.7, -5.42), (0.7, -5.6), (0.28, -5.6)])
        strap = [curve([(0.24, -5.5), (0.5, -5.62), (0.76, -5.5)], stroke="base", width=0.08)]
    shoe_fill = shaded(shoe, 0.07, 0.06) + strap
    bare = []
    if style == "sandal":  # the open sandal shows the foot, which follows the skin colour
        bare = shaded(ellipse(0.5, -5.7, 0.27, 0.17), 0.06, 0.04)
    sock_fill = shaded(sock, 0.08, 0.04)
    m = lambda shapes: [s.mirrored() for s in shapes]
    lines = [outline(shoe, THIN), behind(sock, [shoe])]
    layers = [line(lines + m(lines)), color("shoe", shoe_fill + m(shoe_fill), shoe_guide),
              color("sock", sock_fill + m(sock_fill), sock_guide)]
    if bare:
        layers.append(link("skin", bare + m(bare)))
    return layers


def accessory(style):
    g = [circle(0, 0, 0.5, fill="#ffffff")]
    if style == "beret":
        s = blob([(-2.05, 3.55), (-1.1, 4.55), (0.5, 4.78), (1.9, 4.35), (2.2, 3.75), (0.2, 3.85)])
        stem = circle(0.1, 4.8, 0.12)
        fills = shaded(s, 0.12, 0.1) + shaded(stem, 0.03, 0.03)
        return [line([outline(s), outline(stem, THIN)]), color("hat", fills, g)]
    if style == "kitty":
        band = curve([(-2.0, 3.2), (-1.4, 4.2), (0, 4.58), (1.4, 4.2), (2.0, 3.2)], stroke="base", width=0.16)
        ear = poly([(0.75, 4.4), (1.3, 5.4), (1.75, 4.0)])
        inner = poly([(0.98, 4.38), (1.3, 5.0), (1.55, 4.15)])
        fills = [band] + shaded(ear, 0.06, 0.05) + [inner.styled(fill="light")]
        return [line([outline(ear, THIN), outline(ear.mirrored(), THIN)]),
                color("ears", fills + [s.mirrored() for s in fills[1:]], g)]
    if style == "flowers":
        fills, lines = [], []
        for i, x in enumerate((-1.7, -1.0, -0.3, 0.4, 1.1, 1.75)):
            y = 4.1 + 0.38 * (1 - (x / 1.9) ** 2)
            petals = [circle(x + 0.2 * dx, y + 0.2 * dy, 0.18) for dx, dy in ((1, 0), (0.3, 0.95), (-0.8, 0.6),
                                                                             (-0.8, -0.6), (0.3, -0.95))]
            for p in petals:
                fills += [p.styled(fill="base")]
            fills.append(circle(x, y, 0.12, fill="light"))
            lines += [outline(p, 0.025) for p in petals]
        return [line(lines), color("petals", fills, g)]
    if style == "crown":
        c = poly([(-0.8, 4.35), (-0.9, 5.1), (-0.45, 4.75), (0, 5.3), (0.45, 4.75), (0.9, 5.1), (0.8, 4.35)])
        gems = [circle(0, 4.6, 0.12, fill="light"), circle(-0.45, 4.55, 0.08, fill="light"),
                circle(0.45, 4.55, 0.08, fill="light")]
        return [line([outline(c)]), color("gems", gems, g), color("gold", shaded(c, 0.08, 0.06), g)]
    if style == "witch":
        brim = ellipse(0, 4.3, 2.5, 0.42)
        cone = blob([(-1.3, 4.35), (-0.6, 5.6), (0.4, 6.5), (1.3, 6.9), (0.7, 6.0), (1.2, 4.35)])
        band = poly([(-1.25, 4.35), (1.22, 4.35), (1.1, 4.7), (-1.15, 4.7)])
        return [line([outline(brim), behind(cone, [brim]), outline(band, THIN)]),
                color("band", shaded(band, 0.04, 0.03) + [poly(star_points(0.3, 4.53, 0.14, 0.06), fill="light")], g),
                color("hat", shaded(cone, 0.12, 0.08) + shaded(brim, 0.1, 0.08), g)]
    if style == "sunhat":
        brim = ellipse(0, 4.15, 2.9, 0.5)
        dome = blob([(-1.45, 4.2), (-1.2, 5.1), (0, 5.45), (1.2, 5.1), (1.45, 4.2)])
        band = poly([(-1.42, 4.25), (1.42, 4.25), (1.38, 4.55), (-1.38, 4.55)])
        return [line([outline(brim), behind(dome, [brim]), outline(band, THIN)]),
                color("band", shaded(band, 0.03, 0.03), g), color("straw", shaded(dome, 0.1, 0.08) + shaded(brim, 0.12, 0.1), g)]
    if style == "beanie":
        dome = blob([(-2.1, 3.6), (-1.6, 4.7), (0, 5.1), (1.6, 4.7), (2.1, 3.6)])
        rim = blob([(-2.15, 3.3), (2.15, 3.3), (2.15, 3.8), (-2.15, 3.8)])
        pom = circle(0, 5.2, 0.4)
        return [line([behind(dome, [rim, pom]), outline(rim), outline(pom)]),
                color("pompom", shaded(pom, 0.08, 0.06), g), color("knit", shaded(dome, 0.12, 0.08) + shaded(rim, 0.06, 0.05), g)]
    if style == "headphones":
        band = curve([(-2.1, 2.3), (-1.8, 4.3), (0, 4.85), (1.8, 4.3), (2.1, 2.3)], stroke="base", width=0.22)
        cup = ellipse(2.1, 2.1, 0.38, 0.55)
        return [line([outline(cup), outline(cup.mirrored())]),
                color("cups", shaded(cup, 0.08, 0.06) + shaded(cup.mirrored(), 0.08, 0.06), g), color("band", [band], g)]
    raise ValueError(style)


# ---- pets ------------------------------------------------------------------------

PX = 3.35


def pet(kind):
    """A small friend at the girl's side; its fur follows "fur"."""
    bodyp = ellipse(PX, -5.15, 0.85, 0.78)
    head = ellipse(PX, -3.85, 1.05, 0.88)
    feet = [ellipse(PX - 0.45, -5.85, 0.3, 0.17), ellipse(PX + 0.45, -5.85, 0.3, 0.17)]
    if kind == "kitty":
        ears = [poly([(PX - 0.95, -3.55), (PX - 0.85, -2.7), (PX - 0.3, -3.1)]),
                poly([(PX + 0.95, -3.55), (PX + 0.85, -2.7), (PX + 0.3, -3.1)])]
        inner = [poly([(PX - 0.82, -3.35), (PX - 0.78, -2.95), (PX - 0.5, -3.15)]),
                 poly([(PX + 0.82, -3.35), (PX + 0.78, -2.95), (PX + 0.5, -3.15)])]
        tail = curve([(PX + 0.7, -5.4), (PX + 1.3, -5.1), (PX + 1.4, -4.4)], stroke="base", width=0.24)
    elif kind == "bunny":
        ears = [ellipse(PX - 0.4, -2.65, 0.24, 0.68), ellipse(PX + 0.4, -2.65, 0.24, 0.68)]
        inner = [ellipse(PX - 0.4, -2.65, 0.11, 0.48), ellipse(PX + 0.4, -2.65, 0.11, 0.48)]
        tail = circle(PX + 0.85, -5.3, 0.25, fill="base")
    elif kind == "puppy":
        ears = [blob([(PX - 0.8, -3.25), (PX - 1.25, -3.5), (PX - 1.2, -4.3), (PX - 0.9, -4.2)]),
                blob([(PX + 0.8, -3.25), (PX + 1.25, -3.5), (PX + 1.2, -4.3), (PX + 0.9, -4.2)])]
        inner = []
        tail = curve([(PX + 0.7, -5.2), (PX + 1.1, -4.9), (PX + 1.2, -4.6)], stroke="base", width=0.18)
    elif kind == "bear":
        ears = [circle(PX - 0.78, -3.15, 0.3), circle(PX + 0.78, -3.15, 0.3)]
        inner = [circle(PX - 0.78, -3.15, 0.15), circle(PX + 0.78, -3.15, 0.15)]
        tail = circle(PX + 0.85, -5.35, 0.18, fill="base")
    fur = [tail] if tail.fill else [tail]
    for s in ears + feet + [bodyp, head]:
        fur += shaded(s, 0.12, 0.08)
    belly = [ellipse(PX, -5.25, 0.5, 0.45, fill="light"), ellipse(PX, -4.1, 0.42, 0.28, fill="light")] + \
            [s.styled(fill="light") for s in inner]
    face = [circle(PX - 0.38, -3.8, 0.1, fill=PLUM), circle(PX + 0.38, -3.8, 0.1, fill=PLUM),
            circle(PX - 0.35, -3.77, 0.035, fill="#ffffff"), circle(PX + 0.41, -3.77, 0.035, fill="#ffffff"),
            ellipse(PX, -4.02, 0.08, 0.055, fill=PLUM),
            curve([(PX - 0.16, -4.15), (PX - 0.08, -4.2), (PX, -4.1), (PX + 0.08, -4.2), (PX + 0.16, -4.15)], width=0.025),
            ellipse(PX - 0.62, -4.05, 0.17, 0.09, fill=BLUSH, opacity=0.5),
            ellipse(PX + 0.62, -4.05, 0.17, 0.09, fill=BLUSH, opacity=0.5)]
    lines = [behind(s, [head]) for s in ears] + [behind(bodyp, [head]), outline(head)] + \
            [behind(f, []) for f in feet]
    if kind == "kitty":
        lines += [curve([(PX - 1.2, -4.0), (PX - 0.8, -4.0)], width=0.02), curve([(PX + 1.2, -4.0), (PX + 0.8, -4.0)], width=0.02)]
    return [line(lines + face), color("patch", belly, [circle(0, 0, 0.5, fill="#ffffff")]), link("fur", fur)]


def pet_wear(style):
    g = [circle(0, 0, 0.5, fill="#ffffff")]
    if style == "bow":
        l = blob([(PX, -4.62), (PX - 0.45, -4.35), (PX - 0.5, -4.85), (PX - 0.1, -4.75)])
        r = l.mirrored().moved(2 * PX, 0)
        k = circle(PX, -4.65, 0.1)
        return [line([outline(l, THIN), outline(r, THIN), outline(k, THIN)]),
                link("ribbon", shaded(l, 0.05, 0.04) + shaded(r, 0.05, 0.04) + shaded(k, 0.03, 0.02))]
    if style == "bell":
        band = curve([(PX - 0.62, -4.55), (PX, -4.72), (PX + 0.62, -4.55)], stroke="base", width=0.14)
        bell = circle(PX, -4.88, 0.16)
        return [line([outline(bell, THIN)]),
                color("bell", shaded(bell, 0.04, 0.03) + [circle(PX - 0.05, -4.83, 0.04, fill="light")], g),
                color("collar", [band], g)]
    if style == "scarf":
        s = blob([(PX - 0.72, -4.5), (PX + 0.72, -4.5), (PX + 0.66, -4.8), (PX - 0.66, -4.8)])
        tail = poly([(PX + 0.25, -4.7), (PX + 0.6, -4.75), (PX + 0.55, -5.35), (PX + 0.28, -5.3)])
        return [line([outline(s, THIN), behind(tail, [s])]), color("scarf", shaded(tail, 0.04, 0.03) + shaded(s, 0.05, 0.04), g)]
    if style == "flower":
        petals = [circle(PX + 0.55 + 0.16 * dx, -3.05 + 0.16 * dy, 0.15) for dx, dy in
                  ((1, 0), (0.3, 0.95), (-0.8, 0.6), (-0.8, -0.6), (0.3, -0.95))]
        return [line([outline(p, 0.022) for p in petals]),
                color("petals", [p.styled(fill="base") for p in petals] + [circle(PX + 0.55, -3.05, 0.1, fill="light")], g)]
    raise ValueError(style)


def old_eye():
    """The classic eyes: simple dots, kept as an entry that does nothing."""
    return [line([circle(EYE_X, EYE_Y, 0.2, fill=PLUM), circle(-EYE_X, EYE_Y, 0.2, fill=PLUM)])]
