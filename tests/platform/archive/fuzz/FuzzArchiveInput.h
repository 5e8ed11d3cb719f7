/*
 * Bytes enter through feed, which decodes them as a keyed archive with Node as the one registered
 * class and walks the result with touch. It then decodes the same bytes as a plain property list
 * and, if they are accepted, writes that list out again. Node and decodeNode share four keys, so a
 * change to one needs the same change in the other.
 */
#pragma once
// What the fuzz target and its corpus replay test feed every input through:
// the keyed unarchiver with a small graph of registered classes, and the
// plain property-list decoder.

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/PropertyList.h"

#include <cstddef>
#include <cstdint>

namespace vorla::fuzz {

class Node : public KeyedCodable {
  public:
    QString archiveClassName() const override { return QStringLiteral("Vorla.Node"); }
    void encode(KeyedEncoder& coder) const override {
        coder.encodeObject("children", children);
        coder.encodeObject("name", name);
        coder.encodeInteger("count", count);
        coder.encodeBool("flag", flag);
    }
    ArchiveValue children;
    ArchiveValue name;
    long long count = 0;
    bool flag = false;
};

// The node is handed over only once its children are decoded, so a child that refers back to it
// meets an unfinished object.
inline std::shared_ptr<KeyedCodable> decodeNode(const KeyedDecoder& coder) {
    auto node = std::make_shared<Node>();
    node->children = coder.decodeObject("children");
    node->name = coder.decodeObject("name");
    node->count = coder.decodeInteger("count");
    node->flag = coder.decodeBool("flag");
    return node;
}

// Walks a decoded value so that every part of it is touched.
inline std::size_t touch(const ArchiveValue& value, int depth = 0) {
    // The walk recurses, so this limit bounds the stack it needs.
    if (depth > 200)
        return 0;
    std::size_t n = 1;
    if (const auto* a = value.toArray()) {
        for (const auto& item : *a)
            n += touch(item, depth + 1);
    } else if (const auto* d = value.toDictionary()) {
        for (const auto& [k, v] : *d)
            n += touch(k, depth + 1) + touch(v, depth + 1);
    } else if (const auto* s = value.toString()) {
        n += static_cast<std::size_t>(s->size());
    } else if (const auto* data = value.toData()) {
        n += static_cast<std::size_t>(data->size());
    } else if (auto node = value.objectAs<Node>()) {
        n += touch(node->children, depth + 1) + touch(node->name, depth + 1);
    }
    return n;
}

inline std::size_t feed(const std::uint8_t* data, std::size_t size) {
    // The constructor copies the input, so decoding does not depend on the caller's buffer.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    KeyedUnarchiver unarchiver;
    unarchiver.setClass(QStringLiteral("Vorla.Node"), decodeNode);
    std::size_t n = touch(unarchiver.decodeRoot(bytes));
    // Bytes refused here have still been through the keyed decoder above.
    if (const auto plist = PropertyList::fromBinaryData(bytes))
        n += plist->binaryData().size();
    return n;
}

}  // namespace vorla::fuzz
