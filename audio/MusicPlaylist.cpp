#include "audio/MusicPlaylist.h"

#include "audio/MusicManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"

#include <vector>

namespace bulwark {

namespace {

// True when `o` and everything under it carry only playlists and none of them is `mine`:
// such an object can go as a whole without taking anything else along.
bool HoldsOnlyOtherPlaylists(const engine::GameObject& o, const engine::GameObject& mine) {
    if (&o == &mine) return false;
    for (const auto& c : o.components())
        if (!dynamic_cast<const MusicPlaylist*>(c.get())) return false;
    for (const engine::GameObject* child : o.children())
        if (!HoldsOnlyOtherPlaylists(*child, mine)) return false;
    return true;
}

engine::GameObject& Root(engine::GameObject& o) {
    engine::GameObject* root = &o;
    while (root->parent()) root = root->parent();
    return *root;
}

bool Contains(const engine::GameObject& root, const engine::GameObject& o) {
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

} // namespace

void MusicPlaylist::Start() {
    // A copy that goes with its object (a persistent singleton's late copy) takes nothing over.
    if (IsMarkedForDestroy() || gameObject().IsMarkedForDestroy()) return;
    MusicManager* manager = world().Instance<MusicManager>();
    if (ActivateOnAwake && manager && !manager->IsMarkedForDestroy() && (!manager->Playlist.Live() || OverwriteExistingPlaylist)) {
        manager->ChangePlaylist(*this);
        RemoveOtherPlaylists();
    }
    keptItsObject_ = !Root(gameObject()).dontDestroyOnLoad();
    world().DontDestroyOnLoad(gameObject());
}

void MusicPlaylist::RemoveOtherPlaylists() {
    std::vector<MusicPlaylist*> lists;
    world().FindObjectsOfType(lists);
    for (MusicPlaylist* other : lists) {
        if (other == this || &other->gameObject() == &gameObject()) continue;
        engine::GameObject& o = other->gameObject();
        engine::GameObject& root = Root(o);
        if (HoldsOnlyOtherPlaylists(o, gameObject())) world().Destroy(o);
        else if (other->keptItsObject_ && !Contains(root, gameObject())) world().Destroy(root);
        else world().Destroy(static_cast<engine::Component&>(*other));
    }
}

} // namespace bulwark
