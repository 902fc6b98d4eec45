#pragma once

// A sequence kept in chunks of about 16 KiB: it grows with the file a chunk at a time,
// never copying what it holds (as a vector's doubling would) nor asking for memory at every
// few elements (as a deque's small nodes do).

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace Dxf {

template <typename T>
class Chunked
{
public:
    static constexpr size_t chunk = std::max<size_t>(16, 16384 / sizeof(T));

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_chunks[i / chunk][i % chunk]; }
    const T &operator[](size_t i) const { return m_chunks[i / chunk][i % chunk]; }
    T &back() { return (*this)[m_size - 1]; }

    void push_back(T value)
    {
        if (m_size == m_chunks.size() * chunk)
            m_chunks.emplace_back(new T[chunk]);
        (*this)[m_size++] = std::move(value);
    }
    // Drops the elements from n on; their chunks stay for what comes next.
    void resize(size_t n)
    {
        for (size_t i = n; i < m_size; ++i)
            (*this)[i] = T();
        m_size = std::min(n, m_size);
    }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    size_t m_size = 0;
};

} // namespace Dxf
