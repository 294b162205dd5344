// Where the virtual unit finds its card files when no folder is given.
#include <filesystem>
#include <system_error>

#include "simulator.h"

#ifndef VSIM_FIXTURE_DIR
#define VSIM_FIXTURE_DIR "sim/fixtures"
#endif
#ifndef VSIM_INSTALLED_FIXTURE_DIR
#define VSIM_INSTALLED_FIXTURE_DIR "../share/vemo/fixtures"
#endif

namespace vemo::sim {

// An installed program uses the card files installed beside it (relative to its own binary, so
// the tree can be moved); a program in the build tree uses the project's fixtures.
std::string default_cards_dir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed =
            (exe.parent_path() / VSIM_INSTALLED_FIXTURE_DIR).lexically_normal();
        if (fs::is_directory(installed, ec)) return installed.string();
    }
    return VSIM_FIXTURE_DIR;
}

}  // namespace vemo::sim
