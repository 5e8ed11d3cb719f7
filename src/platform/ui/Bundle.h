#pragma once
// The main bundle's information strings: "CFBundleShortVersionString" (the
// program's version, as the build's project declares it) and
// "CFBundleVersion" (the build number: the count of commits of the source
// tree when the build was configured, "0" outside a git checkout). Any other
// key has no value.
//
// Plain values; safe from any thread.

#include <QString>

#include <optional>

namespace vorla::Bundle {

std::optional<QString> infoString(const QString& key);

}  // namespace vorla::Bundle
