#pragma once
// The house ads' inventory: the games we promote, each with its store page and the
// pictures an ad shows. Filled from the promotion feed as its pictures arrive; the ads
// take turns through it. Shared by both house networks. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bulwark {

namespace engine {
class Image;
}

struct PromotedGame {
    std::string title;
    std::string storeAddress;
    std::shared_ptr<const engine::Image> icon;
    std::vector<std::shared_ptr<const engine::Image>> screenshots;  // portrait, in feed order
};

class PromotedGames {
public:
    void Add(PromotedGame game) { games_.push_back(std::move(game)); }
    bool Empty() const { return games_.empty(); }
    const std::vector<PromotedGame>& Games() const { return games_; }
    // The next game in turn, or none when the inventory is empty.
    std::shared_ptr<const PromotedGame> Next();

private:
    std::vector<PromotedGame> games_;
    std::size_t next_ = 0;
};

} // namespace bulwark
