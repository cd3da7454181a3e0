#pragma once
// Zip packages in memory: a small writer (deflate through zlib) and a reader
// over minizip that caps what an entry may inflate to.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grid::office::zip {

// Whether entries are deflated and inflated on a helper thread beside the
// caller. Auto: on a machine with more than one core. The others are for
// tests, which take both ways whatever the machine.
enum class HelperThreads { Auto, Always, Never };
void setHelperThreads(HelperThreads mode);
bool useHelperThread();

class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    void add(std::string_view name, std::string_view data);
    // An entry in pieces: deflated as they come, so that the whole entry is
    // never held.
    void begin(std::string_view name);
    void write(std::string_view data);
    // The piece is deflated on a helper thread (on a machine with more than
    // one core) while the caller produces the next one; the caller gets an
    // empty string back in its place (one that held an earlier piece, so it
    // keeps its room). The bytes written are those of write(piece).
    void put(std::string &piece);
    void end();
    std::vector<uint8_t> finish();

private:
    struct Entry {
        std::string name;
        uint32_t crc, csize, usize, offset;
    };
    void deflateInto(int flush);
    size_t ensureRoom(size_t input);
    void sum(std::string_view data);   // the entry's checksum and size
    void deflatePiece(std::string_view data, bool summed = false);
    // Waits until the helper thread has deflated the piece it holds.
    void sync();
    std::vector<uint8_t> out_;
    std::vector<Entry> entries_;
    struct Stream;
    std::unique_ptr<Stream> z_;   // the entry being written
    struct Helper;
    std::unique_ptr<Helper> helper_;
    bool noHelper_ = false;   // decided at the first piece: none
};

class Reader {
public:
    Reader();
    ~Reader();
    bool open(std::span<const uint8_t> file, std::string &error);
    bool has(const std::string &name);
    // False when the entry is missing, damaged or would inflate beyond maxBytes.
    bool read(const std::string &name, std::string &out, size_t maxBytes, std::string &error);

    // An entry being inflated on a helper thread (on a machine with more
    // than one core; else at once) while the caller reads what has arrived.
    // The reader must not be used otherwise until the part is destroyed or
    // has ended (status()).
    class Part {
    public:
        Part();
        ~Part();   // stops the inflating
        Part(const Part &) = delete;
        Part &operator=(const Part &) = delete;
        // Waits until `bytes` characters have arrived or the part has ended,
        // and gives what has arrived; it stays where it is while the part lives.
        std::string_view wait(size_t bytes);
        // True when no more will arrive (after wait).
        bool ended() const { return ended_; }
        // Waits for the end: true when the whole entry arrived and its
        // checksum matched, else false with the message read() gives.
        bool status(std::string &error);
        // The entry's size as its header declares it (capped).
        size_t declared() const { return cap_ > 0 ? cap_ - 1 : 0; }
        // The caller holds no view into the characters from..to any more:
        // their memory may go back to the system (whole blocks of it; the
        // characters then read as zeros). Only forward: a range once given
        // up stays so.
        void release(size_t from, size_t to);

    private:
        friend class Reader;
        void stop();
        struct Shared;
        std::unique_ptr<Shared> d_;
        size_t cap_ = 0;
        bool ended_ = false;
    };
    // Starts the inflating of an entry; false (with read()'s messages) when
    // it is missing or cannot be opened.
    bool start(const std::string &name, Part &part, size_t maxBytes, std::string &error);

private:
    // Finds an entry and opens it for inflating; false with read()'s messages.
    bool openEntry(const std::string &name, uint64_t &declaredSize, std::string &error);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace grid::office::zip
