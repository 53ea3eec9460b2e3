/*
 * Gives the object a copy of the name passed in; the overload without arguments also ends here.
 */
#include "behaviours/RenameObject.h"

#include "engine/GameObject.h"

namespace bulwark {

void RenameObject::RenameNow(std::string_view n) { gameObject().SetName(std::string(n)); }

} // namespace bulwark
