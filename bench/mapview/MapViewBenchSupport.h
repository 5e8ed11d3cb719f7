#pragma once
// What the map view benchmark's parts share.

#include "mapview/MapGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace vorla::bench {

inline int runs() {
    const int value = qEnvironmentVariableIntValue("VORLA_BENCH_RUNS");
    return value > 0 ? value : 5;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Resident memory in MB: now (VmRSS) or the peak since the last reset (VmHWM).
inline double residentMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    }
    return 0;
}
inline void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The window size for a screen at zoom 2 with 40-point cells (the map
// screen's rule: 3 x screens / cell + 4, odd).
inline GridSize windowFor(double width, double height) {
    const auto cells = [](double extent) {
        return (3 * static_cast<long long>(extent / 80) + 4) | 1;
    };
    return {cells(width), cells(height)};
}

inline void printFigure(const char* name, const std::vector<double>& ms) {
    std::printf("%-58s median %9.2f ms  (%zu runs)\n", name, median(ms), ms.size());
}

// The parts on screen (MapViewFrames.cpp).
void framesPerSecond();
void presentationCost();
void showForScreenshot(double seconds);

}  // namespace vorla::bench
