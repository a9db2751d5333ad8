// Runs a fuzz target without libFuzzer: every file of the seed corpus, then pseudo-random
// mutations of them (byte flips, cuts, splices, repeats), with a fixed seed so that a failure
// repeats.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runOne(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Works on its own copy, so the seeds stay as they were read. The pick helper returns 0 to n - 1,
// and 0 for n = 0, where n - 1 would wrap around.
std::string mutate(std::string input, const std::vector<std::string>& seeds, std::mt19937& random) {
  auto pick = [&](std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  switch (random() % 5) {
    case 0:
      for (int i = 0; i < 4 && !input.empty(); ++i) input[pick(input.size())] = static_cast<char>(random());
      break;
    case 1:
      // Size plus one lets the cut fall anywhere from empty to the full length.
      input.resize(pick(input.size() + 1));
      break;
    case 2: {
      const auto& other = seeds[pick(seeds.size())];
      input = input.substr(0, pick(input.size() + 1)) + other.substr(pick(other.size() + 1));
      break;
    }
    case 3: {
      const auto at = pick(input.size() + 1);
      const auto piece = input.substr(at, pick(64));
      // Inserting in front of the piece leaves nine copies in a row: "xab" with "ab" picked at 1
      // becomes x and nine times "ab". At the end of the input the piece is empty and nothing
      // changes.
      for (int i = 0; i < 8; ++i) input.insert(at, piece);
      break;
    }
    default:
      input.insert(pick(input.size() + 1), 1, static_cast<char>(random() % 256));
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  // The empty seed keeps the list non-empty, so the modulo below works without a corpus directory.
  std::vector<std::string> seeds{""};
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << file.rdbuf();
      seeds.push_back(bytes.str());
    }
  }
  for (const auto& seed : seeds) runOne(seed);
  std::mt19937 random(20261220);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3000;
  for (int i = 0; i < rounds; ++i) runOne(mutate(seeds[random() % seeds.size()], seeds, random));
  std::printf("%zu seeds, %d mutations: no failure\n", seeds.size(), rounds);
  return 0;
}
