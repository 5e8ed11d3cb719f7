#pragma once
// The benchmark's "first-start" mode (FirstStart.cpp): the memory the program
// (bin/vorla beside the benchmark, or `otherProgram` when given, another
// build of it) holds `seconds` after its map in a first start of a library
// (a folder, or a number of generated camera-sized photos) and in a second
// start of it.

#include <QString>

namespace vorla::bench {

int firstStart(const QString& libraryOrCount, int seconds, const QString& otherProgram = {});

}  // namespace vorla::bench
