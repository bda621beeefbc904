#!/usr/bin/env python3
"""Writes content/templates/levels.json from the level layouts below.

The levels are authored here, as short layouts, because a level in the content format is a few
thousand lines of boxes, colliders and event bindings that are the same for every level: the
floor is cut around its holes, the rails run along its sides, every cut prop scores through the
level's own LevelEvents. Edit a layout, run `python3 tools/make_levels.py`, commit both files.
`--check` exits 1 when the committed JSON is not what the layouts make (CI runs it).

Coordinates: metres, the hero starts at the origin and runs along +z; x is across the track.
Layers: 9 ground, 16 deadly rails and lava, 17 the abyss under everything, 15 the finish.
"""
import json
import math
import random
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "content" / "templates" / "levels.json"

GROUND, DEADLY, ABYSS = 9, 16, 17
START_Z = -5.0  # the floor starts behind the hero
# Burning ground kills from this far inside its visible edge: the hero's sensor reaches 0.6 m
# beyond its body, so a touch is a foot on the lava, not a graze of its rim.
LAVA_INSET = 0.6
# Drawn-only ground detail (kerbs, odd tiles) sits on a layer the walkable mesh and the colliders
# never read, so it changes nothing in play.
TRIM = 2
KERB_COLOR = [0.86, 0.84, 0.8]
TILE_SHADES = ([0.8, 0.8, 0.78], [0.9, 0.86, 0.76])
ARROW_COLOR = [0.97, 0.95, 0.88]


def r3(v):
    return [round(float(c), 3) for c in v]


class Level:
    """One level template under construction."""

    def __init__(self, name, length, width=12.0, boss=False, rails=True, seed=0, main_to=None):
        self.name, self.length, self.width, self.is_boss, self.rails = name, length, width, boss, rails
        self.rand = random.Random(seed or zlib.crc32(name.encode()))
        self.platforms = []  # (x0, x1, z0, z1): walkable rectangles
        self.holes = []  # (x0, x1, z0, z1, kind): cut out of the platforms; kind "gap" or "lava"
        self.bridges = []  # (x, z0, z1, width): narrow walkways over gaps
        self.ramps = []  # (cx, cz, yaw, length, width): diagonal ground between two platforms
        self.props, self.enemies, self.scenery = [], [], []
        self.counts = {}
        self.finish_x = 0.0
        self.platform(-width / 2, width / 2, START_Z, length + 6 if main_to is None else main_to, rails)

    # --- layout -----------------------------------------------------------------------------

    def platform(self, x0, x1, z0, z1, rails=True):
        """A walkable rectangle; with rails, deadly rails run along its two long sides."""
        self.platforms.append((x0, x1, z0, z1, rails))
        return self

    def ramp(self, a, b, width):
        """Ground running diagonally from point a to point b (x, z), one metre into the ground
        at both ends so the walkway has no seam."""
        dx, dz = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dz) + 2
        self.ramps.append(((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, math.degrees(math.atan2(dx, dz)), length, width))
        return self

    def gap(self, x0, x1, z0, z1):
        self.holes.append((x0, x1, z0, z1, "gap"))
        return self

    def lava(self, x0, x1, z0, z1):
        self.holes.append((x0, x1, z0, z1, "lava"))
        return self

    def bridge(self, x, z0, z1, width=2.5):
        """A walkway across a gap that runs the whole width of the track from z0 to z1."""
        self.gap(-self.width / 2 - 0.01, self.width / 2 + 0.01, z0, z1)
        self.bridges.append((x, z0, z1, width))
        return self

    def _name(self, base):
        n = self.counts.get(base, 0)
        self.counts[base] = n + 1
        return f"{base}{n}"

    def _slice_binding(self, extra=None, first=None):
        """The prop's cut event, scoring through the level; `first` are bindings of the prop's
        own that must stay ahead of the score (the list replaces the template's)."""
        c = {"type": "ObjectSliceEvent"}
        if extra:
            c.update(extra)
        c["onSliced"] = list(first or []) + [
            {"target": {"ref": self.name}, "component": "LevelEvents", "op": "IncreaseScore", "arg": 0}]
        return c

    def _t(self, base, template, pos, rot=None, comps=None, into=None):
        o = {"name": self._name(base), "template": template, "position": r3(pos)}
        if rot is not None:
            o["rotation"] = r3(rot)
        if comps:
            o["components"] = comps
        (self.props if into is None else into).append(o)
        self.last = o
        return self

    # props that cut and score
    def crate(self, x, z):
        return self._t("Crate", "SliceCrate", (x, 0.7, z), comps=[self._slice_binding()])

    def barrel(self, x, z):
        return self._t("Barrel", "SliceBarrel", (x, 0.8, z), comps=[self._slice_binding()])

    def post(self, x, z):
        return self._t("Post", "SlicePillar", (x, 1.6, z), comps=[self._slice_binding()])

    def explosive(self, x, z):
        name = f"Explosive{self.counts.get('Explosive', 0)}"
        blow = {"target": {"ref": f"{self.name}/Props/{name}"}, "component": "ExplodeEvent", "op": "Explode"}
        return self._t("Explosive", "ExplosiveBarrel", (x, 0.6, z), comps=[self._slice_binding(first=[blow])])

    def grass(self, x0, x1, z0, z1, step=1.2):
        """A field of grass tufts on a jittered grid."""
        z = z0
        while z <= z1 + 1e-6:
            x = x0
            while x <= x1 + 1e-6:
                jx, jz = self.rand.uniform(-0.3, 0.3), self.rand.uniform(-0.3, 0.3)
                self._t("Grass", "Grass", (x + jx, 0.5, z + jz), comps=[self._slice_binding({"isGrass": True})])
                x += step
            z += step
        return self

    # obstacles
    def wall(self, x, z, w=3.0, h=1.0, d=1.0, mat="WorldTex1"):
        return self._box("Wall", (x, h / 2, z), (w, h, d), mat)

    def pillar(self, x, z, size=1.6, h=3.0):
        return self._box("Pillar", (x, h / 2, z), (size, h, size), "WorldTex2")

    def _box(self, base, pos, size, mat, layer=None, collider=True, into=None, rot=None):
        o = {"name": self._name(base)}
        if layer is not None:
            o["layer"] = layer
        o["position"] = r3(pos)
        if rot is not None:
            o["rotation"] = r3(rot)
        comps = [{"type": "MeshRenderer", "model": "box", "size": r3(size)}]
        if isinstance(mat, str):
            comps[0]["material"] = mat
        else:
            comps[0]["color"] = r3(mat)
        if collider:
            comps.append({"type": "BoxCollider", "size": r3(size)})
        o["components"] = comps
        (self.props if into is None else into).append(o)
        return self

    def spinner(self, x, z, speed=None):
        comps = [{"type": "YRotation", "rotationSpeed": speed}] if speed else None
        return self._t("Spinner", "Spinner", (x, 0, z), comps=comps)

    def slider(self, x, z, lo=-3.0, hi=3.0, duration=None):
        c = {"type": "XMove", "minX": lo, "maxX": hi}
        if duration:
            c["moveDuration"] = duration
        return self._t("Slider", "Slider", (x, 0, z), comps=[c])

    def turn(self, z, angle, x=0.0):
        """The camera swings to `angle` degrees of heading once the hero crosses z."""
        self._t("TurnZone", "RotationZone", (x, 0, z))
        # The zone brings its own "Rotation" child; the level sets that one's heading (a second
        # child of the same name would be ignored by the camera event, which reads the first).
        self.last["edit"] = [{"name": "Rotation", "rotation": [0, angle, 0]}]
        return self

    # vehicles and guns
    def car(self, x, z, facing=180):
        return self._t("Car", "CarWithRider", (x, 0.5, z), rot=(0, facing, 0))

    def block(self, x, z):
        return self._t("Block", "BigCubeWithRider", (x, 0, z))

    def turret(self, x, z, facing=180):
        return self._t("Turret", "Turret", (x, 0, z), rot=(0, facing, 0))

    def tank(self, x, z, facing=180):
        return self._t("Tank", "Tank", (x, 0, z), rot=(0, facing, 0))

    def heli(self, x, z, height=4.0, facing=180):
        return self._t("Helicopter", "Helicopter", (x, height, z), rot=(0, facing, 0))

    # people
    def enemy(self, kind, x, z, facing=180):
        tmpl = {"chaser": "EnemyChaser", "shooter": "EnemyShooter", "thrower": "EnemyThrower",
                "flinger": "EnemyFlinger"}[kind]
        return self._t(kind.capitalize(), tmpl, (x, 0, z), rot=(0, facing, 0), into=self.enemies)

    def spawner(self, kind, x, z):
        tmpl = {"chaser": "EnemyChaser", "shooter": "EnemyShooter", "thrower": "EnemyThrower",
                "flinger": "EnemyFlinger"}[kind]
        return self._t("Spawner", "EnemySpawner", (x, 0, z),
                       comps=[{"type": "EnemySpawner", "enemyPrefab": {"template": tmpl}}], into=self.enemies)

    def boss(self, x, z):
        self._t("Boss", "EnemyBoss", (x, 0, z), rot=(0, 180, 0), into=self.enemies)
        o = self.last
        o["components"] = [{"type": "EnemyCameraFocusView",
                            "enemyView": {"ref": f"{self.name}/Enemies/{o['name']}", "component": "EnemyView"}}]
        return self

    def finish_at(self, x):
        self.finish_x = x
        return self

    # scenery outside the track: no colliders, nothing to cut, only to look at
    def rock(self, x, z, s=2.0, h=None):
        # A unit box scaled, so every rock of every level shares one mesh.
        h = h or s * self.rand.uniform(0.6, 1.4)
        o = {"name": self._name("Rock"), "position": r3((x, h / 2 - 0.4, z)),
             "rotation": r3((0, self.rand.uniform(0, 90), 0)), "scale": r3((s, h, s * self.rand.uniform(0.8, 1.3))),
             "components": [{"type": "MeshRenderer", "model": "box", "size": [1, 1, 1], "material": "WorldTex2"}]}
        self.scenery.append(o)
        return self

    def tree(self, x, z, h=None):
        h = h or self.rand.uniform(2.5, 4.0)
        trunk = {"name": self._name("Tree"), "position": r3((x, -0.5, z)), "children": [
            {"name": "Trunk", "position": r3((0, h * 0.25, 0)), "scale": r3((1, h * 0.5, 1)),
             "components": [{"type": "MeshRenderer", "model": "cylinder", "size": [0.4, 1, 0.4],
                             "color": [0.45, 0.3, 0.2], "segments": 6}]},
            {"name": "Crown", "position": r3((0, h * 0.7, 0)), "scale": r3((h * 0.55,) * 3),
             "components": [{"type": "MeshRenderer", "model": "sphere", "size": [1, 1, 1], "material": "World",
                             "segments": 7}]},
        ]}
        self.scenery.append(trunk)
        return self

    def _clear_of_track(self, x, z, margin):
        for (x0, x1, z0, z1, _r) in self.platforms:
            if x0 - margin < x < x1 + margin and z0 - margin < z < z1 + margin:
                return False
        for (cx, cz, yaw, length, w) in self.ramps:
            a = math.radians(yaw)
            dx, dz = x - cx, z - cz
            along = dx * math.sin(a) + dz * math.cos(a)
            across = dx * math.cos(a) - dz * math.sin(a)
            if abs(along) < length / 2 + margin and abs(across) < w / 2 + margin:
                return False
        return True

    def dress(self, density=1.0):
        """Rocks and trees beside the track, out of reach: never on a platform or a ramp."""
        xs = [x for (x0, x1, _z0, _z1, _r) in self.platforms for x in (x0, x1)]
        lo, hi = min(xs) - 8, max(xs) + 8
        z = START_Z
        while z < self.length + 12:
            for _ in range(int(round((hi - lo) / 6))):
                if self.rand.random() >= 0.35 * density:
                    continue
                x, zz = self.rand.uniform(lo, hi), z + self.rand.uniform(-2, 2)
                if not self._clear_of_track(x, zz, 2.5):
                    continue
                if self.rand.random() < 0.5:
                    self.tree(x, zz)
                else:
                    self.rock(x, zz, s=self.rand.uniform(1.5, 3.5))
            z += 5
        return self

    # --- output -----------------------------------------------------------------------------

    def _floor(self):
        """The platforms minus the holes, as boxes: cut into bands along z at every hole edge,
        then across each band around the holes that cover it."""
        out = []
        for (px0, px1, pz0, pz1, _rails) in self.platforms:
            cuts = {pz0, pz1}
            for (hx0, hx1, hz0, hz1, _k) in self.holes:
                if hz1 > pz0 and hz0 < pz1:
                    cuts.update((max(hz0, pz0), min(hz1, pz1)))
            zs = sorted(cuts)
            for za, zb in zip(zs, zs[1:]):
                if zb - za < 1e-3:
                    continue
                mid = (za + zb) / 2
                spans = [(px0, px1)]
                for (hx0, hx1, hz0, hz1, _k) in self.holes:
                    if not (hz0 <= mid <= hz1):
                        continue
                    nxt = []
                    for (a, b) in spans:
                        if hx1 <= a or hx0 >= b:
                            nxt.append((a, b))
                            continue
                        if hx0 > a:
                            nxt.append((a, hx0))
                        if hx1 < b:
                            nxt.append((hx1, b))
                    spans = nxt
                for (a, b) in spans:
                    if b - a > 1e-3:
                        out.append(((a + b) / 2, (za + zb) / 2, b - a, zb - za))
        return out

    @staticmethod
    def _surface(name, layer, pos, size, look, collider, rot=None):
        """A piece of ground: the collider on the object, the drawing on a child "Surface". The
        camera's see-through check skips colliders without a renderer, so the floor under a
        close camera (the boss introduction, the game-over zoom) stays solid."""
        drawn = {"type": "MeshRenderer", "model": "box", "size": r3(size)}
        if isinstance(look, str):
            drawn["material"] = look
        else:
            drawn["color"] = look
        o = {"name": name, "layer": layer, "position": r3(pos)}
        if rot is not None:
            o["rotation"] = r3(rot)
        o["components"] = [collider]
        o["children"] = [{"name": "Surface", "layer": layer, "components": [drawn]}]
        return o

    # --- ground detail: drawn only (no colliders, off the walkable layers) -------------------

    def _walkable_at(self, x, z, pieces):
        """True where some floor piece, bridge or ramp lies under (x, z)."""
        for (cx, cz, w, d) in pieces:
            if abs(x - cx) < w / 2 and abs(z - cz) < d / 2:
                return True
        for (bx, z0, z1, w) in self.bridges:
            if abs(x - bx) < w / 2 and z0 < z < z1:
                return True
        for (cx, cz, yaw, length, w) in self.ramps:
            a = math.radians(yaw)
            dx, dz = x - cx, z - cz
            if abs(dx * math.sin(a) + dz * math.cos(a)) < length / 2 and abs(dx * math.cos(a) - dz * math.sin(a)) < w / 2:
                return True
        return False

    def _trims(self, piece, pieces):
        """A stone kerb along every edge of a floor piece that drops into a hole, the lava or the
        void (not where it meets more floor), and a few paving tiles of another shade set into
        its tile grid, so a long walkway reads as laid stone and its edges as edges. Unit boxes
        scaled and a handful of shared looks: every level draws them in two batches, and they cast
        no shadow (too flat to show one, and each would cost the shadow pass a draw)."""
        cx, cz, w, d = piece
        out = []
        step, probe = 0.5, 0.08
        # (start point, direction along the edge, outward normal, length)
        edges = [((cx - w / 2, cz - d / 2), (0, 1), (-1, 0), d), ((cx + w / 2, cz - d / 2), (0, 1), (1, 0), d),
                 ((cx - w / 2, cz - d / 2), (1, 0), (0, -1), w), ((cx - w / 2, cz + d / 2), (1, 0), (0, 1), w)]
        for (sx, sz), (ax, az), (nx, nz), length in edges:
            n = max(1, int(round(length / step)))
            open_ = [not self._walkable_at(sx + ax * (k + 0.5) * length / n + nx * probe,
                                           sz + az * (k + 0.5) * length / n + nz * probe, pieces) for k in range(n)]
            k = 0
            while k < n:
                if not open_[k]:
                    k += 1
                    continue
                j = k
                while j < n and open_[j]:
                    j += 1
                # Both ends run on past the edge by the lip, so corners close and no end face lies in
                # the plane of a rail's or a slab's end (coplanar faces of two colours flicker).
                a, b = k * length / n - 0.065, j * length / n + 0.065
                mid = (a + b) / 2
                # 0.22 m wide, 0.16 on the floor and 0.06 over its side, 6 cm proud of the walkway
                # and down the whole side of the slab
                px = sx + ax * mid + nx * (-0.05) - cx
                pz = sz + az * mid + nz * (-0.05) - cz
                size = (b - a, 1.11, 0.22) if ax else (0.22, 1.11, b - a)
                out.append({"name": "Kerb", "layer": TRIM, "position": r3((px, 0.005, pz)), "scale": r3(size),
                            "components": [{"type": "MeshRenderer", "model": "box", "size": [1, 1, 1],
                                            "color": KERB_COLOR, "castShadows": False}]})
                k = j
        # Odd paving tiles: whole 1 m tiles of the floor's own grid (its texture starts at the
        # piece's corner), clear of the kerbs.
        x0, z0 = cx - w / 2, cz - d / 2
        # Their own generator, so the odd tiles never move the level's scenery or people.
        rand = random.Random(zlib.crc32(f"{self.name}/{cx:.2f},{cz:.2f}".encode()))
        cells = [(i, j) for i in range(int(w)) for j in range(int(d))]
        for (i, j) in cells:
            if rand.random() >= 0.025:
                continue
            tx, tz = x0 + i + 0.5, z0 + j + 0.5
            if tx - 0.5 < x0 + 0.3 or tx + 0.5 > x0 + w - 0.3 or tz - 0.5 < z0 + 0.3 or tz + 0.5 > z0 + d - 0.3:
                continue
            shade = TILE_SHADES[rand.randrange(len(TILE_SHADES))]
            out.append({"name": "Tile", "layer": TRIM, "position": r3((tx - cx, 0.505, tz - cz)),
                        "components": [{"type": "MeshRenderer", "model": "box", "size": [1, 0.01, 1],
                                        "color": shade, "material": "World", "castShadows": False}]})
        return out

    def _markings(self, piece, pieces):
        """Painted double chevrons down the middle of the run every 24 m, pointing the way: flat
        drawn-only strips (one shared mesh) on the floor piece under them, never over a hole."""
        cx, cz, w, d = piece
        out = []
        if w < 4:
            return out
        z = 12.0
        while z < self.length - 8:
            if cz - d / 2 + 1.5 < z < cz + d / 2 - 0.5:
                x = cx
                ends = [(x, z), (x - 0.9, z - 1.6), (x + 0.9, z - 1.6)]
                if all(self._walkable_at(px, pz, pieces) for px, pz in ends):
                    for k, back in enumerate((0.0, 0.7)):
                        for side, yaw in ((-1, 45), (1, -45)):
                            out.append({"name": "Arrow", "layer": TRIM,
                                        "position": r3((x + side * 0.42 - cx, 0.508, z - back - 0.42 - cz)),
                                        "rotation": [0, yaw, 0],
                                        "components": [{"type": "MeshRenderer", "model": "box", "size": [0.24, 0.012, 1.2],
                                                        "color": ARROW_COLOR, "castShadows": False}]})
            z += 24.0
        return out

    def build(self):
        kids = []
        pieces = self._floor()
        for i, (cx, cz, w, d) in enumerate(pieces):
            ground = self._surface(f"Ground{i}", GROUND, (cx, -0.5, cz), (w, 1, d), "World",
                                   {"type": "BoxCollider", "size": r3((w, 1, d))})
            ground["children"] += self._trims((cx, cz, w, d), pieces) + self._markings((cx, cz, w, d), pieces)
            kids.append(ground)
        for i, (x, z0, z1, w) in enumerate(self.bridges):
            d = z1 - z0
            kids.append(self._surface(f"Bridge{i}", GROUND, (x, -0.25, (z0 + z1) / 2), (w, 0.5, d), "WorldTex1",
                                      {"type": "BoxCollider", "size": r3((w, 0.5, d))}))
        for i, (cx, cz, yaw, length, w) in enumerate(self.ramps):
            kids.append(self._surface(f"Ramp{i}", GROUND, (cx, -0.5, cz), (w, 1, length), "World",
                                      {"type": "BoxCollider", "size": r3((w, 1, length))}, rot=(0, yaw, 0)))
        for i, (x0, x1, z0, z1, kind) in enumerate(h for h in self.holes if h[4] == "lava"):
            w, d = x1 - x0, z1 - z0
            # "Lava" (scene 0) is unlit, cracked and pulses: it reads as burning from afar.
            kids.append(self._surface(f"Lava{i}", DEADLY, ((x0 + x1) / 2, -0.15, (z0 + z1) / 2), (w, 0.2, d),
                                      "Lava",
                                      {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.4, 0],
                                       "size": r3((w - 2 * LAVA_INSET, 0.8, d - 2 * LAVA_INSET))}))
        z_mid = (START_Z + self.length + 6) / 2
        full = self.length + 6 - START_Z
        rail = 0
        for (px0, px1, pz0, pz1, rails) in self.platforms:
            if not rails:
                continue
            for x in (px0 - 0.5, px1 + 0.5):
                name = ("EdgeLeft", "EdgeRight")[rail % 2] + ("" if rail < 2 else str(rail // 2))
                rail += 1
                kids.append(self._surface(name, DEADLY, (x, 0, (pz0 + pz1) / 2), (1, 0.3, pz1 - pz0), "DeadlyGround",
                                          {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.5, 0],
                                           "size": r3((1, 2, pz1 - pz0))}))
        kids.append({"name": "Abyss", "layer": ABYSS, "position": r3((0, -8, z_mid)), "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": r3((self.width + 120, 1, full + 60))}]})
        kids.append({"name": "Finish", "template": "FinishSpot", "position": r3((self.finish_x, 0, self.length))})
        kids.append({"name": "FallCheck", "template": "FallCheck"})
        kids.append({"name": "Props", "children": self.props})
        kids.append({"name": "Enemies", "children": self.enemies})
        if self.scenery:
            kids.append({"name": "Scenery", "children": self.scenery})
        return {"name": self.name, "components": [{"type": "LevelEvents"}], "children": kids}


# ---------------------------------------------------------------------------------------------
# The levels, in the order a player meets them: level n is the n-th entry. Every fourth level is
# a boss level, so the layouts at 4, 8, 12, 16 and 20 are the boss levels Boss1..Boss5 (boss
# number k is level 4k): each brings in its level's idea and ends in an arena with its boss
# (`boss_finale`). The ordinary templates Level1..Level19 are the others, each met at its own
# number. A level is won at its finish or once its kills reach the target (level n: n + 3
# people, at most 20; cars and blocks carry one each, a door makes one). Each layout develops
# its idea in three stretches and keeps fewer people than the target before the last one, so
# the target and the finish come together; a boss level keeps fewer than the target before its
# boss, so the boss is always met.
#
# The level controller's lists (scene 0's Hub) follow from this: `levels` holds Level1..Level19
# by number, its entries on boss numbers (4, 8, 12, 16) repeat the level before them, since the
# game reads them only in the random draw once the player is past the authored levels;
# `bosslevels` holds Boss1..Boss5 at their numbers, and its entry 0, read only by the draw, is
# Boss5 again.
# ---------------------------------------------------------------------------------------------

def levels():
    out = []

    def people(L, points, kind="chaser"):
        for x, z in points:
            L.enemy(kind, x, z)
        return L

    # 1: learn to run and throw. Crates to cut, one straight ahead, and one person at the end of a
    # wide, safe road.
    L = Level("Level1", 40, width=12)
    L.crate(-2, 10).crate(0, 14).crate(2, 18).crate(-1.5, 26)
    L.grass(-4.5, -3, 6, 12).grass(3, 4.5, 14, 20)
    L.enemy("chaser", 0.5, 32)
    L.dress()
    out.append(L)

    # 2: a few more people, and props to cut on the way: first props and one person, then low
    # walls to run past, then a group at the end.
    L = Level("Level2", 80)
    L.crate(-2, 9).crate(2.5, 17).barrel(-1, 24).grass(-5, -3, 4, 10).grass(3, 5, 20, 26)
    L.enemy("chaser", 1, 22)
    L.wall(-3.5, 34).wall(3.5, 46).crate(2, 38).crate(-2, 50).barrel(1.5, 54)
    people(L, ((-2, 42), (2, 52), (-1, 58)))
    L.grass(3, 5, 62, 68)
    people(L, ((1, 68), (-2, 74), (2, 78), (0, 84)))
    L.dress()
    out.append(L)

    # 3: people with guns behind low walls. First a person running out from behind a wall and a
    # gun behind another, then walls with props between them and one gun, then walls on both
    # sides with guns behind them and people running in between.
    L = Level("Level3", 150)
    L.wall(-3, 14, w=4).wall(3, 26, w=4).wall(-2.5, 38, w=5)
    L.enemy("chaser", -3, 17).enemy("shooter", -2.5, 40)
    L.crate(0, 8).crate(-4, 32).post(4, 20)
    L.wall(3, 56, w=4).wall(-3, 68, w=4).wall(2.5, 80, w=5).wall(-2.5, 92, w=5)
    L.enemy("shooter", 3, 58)
    L.post(-4, 62).barrel(4, 74).crate(0, 86).crate(-4, 98)
    L.wall(-3, 112, w=4).wall(3, 112, w=4).wall(-3.5, 130, w=4).wall(3.5, 130, w=4)
    L.enemy("shooter", -3, 114).enemy("shooter", 3, 115).enemy("shooter", 3.5, 133)
    people(L, ((0, 124), (1, 140), (-1, 146), (0, 152)))
    L.post(4, 122)
    L.grass(-5, 5, 142, 144, step=1.4)
    L.dress()
    out.append(L)

    # 4 (boss 1): a meadow of grass and spinning arms: grass first, then a spinner in the grass, then
    # spinners close together and faster.
    L = Level("Boss1", 155, boss=True)
    L.grass(-5, 5, 6, 14, step=1.5).grass(-5, -2, 24, 32, step=1.5)
    people(L, ((-3, 16), (3, 22), (0, 28), (-2, 36)))
    L.crate(3.5, 10).crate(3.5, 30)
    L.spinner(-2.5, 48).grass(-5, 5, 56, 62, step=1.5).spinner(2.5, 70)
    people(L, ((-3, 45), (3, 52), (0, 58), (-3, 66), (3, 74), (0, 80)))
    L.crate(-3.5, 60).barrel(3.5, 84)
    L.spinner(-2.5, 106, 120).spinner(2.5, 118, 120).grass(-5, 5, 122, 126, step=1.5).spinner(-2, 134, 140)
    people(L, ((2, 104), (-3, 112), (3, 120), (0, 128), (-3, 136), (3, 140), (0, 144), (-2, 150), (2, 154),
                (0, 158)))
    boss_finale(L, 4)
    L.dress(1.3)
    out.append(L)

    # 5: a car comes with its driver; holes at the sides of the road. First the holes alone,
    # then a car between holes past low walls, then two cars on a road narrowed from both sides.
    L = Level("Level5", 165)
    L.gap(-6.01, -2.5, 18, 26).gap(2.5, 6.01, 36, 44)
    people(L, ((3, 14), (-3, 34)))
    L.crate(-3, 10).barrel(4, 30)
    L.car(0, 74).wall(-3.5, 58).wall(3.5, 82)
    L.gap(-6.01, -2.5, 64, 72).gap(2.5, 6.01, 88, 96)
    people(L, ((2, 62), (-2, 86)))
    L.crate(3, 66).grass(-5, -3, 76, 84)
    L.gap(-6.01, -2.5, 122, 130).gap(2.5, 6.01, 122, 130).gap(-6.01, -2.5, 142, 150)
    L.car(0, 136).car(1.5, 158)
    people(L, ((3, 148), (-2, 156), (0, 164)))
    L.barrel(-1, 118)
    L.dress()
    out.append(L)

    # 6: a turret covers the road; walls to run behind. First walls and people, then one turret
    # with walls to hide behind, then two turrets with people between the walls.
    L = Level("Level6", 165)
    L.wall(-2, 15, w=5, h=1.2).wall(2.5, 27, w=5, h=1.2).wall(-2, 38, w=5, h=1.2)
    people(L, ((2, 12), (3, 32), (-1, 42)))
    L.crate(0, 8).post(-4, 24)
    L.turret(4, 88).wall(-2, 60, w=5, h=1.2).wall(2.5, 72, w=5, h=1.2).wall(-2, 82, w=5, h=1.2)
    L.enemy("shooter", -4, 66).enemy("chaser", 2, 58)
    L.explosive(-3.5, 92).crate(0, 52)
    L.turret(4, 150).turret(-4, 166)
    L.wall(-2, 118, w=5, h=1.2).wall(2.5, 130, w=5, h=1.2).wall(-2, 142, w=5, h=1.2)
    people(L, ((2, 120), (3, 136), (-1, 148), (2, 156), (0, 164)))
    L.enemy("shooter", 0, 152)
    L.explosive(3.5, 144).post(-4, 126)
    L.dress()
    out.append(L)

    # 7: burning ground and people who throw. First patches at the sides, then patches from
    # either side with throwers behind them, then a road burning on both sides and more throwers.
    L = Level("Level7", 172)
    L.lava(-6.01, -2, 14, 20).lava(2, 6.01, 28, 34)
    people(L, ((3, 10), (-3, 25)))
    L.crate(3, 17).crate(-3, 31)
    L.lava(-6.01, 0.5, 54, 60).lava(-0.5, 6.01, 68, 74).lava(-6.01, 0.5, 84, 90)
    L.enemy("thrower", 4, 62).enemy("thrower", -4, 78)
    people(L, ((3, 50), (-3, 66)))
    L.barrel(-3, 71)
    L.lava(-6.01, -1.5, 122, 128).lava(1.5, 6.01, 122, 128).lava(-6.01, -1.5, 140, 146).lava(1.5, 6.01, 140, 146)
    L.enemy("thrower", 0, 134).enemy("thrower", 3, 152)
    people(L, ((0, 118), (-2, 136), (2, 158), (0, 164), (-2, 170)))
    L.barrel(0, 125).crate(0, 143)
    L.dress()
    out.append(L)

    # 8 (boss 2): gates that slide and people who throw on the run. First slow gates, then faster gates
    # past low walls with throwers, then the fastest gates one after another.
    L = Level("Boss2", 165, boss=True)
    L.grass(-5, 5, 5, 8, step=1.3)
    L.slider(0, 18, -3.5, 3.5).slider(0, 38, -3.5, 3.5)
    people(L, ((-3, 12), (3, 24), (-3, 32), (2, 44), (-1, 50)))
    L.slider(0, 64, -3.5, 3.5, 0.7).slider(0, 84, -3.5, 3.5, 0.6)
    L.wall(-2, 72, w=5).wall(2, 92, w=5)
    people(L, ((2, 70), (-2, 90), (0, 100)), "flinger")
    people(L, ((-3, 60), (3, 76), (-3, 96), (2, 104)))
    L.slider(0, 120, -3.5, 3.5, 0.45).slider(0, 134, -3.5, 3.5, 0.45).slider(0, 150, -3.5, 3.5, 0.4)
    people(L, ((2, 126), (-2, 142), (1, 158)), "flinger")
    people(L, ((-3, 116), (3, 130), (-3, 146), (3, 154), (0, 162), (-2, 166)))
    L.grass(-5, -3, 124, 128, step=1.3)
    boss_finale(L, 8)
    L.dress()
    out.append(L)

    # 9: narrow bridges over the drop, guns on the far side. First a wide bridge, then a
    # narrower one off to the right with guns waiting beyond it, then the narrowest, off to the
    # left, under fire from both sides.
    L = Level("Level9", 170)
    L.bridge(0, 22, 30, width=4.5)
    people(L, ((2, 12), (0, 36)))
    L.crate(-3, 8).crate(3, 8).grass(-5, 5, 44, 47)
    L.bridge(1.5, 66, 78, width=3)
    L.enemy("shooter", -3, 84).enemy("shooter", 3, 88)
    people(L, ((2, 58), (0, 82), (-3, 92)))
    L.post(-4, 80).post(4, 80)
    L.bridge(-1.5, 118, 130, width=2.5)
    L.enemy("shooter", -3, 136).enemy("shooter", 3, 140).enemy("shooter", 0, 160)
    people(L, ((-2, 110), (0, 134), (-3, 148), (3, 152), (0, 166)))
    L.post(-4, 132).post(4, 132).grass(-5, 5, 144, 147)
    L.dress()
    out.append(L)

    # 10: a tank, blocks with riders, barrels that blow up. First barrels and a block, then
    # blocks among barrels with a gun beside them between low walls across the middle, then the
    # tank at the end of a barrel field.
    L = Level("Level10", 180)
    L.block(-3, 26).explosive(-2, 34).explosive(2, 35)
    people(L, ((3, 14), (2, 40)))
    L.crate(-4, 10).post(4, 18)
    L.wall(0, 52, w=5).block(-3, 62).block(3, 80).explosive(0, 70).explosive(-2, 88).explosive(2, 89)
    L.wall(0, 100, w=5)
    L.enemy("shooter", 4, 84)
    people(L, ((-3, 74),))
    L.tank(0, 176).block(-3, 120).block(3, 136)
    L.explosive(-2, 112).explosive(2, 113).explosive(0, 128).explosive(-2, 148).explosive(2, 149)
    L.enemy("shooter", -4, 140)
    people(L, ((-3, 132), (3, 144), (0, 156), (-2, 164), (2, 172), (0, 180)))
    L.dress()
    out.append(L)

    # 11: a long first road past burning ground, then the road swings right, down a slope,
    # onto a second road with throwers and a door, and gates at its far end.
    L = Level("Level11", 185, main_to=80, rails=False)
    L.ramp((0, 78), (10, 96), 7).platform(4, 16, 94, 191, rails=False).finish_at(10)
    L.turn(75, 29).turn(98, 0, x=10)
    L.lava(-6.01, -1.5, 18, 26).lava(1.5, 6.01, 40, 48).lava(-6.01, -1.5, 58, 66)
    people(L, ((-2, 12), (2, 22), (-2, 36), (3, 54), (-2, 70)))
    for z in range(6, 16, 4):
        L.crate(-4, z)
    L.lava(11.5, 16.01, 104, 110).lava(3.99, 8.5, 120, 126)
    L.enemy("thrower", 14, 100).spawner("chaser", 10, 112)
    people(L, ((5, 88), (8, 94), (9, 118), (12, 130)))
    L.grass(5, 8, 104, 110)
    L.slider(10, 150, 5.5, 14.5).slider(10, 168, 5.5, 14.5, 0.6)
    L.lava(3.99, 8, 156, 162).lava(12, 16.01, 156, 162)
    L.enemy("thrower", 13, 166).enemy("thrower", 6, 176)
    people(L, ((8, 142), (12, 148), (10, 164), (7, 172), (12, 180), (10, 188)))
    L.crate(12, 138)
    L.dress()
    out.append(L)

    # 12 (boss 3): helicopters over a field. First the field and its people, then one helicopter over
    # the grass with a gun behind pillars, then two helicopters together.
    L = Level("Boss3", 190, boss=True)
    L.grass(-5, 5, 14, 24, step=1.6)
    people(L, ((0, 12), (-3, 20), (3, 28), (-2, 36), (2, 42)))
    L.heli(0, 86, height=5).pillar(0, 66, 2.4).pillar(0, 80, 2.4).grass(-5, 5, 70, 76, step=1.6)
    L.enemy("shooter", 4, 74)
    people(L, ((-3, 58), (3, 64), (0, 72), (-3, 84), (2, 92), (-1, 100)))
    L.heli(-3, 150, height=5).heli(3, 166, height=5).pillar(0, 132, 2.4).pillar(0, 146, 2.4)
    L.enemy("shooter", -4, 140)
    people(L, ((0, 120), (-3, 126), (3, 134), (-2, 142), (2, 152), (-3, 158), (3, 164), (0, 172), (-2, 180),
                (2, 186), (0, 192)))
    boss_finale(L, 12)
    L.dress()
    out.append(L)

    # 13: a floor full of holes and spinning arms between them. First holes only, then holes
    # with spinners and flingers, then holes close together and faster arms.
    L = Level("Level13", 195, width=11)
    for z0, xs in ((12, (-5.51, -1.5)), (24, (1.5, 5.51)), (36, (-1.5, 1.5))):
        L.gap(xs[0], xs[1], z0, z0 + 5)
    people(L, ((2, 10), (-3, 22), (3, 32), (0, 46)))
    L.crate(-3, 8).barrel(3, 18)
    for z0, xs in ((62, (-5.51, -2)), (62, (2, 5.51)), (76, (-1.5, 1.5)), (90, (-5.51, -1.5)), (100, (1.5, 5.51))):
        L.gap(xs[0], xs[1], z0, z0 + 5)
    L.spinner(3, 56).spinner(-3, 84, 120).spinner(3, 96)
    L.enemy("flinger", -3, 74).enemy("flinger", 3, 92)
    people(L, ((0, 58), (3, 72), (-3, 86)))
    L.crate(0, 68).post(3, 82)
    for z0, xs in ((126, (-5.51, -1.5)), (134, (1.5, 5.51)), (142, (-1.5, 1.5)), (152, (-5.51, -2)),
                   (152, (2, 5.51)), (164, (-1.5, 1.5)), (172, (-5.51, -1.5))):
        L.gap(xs[0], xs[1], z0, z0 + 5)
    L.spinner(3, 122, 130).spinner(-3, 159, 140).spinner(3, 177, 150)
    L.enemy("flinger", -3, 146).enemy("flinger", 3, 168)
    people(L, ((2, 120), (-3, 132), (3, 148), (0, 156), (-3, 169), (2, 174), (0, 182), (-2, 188), (2, 196)))
    L.barrel(0, 148).crate(-3, 180)
    L.dress(0.8)
    out.append(L)

    # 14: turrets on both sides and barrels in the middle. First one turret and barrels, then
    # turrets from either side with a thrower, then three turrets close together.
    L = Level("Level14", 200)
    L.turret(-4.5, 40, 150).explosive(-1, 22).explosive(1, 23).wall(2, 14, w=5)
    people(L, ((0, 12), (-3, 20), (3, 30), (-2, 38)))
    L.turret(4.5, 78, 210).turret(-4.5, 100, 150)
    L.explosive(-1, 64).explosive(1, 65).explosive(-1, 88).explosive(1, 89).wall(-2, 72, w=5)
    L.enemy("thrower", 3, 70)
    people(L, ((-3, 56), (-2, 76), (3, 84), (2, 102)))
    L.turret(-4.5, 150, 150).turret(4.5, 165, 210).turret(-4.5, 182, 150)
    for z in (136, 156, 172):
        L.explosive(-1, z).explosive(1, z + 1)
    L.enemy("thrower", 3, 144).enemy("thrower", -3, 176)
    people(L, ((0, 126), (-3, 132), (3, 140), (-2, 150), (3, 160), (-3, 168), (2, 180), (0, 188), (-2, 196),
                (2, 202)))
    L.wall(2, 130, w=5).wall(-2, 160, w=5)
    L.dress()
    out.append(L)

    # 15: zigzag walls over burning ground. First the walls alone, then the walls over burning
    # edges with guns, then the walls close together over more burning ground.
    L = Level("Level15", 205, width=11)
    for i, z in enumerate(range(12, 52, 12)):
        L.wall(-2 if i % 2 == 0 else 2, z, w=7, h=1.4)
    people(L, ((3.5, 14), (-3.5, 26), (3.5, 38), (-3, 50)))
    L.crate(-4, 8).crate(4, 8)
    for i, z in enumerate(range(64, 114, 10)):
        L.wall(-2 if i % 2 == 0 else 2, z, w=7, h=1.4)
    L.lava(-5.51, -3.5, 72, 82).lava(3.5, 5.51, 92, 102)
    L.enemy("shooter", 3.5, 96).enemy("thrower", 0, 106)
    people(L, ((3.5, 66), (-3.5, 76), (3.5, 86), (-3.5, 96)))
    L.barrel(4.3, 80).barrel(-4.3, 100)
    for i, z in enumerate(range(132, 196, 8)):
        L.wall(-2 if i % 2 == 0 else 2, z, w=7, h=1.4)
    L.lava(-5.51, -3.5, 138, 146).lava(3.5, 5.51, 154, 162).lava(-5.51, -3.5, 170, 178).lava(3.5, 5.51, 186, 194)
    L.enemy("shooter", -3, 166).enemy("shooter", 3, 182).enemy("thrower", 0, 174)
    people(L, ((3.5, 134), (-3.5, 142), (3.5, 150), (-3.5, 158), (3.5, 166), (-3, 174), (3.5, 190), (0, 198),
                (-2, 204)))
    L.barrel(4.3, 146).barrel(-4.3, 162)
    L.dress()
    out.append(L)

    # 16 (boss 4): spinners and sliders all the way, slower ones first, then mixed, then the fastest.
    L = Level("Boss4", 210, boss=True)
    L.grass(-5, 5, 4, 7, step=1.3)
    L.spinner(-3, 16).slider(0, 32, -4, 4).spinner(3, 46)
    people(L, ((2, 10), (-1, 22), (2, 28), (-3, 38), (3, 52)))
    L.spinner(3, 70, 110).slider(0, 80, -4, 4, 0.5).spinner(-3, 92, 130).slider(0, 104, -4, 4, 0.45)
    L.enemy("flinger", 0, 96)
    people(L, ((-2, 66), (1, 76), (-3, 86), (3, 98), (-2, 108), (2, 114)))
    L.spinner(-3, 130, 140).slider(0, 140, -4, 4, 0.4).spinner(3, 152, 140).slider(0, 164, -4, 4, 0.35)
    L.spinner(-3, 176, 150).slider(0, 188, -4, 4, 0.35)
    L.enemy("flinger", 0, 158).enemy("flinger", 0, 182)
    people(L, ((2, 126), (-1, 136), (2, 146), (-3, 156), (3, 168), (-2, 172), (1, 180), (-3, 194), (2, 200),
                (0, 206), (-2, 212)))
    boss_finale(L, 16)
    L.dress()
    out.append(L)

    # 17: a convoy. First cars, then cars with a helicopter and barrels, then a tank at the
    # head of the column with a helicopter over it.
    L = Level("Level17", 215)
    L.car(-2.5, 28).car(2.5, 44)
    people(L, ((0, 12), (-3, 36)))
    L.grass(-5, -3, 8, 14).grass(3, 5, 8, 14)
    L.car(0, 80).car(-1, 98).heli(3, 90, height=5).explosive(-4, 70).explosive(4, 76)
    L.enemy("shooter", -4, 86)
    people(L, ((3, 64), (-3, 74), (0, 88)))
    L.car(2.5, 130).car(-1, 150).car(0, 172).tank(3, 206).heli(-3, 186, height=5)
    L.explosive(-4, 160).explosive(4, 166)
    L.enemy("shooter", 4, 176).spawner("chaser", 0, 162)
    people(L, ((0, 124), (-3, 140), (3, 156), (-3, 168), (3, 180), (0, 192), (-2, 200), (2, 208), (0, 214)))
    L.dress()
    out.append(L)

    # 18: islands joined by bridges, people coming out of doors: first one bridge, then two
    # with a door on each island, then narrow bridges one after another under guns.
    L = Level("Level18", 220, rails=False)
    L.bridge(-3, 22, 30, width=3)
    people(L, ((0, 12), (-3, 36)))
    L.crate(-4, 8).crate(4, 8).post(0, 40)
    L.bridge(3, 60, 68, width=2.5).bridge(-3, 90, 98, width=2.5)
    L.spawner("chaser", -4, 76).spawner("chaser", 4, 104)
    L.enemy("shooter", 4, 80)
    people(L, ((-2, 54), (0, 74), (3, 84), (-3, 102)))
    L.post(0, 78)
    L.bridge(0, 126, 134, width=2.5).bridge(-3, 152, 160, width=2.5).bridge(3, 180, 188, width=2.5)
    L.spawner("chaser", -4, 140).spawner("chaser", 4, 168).spawner("flinger", 0, 206)
    L.enemy("shooter", 4, 144).enemy("shooter", -4, 196)
    people(L, ((0, 120), (-2, 138), (3, 146), (-3, 164), (2, 172), (0, 194), (-3, 200), (3, 208), (0, 216)))
    L.post(0, 166)
    L.dress()
    out.append(L)

    # 19: the road swings left under the guns, over burning ground, and back: first burning
    # ground on the straight, then the left-hand road under a turret, then back past a second
    # turret and burning ground to the tank at the end.
    L = Level("Level19", 225, width=11, main_to=70, rails=False)
    L.ramp((0, 68), (-12, 86), 6).platform(-17.5, -6.5, 84, 140, rails=False).ramp((-12, 138), (0, 154), 6)
    L.platform(-5.5, 5.5, 152, 231, rails=False).finish_at(0)
    L.turn(65, -34).turn(86, 0, x=-12).turn(138, 37, x=-12).turn(156, 0)
    L.lava(1.0, 5.51, 16, 26).lava(-5.51, -1.0, 40, 50)
    people(L, ((2, 12), (-2, 20), (3, 32), (2, 54), (-2, 62)))
    L.enemy("shooter", 3, 44)
    L.wall(0, 8, w=5).crate(-3, 14).crate(3, 30)
    L.turret(-16.5, 94, 150).lava(-17.51, -13, 100, 108).lava(-11, -6.49, 118, 126)
    L.enemy("thrower", -8, 108).spawner("chaser", -12, 124)
    people(L, ((-6, 78), (-10, 90), (-14, 114), (-10, 130), (-14, 136)))
    L.grass(-16, -13, 88, 92)
    L.turret(-7, 146, 210).tank(3.5, 229)
    L.lava(1.0, 5.51, 170, 178).lava(-5.51, -1.0, 190, 198)
    L.enemy("shooter", 3, 184).enemy("shooter", -3, 212)
    people(L, ((-6, 146), (2, 160), (-2, 166), (-3, 180), (2, 188), (3, 202), (-2, 206), (0, 216), (2, 222),
                (-2, 228)))
    L.post(-3, 164)
    L.dress()
    out.append(L)

    # 20 (boss 5): everything at once, in three rounds that each bring more of it.
    L = Level("Boss5", 235, width=11, boss=True)
    L.grass(-5, 5, 4, 7, step=1.4)
    L.gap(-5.51, -2, 20, 26).spinner(2.5, 16, 120).car(-2.5, 36).lava(2, 5.51, 44, 50)
    people(L, ((0, 10), (3, 22), (-3, 30)))
    L.slider(0, 70, -4, 4, 0.45).turret(4.5, 78, 210).bridge(0, 90, 96, width=3)
    L.block(2, 106).explosive(-1, 112).explosive(1, 113).spinner(-2.5, 120, 140)
    L.enemy("shooter", -4, 68).enemy("thrower", 3, 100)
    people(L, ((-3, 64), (2, 76), (0, 100), (-3, 110)))
    L.gap(-5.51, -2, 140, 146).lava(2, 5.51, 150, 156).bridge(0, 170, 176, width=3).slider(0, 162, -4, 4, 0.4)
    L.spinner(2.5, 184, 140).heli(2, 200, height=5).tank(-3.5, 239).block(-2, 192).car(2.5, 214)
    L.explosive(-1, 206).explosive(1, 207)
    L.enemy("shooter", 4, 160).enemy("flinger", -2, 196).spawner("chaser", 0, 188)
    people(L, ((0, 134), (3, 146), (-3, 158), (0, 180), (-3, 190), (3, 198), (0, 210), (-2, 220), (2, 226),
                (0, 232)))
    boss_finale(L, 20)
    L.dress()
    out.append(L)

    return out


def boss_finale(L, number):
    """Makes an ordinary layout the boss level `number`: its people thinned so that the kills
    before the boss stay below the level's kill target (the boss's is the one that reaches it,
    so the level does not end before the boss is met), then an arena at the far end: two
    barrels to blow up on the way in, two pillars and the boss in front of the finish."""
    target = min(20, number + 3)
    riders = sum(1 for p in L.props if p.get("template") in ("CarWithRider", "BigCubeWithRider"))
    keep = max(1, target - 1 - riders)
    if len(L.enemies) > keep:
        step = len(L.enemies) / keep
        L.enemies = [L.enemies[int(i * step)] for i in range(keep)]
    old = L.length
    L.platform(-L.width / 2, L.width / 2, old + 6, old + 34, L.rails)
    L.length = old + 28
    L.pillar(-L.width / 2 + 2, old + 14, 1.5).pillar(L.width / 2 - 2, old + 14, 1.5)
    L.explosive(-2.5, old + 10).explosive(2.5, old + 11)
    L.boss(0, old + 19)
    return L


# ---------------------------------------------------------------------------------------------
# The difficulty curve: added to every layout by its number, on top of what the layout places.
# From level 3 a few people wait behind the start (a hero who stands is caught within seconds; a
# running one leaves them behind, so they do not count toward the kill target); people run
# faster and gunners fire further, faster and more often as the number rises; from level 5 more
# gunners stand at the sides of each stretch, closer together the later the level (turrets on
# boss levels, whose crowd before the boss is kept below the kill target).
# ---------------------------------------------------------------------------------------------

CHASER_SPEED = 3.2  # the templates' walking speed (m/s)
FLANK_RANGE = 9.0  # the side gunners' reach: about when the hero passes them
FLANK_PERIOD = 0.7  # and their seconds between shots: one as the hero comes, one at its back


def _ambushers(n):
    return 0 if n < 3 else 2 + (n >= 9) + (n >= 15)


def _chase_speed(n):
    return round(min(6.0, CHASER_SPEED + 0.15 * (n - 1)), 2)


def _shoot_range(n):
    return round(min(13.0, 10.0 + 0.2 * max(0, n - 4)), 2)


def _attack_period(n):
    """A gunner's seconds between shots: the template's 6 until level 4, then quick enough that
    a hero running past takes a shot from the side as well as from ahead."""
    return 6.0 if n < 5 else round(max(0.7, 1.2 - 0.03 * (n - 5)), 2)


def _shot_speed(n):
    """Shots faster than the hero runs from level 5 (0: the projectile's own speed): a slower
    shot only ever meets the hero from ahead, where the swords cut it; a fast one also reaches
    its back once it has run past the gunner."""
    return 0 if n < 5 else round(min(21.0, 18.0 + 0.25 * (n - 5)), 2)


def _melee_damage(n):
    """What a person's blow costs once it has reached the hero: the template's 10 until level 9,
    then 12, so a hero who stands is beaten down within a few seconds more of its arrival."""
    return 10 if n < 10 else 12


def _gun_interval(n):
    return round(max(2.0, 3.0 - 0.06 * max(0, n - 3)), 2)


def _side_gunner_gap(n):
    """Metres between the extra gunners along the track (None: none on this level)."""
    return None if n < 5 else max(16.0, 52.0 - 2.0 * n)


def _free_for_a_person(L, x, z, clear=1.5):
    """On a platform, off holes and burning ground, clear of props and people."""
    if not any(x0 + 0.6 < x < x1 - 0.6 and z0 < z < z1 for (x0, x1, z0, z1, _r) in L.platforms):
        return False
    if any(hx0 - clear < x < hx1 + clear and hz0 - clear < z < hz1 + clear for (hx0, hx1, hz0, hz1, _k) in L.holes):
        return False
    taken = [(o["position"][0], o["position"][2]) for o in L.props + L.enemies]
    return all(math.hypot(px - x, pz - z) >= clear for (px, pz) in taken)


def _toughen(L, o, n):
    """The level's pace on one placed person: speed, the cost of its blow, and for a gunner its
    range and rate."""
    comps = o.setdefault("components", [])
    comps.append({"type": "NavMeshAgent", "speed": _chase_speed(n)})
    view = {"type": "EnemyView"}
    if o["template"] == "EnemyShooter":
        flank = o.pop("flank", False)
        view.update({"shootRange": FLANK_RANGE if flank else _shoot_range(n),
                     "attackPeriod": FLANK_PERIOD if flank else _attack_period(n)})
        if _shot_speed(n):
            view["shotSpeed"] = _shot_speed(n)
    if _melee_damage(n) != 10:
        view["meleeDamage"] = _melee_damage(n)
    if len(view) > 1:
        comps.append(view)


def difficulty(L, n):
    """Level `n`'s share of the curve on layout L (see above)."""
    side = L.width / 2 - 1.2
    if _side_gunner_gap(n):
        gap = _side_gunner_gap(n) * (2.0 if L.is_boss else 1.0)
        z, left = 14.0 + (n % 3) * 4, n % 2 == 0
        # A boss level's crowd before the boss stays below the kill target: turrets flank it.
        end = L.length - 34 if L.is_boss else L.length - 10
        while z < end:
            for x in ((-side, side) if left else (side, -side)):
                if not _free_for_a_person(L, x, z, clear=2.0 if L.is_boss else 1.5):
                    continue
                # Fires as the hero comes abreast: from ahead the swords would cut its shots.
                if L.is_boss:
                    L.turret(x, z, facing=90 if x < 0 else 270)
                else:
                    L.enemy("shooter", x, z, facing=90 if x < 0 else 270)
                L.last["flank"] = True
                break
            left = not left
            z += gap
    if L.is_boss and _ambushers(n):
        # The people waiting at the start take the places of as many of the crowd, so a boss level
        # still cannot end on kills before its boss.
        crowd = [o for o in L.enemies if o.get("template") != "EnemyBoss"]
        drop = {id(crowd[int(i * len(crowd) / _ambushers(n))]) for i in range(min(_ambushers(n), len(crowd) - 1))}
        L.enemies = [o for o in L.enemies if id(o) not in drop]
    for i in range(_ambushers(n)):
        x = (-2.5, 2.5, 0.0, -4.0)[i]
        L.enemy("chaser", x, -3.0 + (i // 2) * 1.0, facing=0)
    for o in L.enemies:
        if o.get("template") in ("EnemyChaser", "EnemyShooter", "EnemyThrower", "EnemyFlinger"):
            _toughen(L, o, n)
    for o in L.props:
        if o.get("template") in ("Turret", "Tank", "Helicopter"):
            if o.pop("flank", False):
                gun = {"type": "ShooterObj", "interval": FLANK_PERIOD, "minDistance": FLANK_RANGE}
            else:
                gun = {"type": "ShooterObj", "interval": _gun_interval(n)}
            if _shot_speed(n):
                gun["shotSpeed"] = _shot_speed(n)
            o.setdefault("components", []).append(gun)
    return L


# ---------------------------------------------------------------------------------------------
# Pick-ups, cut feedback and shell stops: added to every built level, whatever its layout.
# ---------------------------------------------------------------------------------------------

SHELL_STOP = 13  # what breaks a tank's shell
PICKUP_EVERY = 22.0  # metres between pick-up spots along the path
PICKUP_CLEAR = 2.0  # no spot this close to a prop, a wall, a person or a hole


def _on_path_spots(L):
    """Spots along the middle of each platform, every PICKUP_EVERY metres, where the hero runs:
    never over a hole or burning ground, never on top of something standing there."""
    taken = [(o["position"][0], o["position"][2]) for o in L.props + L.enemies]
    taken.append((L.finish_x, L.length))
    spots = []
    for (x0, x1, z0, z1, _r) in L.platforms:
        x = (x0 + x1) / 2
        z = max(z0, 0.0) + 8.0
        while z < min(z1, L.length) - 6.0:
            over_hole = any(hx0 - PICKUP_CLEAR < x < hx1 + PICKUP_CLEAR and hz0 - PICKUP_CLEAR < z < hz1 + PICKUP_CLEAR
                            for (hx0, hx1, hz0, hz1, _k) in L.holes)
            crowded = any(math.hypot(px - x, pz - z) < PICKUP_CLEAR for (px, pz) in taken)
            if not over_hole and not crowded:
                spots.append((x, z))
            z += PICKUP_EVERY
    return spots


def _cut_feedback(level_name, prop):
    """A cut prop shows the perfect-cut ring and its points where it stood (grass only scores:
    a field of tufts would be a field of pop-ups)."""
    for c in prop.get("components", []):
        if c.get("type") != "ObjectSliceEvent" or "onSliced" not in c or c.get("isGrass"):
            continue
        me = {"positionOf": {"ref": f"{level_name}/Props/{prop['name']}"}}
        for effect in ("PerfectCircle", "PointPopUp"):
            c["onSliced"].append({"target": {"ref": level_name}, "component": "WorldEvents", "op": "ShowEffect",
                                  "args": [{"template": effect}, me]})
        # The perfect cut's cue climbs with each cut in a row (the reset of each game starts it low).
        c["onSliced"].append({"target": {"ref": level_name}, "component": "WorldEvents", "op": "PlayPerfectSound"})


def _shell_stop(prop):
    """Walls and pillars break the tanks' shells: a trigger of their size on the shells' layer
    (the wall itself keeps its layer, so the walkable mesh still goes round it)."""
    if not (prop["name"].startswith("Wall") or prop["name"].startswith("Pillar")):
        return
    size = next(c["size"] for c in prop["components"] if c["type"] == "BoxCollider")
    prop.setdefault("children", []).append({"name": "ShellStop", "layer": SHELL_STOP, "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": size}]})


def with_pickups(L):
    """The built level with its pick-up spots, the cut feedback of its props and the shell
    stops of its walls."""
    doc = L.build()
    for prop in L.props:
        _cut_feedback(L.name, prop)
        _shell_stop(prop)
    doc["components"].append({"type": "WorldEvents"})
    spots = [{"name": f"PickUp{i}", "position": r3((x, 0, z)), "components": [{"type": "PickUpSpot"}]}
             for i, (x, z) in enumerate(_on_path_spots(L))]
    if spots:
        doc["children"].append({"name": "PickUps", "children": spots})
    return doc


def dumps(v, level=0):
    """JSON one value a line, except that a list of numbers or names stands on one line, and so
    does any value that fits in 100 columns (a position, a small component, a reference)."""
    if isinstance(v, list) and not any(isinstance(x, (dict, list)) for x in v):
        return json.dumps(v)
    if level + len(json.dumps(v)) <= 100:
        return json.dumps(v)
    pad, inner = " " * level, " " * (level + 1)
    if isinstance(v, list):
        return "[\n" + ",\n".join(inner + dumps(x, level + 1) for x in v) + "\n" + pad + "]"
    if isinstance(v, dict):
        items = (inner + json.dumps(k) + ": " + dumps(x, level + 1) for k, x in v.items())
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    return json.dumps(v)


def render():
    doc = {"templates": [with_pickups(difficulty(L, n)) for n, L in enumerate(levels(), 1)]}
    return dumps(doc) + "\n"


def main(argv):
    text = render()
    if "--check" in argv:
        if OUT.read_text() != text:
            print(f"{OUT}: not what tools/make_levels.py makes; run it and commit the result", file=sys.stderr)
            return 1
        return 0
    OUT.write_text(text)
    print(f"wrote {OUT} ({len(text)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
