# Level data for the parking game: trucks (colour, x, z, yaw), frames
# (colour, x, z, yaw), barriers (x, z, length x, length z), coins (x, z),
# roads (colour -> waypoints after the truck), sync.
L = []
def lvl(trucks, frames, barriers=(), coins=(), roads=None, sync=False, note=""):
    L.append(dict(trucks=trucks, frames=frames, barriers=list(barriers), coins=list(coins), roads=roads, sync=sync, note=note))

# 0, 1: the tutorial, a straight road.
lvl([("Red", -8, 0, 90)], [("Red", 8, 0, 90)], roads={"Red": [(8, 0)]}, note="one truck, one straight road")
lvl([("Red", -8, 0, 90)], [("Red", 8, 0, 90)], coins=[(0, 0)], roads={"Red": [(8, 0)]}, note="a coin on the way")
# 2: around a wall.
lvl([("Red", -8, -2, 90)], [("Red", 8, -2, 90)], barriers=[(0, 0, 1, 9)], coins=[(0, -7)],
    roads={"Red": [(-4, -7), (4, -7), (8, -2)]}, note="around a wall")
# 3: up and over.
lvl([("Blue", -9, 4, 180)], [("Blue", 9, 4, 0)], barriers=[(0, 2.5, 1, 13)], coins=[(0, -7)],
    roads={"Blue": [(-7, -7), (7, -7), (9, 4)]}, note="down, across, up")
# 4: a slalom.
lvl([("Green", -11, -5, 0)], [("Green", 11, 5, 0)], barriers=[(-4, -3, 1, 12), (4, 3, 1, 12)],
    coins=[(-4, 6), (4, -6)],
    roads={"Green": [(-11, 3), (-7, 6.2), (-1, 6.2), (0, 0), (1, -6.2), (7, -6.2), (11, -2), (11, 5)]}, note="slalom")
# 5: two trucks, two lanes.
lvl([("Red", -10, -4, 90), ("Blue", -10, 4, 90)], [("Red", 10, -4, 90), ("Blue", 10, 4, 90)],
    barriers=[(0, 0, 16, 1)], roads={"Red": [(10, -4)], "Blue": [(10, 4)]}, note="two trucks, two lanes")
# 6: two trucks, frames across.
lvl([("Red", -10, 5, 90), ("Blue", -10, -5, 90)], [("Red", 10, -5, 90), ("Blue", 10, 5, 90)],
    coins=[(-4, 5), (4, -5)],
    roads={"Red": [(-2, 5), (2, -5), (10, -5)], "Blue": [(-6, -5), (-6, -1), (6, -1), (6, 5), (10, 5)]},
    note="frames on the other side")
# 7: two trucks, start together.
lvl([("Yellow", -6, -6, 0), ("Green", 6, -6, 0)], [("Yellow", -6, 6, 0), ("Green", 6, 6, 0)],
    barriers=[(-5.5, 0, 5, 1), (5.5, 0, 5, 1)], coins=[(-11, 0), (11, 0)],
    roads={"Yellow": [(-11, -3), (-11, 3), (-6, 6)], "Green": [(11, -3), (11, 3), (6, 6)]}, sync=True,
    note="both start together")
# 8: a gate.
lvl([("Red", 0, -6, 0)], [("Red", 0, 6, 0)], barriers=[(-8, 0, 11, 1), (8, 0, 11, 1)], coins=[(0, 0)],
    roads={"Red": [(0, 6)]}, note="through the gate")
# 9: a u-turn.
lvl([("Blue", -8, -5, 90)], [("Blue", -8, 5, 270)], barriers=[(-3, 0, 16, 1)], coins=[(9, 0)],
    roads={"Blue": [(6, -5), (9, -1), (9, 1), (6, 5), (-8, 5)]}, note="turn around the wall")
# 10: three trucks, three lanes.
lvl([("Red", -10, -6, 90), ("Blue", -10, 0, 90), ("Yellow", -10, 6, 90)],
    [("Red", 10, -6, 90), ("Blue", 10, 0, 90), ("Yellow", 10, 6, 90)],
    barriers=[(0, -3, 10, 1), (0, 3, 10, 1)], coins=[(0, 0)],
    roads={"Red": [(10, -6)], "Blue": [(10, 0)], "Yellow": [(10, 6)]}, note="three lanes")
# 11: the maze.
lvl([("Green", -11, -6, 90)], [("Green", 11, 6, 90)],
    barriers=[(-6, -2, 1, 12), (0, 2, 1, 12), (6, -2, 1, 12)], coins=[(-3, 0), (3, 0)],
    roads={"Green": [(-9, -3), (-9, 6.8), (-3, 6.8), (-3, -6.8), (3, -6.8), (3, 6.8), (9, 6.8), (11, 6)]},
    note="zigzag")
# 12: two trucks swap sides.
lvl([("Red", -10, 0, 90), ("Blue", 10, 0, 270)], [("Red", 10, -6, 90), ("Blue", -10, 6, 270)],
    barriers=[(0, 0, 1, 4)],
    roads={"Red": [(-5, -6), (10, -6)], "Blue": [(5, 6), (-10, 6)]}, note="swap sides")
# 13: coins in a row, sync.
lvl([("Yellow", -11, -6, 90), ("Green", -11, 6, 90)], [("Yellow", 11, -6, 90), ("Green", 11, 6, 90)],
    barriers=[(0, 0, 22, 1)], coins=[(-5, -6), (0, -6), (5, -6), (-5, 6), (0, 6), (5, 6)],
    roads={"Yellow": [(11, -6)], "Green": [(11, 6)]}, sync=True, note="coin rows")
# 14: around the block.
lvl([("Blue", -10, -6, 0)], [("Blue", 10, -6, 180)], barriers=[(0, -2, 14, 8)], coins=[(0, 5)],
    roads={"Blue": [(-10, 5), (10, 5), (10, -6)]}, note="around the block")
# 15: three trucks fan out.
lvl([("Red", -11, -6, 90), ("Blue", -11, 0, 90), ("Green", -11, 6, 90)],
    [("Red", 11, 6, 90), ("Blue", 11, 0, 90), ("Green", 11, -6, 90)],
    barriers=[(-5, -3.3, 1, 0.6), (-5, 3.3, 1, 0.6)], coins=[(0, 0)],
    roads={"Red": [(3, -6), (3, 6), (11, 6)], "Blue": [(11, 0)],
           "Green": [(-8, 7.2), (-1, 7.2), (-1, -6), (11, -6)]}, note="three trucks fan out")
# 16: a narrow passage.
lvl([("Yellow", -10, 6, 180)], [("Yellow", 10, -6, 180)], barriers=[(-2.5, 3, 10, 1), (2.5, -3, 10, 1)],
    coins=[(0, 0)],
    roads={"Yellow": [(-10, 0), (10, 0), (10, -6)]}, note="between two walls")
# 17: one truck, many coins.
lvl([("Green", -11, 0, 90)], [("Green", 11, 0, 270)], barriers=[(0, 0, 1, 6)],
    coins=[(-6, -5), (-2, -6), (2, -6), (6, -5), (6, 5), (2, 6), (-2, 6)],
    roads={"Green": [(-6, -5), (-2, -6), (2, -6), (6, -5), (8, 0), (11, 0)]}, note="collect them")
# 18: two trucks, crossing lanes in sync would crash, so they go round.
lvl([("Red", -9, -6, 0), ("Blue", 9, -6, 0)], [("Red", 9, 6, 0), ("Blue", -9, 6, 0)],
    barriers=[(0, -5, 1, 8)],
    roads={"Red": [(-9, 2), (9, 2), (9, 6)], "Blue": [(5, 1), (-6, 2), (-9, 6)]}, note="cross over")
# 19: four trucks.
lvl([("Red", -11, -6, 90), ("Blue", -11, -2, 90), ("Yellow", -11, 2, 90), ("Green", -11, 6, 90)],
    [("Red", 11, -6, 90), ("Blue", 11, -2, 90), ("Yellow", 11, 2, 90), ("Green", 11, 6, 90)],
    coins=[(0, -6), (0, 6)],
    roads={"Red": [(11, -6)], "Blue": [(11, -2)], "Yellow": [(11, 2)], "Green": [(11, 6)]}, note="four trucks")
# 20: the spiral.
lvl([("Blue", 0, 0, 90)], [("Blue", -11, -6, 270)], barriers=[(0, 4, 8, 1), (4, 0, 1, 9), (-4, 0, 1, 9)],
    coins=[(0, -7)],
    roads={"Blue": [(0, -6.8), (7, -6.8), (8, 7), (-8, 7), (-8, -6), (-11, -6)]}, note="out of the box")
# 21: sync with three trucks.
lvl([("Red", -8, -6, 0), ("Yellow", 0, -6, 0), ("Green", 8, -6, 0)],
    [("Red", -8, 6, 0), ("Yellow", 0, 6, 0), ("Green", 8, 6, 0)],
    barriers=[(-4, 0, 1, 6), (4, 0, 1, 6)], coins=[(-8, 0), (0, 0), (8, 0)],
    roads={"Red": [(-8, 6)], "Yellow": [(0, 6)], "Green": [(8, 6)]}, sync=True, note="all at once")
# 22: long way round.
lvl([("Green", -10, -6, 90)], [("Green", -10, 6, 270)], barriers=[(-2, 0, 20, 1)],
    coins=[(11, 0), (0, -6), (0, 6)],
    roads={"Green": [(11, -6), (11, 6), (-10, 6)]}, note="long way")
# 23: two trucks, two walls.
lvl([("Red", -11, 6, 90), ("Blue", 11, -6, 270)], [("Red", 11, 6, 90), ("Blue", -11, -6, 270)],
    barriers=[(0, 2, 1, 3), (0, -2, 1, 3)],
    coins=[(0, 7), (0, -7)],
    roads={"Red": [(11, 6)], "Blue": [(-11, -6)]}, note="two walls")
# 24: the last level: three trucks among blocks.
lvl([("Red", -11, -6, 90), ("Blue", -11, 6, 90), ("Yellow", 0, -2, 0)],
    [("Red", 11, -6, 90), ("Blue", 11, 6, 90), ("Yellow", 0, 6, 0)],
    barriers=[(-5, 0, 4, 4), (5, 0, 4, 4)], coins=[(0, 0)],
    roads={"Red": [(11, -6)], "Blue": [(11, 6)], "Yellow": [(0, 6)]}, note="the last level")
