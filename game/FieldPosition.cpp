/*
 * Moves an object between cells, filling the target before clearing this one because the slide is
 * looked up through this cell's reference.
 */
#include "game/FieldPosition.h"

#include "game/ObjectOnField.h"

namespace bulwark {

void FieldPosition::MoveObjectAway(FieldPosition& newPosition) {
    if (!newPosition.IsEmpty() || IsEmpty()) return;
    newPosition.objectOnField = objectOnField;
    if (auto* slide = objectOnField->GetComponent<ObjectOnField>()) slide->SetMovePosition(newPosition.fieldX, newPosition.fieldY);
    objectOnField = nullptr;
}

} // namespace bulwark
