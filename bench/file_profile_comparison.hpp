// What the file benches print after their runs: the core's profile of a file against the floor
// (reading the file once) and against the JavaScript anchor measured in the same run, with the
// budgets they must meet.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/base/json_text.hpp"

namespace tavrel::bench {

// The floor of a file's profile: its bytes read once with plain reads into one buffer, and one
// pass over them (counting line feeds) so that the read cannot be skipped. Returns the count.
inline std::size_t readFileOnce(const std::filesystem::path& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) throw std::runtime_error("cannot open " + path.string());
  const std::size_t size = std::filesystem::file_size(path);
  const auto bytes = std::make_unique_for_overwrite<char[]>(size);
  std::size_t at = 0;
  for (ssize_t got; at < size && (got = read(file, bytes.get() + at, size - at)) > 0;)
    at += static_cast<std::size_t>(got);
  close(file);
  return static_cast<std::size_t>(std::count(bytes.get(), bytes.get() + at, '\n'));
}

struct FileBudget {
  double maxMs = 0;
  double minTimesJavaScript = 0;  // how many times faster than the anchor, at least
  double maxPeakTimesFile = 3;    // the file and what the profile allocates beyond it
};

struct FileFigures {
  std::string what;        // "a 20.0 MiB CSV (read + profile + summary)"
  std::string javascript;  // the libraries of the anchor: "papaparse"
  double fileMiB = 0;
  double rows = 0;          // the data rows the core's profile counted
  double ms = 0;            // the core's median time
  double peakExtraMiB = 0;  // the core's peak beyond the file
  std::optional<double> floorMs;
  std::optional<json> anchor;  // {"ms", "runsMs", "baseRssMiB", "peakRssMiB", …} of anchor_profile.mjs
};

inline void printFileComparison(const FileFigures& figures, const FileBudget& budget) {
  const double peakMiB = figures.fileMiB + figures.peakExtraMiB;
  std::printf("\nProfile of %s, same input on both sides:\n", figures.what.c_str());
  std::printf("  %-40s %10.1f ms   peak %7.1f MiB (file %.1f + %.1f)\n", "core", figures.ms, peakMiB,
              figures.fileMiB, figures.peakExtraMiB);
  if (figures.floorMs)
    std::printf("  %-40s %10.1f ms   core takes %.1f× the floor\n", "floor: the file read once",
                *figures.floorMs, figures.ms / *figures.floorMs);
  std::optional<double> javascriptMs;
  if (figures.anchor && figures.anchor->value("ms", 0.0) > 0) {
    const auto& anchor = *figures.anchor;
    javascriptMs = anchor["ms"].get<double>();
    const std::string runs = anchor.contains("runsMs") && anchor["runsMs"].size() > 1
                                 ? ", fastest of " + std::to_string(anchor["runsMs"].size())
                                 : std::string();
    const double base = anchor.value("baseRssMiB", 0.0), peak = anchor.value("peakRssMiB", 0.0);
    std::printf("  %-40s %10.1f ms   peak RSS %.1f MiB (%.1f before the work)%s\n",
                ("Node.js: " + figures.javascript + " + profile").c_str(), *javascriptMs, peak, base,
                runs.c_str());
    std::printf("  %-40s %10.1f×\n", "core is faster than JavaScript by", *javascriptMs / figures.ms);
    // An anchor that read fewer rows did less work: its time says nothing.
    if (anchor.value("rows", -1.0) != figures.rows)
      std::printf("  WARNING: the anchor profiled %.0f rows, the core %.0f\n", anchor.value("rows", -1.0),
                  figures.rows);
  } else {
    std::printf("  JavaScript anchor unavailable (node and web/node_modules with %s needed)\n",
                figures.javascript.c_str());
  }
  const auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
  std::printf("  budget: time ≤ %.0f ms: %s\n", budget.maxMs, verdict(figures.ms <= budget.maxMs));
  if (javascriptMs)
    std::printf("  budget: ≥ %.0f× faster than JavaScript: %s\n", budget.minTimesJavaScript,
                verdict(*javascriptMs / figures.ms >= budget.minTimesJavaScript));
  std::printf("  budget: peak ≤ %.0f× the file (%.1f MiB): %s\n", budget.maxPeakTimesFile,
              budget.maxPeakTimesFile * figures.fileMiB,
              verdict(peakMiB <= budget.maxPeakTimesFile * figures.fileMiB));
}

}  // namespace tavrel::bench
