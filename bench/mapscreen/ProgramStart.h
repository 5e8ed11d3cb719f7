#pragma once
// The benchmark's "program" mode (ProgramStart.cpp): the program itself timed
// from its exec to its first map on the display, `runs` times, each beside a
// start of `anchorProgram` when one is given (another build of the program,
// say the one before a change).

#include <QString>

namespace vorla::bench {

int programStart(int count, int runs, const QString& anchorProgram);

}  // namespace vorla::bench
