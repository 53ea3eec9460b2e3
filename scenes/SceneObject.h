#pragma once
// The name of one scene, as a scene setting. Converts to and from text implicitly, so a
// list of SceneObjects can be written as a list of names and handed to a load as text.
#include <string>
#include <string_view>
#include <utility>

namespace bulwark {

class SceneObject {
public:
    SceneObject() = default;
    SceneObject(std::string sceneName) : m_SceneName(std::move(sceneName)) {}
    SceneObject(const char* sceneName) : m_SceneName(sceneName ? sceneName : "") {}
    SceneObject(std::string_view sceneName) : m_SceneName(sceneName) {}

    operator const std::string&() const { return m_SceneName; }
    const std::string& name() const { return m_SceneName; }

    friend bool operator==(const SceneObject&, const SceneObject&) = default;

private:
    std::string m_SceneName;
};

} // namespace bulwark
