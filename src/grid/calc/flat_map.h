#pragma once
// Containers of the dependency graph: a hash map keyed by packed cell
// positions (chained, its nodes kept densely in one array) and a list of
// dependents with room for two entries inline, since most cells are read by
// one or two formulas.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace grid::calc {

template <typename V>
class CellMap {
public:
    CellMap() = default;
    CellMap(const CellMap &) = delete;
    CellMap &operator=(const CellMap &) = delete;

    size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }

    V *find(uint64_t key)
    {
        if (buckets_.empty())
            return nullptr;
        for (uint32_t i = buckets_[bucket(key)]; i != kNone; i = nodes_[i].next) {
            if (nodes_[i].key == key)
                return &nodes_[i].value;
        }
        return nullptr;
    }
    const V *find(uint64_t key) const { return const_cast<CellMap *>(this)->find(key); }
    bool contains(uint64_t key) const { return find(key) != nullptr; }

    V &operator[](uint64_t key)
    {
        if (V *v = find(key))
            return *v;
        if (nodes_.size() >= buckets_.size())
            rehash(buckets_.empty() ? 16 : buckets_.size() * 2);
        const size_t b = bucket(key);
        nodes_.push_back(Node{key, buckets_[b], V()});
        buckets_[b] = uint32_t(nodes_.size() - 1);
        return nodes_.back().value;
    }

    bool erase(uint64_t key)
    {
        if (buckets_.empty())
            return false;
        const uint32_t i = unlink(key);
        if (i == kNone)
            return false;
        // Keep the nodes dense: the last one takes the freed place.
        const uint32_t last = uint32_t(nodes_.size() - 1);
        if (i != last) {
            uint32_t *link = &buckets_[bucket(nodes_[last].key)];
            while (*link != last)
                link = &nodes_[*link].next;
            *link = i;
            nodes_[i] = std::move(nodes_[last]);
        }
        nodes_.pop_back();
        return true;
    }

    void clear()
    {
        nodes_.clear();
        buckets_.clear();
    }

    void reserve(size_t n)
    {
        nodes_.reserve(n);
        size_t cap = 16;
        while (cap < n)
            cap *= 2;
        if (cap > buckets_.size())
            rehash(cap);
    }

    // f(key, value&) for every entry; f must not add or remove entries.
    template <typename F>
    void forEach(F &&f)
    {
        for (Node &n : nodes_)
            f(n.key, n.value);
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Node {
        uint64_t key;
        uint32_t next;
        V value;
    };
    std::vector<uint32_t> buckets_;   // first node of each chain
    std::vector<Node> nodes_;

    // Consecutive rows of a column fall into consecutive buckets, so walking
    // down a column walks through memory; columns and sheets start at
    // scattered places. Chaining keeps overlapping runs cheap.
    size_t bucket(uint64_t k) const
    {
        const uint64_t row = uint32_t(k);
        const uint64_t rest = k >> 32;
        return size_t(row + ((rest * 0x9E3779B97F4A7C15ULL) >> 24)) & (buckets_.size() - 1);
    }

    uint32_t unlink(uint64_t key)
    {
        uint32_t *link = &buckets_[bucket(key)];
        while (*link != kNone) {
            const uint32_t i = *link;
            if (nodes_[i].key == key) {
                *link = nodes_[i].next;
                return i;
            }
            link = &nodes_[i].next;
        }
        return kNone;
    }

    void rehash(size_t cap)
    {
        buckets_.assign(cap, kNone);
        for (uint32_t i = 0; i < nodes_.size(); ++i) {
            const size_t b = bucket(nodes_[i].key);
            nodes_[i].next = buckets_[b];
            buckets_[b] = i;
        }
    }
};

// A short list of trivially copyable entries, two of them inline.
template <typename T>
class SmallList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    SmallList() = default;
    SmallList(const SmallList &) = delete;
    SmallList &operator=(const SmallList &) = delete;
    SmallList(SmallList &&o) noexcept { take(o); }
    SmallList &operator=(SmallList &&o) noexcept
    {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    ~SmallList() { release(); }

    uint32_t size() const { return size_; }
    T *data() { return cap_ > kInline ? heap_ : inline_; }
    T &operator[](size_t i) { return data()[i]; }

    void push_back(const T &v)
    {
        if (size_ == cap_) {
            const uint32_t cap = cap_ * 2;
            T *p = static_cast<T *>(std::malloc(sizeof(T) * cap));
            if (!p)
                throw std::bad_alloc();
            std::memcpy(p, data(), sizeof(T) * size_);
            const uint32_t n = size_;
            release();
            heap_ = p;
            cap_ = cap;
            size_ = n;
        }
        data()[size_++] = v;
    }

    void resize(uint32_t n)
    {
        if (n < size_)
            size_ = n;
    }

    // Keeps the entries `keep` accepts, in order; returns how many went.
    template <typename Keep>
    uint32_t filter(Keep &&keep)
    {
        T *d = data();
        uint32_t w = 0;
        for (uint32_t r = 0; r < size_; ++r) {
            if (keep(d[r]))
                d[w++] = d[r];
        }
        const uint32_t gone = size_ - w;
        size_ = w;
        return gone;
    }

private:
    static constexpr uint32_t kInline = 2;
    uint32_t size_ = 0;
    uint32_t cap_ = kInline;
    union {
        T inline_[kInline];
        T *heap_;
    };

    void release()
    {
        if (cap_ > kInline)
            std::free(heap_);
        cap_ = kInline;
        size_ = 0;
    }
    void take(SmallList &o)
    {
        size_ = o.size_;
        cap_ = o.cap_;
        if (cap_ > kInline)
            heap_ = o.heap_;
        else
            std::memcpy(inline_, o.inline_, sizeof(T) * size_);
        o.cap_ = kInline;
        o.size_ = 0;
    }
};

} // namespace grid::calc
