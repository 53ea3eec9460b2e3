#pragma once
// One cell of the field grid: its coordinates and the object standing on it. A cell is
// empty when it holds none or an object that has been destroyed (marked counts), so
// destroying a block empties its cell without touching the record.
#include "engine/GameObject.h"
#include "engine/Object.h"

#include <cstdint>

namespace bulwark {

class FieldPosition {
public:
    std::int32_t fieldX = 0;
    std::int32_t fieldY = 0;
    engine::Ref<engine::GameObject> objectOnField;

    FieldPosition() = default;
    FieldPosition(int x, int y, engine::GameObject* objectOnField_) : fieldX(x), fieldY(y), objectOnField(objectOnField_) {}

    bool IsEmpty() const { return !objectOnField.Live(); }
    // The occupant, or null when the cell is empty.
    engine::GameObject* Occupant() const { return IsEmpty() ? nullptr : objectOnField.Get(); }

    // Hands this cell's object to newPosition when that cell is empty: the object takes
    // the new cell and starts sliding there. An occupied target is never overwritten.
    void MoveObjectAway(FieldPosition& newPosition);
};

} // namespace bulwark
