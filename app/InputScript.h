#pragma once
// Scripted input for headless runs: one command a line, run in order, each taking one
// or more frames. Pointer commands go through the same Input the window would fill.
//
//   wait N                     let N frames pass
//   press X Y | move X Y | release   raw pointer, window pixels
//   tap X Y                    press, release on the next frame
//   drag X1 Y1 X2 Y2 N         press, move over N frames, release
//   tap-ui NAME                tap the centre of the active widget called NAME
//   key NAME [N]               hold a key (escape, space, s, return) for N frames (1)
//   wait-scene NAME [N]        until scene NAME is loaded (fails after N frames, 3600)
//   wait-object NAME [N]       until an active object called NAME exists
//   play-until-gameover [N]    the autoplayer plays until the game ends
//   screenshot FILE            write the frame as PNG (the script fails when it cannot)
//   expect-scene NAME          fail unless NAME is the active scene
//   expect-object NAME         fail unless an active object called NAME exists
//   expect-no-object NAME      fail if one does
//   expect-text NAME TEXT      fail unless the text NAME shows TEXT (one word)
//   quit                       ask the game to quit the normal way
// '#' starts a comment. The file is a regular file of at most kMaxBytes; a UTF-8
// byte-order mark at its start is skipped. Error messages show bytes that are not
// printable ASCII escaped (\xNN), so a script cannot write to the terminal through them.
#include "engine/Math.h"

#include <functional>
#include <string>
#include <vector>

namespace bulwark::engine {
class World;
class Input;
}

namespace bulwark::app {

class InputScript {
public:
    struct Hooks {
        std::function<bool(const std::string& name, engine::Vec2& centre)> findWidget;
        std::function<bool(const std::string& file)> screenshot;  // false: not written
        std::function<bool()> playUntilGameOver;  // feeds one frame; true once the game is over
    };

    static constexpr std::size_t kMaxBytes = 1024 * 1024;

    bool Load(const std::string& file, std::string& error);
    bool Parse(const std::string& text, std::string& error);
    // Feeds this frame's input. Call before World::Frame.
    void Feed(engine::World& world, engine::Input& input, const Hooks& hooks);
    bool Finished() const { return pc_ >= commands_.size() || failed_; }
    bool Failed() const { return failed_; }
    const std::string& FailureText() const { return failure_; }

private:
    struct Command {
        std::string op;
        std::vector<std::string> args;
        int line = 0;
    };
    void Fail(const Command& c, const std::string& why);
    void Next() { ++pc_; step_ = 0; }

    std::vector<Command> commands_;
    std::size_t pc_ = 0;
    long step_ = 0;
    engine::Vec2 from_{0, 0}, to_{0, 0};
    bool failed_ = false;
    std::string failure_;
};

} // namespace bulwark::app
