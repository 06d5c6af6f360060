"""Drawing helpers for the demo art: shapes in world units (y up), written out
as SVG pictures cropped to their bounds.

A picture is a list of shapes. Colour-layer and link-layer shapes are filled
with tones ("base", "shade", "dark", "light"), which become the greys the
four-tone shader reads (170, 85, 0, 255); the same shapes can be written with
real colours for the covers. Outline shapes use real colours directly.
"""
import copy
import math

PLUM = "#3b2a3f"
LINE = 0.045          # outline width in world units (about 6 px at 128 px per unit)
THIN = 0.032
GREY = {"base": "#aaaaaa", "shade": "#555555", "dark": "#000000", "light": "#ffffff"}


def fmt(v):
    s = "%.3f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class Shape:
    """One SVG element. `fill`/`stroke` are tones or '#rrggbb'; `clip` is a
    path (world units) the shape is clipped to; `clip_out` lists paths whose
    inside is cut away (the parts that lie in front of an outline)."""

    def __init__(self, d, bounds, fill=None, stroke=None, width=0.0, opacity=1.0, clip=None, cap="round",
                 clip_out=None):
        self.d, self.bounds = d, bounds
        self.fill, self.stroke, self.width, self.opacity, self.clip, self.cap = fill, stroke, width, opacity, clip, cap
        self.clip_out = clip_out or []

    def styled(self, **kw):
        s = copy.copy(self)
        for k, v in kw.items():
            setattr(s, k, v)
        return s

    def _mapped(self, fn_d, fn_b):
        s = copy.copy(self)
        s.d = fn_d(self.d)
        s.bounds = fn_b(self.bounds)
        s.clip = fn_d(self.clip) if self.clip else None
        s.clip_out = [fn_d(c) for c in self.clip_out]
        return s

    def moved(self, dx, dy):
        return self._mapped(lambda d: translate_d(d, dx, dy),
                            lambda b: (b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy))

    def mirrored(self):
        return self._mapped(mirror_d, lambda b: (-b[2], b[1], -b[0], b[3]))


def _map_points(d, fn):
    parts = d.replace(",", " ").split()
    res = []
    buf = []
    for p in parts:
        if p[0].isalpha():
            res.append(p)
        else:
            buf.append(float(p))
            if len(buf) == 2:
                x, y = fn(buf[0], buf[1])
                res.append(fmt(x) + "," + fmt(y))
                buf = []
    return " ".join(res)


def translate_d(d, dx, dy):
    return _map_points(d, lambda x, y: (x + dx, y + dy))


def mirror_d(d):
    return _map_points(d, lambda x, y: (-x, y))


def union(bounds_list):
    bl = [b for b in bounds_list if b]
    return (min(b[0] for b in bl), min(b[1] for b in bl), max(b[2] for b in bl), max(b[3] for b in bl))


# ---- primitives -------------------------------------------------------------

def ellipse_d(cx, cy, rx, ry):
    k = 0.5523
    return ("M %s,%s C %s,%s %s,%s %s,%s C %s,%s %s,%s %s,%s C %s,%s %s,%s %s,%s C %s,%s %s,%s %s,%s Z" %
            tuple(fmt(v) for v in (
                cx + rx, cy,
                cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry,
                cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy,
                cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry,
                cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy)))


def ellipse(cx, cy, rx, ry, **kw):
    return Shape(ellipse_d(cx, cy, rx, ry), (cx - rx, cy - ry, cx + rx, cy + ry), **kw)


def circle(cx, cy, r, **kw):
    return ellipse(cx, cy, r, r, **kw)


def smooth_d(points, closed=True, tension=0.5):
    """A Catmull-Rom curve through the points, as cubic Beziers."""
    n = len(points)
    pts = points
    segs = ["M %s,%s" % (fmt(pts[0][0]), fmt(pts[0][1]))]
    last = n if closed else n - 1
    for i in range(last):
        p0 = pts[(i - 1) % n] if closed or i > 0 else pts[0]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if closed or i + 2 < n else pts[n - 1]
        t = tension / 3.0 * 2
        c1 = (p1[0] + (p2[0] - p0[0]) * t / 2, p1[1] + (p2[1] - p0[1]) * t / 2)
        c2 = (p2[0] - (p3[0] - p1[0]) * t / 2, p2[1] - (p3[1] - p1[1]) * t / 2)
        segs.append("C %s,%s %s,%s %s,%s" % tuple(fmt(v) for v in (c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])))
    if closed:
        segs.append("Z")
    return " ".join(segs)


def pts_bounds(points, pad=0.0):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)


def blob(points, **kw):
    """A closed smooth shape through the points."""
    return Shape(smooth_d(points), pts_bounds(points, 0.12), **kw)


def poly(points, **kw):
    d = "M " + " L ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points) + " Z"
    return Shape(d, pts_bounds(points), **kw)


def curve(points, stroke=PLUM, width=LINE, **kw):
    """An open smooth stroke through the points."""
    return Shape(smooth_d(points, closed=False), pts_bounds(points, 0.1 + width), fill=None, stroke=stroke,
                 width=width, **kw)


def sym(points):
    """Points given for the right half (x >= 0), top to bottom; returns the
    closed outline of the whole, mirrored about x = 0."""
    right = list(points)
    left = [(-x, y) for x, y in reversed(points)]
    out = right + left
    # drop duplicate centre points
    res = []
    for p in out:
        if not res or abs(res[-1][0] - p[0]) > 1e-6 or abs(res[-1][1] - p[1]) > 1e-6:
            res.append(p)
    return res


def star_points(cx, cy, r1, r2, n=5, rot=90):
    out = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180.0 / n)
        r = r1 if i % 2 == 0 else r2
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def heart_points(cx, cy, s):
    out = []
    for i in range(24):
        t = 2 * math.pi * i / 24
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        out.append((cx + x * s / 17, cy + y * s / 17))
    return out


# ---- shading -----------------------------------------------------------------

def shaded(shape, dx=0.18, dy=0.12, base="base", shade="shade", light=None, light_shape=None):
    """A filled form in all four tones, the light coming from the upper left:
    the shape in `dark` (a thin shadow line along its lower right), covered
    by itself shifted a little up-left in `shade`, by itself shifted further
    in `base`, and a `light` rim along its upper left (the shape less itself
    shifted down-right), all clipped to the shape. `light_shape` adds a
    highlight of its own."""
    rim = 0.3
    out = [shape.styled(fill="dark", stroke=None, width=0)]
    out.append(shape.moved(-dx * rim, dy * rim).styled(fill=shade, stroke=None, width=0, clip=shape.d))
    out.append(shape.moved(-dx, dy).styled(fill=base, stroke=None, width=0, clip=shape.d))
    out.append(shape.styled(fill=light or "light", stroke=None, width=0,
                            clip_out=[shape.moved(dx * rim, -dy * rim).d]))
    if light_shape is not None:
        out.append(light_shape.styled(fill=light or "light", clip=shape.d))
    return out


def outline(shape, width=LINE, color=PLUM):
    return shape.styled(fill=None, stroke=color, width=width)


# ---- writing -------------------------------------------------------------------

def render_shapes(shapes, colors=None, ids=None):
    """SVG elements for the shapes; `colors` maps tones to real colours (grey
    tones when None)."""
    colors = colors or GREY
    ids = ids if ids is not None else [0]
    out = []

    def col(c):
        if c is None:
            return "none"
        return colors.get(c, c) if not c.startswith("#") else c

    for s in shapes:
        attrs = []
        attrs.append('fill="%s"' % col(s.fill))
        if s.stroke:
            attrs.append('stroke="%s" stroke-width="%s" stroke-linecap="%s" stroke-linejoin="round"' % (
                col(s.stroke), fmt(s.width), s.cap))
        if s.opacity != 1.0:
            attrs.append('opacity="%s"' % fmt(s.opacity))
        el = '<path d="%s" %s/>' % (s.d, " ".join(attrs))
        # One nested group per cut: an even-odd path cutting several
        # overlapping shapes at once would let their overlap show again.
        for cut in s.clip_out:
            ids[0] += 1
            cid = "c%d" % ids[0]
            big = "M -100,-100 L 100,-100 L 100,100 L -100,100 Z"
            out.append('<clipPath id="%s"><path clip-rule="evenodd" d="%s %s"/></clipPath><g clip-path="url(#%s)">' % (
                cid, big, cut, cid))
        if s.clip:
            ids[0] += 1
            cid = "c%d" % ids[0]
            out.append('<clipPath id="%s"><path d="%s"/></clipPath><g clip-path="url(#%s)">%s</g>' % (cid, s.clip, cid, el))
        else:
            out.append(el)
        out.append("</g>" * len(s.clip_out))
    return "".join(out)


def svg_document(body, box, width_px, height_px, background=None):
    x0, y0, x1, y1 = box
    # World y grows upwards; SVG y grows downwards: flip inside the view box.
    bg = '<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>' % (
        fmt(x0), fmt(-y1), fmt(x1 - x0), fmt(y1 - y0), background) if background else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%s %s %s %s">%s'
            '<g transform="scale(1,-1)">%s</g></svg>\n' % (
                width_px, height_px, fmt(x0), fmt(-y1), fmt(x1 - x0), fmt(y1 - y0), bg, body))


def crop_box(shapes, pad=0.06):
    b = union([s.bounds for s in shapes])
    w = max(max(s.width for s in shapes), 0)
    return (b[0] - pad - w, b[1] - pad - w, b[2] + pad + w, b[3] + pad + w)


def square_box(box, pad=0.12):
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    h = max(x1 - x0, y1 - y0) / 2 + pad
    return (cx - h, cy - h, cx + h, cy + h)
