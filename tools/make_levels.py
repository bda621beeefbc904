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
        self.last["children"] = [{"name": "Rotation", "rotation": [0, angle, 0]}]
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

    def build(self):
        kids = []
        for i, (cx, cz, w, d) in enumerate(self._floor()):
            kids.append(self._surface(f"Ground{i}", GROUND, (cx, -0.5, cz), (w, 1, d), "World",
                                      {"type": "BoxCollider", "size": r3((w, 1, d))}))
        for i, (x, z0, z1, w) in enumerate(self.bridges):
            d = z1 - z0
            kids.append(self._surface(f"Bridge{i}", GROUND, (x, -0.25, (z0 + z1) / 2), (w, 0.5, d), "WorldTex1",
                                      {"type": "BoxCollider", "size": r3((w, 0.5, d))}))
        for i, (cx, cz, yaw, length, w) in enumerate(self.ramps):
            kids.append(self._surface(f"Ramp{i}", GROUND, (cx, -0.5, cz), (w, 1, length), "World",
                                      {"type": "BoxCollider", "size": r3((w, 1, length))}, rot=(0, yaw, 0)))
        for i, (x0, x1, z0, z1, kind) in enumerate(h for h in self.holes if h[4] == "lava"):
            w, d = x1 - x0, z1 - z0
            kids.append(self._surface(f"Lava{i}", DEADLY, ((x0 + x1) / 2, -0.15, (z0 + z1) / 2), (w, 0.2, d),
                                      [1.0, 0.38, 0.12],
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
                kids.append(self._surface(name, DEADLY, (x, 0, (pz0 + pz1) / 2), (1, 0.3, pz1 - pz0), [0.85, 0.2, 0.2],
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
# The levels. Level n is the n-th entry (levels 4, 8, 12, 16 and 20 are boss levels, so their
# ordinary templates are met only once the player is past level 20 and every level is drawn).
# ---------------------------------------------------------------------------------------------

def levels():
    out = []

    # 1: learn to run and throw. One person at the end of a wide, safe road.
    L = Level("Level1", 40, width=12)
    L.crate(-2, 10).crate(2, 18).crate(-1.5, 26)
    L.grass(-4.5, -3, 6, 12).grass(3, 4.5, 14, 20)
    L.enemy("chaser", 0.5, 32)
    L.dress()
    out.append(L)

    # 2: a few more people, and props to cut on the way.
    L = Level("Level2", 50)
    L.wall(-3.5, 14).wall(3.5, 26)
    L.crate(-2, 9).crate(2.5, 19).crate(-1, 33).barrel(1.5, 40)
    L.grass(-5, -3, 4, 10).grass(3, 5, 30, 36)
    for x, z in ((1, 16), (-2, 24), (2, 31), (-1, 38), (0, 44)):
        L.enemy("chaser", x, z)
    L.dress()
    out.append(L)

    # 3: people with guns behind low walls.
    L = Level("Level3", 55)
    L.wall(-3, 12, w=4).wall(3, 22, w=4).wall(-2.5, 34, w=5).wall(2.5, 44, w=5)
    L.enemy("shooter", -3, 14).enemy("shooter", 3, 24).enemy("shooter", -2.5, 36)
    L.enemy("chaser", 1, 18).enemy("chaser", -1, 28).enemy("chaser", 0, 40).enemy("chaser", 2, 48)
    L.crate(0, 8).crate(-4, 30).post(4, 38)
    L.grass(-5, 5, 50, 52, step=1.4)
    L.dress()
    out.append(L)

    # 4: a meadow of grass and two spinning arms.
    L = Level("Level4", 60)
    L.grass(-5, 5, 6, 14, step=1.5).grass(-5, 5, 30, 36, step=1.5)
    L.spinner(-2.5, 20).spinner(2.5, 42)
    for x, z in ((-3, 17), (3, 25), (0, 28), (-3, 39), (3, 47), (0, 52)):
        L.enemy("chaser", x, z)
    L.crate(3.5, 10).crate(-3.5, 33)
    L.dress(1.3)
    out.append(L)

    # 5: a car comes with its driver; holes at the sides of the road.
    L = Level("Level5", 60)
    L.gap(-6.01, -2.5, 18, 26).gap(2.5, 6.01, 36, 44)
    L.car(0, 30).car(-2.5, 50)
    for x, z in ((3, 14), (-1, 22), (-3, 34), (1, 42), (3, 48), (-2, 55)):
        L.enemy("chaser", x, z)
    L.crate(-3, 10).barrel(4, 30)
    L.grass(-5, -3, 46, 54)
    L.dress()
    out.append(L)

    # 6: a turret covers the road; walls to run behind.
    L = Level("Level6", 60)
    L.turret(4, 45).turret(-4, 58)
    L.wall(-2, 15, w=5, h=1.2).wall(2.5, 27, w=5, h=1.2).wall(-2, 38, w=5, h=1.2)
    for x, z in ((2, 12), (-3, 20), (3, 32), (-1, 42), (2, 50)):
        L.enemy("chaser", x, z)
    L.enemy("shooter", -4, 30).enemy("shooter", 0, 52)
    L.explosive(3.5, 40).crate(0, 8).post(-4, 24)
    L.dress()
    out.append(L)

    # 7: burning ground and people who throw.
    L = Level("Level7", 65)
    L.lava(-6.01, 0.5, 14, 20).lava(-0.5, 6.01, 28, 34).lava(-6.01, -1.5, 44, 50).lava(1.5, 6.01, 44, 50)
    L.enemy("thrower", 4, 22).enemy("thrower", -4, 38).enemy("thrower", 0, 56)
    for x, z in ((3, 10), (-3, 25), (3, 40), (0, 52), (-2, 60)):
        L.enemy("chaser", x, z)
    L.crate(3, 17).crate(-3, 31).barrel(0, 47)
    L.dress()
    out.append(L)

    # 8: gates that slide and people who throw on the run.
    L = Level("Level8", 65)
    L.slider(0, 16, -3.5, 3.5).slider(0, 30, -3.5, 3.5, 0.7).slider(0, 46, -3.5, 3.5, 0.45)
    L.wall(-4, 23, w=4).wall(4, 38, w=4)
    for x, z in ((2, 20), (-2, 34), (2, 50), (-1, 58)):
        L.enemy("flinger", x, z)
    for x, z in ((-3, 12), (3, 26), (-3, 42), (3, 54)):
        L.enemy("chaser", x, z)
    L.grass(-5, 5, 5, 8, step=1.3)
    L.dress()
    out.append(L)

    # 9: a narrow bridge over the drop, guns on the far side.
    L = Level("Level9", 65)
    L.bridge(0, 22, 34, width=3)
    L.enemy("shooter", -3, 40).enemy("shooter", 3, 44).enemy("shooter", 0, 58)
    for x, z in ((2, 12), (-2, 17), (0, 38), (-3, 48), (3, 52), (0, 61)):
        L.enemy("chaser", x, z)
    L.crate(-3, 8).crate(3, 8).post(-4, 36).post(4, 36)
    L.grass(-5, 5, 46, 50)
    L.dress()
    out.append(L)

    # 10: a tank, a block with a rider, barrels that blow up.
    L = Level("Level10", 70)
    L.tank(0, 60).block(-3, 22).block(3, 40)
    L.explosive(-2, 30).explosive(2, 31).explosive(0, 48)
    for x, z in ((3, 14), (-3, 26), (2, 35), (-3, 44), (3, 52), (0, 56), (-2, 64)):
        L.enemy("chaser", x, z)
    L.enemy("shooter", 4, 45)
    L.crate(-4, 10).post(4, 18)
    L.dress()
    out.append(L)

    # 11: the road swings right, down a slope past burning ground, onto a second road.
    L = Level("Level11", 76, main_to=32, rails=False)
    L.ramp((0, 30), (10, 48), 7).platform(4, 16, 46, 82, rails=False).finish_at(10)
    L.turn(27, 29).turn(50, 0, x=10)
    L.lava(-6.01, -1.5, 18, 26).lava(11.5, 16.01, 56, 62)
    L.slider(10, 66, 5.5, 14.5)
    for x, z in ((-2, 12), (2, 20), (3, 27), (5, 38), (8, 44), (9, 52), (8, 60), (8, 70)):
        L.enemy("chaser", x, z)
    L.enemy("thrower", 14, 50).spawner("chaser", 10, 58)
    for z in range(6, 16, 4):
        L.crate(-4, z)
    L.grass(5, 8, 54, 60)
    L.dress()
    out.append(L)

    # 12: a helicopter over a field.
    L = Level("Level12", 70)
    L.heli(0, 50, height=5).heli(-3, 64, height=5)
    L.grass(-5, 5, 14, 26, step=1.6)
    for x, z in ((0, 12), (-3, 20), (3, 28), (-2, 36), (2, 44), (-3, 54), (3, 58), (0, 66)):
        L.enemy("chaser", x, z)
    L.enemy("shooter", 4, 40)
    L.pillar(-4, 32).pillar(4, 46)
    L.dress()
    out.append(L)

    # 13: a floor full of holes and spinning arms between them.
    L = Level("Level13", 75, width=11)
    for z0, xs in ((12, (-5.51, -1.5)), (20, (1.5, 5.51)), (30, (-1.5, 1.5)), (40, (-5.51, -2)), (40, (2, 5.51)),
                   (52, (-1.5, 1.5)), (60, (-5.51, -1.5))):
        L.gap(xs[0], xs[1], z0, z0 + 5)
    L.spinner(3, 26).spinner(-3, 47, 120).spinner(3, 65)
    for x, z in ((2, 10), (-3, 18), (3, 35), (0, 44), (-3, 57), (2, 62), (0, 70)):
        L.enemy("chaser", x, z)
    L.enemy("flinger", -3, 34).enemy("flinger", 3, 56)
    L.crate(-3, 8).barrel(3, 16).crate(0, 38).post(3, 50)
    L.dress(0.8)
    out.append(L)

    # 14: turrets on both sides and barrels in the middle.
    L = Level("Level14", 75)
    L.turret(-4.5, 30, 150).turret(4.5, 45, 210).turret(-4.5, 62, 150)
    for z in (18, 36, 52):
        L.explosive(-1, z).explosive(1, z + 1)
    L.enemy("thrower", 3, 24).enemy("thrower", -3, 56)
    for x, z in ((0, 12), (-3, 22), (3, 33), (-2, 42), (3, 50), (-3, 60), (2, 66), (0, 71)):
        L.enemy("chaser", x, z)
    L.wall(3, 14, w=4).wall(-3, 40, w=4)
    L.dress()
    out.append(L)

    # 15: zigzag walls over burning ground.
    L = Level("Level15", 80, width=11)
    for i, z in enumerate(range(12, 72, 10)):
        x = -2 if i % 2 == 0 else 2
        L.wall(x, z, w=7, h=1.4)
    L.lava(-5.51, -3.5, 20, 30).lava(3.5, 5.51, 40, 50).lava(-5.51, -3.5, 60, 68)
    for x, z in ((3.5, 14), (-3.5, 24), (3.5, 34), (-3.5, 44), (3.5, 54), (-3, 64), (0, 75)):
        L.enemy("chaser", x, z)
    L.enemy("shooter", 3.5, 46).enemy("shooter", -3, 66).enemy("thrower", 0, 58)
    L.crate(-4, 8).crate(4, 8).barrel(4.3, 30).barrel(-4.3, 50)
    L.dress()
    out.append(L)

    # 16: spinners and sliders all the way.
    L = Level("Level16", 80)
    L.spinner(-3, 14).spinner(3, 24, 110).slider(0, 32, -4, 4, 0.5).spinner(-3, 42, 130)
    L.slider(0, 52, -4, 4, 0.4).spinner(3, 60, 140).slider(0, 68, -4, 4, 0.35)
    for x, z in ((2, 10), (-1, 20), (2, 28), (-3, 36), (3, 46), (-2, 56), (1, 64), (-3, 72), (2, 76)):
        L.enemy("chaser", x, z)
    L.enemy("flinger", 0, 48)
    L.grass(-5, 5, 4, 7, step=1.3)
    L.dress()
    out.append(L)

    # 17: a convoy: cars, a tank and a helicopter.
    L = Level("Level17", 90)
    L.car(-2.5, 25).car(2.5, 40).car(0, 62).tank(3, 80).heli(-3, 70, height=5)
    L.explosive(-4, 50).explosive(4, 56)
    for x, z in ((0, 12), (3, 18), (-3, 32), (0, 46), (-3, 58), (3, 68), (0, 74), (-2, 84), (2, 86)):
        L.enemy("chaser", x, z)
    L.enemy("shooter", -4, 36).enemy("shooter", 4, 66).spawner("chaser", 0, 52)
    L.grass(-5, -3, 8, 14).grass(3, 5, 8, 14)
    L.dress()
    out.append(L)

    # 18: islands joined by bridges, people coming out of doors.
    L = Level("Level18", 90, rails=False)
    L.bridge(-3, 20, 28, width=2.5).bridge(3, 44, 52, width=2.5).bridge(0, 66, 74, width=2.5)
    for x, z in ((0, 12), (3, 16), (-3, 33), (2, 38), (-2, 58), (3, 62), (0, 80), (-3, 84)):
        L.enemy("chaser", x, z)
    L.spawner("chaser", -4, 36).spawner("chaser", 4, 60).spawner("flinger", 0, 82)
    L.enemy("shooter", 4, 40).enemy("shooter", -4, 78)
    L.crate(-4, 8).crate(4, 8).post(0, 34).post(0, 58)
    L.dress()
    out.append(L)

    # 19: the road swings left under the guns, over burning ground, and back.
    L = Level("Level19", 98, width=11, main_to=36, rails=False)
    L.ramp((0, 34), (-12, 52), 6).platform(-17.5, -6.5, 50, 70, rails=False).ramp((-12, 68), (0, 84), 6)
    L.platform(-5.5, 5.5, 82, 104, rails=False).finish_at(0)
    L.turn(31, -34).turn(52, 0, x=-12).turn(68, 37, x=-12).turn(86, 0)
    L.lava(1.0, 5.51, 16, 26).lava(-17.51, -13, 56, 64)
    L.turret(-16.5, 44, 150).turret(-7, 76, 210).tank(3.5, 103)
    for x, z in ((2, 12), (-2, 20), (3, 28), (-6, 42), (-10, 50), (-10, 58), (-14, 66), (-6, 76), (2, 88), (-2, 94)):
        L.enemy("chaser", x, z)
    L.enemy("thrower", -8, 62).enemy("shooter", 3, 92)
    L.wall(0, 8, w=5).crate(-3, 14).crate(3, 22).grass(-16, -13, 50, 54).post(-3, 88)
    L.dress()
    out.append(L)

    # 20: everything at once.
    L = Level("Level20", 100, width=11)
    L.gap(-5.51, -2, 20, 26).lava(2, 5.51, 32, 38).bridge(0, 56, 62, width=3)
    L.spinner(2.5, 16, 120).slider(0, 44, -4, 4, 0.45).spinner(-2.5, 70, 140)
    L.turret(4.5, 50, 210).tank(-3.5, 104).heli(2, 84, height=5).car(-2.5, 30).block(2, 76)
    L.explosive(-1, 66).explosive(1, 67)
    for x, z in ((0, 10), (3, 22), (-3, 30), (0, 40), (-3, 48), (2, 52), (0, 66), (-3, 74), (3, 82), (0, 90), (-2, 94)):
        L.enemy("chaser", x, z)
    L.enemy("shooter", -4, 42).enemy("thrower", 3, 64).enemy("flinger", -2, 86).spawner("chaser", 0, 80)
    L.grass(-5, 5, 4, 7, step=1.4)
    L.dress()
    out.append(L)

    return out


def bosses():
    out = []

    def arena(name, length, seed):
        L = Level(name, length, width=16, boss=True, seed=seed)
        L.pillar(-6, length - 14, 1.5).pillar(6, length - 14, 1.5)
        L.dress(1.2)
        return L

    # Boss0 (drawn at random once the authored bosses are met): a boss behind barrels.
    L = arena("Boss0", 60, 101)
    L.explosive(-2, 38).explosive(2, 38).explosive(0, 39)
    L.spawner("shooter", -3, 20).spawner("shooter", 3, 26).spawner("chaser", 0, 34)
    for x, z in ((-4, 14), (4, 18), (-2, 30), (4, 42)):
        L.enemy("chaser", x, z)
    L.boss(0, 46)
    out.append(L)

    # Boss1 (level 4): the first boss, a few shooters in front of it.
    L = arena("Boss1", 55, 102)
    L.crate(-4, 12).crate(4, 12).crate(-3, 30)
    L.grass(-7, -5, 6, 12).grass(5, 7, 6, 12)
    L.spawner("shooter", -2, 16).spawner("shooter", 2.5, 22)
    for x, z in ((-3, 20), (3, 28), (0, 34)):
        L.enemy("chaser", x, z)
    L.explosive(4, 32)
    L.boss(0, 40)
    out.append(L)

    # Boss2 (level 8): a boss with a helicopter and a turret.
    L = arena("Boss2", 65, 103)
    L.heli(4, 30, height=5).turret(-6, 44, 160)
    L.crate(-5, 10).crate(5, 14).barrel(-2, 40).post(5, 46)
    L.slider(0, 24, -5, 5, 0.5)
    L.spawner("chaser", -3, 18).spawner("flinger", 3, 34)
    for x, z in ((-4, 12), (4, 16), (-3, 28), (3, 38), (0, 44)):
        L.enemy("chaser", x, z)
    L.boss(0, 50)
    out.append(L)

    # Boss3 (level 12): burning ground around the boss's stand.
    L = arena("Boss3", 70, 104)
    L.lava(-8.01, -3, 40, 52).lava(3, 8.01, 40, 52)
    L.tank(-5, 30).spinner(3, 22, 120)
    L.spawner("shooter", 4, 30).spawner("chaser", -3, 36)
    for x, z in ((-4, 12), (4, 16), (0, 24), (-3, 34), (2, 44), (0, 50)):
        L.enemy("chaser", x, z)
    L.enemy("thrower", -1, 36)
    L.crate(-6, 10).crate(6, 10).barrel(-6, 30).grass(-7, -5, 16, 22)
    L.boss(0, 56)
    out.append(L)

    # Boss4 (level 16): a bridge to the boss's island, guns all round.
    L = arena("Boss4", 75, 105)
    L.bridge(0, 34, 44, width=3.5)
    L.turret(-7, 30, 160).heli(3, 58, height=6)
    L.car(-4, 22).block(4, 52)
    L.crate(-6, 8).crate(6, 8).post(-5, 26).post(5, 26).grass(5, 7, 12, 18)
    L.spawner("chaser", -5, 48).spawner("shooter", 5, 50)
    for x, z in ((-4, 10), (4, 14), (-2, 20), (3, 26), (0, 48), (-4, 54), (4, 58)):
        L.enemy("chaser", x, z)
    L.boss(0, 62)
    out.append(L)

    return out


def render():
    doc = {"templates": [L.build() for L in levels() + bosses()]}
    return json.dumps(doc, indent=1) + "\n"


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
