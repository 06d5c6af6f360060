#!/usr/bin/env python3
"""Writes the demo content tree and the built-in resources from the drawings
in art.py and wardrobe_art.py.

    python3 demo/tools/make_demo.py --content <dir>     # the authored tree plumora-pack reads
    python3 demo/tools/make_demo.py --resources         # rewrites resources/ (committed)

The build runs the first form into its own folder before packing (demo/
CMakeLists.txt), so the content tree is never edited by hand: change the
drawings or the stage table here. Deterministic: the same script writes the
same files. Content pictures are written as SVG (plumora-pack rasterises them);
the built-in resources are read by the game directly, so their pictures are
rasterised here with rsvg-convert.
"""
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean when the build runs us
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import art  # noqa: E402
import wardrobe_art as W  # noqa: E402
from art import PLUM, circle, ellipse, poly, blob, curve, shaded, outline, star_points, heart_points  # noqa: E402
from palettes import colour, palette_json  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
CONTENT = None  # set by --content
RESOURCES = os.path.join(ROOT, "resources")
PPU = 128
BG_PPU = 64
BTN = 256
ICON = 192
GUIDE = 128


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def write_json(path, doc):
    write(path, json.dumps(doc, indent=1, sort_keys=False) + "\n")


# ---- a bundle folder being written --------------------------------------------

class Folder:
    """One bundle folder: pictures (deduplicated by content) and records."""

    def __init__(self, path, ppu=PPU):
        self.path, self.ppu = path, ppu
        self.by_hash = {}
        self.used = set()

    def picture(self, prefix, svg_text):
        key = hashlib.sha1(svg_text.encode()).hexdigest()
        if key in self.by_hash:
            return self.by_hash[key]
        name = prefix
        n = 2
        while name in self.used:
            name = "%s_%d" % (prefix, n)
            n += 1
        self.used.add(name)
        write(os.path.join(self.path, name + ".svg"), svg_text)
        self.by_hash[key] = name + ".png"
        return name + ".png"

    def sprite(self, prefix, shapes, ppu=None, colors=None):
        """A picture cropped to the shapes, and the world position of its centre."""
        ppu = ppu or self.ppu
        box = art.crop_box(shapes)
        cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
        local = [s.moved(-cx, -cy) for s in shapes]
        w, h = box[2] - box[0], box[3] - box[1]
        lbox = (-w / 2, -h / 2, w / 2, h / 2)
        text = art.svg_document(art.render_shapes(local, colors), lbox, round(w * ppu), round(h * ppu))
        return self.picture(prefix, text), (round(cx, 4), round(cy, 4))

    def framed(self, prefix, shapes, box, size, colors=None, background=None):
        """A picture of the shapes inside a fixed frame (button pictures, icons)."""
        cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
        local = [s.moved(-cx, -cy) for s in shapes]
        w, h = box[2] - box[0], box[3] - box[1]
        text = art.svg_document(art.render_shapes(local, colors), (-w / 2, -h / 2, w / 2, h / 2), size[0], size[1],
                                background)
        return self.picture(prefix, text)

    def settings(self, extra=None):
        doc = {"default": {"pixelsPerUnit": self.ppu, "pivot": [0.5, 0.5]}}
        if extra:
            doc["pictures"] = extra
        write_json(os.path.join(self.path, "pictures.json"), doc)


def layer_record(folder, prefix, layer, z, item_box):
    ref, pos = folder.sprite(prefix, layer["shapes"]) if layer["shapes"] else (None, (0, 0))
    rec = {"sprite": ref, "pos": [pos[0], pos[1], round(z, 3)], "name": layer["name"],
           "btnImg": folder.framed(prefix + "_btn", layer["shapes"], item_box, (BTN, BTN)) if layer["shapes"] else None}
    if layer["kind"] == "color":
        # The slot's guide: the part itself as a small white silhouette.
        g = [s.styled(fill="#ffffff" if s.fill else None, stroke="#ffffff" if s.stroke else None, opacity=1)
             for s in layer["shapes"]]
        rec["paintGuide"] = folder.framed(prefix + "_guide", g, art.square_box(art.crop_box(g), 0.08), (GUIDE, GUIDE))
    return rec


def drawn_box(shapes, pad=0.12):
    """The square a button or icon shows of `shapes`: all of them, unless
    they fall apart into far-flung pieces (two cheeks, an effect's scattered
    sparkles), when it is the biggest piece, so that the picture shows a
    drawing and not a few faint dots."""
    whole = art.square_box(art.crop_box(shapes), pad)
    groups = []  # [bounds, shapes]: shapes whose bounds touch
    for s in shapes:
        b = s.bounds
        near = [g for g in groups if b[0] <= g[0][2] + 0.1 and g[0][0] <= b[2] + 0.1 and
                b[1] <= g[0][3] + 0.1 and g[0][1] <= b[3] + 0.1]
        merged = [art.union([b] + [g[0] for g in near]), [s] + [t for g in near for t in g[1]]]
        groups = [g for g in groups if not any(g is n for n in near)] + [merged]
    if len(groups) < 2:
        return whole
    area = lambda b: (b[2] - b[0]) * (b[3] - b[1])
    biggest = max(groups, key=lambda g: area(g[0]))
    part = art.square_box(art.crop_box(biggest[1]), pad)
    return part if area(part) < 0.25 * area(whole) else whole


def item_record(folder, name, layers, silhouette=True, prefix=None):
    """An Item record. Layers come front to back; z grows from the front."""
    prefix = prefix or name
    shapes = [s for l in layers for s in l["shapes"]]
    box = drawn_box(shapes) if shapes else (-1, -1, 1, 1)
    rec = {"name": name}
    colors, links = [], []
    line = None
    for i, l in enumerate(layers):
        z = 0.01 * i
        lr = layer_record(folder, "%s_%s" % (prefix, l["name"].lower()), l, z, box)
        if l["kind"] == "line":
            line = lr
        elif l["kind"] == "color":
            colors.append(lr)
        else:
            links.append(lr)
    rec["lineLayer"] = line or {"sprite": None, "pos": [0, 0, 0], "name": "line", "btnImg": None}
    rec["colorLayers"] = colors
    rec["linkLayer"] = links
    if silhouette and shapes:
        sil = [s.styled(fill="#ffffff", stroke="#ffffff" if s.stroke else None, opacity=0.9, clip_out=[])
               for l in layers if l["kind"] != "line" for s in l["shapes"]]
        rec["silhouette"] = folder.framed(prefix + "_sil", sil, box, (BTN, BTN))
    else:
        rec["silhouette"] = None
    return rec


# ---- colours for covers and icons ---------------------------------------------------

def paint(layers, choice):
    """Shapes with real colours: `choice` maps a layer name to a colour identifier."""
    out = []
    for l in reversed(layers):  # back to front
        if l["kind"] == "line":
            continue
        tones = colour(choice.get(l["name"], "White+0"))
        out += [s.styled(fill=tones.get(s.fill, s.fill) if s.fill else None,
                         stroke=tones.get(s.stroke, s.stroke) if s.stroke else None) for s in l["shapes"]]
    for l in layers:
        if l["kind"] == "line":
            out += l["shapes"]
    return out


# ---- the stages -----------------------------------------------------------------------

LINKS = ["skin", "hair", "eyebrow", "eyeliner", "eyeball", "subeyeball", "whiteeye", "subwhiteeye", "ribbon"]
FRONT_EXTRAS = {"clip": W.hair_clip, "bow": W.hair_bow, "band": W.headband}

STAGES = [
    # name, title, version (catalogue / content), tags, wardrobe, pet, background flags, cover colours
    dict(name="sweetie", title="Sweetie Cafe", version=2, content=3, tags=["cute", "food"],
         eyes=["round", "sparkle", "doe", "cat"], fringe=[("straight", "bow"), ("curly", None), ("swept", "clip"), ("short", "band")],
         back=["twintails", "long", "buns", "bob"], tops=["blouse", "tee", "sweater", "tank"],
         bottoms=["frilly", "pleated", "tutu", "shorts"], shoes=["maryjane", "sneaker", "boot", "sandal"],
         hats=["beret", "kitty", "crown", "flowers"], pet="kitty", subs=(), bg="dots", prop="cupcake", effect="hearts",
         blush=True, sorting_extra=["Hat"],
         look={"hair": "Rose+1", "eyeball": "Lilac+1", "ribbon": "Rose+4", "cloth": "White+0", "trim": "Rose+0",
               "band": "Rose+1", "shoe": "Cocoa+4", "sock": "White+0", "hat": "Rose+0", "fur": "Lemon+0",
               "patch": "White+0", "bow": "Rose+1", "bg": "Rose+6", "floor": "Rose+0"}),
    dict(name="school", title="School Days", version=1, content=2, tags=["school", "cute"],
         eyes=["round", "doe", "sleepy", "sparkle"], fringe=[("straight", None), ("swept", "clip"), ("short", None), ("curly", "bow")],
         back=["long", "ponytail", "bob", "twintails"], tops=["sailor", "blouse", "sweater", "hoodie"],
         bottoms=["pleated", "pants", "frilly", "shorts"], shoes=["maryjane", "sneaker", "boot", "sandal"],
         hats=["beret", "headphones", "flowers", "beanie"], pet=None, subs=(), bg="room", prop="plant", effect="sparkles",
         old_eye=True, glasses=True,
         look={"hair": "Cocoa+3", "eyeball": "Sky+3", "ribbon": "Rose+4", "cloth": "White+0", "trim": "Sky+5",
               "band": "Sky+5", "shoe": "Cocoa+5", "sock": "White+1", "hat": "Sky+5", "bg": "Lemon+2", "floor": "Cocoa+1"}),
    dict(name="garden", title="Flower Garden", version=1, content=1, tags=["spring", "outdoor", "cute"],
         eyes=["sparkle", "round", "doe", "cat"], fringe=[("curly", "band"), ("straight", "clip"), ("swept", None), ("short", "bow")],
         back=["wavy", "long", "buns", "twintails"], tops=["tank", "blouse", "tee", "sweater"],
         bottoms=["tutu", "frilly", "pleated", "shorts"], shoes=["sandal", "maryjane", "sneaker", "boot"],
         hats=["flowers", "sunhat", "beret", "crown"], pet=None, subs=("subprop",), bg="meadow", prop="flowerpot_big",
         effect="petals",
         look={"hair": "Lemon+1", "eyeball": "Mint+5", "ribbon": "Mint+3", "cloth": "Mint+0", "trim": "White+0",
               "band": "Mint+3", "shoe": "Peach+1", "sock": "White+0", "petals": "Rose+1", "bg": "Sky+2", "floor": "Mint+1"}),
    dict(name="summer", title="Summer Splash", version=3, content=4, tags=["summer", "outdoor"],
         eyes=["round", "cat", "sparkle", "doe"], fringe=[("swept", "clip"), ("short", None), ("straight", "band"), ("curly", "bow")],
         back=["ponytail", "bob", "wavy", "long"], tops=["tank", "tee", "hoodie", "sailor"],
         bottoms=["shorts", "frilly", "pleated", "pants"], shoes=["sandal", "sneaker", "maryjane", "boot"],
         hats=["sunhat", "headphones", "flowers", "kitty"], pet="puppy", subs=("subbg", "subprop"), bg="beach",
         glasses=True,
         prop="parasol", effect="bubbles",
         look={"hair": "Peach+3", "eyeball": "Sky+5", "ribbon": "Lemon+5", "cloth": "Sky+1", "trim": "White+0",
               "band": "Lemon+1", "shoe": "Peach+1", "sock": "White+0", "straw": "Lemon+3", "fur": "Cocoa+0",
               "patch": "White+1", "bow": "Sky+5", "scarf": "Peach+1", "bg": "Sky+0", "floor": "Lemon+3"}),
    dict(name="pajama", title="Pajama Party", version=1, content=1, tags=["cozy", "night"],
         eyes=["sleepy", "round", "doe", "sparkle"], fringe=[("curly", None), ("straight", "band"), ("short", "clip"), ("swept", "bow")],
         back=["buns", "long", "wavy", "bob"], tops=["hoodie", "sweater", "tee", "tank"],
         bottoms=["pants", "shorts", "frilly", "pleated"], shoes=["boot", "sandal", "sneaker", "maryjane"],
         hats=["kitty", "beanie", "headphones", "crown"], pet=None, subs=(), bg="hearts", prop="teddy", effect="sparkles",
         cheeks=True,
         look={"hair": "Lilac+3", "eyeball": "Rose+4", "ribbon": "Lilac+5", "cloth": "Lilac+0", "trim": "White+0",
               "band": "Lilac+2", "shoe": "Rose+0", "sock": "Rose+6", "ears": "Lilac+2", "bg": "Lilac+6", "floor": "Lilac+3"}),
    dict(name="winter", title="Snowy Day", version=2, content=2, tags=["winter", "cozy", "outdoor"],
         eyes=["doe", "round", "sleepy", "sparkle"], fringe=[("straight", None), ("curly", "clip"), ("swept", "band"), ("short", "bow")],
         back=["long", "twintails", "bob", "buns"], tops=["sweater", "hoodie", "blouse", "tee"],
         bottoms=["pleated", "pants", "tutu", "frilly"], shoes=["boot", "sneaker", "maryjane", "sandal"],
         hats=["beanie", "beret", "headphones", "kitty"], pet=None, subs=("subeffect",), bg="room", prop="lamp",
         effect="snow",
         look={"hair": "White+1", "eyeball": "Sky+3", "ribbon": "Sky+5", "cloth": "Sky+2", "trim": "White+0",
               "band": "White+0", "shoe": "Cocoa+2", "sock": "White+0", "knit": "Rose+1", "pompom": "White+0",
               "bg": "Sky+6", "floor": "Sky+2"}),
    dict(name="party", title="Birthday Party", version=1, content=3, tags=["party", "cute", "food"],
         eyes=["sparkle", "cat", "round", "doe"], fringe=[("swept", "bow"), ("straight", "clip"), ("curly", "band"), ("short", None)],
         back=["twintails", "wavy", "ponytail", "long"], tops=["blouse", "tank", "sailor", "tee"],
         bottoms=["tutu", "frilly", "pleated", "shorts"], shoes=["maryjane", "boot", "sandal", "sneaker"],
         hats=["crown", "flowers", "beret", "kitty"], pet=None, subs=("subprop",), bg="curtain", prop="balloons",
         effect="confetti",
         look={"hair": "Rose+4", "eyeball": "Lemon+5", "ribbon": "Lemon+5", "cloth": "Peach+0", "trim": "Lemon+0",
               "band": "Peach+1", "shoe": "Rose+4", "sock": "White+0", "gold": "Lemon+5", "gems": "Sky+1",
               "bg": "Peach+5", "floor": "Rose+2"}),
    dict(name="starlight", title="Starlight Magic", version=2, content=5, tags=["magic", "night"],
         eyes=["sparkle", "cat", "doe", "round"], fringe=[("curly", "clip"), ("straight", "bow"), ("swept", "band"), ("short", None)],
         back=["wavy", "twintails", "long", "buns"], tops=["sailor", "blouse", "tank", "sweater"],
         bottoms=["frilly", "tutu", "pleated", "pants"], shoes=["boot", "maryjane", "sandal", "sneaker"],
         hats=["witch", "crown", "flowers", "headphones"], pet="bunny", subs=("subbg", "subeffect"), bg="night",
         prop="moonlamp", effect="stardust",
         look={"hair": "Lilac+1", "eyeball": "Lemon+1", "ribbon": "Lemon+5", "cloth": "Lilac+3", "trim": "Lemon+0",
               "band": "Lemon+1", "shoe": "Lilac+5", "sock": "White+0", "hat": "Lilac+5", "fur": "White+0",
               "patch": "Rose+0", "bow": "Lemon+1", "bg": "Lilac+7", "floor": "Lilac+5"}),
    # A scenery stage: no characters, only a background, props and effects to arrange and colour.
    dict(name="picnic", title="Picnic Park", version=1, content=1, tags=["spring", "outdoor"], scenery=True,
         pet=None, subs=("subprop",), bg="meadow", prop="basket", effect="petals",
         look={"bg": "Sky+2", "floor": "Mint+1", "hair": "Rose+1", "cloth": "Mint+3", "trim": "White+0"}),
]

DEFAULT_LOOK = {"skin": "Skin+1", "eyebrow": "Cocoa+4", "eyeliner": "Cocoa+7", "whiteeye": "White+0",
                "subwhiteeye": "White+0", "shine": "White+0", "clip": "Lemon+1", "patch": "White+0"}

PETS = ["kitty", "bunny", "puppy", "bear"]
PET_WEAR = ["bow", "bell", "scarf", "flower"]


def wardrobe(stage):
    """Every entry of the stage: title -> (type, removable, default index or None, [(name, layers)])."""
    e = {}
    if stage.get("scenery"):
        return e
    e["Skin"] = ("Skin", False, 0, [("skin", W.body_with_cheeks() if stage.get("cheeks") else W.body())])
    e["Eyes"] = ("Eyes", False, 0, [(s, W.eyes(s)) for s in stage["eyes"]])
    e["Brows"] = ("Eyebrow", False, 0, [(s, W.brows(s)) for s in ("soft", "straight", "worried", "bold")])
    fr = []
    for style, extra in stage["fringe"]:
        name = style + ("_" + extra if extra else "")
        fr.append((name, W.front_hair(style, FRONT_EXTRAS[extra]() if extra else None)))
    e["Fringe"] = ("Hair", False, 0, fr)
    e["BackHair"] = ("Hair", False, 0, [(s, W.back_hair(s)) for s in stage["back"]])
    e["Top"] = ("Item", False, 0, [(s, W.top(s)) for s in stage["tops"]])
    e["Bottom"] = ("Item", False, 0, [(s, W.bottom(s)) for s in stage["bottoms"]])
    e["Shoes"] = ("Item", True, None, [(s, W.shoes(s)) for s in stage["shoes"]])
    e["Hat"] = ("Item", True, None, [(s, W.accessory(s)) for s in stage["hats"]])
    if stage.get("blush"):
        # Fixed but without a default: the face starts bare, and once chosen a blush is only swapped.
        e["Blush"] = ("Item", False, None, [(b, W.blush(b)) for b in ("rosy", "hearts", "freckles", "stars")])
    if stage.get("glasses"):
        e["Glasses"] = ("Item", True, None, [(g, W.glasses(g)) for g in ("round", "square", "heart", "star")])
    if stage.get("old_eye"):
        e["OldEyes"] = ("OldEye", False, None, [("dots", W.old_eye())])
    if stage["pet"]:
        kinds = [stage["pet"]] + [k for k in PETS if k != stage["pet"]]
        e["Pet"] = ("Item", False, 0, [(k, W.pet(k)) for k in kinds])
        e["PetWear"] = ("Item", True, None, [(s, W.pet_wear(s)) for s in PET_WEAR])
    return e


# Front to back. "Glasses" is left out on purpose: an unlisted title is drawn
# in front of every listed one, so glasses sit over the fringe.
SORTING = ["PetWear", "Pet", "Hat", "Brows", "Fringe", "Eyes", "Blush", "OldEyes", "Top", "Bottom", "Shoes", "Skin",
           "BackHair"]


def stage_sorting(stage, entries):
    return [t for t in SORTING if t in entries] + stage.get("sorting_extra", [])


def stage_look(stage):
    look = dict(DEFAULT_LOOK)
    look.update(stage["look"])
    return look


def dressed(stage, entries):
    """Layers of the stage as first shown in its cover: defaults, and the first item of the removable entries."""
    out = {}
    for title, (kind, removable, default, items) in entries.items():
        if kind == "OldEye":
            continue
        idx = default if default is not None else 0
        out[title] = items[idx][1]
    return out


def compose(stage, entries, bg_layers):
    """Real-colour shapes of the dressed stage, back to front."""
    look = stage_look(stage)
    worn = dressed(stage, entries)
    shapes = []
    for layers, choice in bg_layers:
        shapes += paint(layers, choice)
    unlisted = [t for t in worn if t not in SORTING]
    for title in list(reversed(SORTING)) + unlisted:
        if title in worn:
            choice = dict(look)
            if title == "Pet" or title == "PetWear":
                choice["skin"] = look.get("fur")
            layers = worn[title]
            if title == "Skin":  # the skin entry draws no colour layers
                layers = [l for l in layers if l["kind"] != "color"]
            if title == "Eyes":
                choice.update({"ballL": look["eyeball"], "ballR": look["eyeball"], "whiteL": look["whiteeye"],
                               "whiteR": look["whiteeye"]})
            shapes += paint(layers, choice)
    return shapes


# ---- icons ------------------------------------------------------------------------------

TAB_BG = "#fff4f8"


HEAD_BOX = (-2.9, -0.3, 2.9, 5.5)  # a portrait: the head and the hair around it


def icon_picture(folder, prefix, shapes, pad=0.15, size=ICON, background=TAB_BG, box=None):
    box = box or drawn_box(shapes, pad)
    return folder.framed(prefix, shapes, box, (size, size), background=background)


def head_shapes(stage, entries):
    look = stage_look(stage)
    worn = dressed(stage, entries)
    shapes = []
    for title in ("BackHair", "Skin", "Eyes", "Fringe", "Brows"):
        choice = dict(look)
        choice.update({"ballL": look["eyeball"], "ballR": look["eyeball"], "whiteL": "White+0", "whiteR": "White+0"})
        shapes += paint(worn[title], choice)
    return shapes


def head_clip(shapes, y0=-0.2):
    """Only what lies above y0 (a portrait)."""
    cut = "M -9,%s L 9,%s L 9,-9 L -9,-9 Z" % (y0, y0)
    return [s.styled(clip_out=s.clip_out + [cut]) for s in shapes if s.bounds[3] > y0]


# ---- backgrounds ---------------------------------------------------------------------------

FRAME = (-8, -10, 8, 10)


def rect(x0, y0, x1, y1, **kw):
    return poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], **kw)


def bg_item(kind):
    """A background: colour layers filling the frame."""
    rng = random.Random(kind)
    full = rect(*FRAME)
    if kind == "room":
        wall = [full.styled(fill="base")] + [rect(x, -10, x + 0.8, 10, fill="light", opacity=0.45) for x in range(-8, 8, 2)]
        wall += [rect(-8, -3.6, 8, -3.3, fill="shade"), rect(-8, -4.6, 8, -3.6, fill="shade", opacity=0.5)]
        floor = [rect(-8, -10, 8, -4.6, fill="base")] + [rect(-8, y, 8, y + 0.06, fill="shade") for y in (-5.6, -7, -8.6)]
        win = rect(-5.6, 0.4, -2.6, 4.6)
        window = [win.styled(fill="light"), rect(-5.6, 2.42, -2.6, 2.58, fill="base"), rect(-4.18, 0.4, -4.02, 4.6, fill="base"),
                  rect(-5.8, 0.2, -2.4, 0.45, fill="base"), ellipse(-4.6, 3.6, 0.6, 0.25, fill="base", opacity=0.4, clip=win.d)]
        lines = [outline(win, 0.06), outline(rect(-5.8, 0.2, -2.4, 0.45), 0.05), art.curve([(-8, -4.6), (8, -4.6)], width=0.06)]
        return [W.line(lines), W.color("window", window, []), W.color("floor", floor, []), W.color("wall", wall, [])]
    if kind == "meadow":
        sky = [full.styled(fill="base"), rect(-8, 3, 8, 10, fill="light", opacity=0.5)]
        clouds = []
        for cx, cy, s in ((-4.5, 6.5, 1.0), (3.8, 7.6, 0.8), (5.5, 4.2, 0.6), (-6, 2.8, 0.5)):
            clouds += [ellipse(cx, cy, 1.2 * s, 0.55 * s, fill="base"), circle(cx - 0.4 * s, cy + 0.35 * s, 0.5 * s, fill="base"),
                       circle(cx + 0.4 * s, cy + 0.3 * s, 0.62 * s, fill="base"), ellipse(cx, cy - 0.2 * s, 1.1 * s, 0.2 * s, fill="shade", opacity=0.4)]
        hill1 = blob([(-9, -2.2), (-4, -1.0), (1, -2.4), (6, -1.2), (9, -2.5), (9, -10.5), (-9, -10.5)])
        hill2 = blob([(-9, -4.6), (-3, -3.6), (3, -4.8), (9, -3.9), (9, -10.5), (-9, -10.5)])
        hills = [hill1.styled(fill="shade"), hill2.styled(fill="base")] + [
            ellipse(rng.uniform(-7.5, 7.5), rng.uniform(-9.5, -5), 0.12, 0.05, fill="light") for _ in range(40)]
        return [W.line([]), W.color("clouds", clouds, []), W.color("hills", hills, []), W.color("sky", sky, [])]
    if kind == "dots":
        paper = [full.styled(fill="base")]
        for y in range(-10, 11):
            for x in range(-8, 9):
                if (x + y) % 2 == 0:
                    paper.append(circle(x * 1.0, y * 1.0, 0.16, fill="light"))
        floor = [rect(-8, -10, 8, -4.8, fill="base"), rect(-8, -4.95, 8, -4.8, fill="shade")] + [
            rect(x, -10, x + 0.9, -4.95, fill="light", opacity=0.35) for x in range(-8, 8, 2)]
        return [W.line([art.curve([(-8, -4.8), (8, -4.8)], width=0.05)]), W.color("floor", floor, []), W.color("paper", paper, [])]
    if kind == "hearts":
        wall = [full.styled(fill="base")]
        for y in range(-10, 11, 2):
            for x in range(-8, 9, 2):
                ox = 1 if (y // 2) % 2 else 0
                wall.append(poly(heart_points(x + ox, y, 0.32), fill="light", opacity=0.7))
        wall.append(ellipse(0, 0, 9, 11, fill="shade", opacity=0.0))
        floor = [rect(-8, -10, 8, -4.7, fill="base"), rect(-8, -4.85, 8, -4.7, fill="light")]
        rug = ellipse(0, -6.3, 5.2, 1.2)
        floor += [rug.styled(fill="shade"), ellipse(0, -6.25, 4.6, 0.95, fill="light", opacity=0.5)]
        return [W.line([outline(rug, 0.05)]), W.color("floor", floor, []), W.color("wall", wall, [])]
    if kind == "curtain":
        back = [full.styled(fill="light")] + [poly(star_points(rng.uniform(-6, 6), rng.uniform(-3, 8), 0.25, 0.1), fill="base")
                                             for _ in range(14)]
        curt = []
        for side in (-1, 1):
            c = blob([(side * 8.5, 10.5), (side * 3.8, 10.5), (side * 4.4, 4), (side * 5.6, -1), (side * 5.0, -4.6),
                      (side * 8.5, -4.6)])
            curt += shaded(c, 0.4 * side, 0.1)
            for k in range(3):
                curt.append(curve([(side * (5.0 + k), 10), (side * (5.6 + k * 0.9), 3), (side * (6 + k * 0.7), -4.5)],
                                  stroke="shade", width=0.25, clip=c.d))
        top = blob([(-8.5, 10.5), (8.5, 10.5), (8.5, 8.2), (4, 8.6), (0, 8.0), (-4, 8.6), (-8.5, 8.2)])
        curt += shaded(top, 0.1, 0.2)
        floor = [rect(-8, -10, 8, -4.6, fill="base"), rect(-8, -4.8, 8, -4.6, fill="light")]
        return [W.line([outline(top, 0.06)]), W.color("curtain", curt, []), W.color("floor", floor, []), W.color("backdrop", back, [])]
    if kind == "beach":
        sky = [full.styled(fill="base"), rect(-8, 2, 8, 10, fill="light", opacity=0.45), circle(5, 7.5, 1.2, fill="light")]
        sea = [rect(-8, -10, 8, -1.2, fill="base")] + [curve([(x, y), (x + 0.5, y + 0.12), (x + 1.0, y)], stroke="light", width=0.08)
                                                      for x, y in [(rng.uniform(-7.5, 6.5), rng.uniform(-3.2, -1.5)) for _ in range(14)]]
        sand = blob([(-9, -3.8), (-3, -3.2), (3, -4.0), (9, -3.4), (9, -10.5), (-9, -10.5)])
        sandl = [sand.styled(fill="base")] + [circle(rng.uniform(-7.5, 7.5), rng.uniform(-9.5, -4.5), 0.05, fill="shade")
                                             for _ in range(50)]
        return [W.line([outline(sand, 0.05)]), W.color("sand", sandl, []), W.color("sea", sea, []), W.color("sky", sky, [])]
    if kind == "night":
        sky = [full.styled(fill="dark"), rect(-8, -10, 8, 2, fill="shade", opacity=0.7)]
        stars = [poly(star_points(rng.uniform(-7.5, 7.5), rng.uniform(-2, 9.5), s, s * 0.42), fill="light")
                 for s in [rng.uniform(0.08, 0.22) for _ in range(40)]]
        moon = circle(-4.6, 7, 1.3)
        moonl = [moon.styled(fill="light"), circle(-4.05, 7.35, 1.1, fill="base", clip=moon.d)]
        ground = blob([(-9, -4.4), (-3, -3.8), (4, -4.6), (9, -4.0), (9, -10.5), (-9, -10.5)])
        return [W.line([outline(ground, 0.05)]), W.color("moon", moonl, []), W.color("ground", [ground.styled(fill="base")], []),
                W.color("stars", stars, []), W.color("sky", sky, [])]
    raise ValueError(kind)


# Props are drawn where they stand beside the girl on the cover; the play
# view is narrower (about x -4..4), so each is moved to stay in it.
PROP_SHIFT = {"balloons": -1.0, "bunting": 0.0, "basket": 4.4}


def prop_item(kind):
    dx = PROP_SHIFT.get(kind, 1.3)
    return [dict(l, shapes=[sh.moved(dx, 0) for sh in l["shapes"]]) for l in prop_layers(kind)]


def prop_layers(kind):
    if kind == "plant" or kind == "flowerpot_big":
        s = 1.0 if kind == "plant" else 1.25
        pot = poly([(-4.9, -4.2), (-3.7, -4.2), (-3.9, -5.9), (-4.7, -5.9)])
        leaves = [ellipse(-4.3 + dx * s, -3.2 + dy * s, 0.35 * s, 0.9 * s) for dx, dy in ((-0.5, 0.1), (0.5, 0.1), (0, 0.5))]
        fl = []
        for l in leaves:
            fl += shaded(l, 0.08, 0.05)
        if kind == "flowerpot_big":
            fl += [circle(-4.3 + dx, -2.0 + dy, 0.25, fill="light") for dx, dy in ((-0.6, 0), (0.55, -0.2), (0, 0.6))]
        return [W.line([outline(pot)] + [W.behind(l, leaves[i + 1:] + [pot]).styled(width=0.035) for i, l in enumerate(leaves)]),
                W.color("pot", shaded(pot, 0.1, 0.05) + [rect(-4.95, -4.45, -3.65, -4.2, fill="light")], []),
                W.color("leaves", fl, [])]
    if kind == "cupcake":
        base = poly([(-5.2, -4.5), (-3.6, -4.5), (-3.85, -5.9), (-4.95, -5.9)])
        cream = blob([(-5.35, -4.5), (-5.0, -3.7), (-4.4, -3.2), (-3.8, -3.7), (-3.45, -4.5)])
        cherry = circle(-4.4, -3.05, 0.25)
        return [W.line([outline(base), outline(cream), outline(cherry, 0.035)]),
                W.color("cherry", shaded(cherry, 0.05, 0.04), []), W.color("cream", shaded(cream, 0.12, 0.08), []),
                W.color("cup", shaded(base, 0.1, 0.05) + [rect(x, -5.9, x + 0.12, -4.5, fill="shade", clip=base.d) for x in (-4.9, -4.6, -4.3, -4.0)], [])]
    if kind == "teddy":
        x, y = -4.4, -5.0
        parts = [circle(x - 0.55, y - 0.75, 0.3), circle(x + 0.55, y - 0.75, 0.3), ellipse(x, y - 0.3, 0.75, 0.7),
                 circle(x - 0.6, y + 1.15, 0.26), circle(x + 0.6, y + 1.15, 0.26), circle(x, y + 0.7, 0.7)]
        fur = []
        for p in parts:
            fur += shaded(p, 0.08, 0.06)
        snout = ellipse(x, y + 0.5, 0.3, 0.22)
        face = [circle(x - 0.25, y + 0.8, 0.07, fill=PLUM), circle(x + 0.25, y + 0.8, 0.07, fill=PLUM),
                circle(x, y + 0.56, 0.06, fill=PLUM), outline(snout, 0.025)]
        return [W.line([W.behind(p, parts[i + 1:]).styled(width=0.04) for i, p in enumerate(parts)] + face),
                W.color("snout", [snout.styled(fill="light")], []),
                W.color("fur", fur, [])]
    if kind == "lamp":
        shade_ = poly([(-5.0, -1.0), (-3.6, -1.0), (-3.9, -2.2), (-4.7, -2.2)])
        pole = rect(-4.33, -5.6, -4.27, -2.2)
        foot = ellipse(-4.3, -5.7, 0.6, 0.18)
        return [W.line([outline(shade_), outline(foot, 0.04)]), W.color("shade", shaded(shade_, 0.12, 0.08), []),
                W.color("stand", [pole.styled(fill="shade")] + shaded(foot, 0.05, 0.03), [])]
    if kind == "balloons":
        out_l, fills = [], []
        for cx, cy in ((3.9, 3.0), (4.9, 3.6), (4.5, 2.2)):
            b = ellipse(cx, cy, 0.55, 0.68)
            fills += shaded(b, 0.1, 0.08) + [ellipse(cx - 0.2, cy + 0.25, 0.1, 0.18, fill="light")]
            out_l += [outline(b, 0.04), curve([(cx, cy - 0.7), (cx - 0.2, cy - 1.5), (4.3, 0.2)], width=0.02)]
        return [W.line(out_l), W.color("balloons", fills, [])]
    if kind == "parasol":
        top = blob([(-6.4, 1.0), (-5.3, 2.1), (-4.0, 2.4), (-2.7, 2.1), (-1.6, 1.0), (-4.0, 1.3)])
        pole = rect(-4.06, -5.8, -3.94, 2.2)
        stripes = [poly([(-4.0, 2.4), (-5.0, 1.05), (-4.6, 1.2)], fill="light"), poly([(-4.0, 2.4), (-3.4, 1.2), (-3.0, 1.05)], fill="light")]
        return [W.line([outline(top)]), W.color("canopy", shaded(top, 0.1, 0.08) + [s.styled(clip=top.d) for s in stripes], []),
                W.color("pole", [pole.styled(fill="base")], [])]
    if kind == "cake":
        c1 = rect(-5.2, -5.9, -3.4, -4.9)
        c2 = rect(-4.9, -4.9, -3.7, -4.1)
        candle = rect(-4.35, -4.1, -4.25, -3.6)
        flame = ellipse(-4.3, -3.45, 0.08, 0.14)
        return [W.line([outline(c1), outline(c2), outline(flame, 0.02)]),
                W.color("icing", [curve([(-5.2, -4.95), (-4.6, -5.15), (-4.0, -4.95), (-3.4, -5.1)], stroke="light", width=0.14),
                                  curve([(-4.9, -4.15), (-4.3, -4.35), (-3.7, -4.15)], stroke="light", width=0.12)] + [candle.styled(fill="base"), flame.styled(fill="light")], []),
                W.color("cake", shaded(c1, 0.1, 0.05) + shaded(c2, 0.08, 0.04), [])]
    if kind == "starlamp":
        # The starlight stage's own "lamp": a star lantern (the shared lamp has a plain shade).
        star = poly(star_points(-4.3, -1.6, 0.75, 0.38))
        pole = rect(-4.33, -5.6, -4.27, -2.3)
        foot = ellipse(-4.3, -5.7, 0.6, 0.18)
        return [W.line([outline(star), outline(foot, 0.04)]),
                W.color("shade", shaded(star, 0.1, 0.08) + [circle(-4.3, -1.6, 0.18, fill="light")], []),
                W.color("stand", [pole.styled(fill="shade")] + shaded(foot, 0.05, 0.03), [])]
    if kind == "basket":
        x, y = -4.4, -5.2
        basket = blob([(x - 1.0, y + 0.4), (x + 1.0, y + 0.4), (x + 0.8, y - 0.6), (x - 0.8, y - 0.6)])
        handle = curve([(x - 0.8, y + 0.4), (x, y + 1.5), (x + 0.8, y + 0.4)], stroke="shade", width=0.12)
        weave = [curve([(x - 0.9, y + yy), (x + 0.9, y + yy)], stroke="shade", width=0.05, clip=basket.d)
                 for yy in (0.1, -0.2, -0.45)]
        cloth = blob([(x - 0.95, y + 0.4), (x - 0.3, y + 0.75), (x + 0.4, y + 0.6), (x + 0.95, y + 0.4)])
        apple = circle(x + 0.35, y + 0.75, 0.25)
        return [W.line([outline(basket), outline(cloth, 0.035), outline(apple, 0.035)]),
                W.color("apple", shaded(apple, 0.05, 0.04), []),
                W.color("cloth", shaded(cloth, 0.06, 0.04) + [circle(x - 0.3 + 0.3 * k, y + 0.55, 0.05, fill="light") for k in range(4)], []),
                W.color("basket", shaded(basket, 0.1, 0.06) + weave + [handle], [])]
    if kind == "moonlamp":
        m = circle(-4.4, -4.9, 0.9)
        return [W.line([outline(m)]), W.color("moon", shaded(m, 0.15, 0.1) + [circle(-4.7, -4.6, 0.18, fill="shade"), circle(-4.1, -5.2, 0.12, fill="shade")], [])]
    if kind == "bunting":
        flags = []
        for i in range(9):
            x = -5.6 + i * 1.4
            y = 6.1 - 0.5 * (1 - ((x / 6) ** 2))
            flags.append(poly([(x - 0.45, y), (x + 0.45, y), (x, y - 0.9)], fill="base" if i % 2 else "light"))
        return [W.line([curve([(-6.2, 6.2), (0, 5.55), (6.2, 6.2)], width=0.04)] + [outline(f, 0.03) for f in flags]),
                W.color("flags", flags, [])]
    raise ValueError(kind)


def effect_item(kind):
    rng = random.Random(kind)
    spots = []
    while len(spots) < 22:
        x, y = rng.uniform(-5.6, 5.6), rng.uniform(-6.2, 6.6)
        if abs(x) < 2.4 and -6 < y < 4.8:  # keep the character's face and body clear
            continue
        spots.append((x, y, rng.uniform(0.6, 1.2)))
    shapes = []
    lines = []
    for x, y, s in spots:
        if kind in ("sparkles", "stardust"):
            st = poly(star_points(x, y, 0.3 * s, 0.1 * s, 4 if kind == "sparkles" else 5), fill="light")
            shapes += [st, circle(x, y, 0.06 * s, fill="base")]
        elif kind == "hearts":
            h = poly(heart_points(x, y, 0.3 * s))
            shapes += shaded(h, 0.04, 0.03)
            lines.append(outline(h, 0.025))
        elif kind == "bubbles":
            b = circle(x, y, 0.3 * s)
            shapes += [b.styled(fill="light", opacity=0.55), circle(x - 0.1 * s, y + 0.1 * s, 0.07 * s, fill="light")]
            lines.append(outline(b, 0.025).styled(opacity=0.6))
        elif kind == "petals":
            p = ellipse(x, y, 0.22 * s, 0.12 * s)
            shapes += shaded(p, 0.03, 0.02)
        elif kind == "confetti":
            shapes.append(rect(x, y, x + 0.3 * s, y + 0.12 * s, fill="base" if rng.random() < 0.5 else "light"))
        elif kind == "snow":
            shapes += [circle(x, y, 0.14 * s, fill="light"), circle(x + 0.6, y + 0.9, 0.08 * s, fill="light")]
    return [W.line(lines), W.color(kind, shapes, [])]


SHARED_BG = {
    "bgasset": ["room", "meadow", "dots", "hearts", "curtain"],
    "propasset": ["plant", "teddy", "balloons", "lamp", "bunting"],
    "effectasset": ["sparkles", "hearts", "bubbles", "petals"],
}
STAGE_BG = {
    "summer": {"subbg": ["beach"], "subprop": ["parasol"]},
    "garden": {"subprop": ["flowerpot_big", "cupcake"]},
    "winter": {"subeffect": ["snow"]},
    "party": {"subprop": ["cake", "cupcake"]},
    # Every stage slot of its own. Its lamp has a name of its own: the slot
    # lists the shared "lamp" first, so a stage lamp of that name could be
    # chosen but would never be found again.
    "starlight": {"subbg": ["night"], "subprop": ["moonlamp", "starlamp"], "subeffect": ["stardust", "confetti"]},
    "picnic": {"subprop": ["basket", "flowerpot_big"]},
}
MAKERS = {"subbg": bg_item, "subprop": prop_item, "subeffect": effect_item,
          "bgasset": bg_item, "propasset": prop_item, "effectasset": effect_item}


def write_bg_folder(path, slot, kinds, ppu):
    f = Folder(path, ppu)
    items = []
    for k in kinds:
        name, kind = k if isinstance(k, tuple) else (k, k)
        layers = MAKERS[slot](kind)
        items.append(item_record(f, name, layers, silhouette=False, prefix=kind))
    write_json(os.path.join(path, "Custom.json"), {"items": items})
    f.settings()


# ---- catalogue, covers, titles ---------------------------------------------------------------------

def title_svg(text, colors):
    w, h = 900, 240
    fs = 92 if len(text) <= 13 else 80
    hearts = "".join('<path d="%s" fill="%s"/>' % (art.smooth_d([(x + px, -y - py) for px, py in heart_points(0, 0, 18)]), c)
                     for (x, y), c in (((70, -60), colors[1]), ((835, -178), colors[1]), ((810, -52), colors[0])))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '<rect x="24" y="34" width="852" height="172" rx="86" fill="#fffafc" stroke="%s" stroke-width="8"/>'
            '<rect x="40" y="50" width="820" height="140" rx="70" fill="%s"/>%s'
            '<text x="450" y="152" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="%d" '
            'fill="none" stroke="%s" stroke-width="16" stroke-linejoin="round">%s</text>'
            '<text x="450" y="152" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="%d" '
            'fill="#ffffff">%s</text></svg>\n') % (w, h, w, h, PLUM, colors[0], hearts, fs, PLUM, text, fs, text)


def write_catalogue():
    write_json(os.path.join(CONTENT, "catalogue", "GameSetting.json"),
               {"gameStages": [{"name": s["name"], "version": s["version"], "tags": s["tags"]} for s in STAGES]})
    f = Folder(os.path.join(CONTENT, "catalogue"), 100)
    bg = '<svg xmlns="http://www.w3.org/2000/svg" width="860" height="560"><rect x="6" y="6" width="848" height="548" rx="48" fill="#fff4f8" stroke="%s" stroke-width="8"/><rect x="30" y="30" width="800" height="500" rx="32" fill="#ffffff"/></svg>\n' % PLUM
    close = '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120"><circle cx="60" cy="60" r="52" fill="#ff9ec0" stroke="%s" stroke-width="8"/><path d="M 40,40 L 80,80 M 80,40 L 40,80" stroke="%s" stroke-width="12" stroke-linecap="round"/></svg>\n' % (PLUM, PLUM)
    heart = '<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="-1 -1 2 2"><path d="%s" fill="#ff9ec0" stroke="%s" stroke-width="0.1"/></svg>\n' % (
        art.smooth_d([(x, -y) for x, y in heart_points(0, 0, 0.8)]), PLUM)
    note = {"title": "Welcome to Plumora!",
            "text": "Nine stages to dress up, colour and arrange.\nPick a part, then a paint slot, then a colour.\nNew stages come with content updates.",
            "background": f.picture("note_bg", bg), "closeIcon": f.picture("close", close),
            "links": [{"label": "What's new", "url": "https://example.org/plumora/news", "icon": f.picture("heart", heart)}]}
    write_json(os.path.join(CONTENT, "catalogue", "Note.json"), note)
    f.settings()


def write_stage(stage):
    name = stage["name"]
    base = os.path.join(CONTENT, "stages", name)
    entries = wardrobe(stage)
    write_json(os.path.join(base, "stage.json"), {"version": stage["content"]})

    # Category bundles.
    for title, (kind, removable, default, items) in entries.items():
        f = Folder(os.path.join(base, title.lower()))
        recs = [item_record(f, n, layers) for n, layers in items]
        # The white silhouette lies behind the item's pictures on its button (a soft halo).
        doc = {"type": kind, "removable": removable, "underSilhouette": False,
               "defaultItem": recs[default] if default is not None else None,
               "items": [] if kind == "Skin" else recs}
        write_json(os.path.join(f.path, "Custom.json"), doc)
        f.settings()

    # Stage background bundles.
    subs = STAGE_BG.get(name, {})
    for sub, kinds in subs.items():
        write_bg_folder(os.path.join(base, sub), sub, kinds, BG_PPU if sub == "subbg" else PPU)

    # Stage settings: characters, categories, entries and their icons.
    f = Folder(os.path.join(base, "stagesetting"), 100)
    look = stage_look(stage)
    worn = dressed(stage, entries)

    def entry_icon(title):
        layers = worn[title] if title in worn else entries[title][3][0][1]
        choice = dict(look)
        choice.update({"ballL": look["eyeball"], "ballR": look["eyeball"], "whiteL": "White+0", "whiteR": "White+0"})
        if title.startswith("Pet"):
            choice["skin"] = look.get("fur", "White+0")
        # Make-up is worn over the skin: white on the tab's light face would not show.
        choice.setdefault("blush", "Rose+2")
        shapes = paint(layers, choice)
        if title == "Skin":
            return icon_picture(f, "entry_skin", head_clip(shapes, 0.05), box=HEAD_BOX)
        return icon_picture(f, "entry_" + title.lower(), shapes)

    present = lambda *titles: [t for t in titles if t in entries]
    categories = [("Face", present("Skin", "Eyes", "Brows", "Blush", "OldEyes"), "Eyes"),
                  ("Hair", ["Fringe", "BackHair"], "Fringe"),
                  ("Clothes", ["Top", "Bottom", "Shoes"], "Top"),
                  # PetWear here too: the girl can dress her pet from her own menu (one title, one set of keys).
                  ("Extras", present("Hat", "Glasses", "PetWear"), "Hat")]
    chars = []
    if not stage.get("scenery"):
        head = head_shapes(stage, entries)
        chars.append({"name": "Girl", "icon": icon_picture(f, "girl", head_clip(head, 0.05), size=256, box=HEAD_BOX),
                      "linkColors": LINKS,
                      "categories": [{"name": c, "icon": entry_icon(rep) if rep != "Eyes" else icon_picture(
                          f, "cat_face", head_clip(head, 0.05), box=HEAD_BOX),
                                      "customItems": [{"title": t, "icon": entry_icon(t)} for t in titles]}
                                     for c, titles, rep in categories]})
    if stage["pet"]:
        pet_shapes = paint(worn["Pet"], dict(look, skin=look.get("fur")))
        chars.append({"name": stage["pet"].capitalize(), "icon": icon_picture(f, "pet", pet_shapes, 0.1, 256),
                      "linkColors": ["fur", "ribbon"],  # "ribbon": the girl has one of her own
                      "categories": [{"name": "Friend", "icon": entry_icon("Pet"),
                                      "customItems": [{"title": "Pet", "icon": entry_icon("Pet")},
                                                      {"title": "PetWear", "icon": entry_icon("PetWear")}]}]})
    write_json(os.path.join(f.path, "Stage.json"),
               {"stageName": stage["title"], "characters": chars,
                "bgasset": "subbg" in subs, "propasset": "subprop" in subs, "effectasset": "subeffect" in subs,
                "sorting": stage_sorting(stage, entries)})
    f.settings()

    # Cover: the stage's look in its own colours, and its title.
    cf = Folder(os.path.join(base, "cover"), 100)
    bgk = subs.get("subbg", [stage["bg"]])[0]
    bg = bg_item(bgk)
    bg_choice = {l["name"]: look["bg"] for l in bg}
    bg_choice.update({"floor": look["floor"], "window": "Sky+2", "clouds": "White+0", "hills": "Mint+1",
                      "moon": "Lemon+0", "stars": "Lemon+2", "sky": look["bg"], "sea": "Sky+3", "sand": "Lemon+3",
                      "ground": "Lilac+5", "curtain": "Rose+4", "backdrop": "Peach+6"})
    prop = prop_item(stage["prop"])
    prop_choice = {l["name"]: c for l, c in zip(prop[1:], ("Rose+1", "Mint+3", "Peach+2"))}
    eff = effect_item(stage["effect"])
    eff_choice = {eff[1]["name"]: "Lemon+1" if stage["effect"] != "hearts" else "Rose+1"}
    shapes = compose(stage, entries, [(bg, bg_choice), (prop, prop_choice)])
    shapes += paint(eff, eff_choice)
    box = (-5.72, -7.4, 5.72, 6.9)
    cf.framed("Cover", shapes, box, (800, 1000))
    os.replace(os.path.join(cf.path, "Cover.svg"), os.path.join(cf.path, "Cover.svg"))
    tc = colour(look["cloth"] if not look["cloth"].startswith("White") else look["trim"])
    write(os.path.join(cf.path, "Title.svg"), title_svg(stage["title"], [colour(look["hair"])["base"], tc["shade"]]))


# ---- built-in resources ----------------------------------------------------------------------

def rasterise(svg_path, png_path):
    subprocess.run(["rsvg-convert", "--format=png", "-o", png_path, svg_path], check=True)


def resource_picture(rel, shapes, size=GUIDE, pad=0.08, background=None):
    svg_path = os.path.join(RESOURCES, "art", rel + ".svg")
    box = art.square_box(art.crop_box(shapes), pad)
    cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    w = box[2] - box[0]
    local = [s.moved(-cx, -cy) for s in shapes]
    write(svg_path, art.svg_document(art.render_shapes(local), (-w / 2, -w / 2, w / 2, w / 2), size, size, background))
    png = os.path.join(RESOURCES, rel + ".png")
    os.makedirs(os.path.dirname(png), exist_ok=True)
    rasterise(svg_path, png)
    return os.path.basename(png)


WHITE = "#ffffff"


def white(shapes):
    return [s.styled(fill=WHITE if s.fill else None, stroke=WHITE if s.stroke else None, opacity=1, clip=None,
                     clip_out=[]) for s in shapes]


LINK_DEFAULTS = {"skin": "Skin+1", "eyeliner": "Cocoa+7", "whiteeye": "White+0", "subwhiteeye": "White+0",
                 "eyebrow": "Cocoa+4", "hair": "", "eyeball": "", "subeyeball": "Gem+2", "ribbon": "", "fur": ""}


def write_resources():
    for sub in ("LinkColor", "Icon", "art"):
        shutil.rmtree(os.path.join(RESOURCES, sub), ignore_errors=True)
    write_json(os.path.join(RESOURCES, "Palettes.json"), palette_json())
    eye = W.eyes("round")
    guides = {
        "skin": [W.HEAD.styled(fill=WHITE)],
        "hair": [W.blob(art.sym(W.FRONT_STYLES["straight"]), fill=WHITE)],
        "eyebrow": white(W.brows("bold")[1]["shapes"][:1]),
        "eyeliner": white(eye[2]["shapes"][:2]),
        "eyeball": [ellipse(0, 0, 0.38, 0.5, fill=WHITE), ellipse(0, 0, 0.17, 0.24, fill="#d8d0e0")],
        "subeyeball": [ellipse(0, 0, 0.38, 0.5, fill=WHITE), ellipse(0, 0, 0.17, 0.24, fill="#d8d0e0"),
                       circle(0.42, 0.42, 0.14, fill=WHITE)],
        "whiteeye": [ellipse(0, 0, 0.5, 0.62, fill=WHITE)],
        "subwhiteeye": [ellipse(0, 0, 0.5, 0.62, fill=WHITE), circle(0.5, 0.5, 0.14, fill=WHITE)],
        "ribbon": white(W.hair_bow()[0][0]["shapes"]),
        "fur": [circle(0, 0, 0.5, fill=WHITE)] + [circle(0.55 * dx, 0.6, 0.22, fill=WHITE) for dx in (-1, -0.35, 0.35, 1)],
    }
    for name, shapes in guides.items():
        pic = resource_picture("LinkColor/" + name, shapes)
        write_json(os.path.join(RESOURCES, "LinkColor", name + ".json"),
                   {"type": "LinkColor", "record": {"icon": pic, "defaultColor": LINK_DEFAULTS[name]}})

    def eyes_pic(left, right):
        return [ellipse(-0.6, 0, 0.45, 0.56, fill=WHITE, stroke=PLUM, width=0.06), ellipse(0.6, 0, 0.45, 0.56, fill=WHITE, stroke=PLUM, width=0.06),
                ellipse(-0.6, -0.05, 0.32, 0.42, fill=left), ellipse(0.6, -0.05, 0.32, 0.42, fill=right),
                circle(-0.7, 0.1, 0.09, fill=WHITE), circle(0.5, 0.1, 0.09, fill=WHITE)]

    odd = {"icon": resource_picture("LinkColor/odd_icon", eyes_pic("#9cc4f2", "#ffb3b3"), ICON, 0.15, TAB_BG),
           "turnOn": resource_picture("LinkColor/odd_on", eyes_pic("#9cc4f2", "#ffb3b3") + [
               circle(0.0, -0.95, 0.28, fill="#8fd9c0", stroke=PLUM, width=0.05)], BTN, 0.15, TAB_BG),
           "turnOff": resource_picture("LinkColor/odd_off", eyes_pic("#9cc4f2", "#9cc4f2") + [
               circle(0.0, -0.95, 0.28, fill="#d9d6de", stroke=PLUM, width=0.05)], BTN, 0.15, TAB_BG)}
    write_json(os.path.join(RESOURCES, "LinkColor", "OddEye.json"), {"type": "OddEye", "record": odd})

    frame = [poly([(-1, -0.8), (1, -0.8), (1, 0.8), (-1, 0.8)], fill="#bfe3ff", stroke=PLUM, width=0.08),
             blob([(-1, -0.8), (-0.4, 0.1), (0.1, -0.3), (0.5, 0.2), (1, -0.8)], fill="#a6e8c4"),
             circle(0.5, 0.45, 0.18, fill="#fff1a8")]
    balloon = [ellipse(0, 0.2, 0.6, 0.75, fill="#ff9ec0", stroke=PLUM, width=0.07),
               curve([(0, -0.55), (-0.15, -0.9), (0.05, -1.2)], width=0.05), ellipse(-0.2, 0.45, 0.12, 0.2, fill=WHITE)]
    spark = [poly(star_points(0, 0, 0.8, 0.3, 4), fill="#fff1a8", stroke=PLUM, width=0.06),
             poly(star_points(0.8, 0.7, 0.3, 0.12, 4), fill="#dccbff", stroke=PLUM, width=0.04)]
    scene = frame + [circle(-0.45, 0.45, 0.14, fill=WHITE)]
    bgicon = {"categoryIcon": resource_picture("Icon/bg_menu", scene + [poly(star_points(0.75, -0.55, 0.3, 0.12, 4), fill="#fff1a8", stroke=PLUM, width=0.04)], ICON, 0.2, TAB_BG),
              "bgIcon": resource_picture("Icon/bg_background", frame, ICON, 0.2, TAB_BG),
              "propsIcon": resource_picture("Icon/bg_props", balloon, ICON, 0.25, TAB_BG),
              "effectIcon": resource_picture("Icon/bg_effects", spark, ICON, 0.25, TAB_BG)}
    write_json(os.path.join(RESOURCES, "Icon", "BGIcon.json"), {"type": "BGIcon", "record": bgicon})


def main():
    global CONTENT
    args = sys.argv[1:]
    if not args or any(a not in ("--content", "--resources") and (i == 0 or args[i - 1] != "--content")
                       for i, a in enumerate(args)):
        sys.exit(__doc__)
    if "--content" in args:
        i = args.index("--content")
        if i + 1 >= len(args):
            sys.exit(__doc__)
        CONTENT = os.path.abspath(args[i + 1])
        # Rewritten whole, so a removed stage or item leaves nothing behind.
        shutil.rmtree(CONTENT, ignore_errors=True)
        write_catalogue()
        for slot, kinds in SHARED_BG.items():
            write_bg_folder(os.path.join(CONTENT, slot), slot, kinds, BG_PPU if slot == "bgasset" else PPU)
        for s in STAGES:
            write_stage(s)
    if "--resources" in args:
        write_resources()


if __name__ == "__main__":
    main()
