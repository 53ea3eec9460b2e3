#pragma once
// Where the autoplayer aims a volley: it plays each candidate direction out on a plain
// model of the field and takes the one that leaves the least threat.
//
// The model: every object fills its cell (a block merges with its neighbours as the
// field's collision outline does), a ball is a point that keeps a ball radius from the
// cells, leaves the muzzle and reflects off the faces it meets, taking one hit point from
// the cell it hit, until it crosses the field's edge. The balls of a volley fly one after
// the other, each on what the ones before left. It ignores the rounded corners, the
// speed-up and balls that meet in flight, so it is a good guess, not a replay.
//
// The threat of a field: every object counts its health times a weight that grows
// steeply as its gap to the save zone (cells between it and the zone) shrinks; an object
// one cell away ends the game at the next advance unless it is gone, so it outweighs
// everything else. A pickup taken is worth a ball in every volley to come.
#include "engine/Math.h"

#include <vector>

namespace bulwark::content {

class ShotPlanner {
public:
    struct Object {
        int x = 0, y = 0;
        int health = 1;  // a pickup: 1
        bool pickup = false;
    };
    struct Field {
        int halfX = 7, halfY = 10;  // the cells run from -halfX to halfX and -halfY to halfY
        int saveZone = 2;
        float ballRadius = 0.15f;
        float muzzle = 0.5f;  // a ball starts this far out from the fortress's centre
    };

    // The best direction found (unit length) for a volley of `balls` balls.
    static engine::Vec2 Plan(const Field& field, const std::vector<Object>& objects, int balls);

    // What a volley in `dir` leaves: objects hit lose health, those at 0 are removed.
    // Returns the pickups taken.
    static int PlayVolley(const Field& field, std::vector<Object>& objects, engine::Vec2 dir, int balls);
    // The weighted threat of what stands on the field, less what taken pickups are worth.
    static double Threat(const Field& field, const std::vector<Object>& objects, int pickupsTaken);
};

} // namespace bulwark::content
