// The main of a fuzz target's replay program: the target's own LLVMFuzzerTestOneInput, built by the
// test compiler over the real modules, runs once on the empty input and once on each file named on
// the command line (every file of a named folder, in name order), as libFuzzer hands them over. ctest
// replays each target's seed corpus this way, so a target that no longer builds, or a seed that now
// breaks one of its properties or trips a sanitizer, fails the tests without a fuzzing compiler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// A buffer of exactly the input's size on the heap, as libFuzzer gives it: a read past the end is
// an AddressSanitizer report, not a read of whatever follows. Like libFuzzer, the replay ignores
// what the target returns; a broken property stops the program.
void replay(const std::vector<char>& bytes) {
    const auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    (void)LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path named = argv[i];
        std::error_code error;
        if (!fs::is_directory(named, error)) {
            inputs.push_back(named);
            continue;
        }
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(named, error))
            if (entry.is_regular_file()) files.push_back(entry.path());
        if (error || files.empty()) {
            std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], named.c_str());
            return 2;
        }
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }

    replay({});
    for (const fs::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 2;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
        std::fflush(stdout);
        replay(bytes);
    }
    std::printf("%zu inputs and the empty one replayed\n", inputs.size());
    return 0;
}
