#pragma once
// Builds keyed archives entry by entry, so that a test can share what the
// archiver never shares (one row array under many rows, one data object
// under many records) and make files of any shape the reader must survive.
// Entries are "$objects" indices; `uid` refers to one.

#include "platform/archive/BinaryPropertyListWriter.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorla::test {

class RawKeyedArchive {
  public:
    using Ref = BinaryPropertyListWriter::Ref;
    using Index = std::uint64_t;

    RawKeyedArchive() { objects_.push_back(w_.addAsciiString("$null")); }

    BinaryPropertyListWriter& writer() { return w_; }
    Ref uid(Index index) { return w_.addUid(index); }

    // An entry that is a plain value of the writer (a text, data, a number).
    Index value(Ref ref) { return append(ref); }
    Index string(const QString& text) { return append(w_.addString(text)); }
    Index data(const QByteArray& bytes) { return append(w_.addData(bytes)); }

    // An object of `className` with these fields (values are writer
    // references: inline numbers or uid(...)).
    Index object(const QString& className, const std::vector<std::pair<std::string, Ref>>& fields) {
        std::vector<Ref> keys, values;
        for (const auto& [key, value] : fields) {
            keys.push_back(w_.addAsciiString(key));
            values.push_back(value);
        }
        keys.push_back(w_.addAsciiString("$class"));
        values.push_back(uid(classEntry(className)));
        return append(w_.addDictionary(keys, values));
    }
    Index array(const std::vector<Index>& items) {
        return append(container("NSArray", {{"NS.objects", uids(items)}}));
    }
    Index dictionary(const std::vector<Index>& keys, const std::vector<Index>& values) {
        return append(
            container("NSDictionary", {{"NS.keys", uids(keys)}, {"NS.objects", uids(values)}}));
    }

    QByteArray finish(Index root) {
        const Ref rootKey = w_.addAsciiString("root");
        const Ref rootUid = uid(root);
        const Ref top =
            w_.addDictionary(std::span<const Ref>(&rootKey, 1), std::span<const Ref>(&rootUid, 1));
        const std::array<Ref, 4> keys{w_.addAsciiString("$archiver"), w_.addAsciiString("$objects"),
                                      w_.addAsciiString("$top"), w_.addAsciiString("$version")};
        const std::array<Ref, 4> values{w_.addAsciiString("NSKeyedArchiver"), w_.addArray(objects_),
                                        top, w_.addInteger(100000)};
        return w_.finish(w_.addDictionary(keys, values));
    }

  private:
    Index append(Ref ref) {
        objects_.push_back(ref);
        return objects_.size() - 1;
    }
    Ref uids(const std::vector<Index>& items) {
        std::vector<Ref> refs;
        refs.reserve(items.size());
        for (Index i : items)
            refs.push_back(uid(i));
        return w_.addArray(refs);
    }
    Ref container(const char* className, const std::vector<std::pair<std::string, Ref>>& fields) {
        std::vector<Ref> keys, values;
        for (const auto& [key, value] : fields) {
            keys.push_back(w_.addAsciiString(key));
            values.push_back(value);
        }
        keys.push_back(w_.addAsciiString("$class"));
        values.push_back(uid(classEntry(QString::fromLatin1(className))));
        return w_.addDictionary(keys, values);
    }
    Index classEntry(const QString& className) {
        for (const auto& [name, index] : classes_) {
            if (name == className)
                return index;
        }
        const std::array<Ref, 2> keys{w_.addAsciiString("$classname"),
                                      w_.addAsciiString("$classes")};
        const std::array<Ref, 2> chain{w_.addString(className), w_.addAsciiString("NSObject")};
        const std::array<Ref, 2> values{chain[0], w_.addArray(chain)};
        const Index index = append(w_.addDictionary(keys, values));
        classes_.emplace_back(className, index);
        return index;
    }

    BinaryPropertyListWriter w_;
    std::vector<Ref> objects_;
    std::vector<std::pair<QString, Index>> classes_;
};

}  // namespace vorla::test
