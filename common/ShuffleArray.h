#pragma once
// In-place forward Fisher-Yates shuffles on the given stream: step i swaps element i
// with one drawn from [i, n), so every order is equally likely. n draws, n swaps, no
// allocation. The list form reads the length afresh at every step.
#include "engine/Random.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace bulwark {

class ShuffleArray {
public:
    // Any fixed-size random-access container (std::array, std::span, a C array).
    template <class Array>
    static Array& ShuffleArr(engine::Random& random, Array& arr) {
        const std::size_t n = std::size(arr);
        for (std::size_t i = 0; i < n; ++i) SwapWithDrawn(random, arr, i, n);
        return arr;
    }

    template <class T>
    static std::vector<T>& ShuffleList(engine::Random& random, std::vector<T>& list) {
        for (std::size_t i = 0; i < list.size(); ++i) SwapWithDrawn(random, list, i, list.size());
        return list;
    }

private:
    template <class Container>
    static void SwapWithDrawn(engine::Random& random, Container& c, std::size_t i, std::size_t n) {
        const int j = random.Range(static_cast<int>(i), static_cast<int>(n));
        // A scripted or faulty draw outside [i, n) leaves the element where it is.
        if (j < static_cast<int>(i) || j >= static_cast<int>(n)) return;
        using std::swap;
        swap(c[i], c[static_cast<std::size_t>(j)]);
    }
};

} // namespace bulwark
