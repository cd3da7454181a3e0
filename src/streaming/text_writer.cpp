/*
 * Turns an ObjectNode tree into component text and saves that text to a file. Writer keeps the
 * options and one output string. run starts at the root. writeObject writes the header line, each
 * property through writeProperty and writeValue, then the child objects and the closing end. Each
 * check throws WriteError partway through, and the half-built text is dropped with the Writer.
 * saveComponentTextFile builds the whole text first, then writes it to a temporary file beside the
 * target, gives it the old file's mode, flushes it to disk and renames it over the target.
 */
#include "streaming/text_writer.h"

#include "streaming/text_encoding.h"

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace streaming {

namespace {

const char *kindKeyword(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Object: return "object";
    case ObjectKind::Inherited: return "inherited";
    case ObjectKind::Inline: return "inline";
    }
    // Reached only for a value outside the three enumerators.
    return "object";
}

// With no dot, find gives npos and substr keeps the whole path: "Font.Name" gives "Font", and
// "Left" gives "Left".
std::string firstSegment(std::string_view path)
{
    return std::string(path.substr(0, path.find('.')));
}

// The canonical decimal form of a 64-bit integer, as the reader stores set
// elements written as numbers.
bool isCanonicalInteger(std::string_view s)
{
    // The round trip through to_string rejects "+5", "007" and "-0". from_chars leaves "+" unread,
    // and the other two come back as "7" and "0". "12" and "-3" pass.
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && ptr == s.data() + s.size() && std::to_string(v) == s;
}

class Writer {
public:
    explicit Writer(const WriteOptions &o) : opt_(o) {}

    std::string run(const ObjectNode &root)
    {
        writeObject(root, 0);
        return std::move(out_);
    }

private:
    const WriteOptions &opt_;
    std::string out_;

    // With indentWidth 2, level 3 gives 6 blanks.
    void indent(int level) { out_.append(size_t(level) * size_t(opt_.indentWidth), ' '); }

    void newLine(int level)
    {
        out_ += opt_.lineBreak;
        indent(level);
    }

    static void requireIdentifier(std::string_view s, const char *what)
    {
        if (!isIdentifier(s))
            throw WriteError(std::string(what) + " \"" + std::string(s) + "\" is not an identifier");
    }

    // The name is optional. The header reads "object Name: Class [n]", or "object Class" without a
    // name or index. All properties come before the child objects.
    void writeObject(const ObjectNode &node, int level)
    {
        if (!node.name.empty())
            requireIdentifier(node.name, "Object name");
        requireIdentifier(node.className, "Class name");
        indent(level);
        out_ += kindKeyword(node.kind);
        out_ += ' ';
        if (!node.name.empty()) {
            out_ += node.name;
            out_ += ": ";
        }
        out_ += node.className;
        if (node.index) {
            out_ += " [";
            out_ += std::to_string(*node.index);
            out_ += ']';
        }
        out_ += opt_.lineBreak;
        for (const Property &p : node.properties) {
            // Only the first path segment is tested, case-insensitively, so "End.X" and "OBJECT"
            // are refused and "Font.End" is allowed.
            const std::string head = firstSegment(p.path);
            for (const char *kw : {"end", "object", "inherited", "inline"})
                if (equalsIgnoreCase(head, kw))
                    throw WriteError("Property \"" + p.path + "\" cannot be written: its name is a keyword");
            writeProperty(p, level + 1);
        }
        for (const ObjectNode &child : node.children)
            writeObject(child, level + 1);
        indent(level);
        out_ += "end";
        out_ += opt_.lineBreak;
    }

    void writeProperty(const Property &p, int level)
    {
        if (!isPropertyPath(p.path))
            throw WriteError("Property path \"" + p.path + "\" is not a path of identifiers");
        indent(level);
        out_ += p.path;
        out_ += " = ";
        // The value starts on the same line. A list, collection or binary value puts its contents
        // on the following lines, one level deeper.
        writeValue(p.value, level);
        out_ += opt_.lineBreak;
    }

    void writeValue(const Value &v, int level)
    {
        switch (v.kind()) {
        case ValueKind::Identifier:
            requireIdentifier(v.asText(), "Identifier value");
            // A bare True or False would be taken as a Boolean, so the kind would change on
            // reading back.
            if (equalsIgnoreCase(v.asText(), "true") || equalsIgnoreCase(v.asText(), "false"))
                throw WriteError("Identifier value \"" + v.asText() + "\" would read back as a boolean");
            out_ += v.asText();
            break;
        case ValueKind::Integer:
            out_ += std::to_string(v.asInteger());
            break;
        case ValueKind::Float:
            writeFloat(v.asFloat(), v.floatSuffix());
            break;
        case ValueKind::String:
            writeString(v.asText(), level);
            break;
        case ValueKind::Boolean:
            out_ += v.asBoolean() ? "True" : "False";
            break;
        // Each element goes on its own line and the closing parenthesis follows the last one
        // directly: "(", newline, "  1", newline, "  2)".
        case ValueKind::List:
            out_ += '(';
            for (const Value &e : v.asList()) {
                newLine(level + 1);
                writeValue(e, level + 1);
            }
            out_ += ')';
            break;
        case ValueKind::Collection:
            out_ += '<';
            for (const CollectionItem &item : v.asCollection()) {
                newLine(level + 1);
                // Each item's properties sit two levels below the property. Its end sits one level
                // below, and ">" follows the last end on the same line.
                out_ += "item";
                if (item.index) {
                    out_ += " [";
                    out_ += std::to_string(*item.index);
                    out_ += ']';
                }
                out_ += opt_.lineBreak;
                for (const Property &p : item.properties) {
                    // Inside an item only "end" is refused, unlike the four keywords checked for
                    // object properties.
                    if (equalsIgnoreCase(firstSegment(p.path), "end"))
                        throw WriteError("Property \"" + p.path + "\" cannot be written: its name is a keyword");
                    writeProperty(p, level + 2);
                }
                indent(level + 1);
                out_ += "end";
            }
            out_ += '>';
            break;
        case ValueKind::Set: {
            out_ += '[';
            bool first = true;
            for (const std::string &e : v.asSet()) {
                if (!isIdentifier(e) && !isCanonicalInteger(e))
                    throw WriteError("Set element \"" + e + "\" is neither an identifier nor an integer");
                if (!first)
                    out_ += ", ";
                // Elements are joined by ", ", as in "[fsBold, 3]".
                out_ += e;
                first = false;
            }
            out_ += ']';
            break;
        }
        case ValueKind::Binary:
            writeBinary(v.asBinary(), level);
            break;
        }
    }

    void writeFloat(double d, FloatSuffix suffix)
    {
        if (!std::isfinite(d))
            throw WriteError("A floating number that is not finite cannot be written");
        char buf[64];
        // to_chars without a precision gives the shortest text that reads back as the same value.
        // Going through float makes 0.1 with suffix S come out as "0.1", not the longer text of
        // the widened double.
        std::to_chars_result r = suffix == FloatSuffix::Single
            ? std::to_chars(buf, buf + sizeof buf, float(d))
            : std::to_chars(buf, buf + sizeof buf, d);
        std::string text(buf, r.ptr);
        // Without a point or an exponent a plain number would read back as
        // an integer; a suffix letter alone already marks a floating number.
        if (suffix == FloatSuffix::None && text.find_first_of(".eE") == std::string::npos)
            text += ".0";
        out_ += text;
        switch (suffix) {
        case FloatSuffix::None: break;
        case FloatSuffix::Currency: out_ += 'C'; break;
        case FloatSuffix::Date: out_ += 'D'; break;
        case FloatSuffix::Single: out_ += 'S'; break;
        }
    }

    // Printable ASCII goes between apostrophes, everything else as codes;
    // a long string continues on the next line after " +".
    void writeString(const std::string &s, int level)
    {
        // An empty value still needs two apostrophes to count as a string.
        if (s.empty()) {
            out_ += "''";
            return;
        }
        bool quoted = false;
        // Counting starts at this string, so the property name before it does not count toward the
        // first line.
        size_t lineStart = out_.size();
        size_t pos = 0;
        while (pos < s.size()) {
            char32_t cp;
            if (!nextUtf8(s, pos, cp))
                throw WriteError("String value is not valid UTF-8");
            // Once stringLineChars written characters (apostrophes and codes included) are
            // reached, the open quote is closed, " +" is added and the string goes on one level
            // deeper. The check out_.size() > lineStart prevents a break before anything has been
            // written, even when stringLineChars is 0.
            if (out_.size() > lineStart && out_.size() - lineStart >= opt_.stringLineChars) {
                if (quoted)
                    out_ += '\'';
                quoted = false;
                out_ += " +";
                newLine(level + 1);
                lineStart = out_.size();
            }
            if (cp >= 32 && cp < 127) {
                if (!quoted)
                    out_ += '\'';
                quoted = true;
                out_ += char(cp);
                // A quote inside the text is doubled: it's becomes 'it''s'.
                if (cp == '\'')
                    out_ += '\'';
            } else {
                if (quoted)
                    out_ += '\'';
                quoted = false;
                // Example: U+1F600 gives u = 0xF600, so the codes are 0xD800 + 61 = 55357 and
                // 0xDC00 + 512 = 56832, written "#55357#56832".
                if (cp > 0xFFFF) {
                    const char32_t u = cp - 0x10000;
                    out_ += '#';
                    out_ += std::to_string(0xD800 + (u >> 10));
                    out_ += '#';
                    out_ += std::to_string(0xDC00 + (u & 0x3FF));
                } else {
                    out_ += '#';
                    out_ += std::to_string(uint32_t(cp));
                }
            }
        }
        if (quoted)
            out_ += '\'';
    }

    void writeBinary(const std::vector<uint8_t> &bytes, int level)
    {
        static const char kHex[] = "0123456789ABCDEF";
        // Bytes per line: binaryLineChars rounded down to even, at least 2, then halved. 64 gives
        // 32 bytes, 7 gives 3, and 0 or 1 gives 1. The first byte already starts a new line. Empty
        // data gives "{}".
        const size_t perLine = std::max<size_t>(2, opt_.binaryLineChars / 2 * 2) / 2;
        out_ += '{';
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i % perLine == 0)
                newLine(level + 1);
            out_ += kHex[bytes[i] >> 4];
            out_ += kHex[bytes[i] & 0xF];
        }
        out_ += '}';
    }
};

} // namespace

std::string writeComponentText(const ObjectNode &root, const WriteOptions &options)
{
    return Writer(options).run(root);
}

void saveComponentTextFile(const std::string &path, const ObjectNode &root, const WriteOptions &options)
{
    // The text is built before any file is touched, so a WriteError from the tree leaves no
    // temporary file behind.
    const std::string text = writeComponentText(root, options);

    auto fail = [&](const char *what, int err) {
        throw WriteError(std::string(what) + " \"" + path + "\": " + std::strerror(err));
    };
    std::string tmp = path + ".XXXXXX";
    // mkstemp replaces the X's in tmp, so the temporary file sits in the target's directory and
    // the rename stays on one file system.
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        fail("Cannot create a temporary file beside", errno);
    struct stat st;
    // The existing file's permission bits are kept. A new file gets 0644, set by fchmod without
    // the umask.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    size_t done = 0;
    int err = 0;
    // Short writes continue from where they stopped, and EINTR is retried.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += size_t(n);
    }
    if (!err && ::fchmod(fd, mode) != 0)
        err = errno;
    if (!err && ::fsync(fd) != 0)
        err = errno;
    // The descriptor is closed on every path. Only the first error is kept, and a close error
    // counts only when nothing failed before it.
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && std::rename(tmp.c_str(), path.c_str()) != 0)
        err = errno;
    // On any error the temporary file is removed, and the message names the target path and the
    // first error.
    if (err) {
        ::unlink(tmp.c_str());
        fail("Cannot write file", err);
    }
}

} // namespace streaming
