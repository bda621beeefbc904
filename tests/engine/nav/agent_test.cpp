// Agents: walking to a destination around walls and obstacles, stopping, turning, on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nav_fixture.h"

namespace drelk::test {
namespace {

// Walks navigation agents over small box-built levels and checks where they go, how fast they
// change speed and heading, and which requests they refuse. A typical test lays a floor and boxes,
// builds the mesh, adds an agent and gives it a destination, then steps the current world through
// RunUntil and measures the transform after each frame. Tests that loop over cases give each one
// its own World, made current before anything is created in it, and make the fixture's world
// current again after the loop. The gap tests add a shared level with a removable door and a
// recorder for the walk through it.
class NavAgentTest : public NavTest {
protected:
    // Needs both conditions: a stopped agent stands still but keeps its path, and a walking one
    // has a velocity. It says nothing about place, since ResetPath also ends in this state, so
    // callers check the position separately.
    bool Arrived(const NavMeshAgent& a) const { return !a.hasPath() && a.velocity().sqrMagnitude() == 0; }
};

TEST_F(NavAgentTest, WalksAroundWhatStandsInTheWayKeepingItsRadiusClear) {
    struct Case {
        const char* name;
        WorldBox box;
        bool carved;     // a prop's obstacle, else a static wall
        // The wall spans x -10 to 6 on a floor that ends at -10, so the only way is past 6. The
        // crate spans -1.2 to 1.8; its nearer side plus the 0.5 m radius gives 1.7, just over the
        // 1.6 asked for.
        float wayRound;  // how far sideways (|x|) going round takes the agent at least
    };
    const Case cases[] = {
        {"static wall, way round its end", {{-2, 1, 0}, {16, 2, 1}}, false, 6},
        {"carved crate", {{0.3f, 1, 0}, {3, 2, 3}}, true, 1.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.MakeCurrent();
        Floor(20, 20);
        if (c.carved)
            MakeObstacle(c.box);
        else
            Box("wall", c.box);
        ASSERT_TRUE(NavMesh::Build(1));
        NavMeshAgent* agent = MakeAgent({0, 0, -6});
        ASSERT_TRUE(agent->isOnNavMesh());
        ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
        EXPECT_TRUE(agent->hasPath());
        // For the crate, the way by (-1.7, -2) and (-1.7, 2) is 4.35 + 4 + 4.35, about 12.7 m.
        EXPECT_GT(agent->remainingDistance(), 12.2f);  // round it, not 12 m straight

        Transform* t = agent->transform();
        float sideways = 0;
        // A failed ASSERT inside the callback leaves only that callback, so the run itself goes
        // on. The 0.4 m margin is 0.1 m less than the radius, as tolerance.
        const float took = RunUntil([&] { return Arrived(*agent); }, 20,
                                    [&] {
                                        // The mesh keeps the agent's radius (0.5 m) from the box.
                                        ASSERT_FALSE(c.box.Contains(t->position(), 0.4f))
                                            << "at x " << t->position().x << ", z " << t->position().z;
                                        sideways = std::max(sideways, std::fabs(t->position().x));
                                    });
        // RunUntil returns the limit itself when the agent never arrives, so a smaller value means
        // it did.
        EXPECT_LT(took, 20.0f);
        EXPECT_LT(Flat(t->position(), {0, 0, 6}), 0.05f);
        EXPECT_GT(sideways, c.wayRound);
        EXPECT_LT(agent->remainingDistance(), 0.05f);
    }
    // The last case's world ended with its iteration, so the fixture's own becomes the current one
    // again.
    world.MakeCurrent();
}

// Two walls with a 3 m gap closed by a prop's obstacle; the long way round is at x > 8.
class NavAgentGapTest : public NavAgentTest {
protected:
    struct Walk {
        float seconds = 0;
        // Stays NaN if the line is never crossed; comparisons with NaN are false, so both the
        // "long way" and the "through the gap" checks then fail.
        float crossingX = std::nanf("");  // where the agent crossed the walls' line
        bool arrived = false;
    };
    // The first wall covers x -12 to -1.5, starting at the floor's edge, and the second 1.5 to 8.
    // That leaves the gap from -1.5 to 1.5, which the door fills exactly, and the strip from 8 to
    // 12.
    std::vector<WorldBox> walls_ = {{{-6.75f, 1, 0}, {10.5f, 2, 1}}, {{4.75f, 1, 0}, {6.5f, 2, 1}}};

    NavMeshObstacle* MakeLevel() {
        Floor(24, 20);
        for (const WorldBox& w : walls_) Box("wall", w);
        NavMeshObstacle* door = MakeObstacle({{0, 1, 0}, {3, 2, 1}});
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(NavMesh::Build(1));
        return door;
    }

    // Walks from (0, -5) to (0, 5); `during` runs after each frame with the time so far.
    Walk WalkThrough(NavMeshAgent& agent, const std::function<void(float)>& during = {}) {
        Walk walk;
        EXPECT_TRUE(agent.SetDestination({0, 0, 5}));
        Transform* t = agent.transform();
        Vector3 last = t->position();
        float elapsed = 0;
        walk.seconds = RunUntil([&] { return Arrived(agent); }, 20,
                                [&] {
                                    const Vector3 p = t->position();
                                    for (const WorldBox& w : walls_)
                                        ASSERT_FALSE(w.Contains(p, 0.25f)) << "inside a wall at x " << p.x;
                                    // Interpolates x at z = 0 between two frames: from (8.50,
                                    // -0.02) to (8.53, 0.03) it gives 8.50 + 0.03 * 0.02 / 0.05 =
                                    // 8.512. The condition makes the divisor positive.
                                    if (last.z < 0 && p.z >= 0)
                                        walk.crossingX = last.x + (p.x - last.x) * (-last.z) / (p.z - last.z);
                                    last = p;
                                    // Runs after the crossing is recorded, so whatever the
                                    // callback changes can only affect later frames. The time is
                                    // counted only when there is a callback.
                                    if (during) during(elapsed += kFrame);
                                });
        walk.arrived = Flat(t->position(), {0, 0, 5}) < 0.05f;
        return walk;
    }

    // A lower bound: the path's length at full speed, with no time for starting or braking. Call
    // it while the door still blocks the gap, or it measures the short way. Round (8.5, -1) and
    // (8.5, 1) the path is about 20.8 m, or 5.9 s at 3.5 m/s.
    float LongWaySeconds(float speed) {
        std::vector<Vector3> corners;
        EXPECT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, corners));
        return PathLength(corners) / speed;
    }
};

TEST_F(NavAgentGapTest, GoesTheLongWayWhileTheGapIsBlocked) {
    MakeLevel();
    NavMeshAgent* agent = MakeAgent({0, 0, -5});
    world.Frame(kFrame);
    const float longWay = LongWaySeconds(agent->speed);
    const Walk walk = WalkThrough(*agent);
    EXPECT_TRUE(walk.arrived);
    EXPECT_GT(walk.crossingX, 8.0f);
    EXPECT_GE(walk.seconds, longWay);
}

TEST_F(NavAgentGapTest, GoesThroughTheGapOnceTheObstacleIsRemoved) {
    struct Case {
        const char* name;
        float removeAfter;  // seconds into the walk; negative: before setting out
        bool destroy;       // else disable
    };
    const Case cases[] = {
        {"destroyed before setting out", -1, true},
        {"disabled before setting out", -1, false},
        {"destroyed on the way", 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.MakeCurrent();
        NavMeshObstacle* door = MakeLevel();
        NavMeshAgent* agent = MakeAgent({0, 0, -5});
        w.Frame(kFrame);
        const float longWay = LongWaySeconds(agent->speed);
        auto remove = [&] {
            if (c.destroy)
                Destroy(door);
            else
                door->SetEnabled(false);
        };
        if (c.removeAfter < 0) {
            // Here the route is first asked for after the removal has had two frames to take
            // effect; in the last case the agent is already on the long way and has to change its
            // route.
            remove();
            w.Frame(kFrame);
            w.Frame(kFrame);
        }
        // Keeps the removal to one call per case, so the door pointer isn't used again after
        // Destroy.
        bool removed = c.removeAfter < 0;
        const Walk walk = WalkThrough(*agent, [&](float t) {
            if (!removed && t >= c.removeAfter) {
                remove();
                removed = true;
            }
        });
        EXPECT_TRUE(walk.arrived);
        // The gap's half width of 1.5 m less the 0.5 m radius leaves the agent's centre within 1 m
        // of the middle.
        EXPECT_LT(std::fabs(walk.crossingX), 1.0f);
        // Straight through is 10 m, about 2.9 s at 3.5 m/s plus under half a second for starting
        // and braking, against 5.9 s for the long way.
        EXPECT_LT(walk.seconds, longWay - 1.0f);
    }
    world.MakeCurrent();
}

TEST_F(NavAgentTest, StopsAtTheStoppingDistanceAndStaysThere) {
    struct Case {
        float stoppingDistance;
        float acceleration;
    };
    // At 5e9 the acceleration limit no longer matters and full speed comes at once, so these cases
    // test stopping without a gradual brake.
    const Case cases[] = {{0, 8}, {1.5f, 8}, {4, 8}, {1.5f, 5e9f}, {0, 5e9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stop " << c.stoppingDistance << ", acceleration " << c.acceleration);
        World w;
        w.MakeCurrent();
        Floor(10, 30);
        ASSERT_TRUE(NavMesh::Build(1));
        NavMeshAgent* agent = MakeAgent({0, 0, -10});
        agent->stoppingDistance = c.stoppingDistance;
        agent->acceleration = c.acceleration;
        ASSERT_TRUE(agent->SetDestination({0, 0, 10}));
        // Read back from the agent, because an accepted target may be shifted onto the mesh.
        const Vector3 goal = agent->destination();
        // It starts and brakes within its acceleration (the crowd's avoidance included).
        Vector3 lastVelocity{};
        float hardest = 0;
        const float took = RunUntil([&] { return Arrived(*agent); }, 20,
                                    [&] {
                                        // Velocity change per frame turned into an acceleration:
                                        // at 8 m/s² one frame may change it by 8 / 60 = 0.133 m/s.
                                        // Taking the vector difference counts sideways changes
                                        // too.
                                        hardest =
                                            std::max(hardest, (agent->velocity() - lastVelocity).magnitude() / kFrame);
                                        lastVelocity = agent->velocity();
                                    });
        ASSERT_LT(took, 20.0f);
        EXPECT_LE(hardest, c.acceleration * 1.001f);
        Transform* t = agent->transform();
        const Vector3 stop = t->position();
        EXPECT_NEAR(Flat(stop, goal), c.stoppingDistance, 0.05f);
        // The distance left is still reported after arrival, when the path is gone; ResetPath, by
        // contrast, sets it to 0.
        EXPECT_NEAR(agent->remainingDistance(), c.stoppingDistance, 0.05f);
        // A condition that is never true runs the full time, here one second to show that the
        // agent doesn't creep on.
        RunUntil([] { return false; }, 1);
        EXPECT_LT(Vector3::Distance(t->position(), stop), 1e-4f);
    }
    world.MakeCurrent();
}

TEST_F(NavAgentTest, TurnsTowardItsMotionNoFasterThanItsAngularSpeed) {
    Floor(20, 20);
    ASSERT_TRUE(NavMesh::Build(1));
    NavMeshAgent* agent = MakeAgent({0, 0, 0});  // facing +z
    agent->acceleration = 5e9f;                  // full speed at once: the turn is what lags
    // Straight behind the agent, so it has to turn the full 180 degrees.
    ASSERT_TRUE(agent->SetDestination({0, 0, -8}));
    Transform* t = agent->transform();
    Quaternion before = t->rotation();
    float maxTurn = 0;
    RunUntil([&] { return Vector3::Angle(t->forward(), Vector3::back()) < 0.5f; }, 3,
             [&] {
                 // Keeps the largest turn of a single frame. At 120 degrees per second, for
                 // example, the limit would be 2 degrees per frame.
                 maxTurn = std::max(maxTurn, Quaternion::Angle(before, t->rotation()));
                 before = t->rotation();
             });
    EXPECT_LT(Vector3::Angle(t->forward(), Vector3::back()), 0.5f);
    EXPECT_LE(maxTurn, agent->angularSpeed * kFrame + 0.01f);
    // The lower bound shows that the turn really uses its rate, at least 90% of it in some frame.
    EXPECT_GT(maxTurn, agent->angularSpeed * kFrame * 0.9f);
    EXPECT_NEAR(t->up().y, 1.0f, 1e-4f);  // turned about the vertical only
}

TEST_F(NavAgentTest, SwitchedOffItLeavesTheObjectAloneAndOnAgainItCarriesOn) {
    Floor(20, 20);
    ASSERT_TRUE(NavMesh::Build(1));
    NavMeshAgent* agent = MakeAgent({0, 0, -6});
    ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
    // Gives the agent a path and some speed first, so that switching it off has something to
    // clear.
    RunUntil([] { return false; }, 0.5f);
    Transform* t = agent->transform();

    agent->SetEnabled(false);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), Vector3::zero());
    EXPECT_FALSE(agent->SetDestination({0, 0, 6}));
    const Vector3 left = t->position();
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(t->position(), left);

    // Other code may move it while the agent is off (a knock-back).
    t->SetPosition({3, 0.5f, 0});
    RunUntil([] { return false; }, 0.5f);
    // The height of 0.5 stays as well: an agent that is off doesn't pull the object down to the
    // floor.
    EXPECT_EQ(t->position(), Vector3(3, 0.5f, 0));

    // On again: it stands on the mesh where it was put and walks from there.
    agent->SetEnabled(true);
    // Holds straight after enabling, with no frame in between; x and z are kept and only the
    // height is corrected.
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_LT(Flat(t->position(), {3, 0, 0}), 0.01f);
    EXPECT_NEAR(t->position().y, 0, 0.01f);  // on the floor's top
    // Switching off dropped the old path, so the walk needs a new destination.
    ASSERT_TRUE(agent->SetDestination({3, 0, 6}));
    EXPECT_LT(RunUntil([&] { return Arrived(*agent); }, 10), 10.0f);
    EXPECT_LT(Flat(t->position(), {3, 0, 6}), 0.05f);
}

TEST_F(NavAgentTest, StoppedItWaitsOnItsPathAndResetPathDropsIt) {
    Floor(10, 30);
    ASSERT_TRUE(NavMesh::Build(1));
    NavMeshAgent* agent = MakeAgent({0, 0, -10});
    ASSERT_TRUE(agent->SetDestination({0, 0, 10}));
    RunUntil([] { return false; }, 1);
    Transform* t = agent->transform();

    agent->SetStopped(true);
    RunUntil([] { return false; }, 1);  // 3.5 m/s brakes at 8 m/s² within half a second
    const Vector3 waited = t->position();
    RunUntil([] { return false; }, 0.5f);
    EXPECT_EQ(t->position(), waited);
    // Stopping only pauses: the path survives, and the walk resumes below without another
    // SetDestination.
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), Vector3::zero());

    agent->SetStopped(false);
    RunUntil([] { return false; }, 1);
    // From rest, one second at 8 m/s² up to 3.5 m/s covers about 2.7 m.
    EXPECT_GT(Flat(t->position(), waited), 1.0f);
    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(agent->velocity(), Vector3::zero());
    // Two walks of about 2.7 m, each with 0.8 m of braking, end near z = -3.
    EXPECT_LT(t->position().z, 5.0f);  // short of the destination
}

TEST_F(NavAgentTest, MovedByOtherCodeItCarriesOnFromThere) {
    Floor(20, 20);
    ASSERT_TRUE(NavMesh::Build(1));
    NavMeshAgent* agent = MakeAgent({0, 0, -6});
    ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
    RunUntil([] { return false; }, 0.5f);
    Transform* t = agent->transform();

    // Written while the agent is on: a teleport; the walk goes on from there.
    t->SetPosition({4, 0, 0});
    world.Frame(kFrame);
    // The frame may already include a step of the walk, at most 3.5 / 60 = 0.06 m, hence the
    // tolerance.
    EXPECT_LT(Flat(t->position(), {4, 0, 0}), 0.1f);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_LT(RunUntil([&] { return Arrived(*agent); }, 10), 10.0f);
    EXPECT_LT(Flat(t->position(), {0, 0, 6}), 0.05f);

    // Warp moves it at once and drops the path.
    ASSERT_TRUE(agent->SetDestination({0, 0, -6}));
    ASSERT_TRUE(agent->Warp({-4, 1.5f, 2}));
    EXPECT_LT(Flat(t->position(), {-4, 0, 2}), 0.01f);
    EXPECT_NEAR(t->position().y, 0, 0.01f);
    EXPECT_FALSE(agent->hasPath());
    // Half a second more shows that no remainder of the dropped path moves it away.
    RunUntil([] { return false; }, 0.5f);
    EXPECT_LT(Flat(t->position(), {-4, 0, 2}), 0.01f);
}

TEST_F(NavAgentTest, SetDestinationOffTheMeshIsRefusedAndKeepsThePath) {
    // Made before any mesh exists; the later build has to pick it up without further calls.
    NavMeshAgent* early = MakeAgent({0, 0, 0});
    EXPECT_FALSE(early->isOnNavMesh());  // no mesh yet
    EXPECT_FALSE(early->SetDestination({1, 0, 1}));

    Floor(20, 20);
    Box("pillar", {{5, 1, 5}, {2, 2, 2}});
    ASSERT_TRUE(NavMesh::Build(1));
    EXPECT_TRUE(early->isOnNavMesh());  // put on the mesh by the build
    NavMeshAgent* agent = MakeAgent({0, 0, -6});
    ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
    const Vector3 accepted = agent->destination();
    struct Case {
        const char* name;
        Vector3 target;
    };
    const Case cases[] = {
        {"beyond the floor", {30, 0, 30}},
        {"high above it", {0, 15, 0}},
        {"far below it", {0, -10, 0}},
    };
    // The cases share one agent, so each refusal must leave the path and destination intact for
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(agent->SetDestination(c.target));
        EXPECT_TRUE(agent->hasPath());
        EXPECT_EQ(agent->destination(), accepted);
    }
    // Close to the mesh is close enough: a point on the pillar's top is taken to the floor.
    EXPECT_TRUE(agent->SetDestination({5, 2, 5}));
    EXPECT_LT(agent->destination().y, 0.5f);

    // An agent put far from the mesh is not on it and refuses destinations.
    NavMeshAgent* lost = MakeAgent({40, 0, 40});
    EXPECT_FALSE(lost->isOnNavMesh());
    // The target itself is on the mesh; the refusal comes from where the agent stands.
    EXPECT_FALSE(lost->SetDestination({0, 0, 0}));
    EXPECT_FALSE(lost->Warp({50, 0, 0}));
    // A Warp to a point on the mesh brings a lost agent back, after which it takes destinations
    // again.
    EXPECT_TRUE(lost->Warp({1, 0, 1}));
    EXPECT_TRUE(lost->isOnNavMesh());
    EXPECT_TRUE(lost->SetDestination({0, 0, 0}));
}

TEST_F(NavAgentTest, AgentsPassEachOtherWithoutOverlapping) {
    Floor(10, 30);
    ASSERT_TRUE(NavMesh::Build(1));
    NavMeshAgent* a = MakeAgent({0, 0, -8});
    // The 0.1 m offset keeps the two from meeting exactly head-on.
    NavMeshAgent* b = MakeAgent({0.1f, 0, 8});
    ASSERT_TRUE(a->SetDestination({0, 0, 8}));
    ASSERT_TRUE(b->SetDestination({0.1f, 0, -8}));
    // Starts above any distance expected here, as the agents set out 16 m apart.
    float closest = 100;
    RunUntil([&] { return Arrived(*a) && Arrived(*b); }, 20,
             [&] { closest = std::min(closest, Flat(a->transform()->position(), b->transform()->position())); });
    // The run's result isn't kept, so this tells an arrival from a timeout.
    EXPECT_TRUE(Arrived(*a) && Arrived(*b));
    // Centre distance on the ground, with 20% tolerance: two radii of 0.5 m must stay more than
    // 0.8 m apart.
    EXPECT_GT(closest, (a->radius + b->radius) * 0.8f);
}

// A level may hold more agents than the crowd first makes room for: it grows, and the agents
// already walking (one switched off meanwhile, leaving a gap) carry on where they were.
TEST_F(NavAgentTest, MoreAgentsThanTheCrowdFirstHoldsAllWalkToTheirEnds) {
    constexpr int kAcross = 20, kRows = 15;  // 300 agents in lanes 3 m apart, rows 4.5 m apart
    Floor(80, 80);
    ASSERT_TRUE(NavMesh::Build(1));
    auto start = [](int i) {
        return Vector3{-28.5f + 3.0f * static_cast<float>(i % kAcross), 0, -32 + 4.5f * static_cast<float>(i / kAcross)};
    };
    constexpr float kAhead = 2.0f;
    std::vector<NavMeshAgent*> agents;
    auto add = [&](int i) {
        NavMeshAgent* a = MakeAgent(start(i));
        ASSERT_TRUE(a->isOnNavMesh()) << "agent " << i;
        ASSERT_TRUE(a->SetDestination(start(i) + Vector3{0, 0, kAhead})) << "agent " << i;
        agents.push_back(a);
    };
    for (int i = 0; i < 10; ++i) add(i);
    agents[5]->SetEnabled(false);
    RunUntil([] { return false; }, 0.2f);  // the first ones under way
    const Vector3 walked = agents[0]->transform()->position();
    ASSERT_GT(walked.z, start(0).z + 0.05f);
    for (int i = 10; i < kAcross * kRows; ++i) add(i);
    EXPECT_NEAR(Flat(agents[0]->transform()->position(), walked), 0, 1e-4f);
    EXPECT_TRUE(agents[0]->hasPath());
    // Crowded agents may stop a few centimetres short of their end (their neighbours push).
    auto there = [&](std::size_t i) {
        return Flat(agents[i]->transform()->position(), start(static_cast<int>(i)) + Vector3{0, 0, kAhead}) < 0.1f &&
               agents[i]->velocity().sqrMagnitude() < 1e-4f;
    };
    RunUntil(
        [&] {
            for (std::size_t i = 0; i < agents.size(); ++i)
                if (i != 5 && !there(i)) return false;
            return true;
        },
        10);
    for (std::size_t i = 0; i < agents.size(); ++i) {
        if (i == 5) continue;
        EXPECT_TRUE(there(i)) << "agent " << i << " at " << agents[i]->transform()->position().x << ", "
                              << agents[i]->transform()->position().z;
    }
    // The one switched off stood still, and on again it walks from there.
    EXPECT_LT(Flat(agents[5]->transform()->position(), start(5)), 0.2f);
    agents[5]->SetEnabled(true);
    ASSERT_TRUE(agents[5]->SetDestination(start(5) + Vector3{0, 0, kAhead}));
    RunUntil([&] { return Arrived(*agents[5]); }, 5);
    EXPECT_LT(Flat(agents[5]->transform()->position(), start(5) + Vector3{0, 0, kAhead}), 0.1f);
}

}  // namespace
}  // namespace drelk::test
