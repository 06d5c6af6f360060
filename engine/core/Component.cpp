/*
 * Passes a component's routine calls to the world it reaches through its object, giving itself as
 * the owner, so they need a component that is already attached.
 */
#include "engine/core/Component.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace plumora {

Component::~Component() { Registry::Remove(id_); }

World& Component::world() const { return object_->world(); }

// Gives false for a component not yet on an object.
bool Component::isActiveAndEnabled() const { return enabled && object_ && object_->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) { return world().StartRoutine(this, std::move(routine)); }

void Component::StopRoutine(RoutineHandle routine) { world().StopRoutine(routine); }

void Component::StopAllRoutines() { world().StopRoutinesOf(this); }

bool Component::IsRoutineRunning(RoutineHandle routine) const { return world().IsRoutineRunning(routine); }

}  // namespace plumora
