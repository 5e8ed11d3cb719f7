#pragma once
// The closing lines of a benchmark: one line per goal with the figure, the
// goal and whether the run met it, then the load average, so that a reader
// of the output needs no other notes to judge the run.
//
//   BenchGoals goals;
//   goals.below("similar-image search, 100,000 records", 31.2, 50, "ms");
//   goals.atLeast("copy against cp, worst run", 0.93, 0.8, "x");
//   goals.print();
//
// prints
//
//   goals (load average 2.31):
//     similar-image search, 100,000 records     31.2 ms   goal < 50 ms    met
//     copy against cp, worst run                0.93 x    goal >= 0.8 x   met
//
// A figure that was not measured (NaN) counts as missed. Header only: each
// benchmark is a program of its own.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace vorla::bench {

class BenchGoals {
  public:
    void below(const std::string& what, double figure, double goal, const std::string& unit) {
        add(what, figure, goal, unit, "<", figure < goal);
    }
    void atMost(const std::string& what, double figure, double goal, const std::string& unit) {
        add(what, figure, goal, unit, "<=", figure <= goal);
    }
    void atLeast(const std::string& what, double figure, double goal, const std::string& unit) {
        add(what, figure, goal, unit, ">=", figure >= goal);
    }
    void above(const std::string& what, double figure, double goal, const std::string& unit) {
        add(what, figure, goal, unit, ">", figure > goal);
    }
    // A goal that is no bound on one figure, given as texts.
    void check(const std::string& what, const std::string& figure, const std::string& goal,
               bool met) {
        lines_.push_back({what, figure, goal, met});
    }

    // The first 1-minute load average of /proc/loadavg, or -1.
    static double loadAverage() {
        std::ifstream file("/proc/loadavg");
        double load = -1;
        file >> load;
        return file ? load : -1;
    }

    void print() const {
        std::printf("goals (load average %.2f):\n", loadAverage());
        for (const Line& line : lines_)
            std::printf("  %-58s %12s   goal %-14s %s\n", line.what.c_str(), line.figure.c_str(),
                        line.goal.c_str(), line.met ? "met" : "MISSED");
        std::fflush(stdout);
    }

  private:
    struct Line {
        std::string what;
        std::string figure;
        std::string goal;
        bool met;
    };

    static std::string number(double value, const std::string& unit) {
        char text[64];
        const double magnitude = std::fabs(value);
        const int digits = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
        std::snprintf(text, sizeof text, "%.*f", digits, value);
        return unit.empty() ? std::string(text) : std::string(text) + " " + unit;
    }
    void add(const std::string& what, double figure, double goal, const std::string& unit,
             const char* relation, bool met) {
        lines_.push_back({what, std::isnan(figure) ? std::string("none") : number(figure, unit),
                          std::string(relation) + " " + number(goal, unit),
                          met && !std::isnan(figure)});
    }

    std::vector<Line> lines_;
};

}  // namespace vorla::bench
