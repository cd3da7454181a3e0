#pragma once
// Containers of the dependency graph: an open-addressing hash map keyed by
// packed cell positions (linear probing, backward-shift deletion, no
// tombstones) and a list of dependents with room for two entries inline,
// since most cells are read by one or two formulas.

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
    static constexpr uint64_t kEmpty = UINT64_MAX;

    CellMap() = default;
    CellMap(const CellMap &) = delete;
    CellMap &operator=(const CellMap &) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    V *find(uint64_t key)
    {
        if (slots_.empty())
            return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key)
                return &slots_[i].value;
            if (slots_[i].key == kEmpty)
                return nullptr;
        }
    }
    const V *find(uint64_t key) const { return const_cast<CellMap *>(this)->find(key); }
    bool contains(uint64_t key) const { return find(key) != nullptr; }

    V &operator[](uint64_t key)
    {
        if ((size_ + 1) * 2 > slots_.size())
            grow(slots_.empty() ? 16 : slots_.size() * 2);
        size_t i = home(key);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].key == key)
                return slots_[i].value;
            if (slots_[i].key == kEmpty)
                break;
        }
        slots_[i].key = key;
        slots_[i].value = V();
        ++size_;
        return slots_[i].value;
    }

    bool erase(uint64_t key)
    {
        if (slots_.empty())
            return false;
        size_t i = home(key);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].key == key)
                break;
            if (slots_[i].key == kEmpty)
                return false;
        }
        // Shift back the entries that probed past the freed slot.
        size_t j = i;
        while (true) {
            j = (j + 1) & mask_;
            if (slots_[j].key == kEmpty)
                break;
            const size_t h = home(slots_[j].key);
            const bool between = i <= j ? (h > i && h <= j) : (h > i || h <= j);
            if (between)
                continue;
            slots_[i] = std::move(slots_[j]);
            i = j;
        }
        slots_[i].key = kEmpty;
        slots_[i].value = V();
        --size_;
        return true;
    }

    void clear()
    {
        slots_.clear();
        mask_ = 0;
        size_ = 0;
    }

    void reserve(size_t n)
    {
        size_t cap = 16;
        while (cap < n * 2)
            cap *= 2;
        if (cap > slots_.size())
            grow(cap);
    }

    template <typename F>
    void forEach(F &&f)
    {
        for (Slot &s : slots_) {
            if (s.key != kEmpty)
                f(s.key, s.value);
        }
    }

private:
    struct Slot {
        uint64_t key = kEmpty;
        V value{};
    };
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;

    size_t home(uint64_t k) const
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        k *= 0xc4ceb9fe1a85ec53ULL;
        k ^= k >> 33;
        return size_t(k) & mask_;
    }

    void grow(size_t cap)
    {
        std::vector<Slot> old = std::move(slots_);
        slots_ = std::vector<Slot>(cap);
        mask_ = cap - 1;
        size_ = 0;
        for (Slot &s : old) {
            if (s.key != kEmpty)
                (*this)[s.key] = std::move(s.value);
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
