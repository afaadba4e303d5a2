#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace qor::app::plataforma {

// One running copy of the program per data folder. Each copy loads the state files at start and
// writes them whole on every change, so a second copy would write its older lists over the orders,
// trades and paid analyses the first one recorded. The lock is the system's advisory lock on a
// file of the folder: it goes with the process, so a copy that crashed never keeps it.
class TravaDaPasta {
public:
    TravaDaPasta(TravaDaPasta&& o) noexcept;
    TravaDaPasta& operator=(TravaDaPasta&&) = delete;
    TravaDaPasta(const TravaDaPasta&) = delete;
    ~TravaDaPasta();

    // Takes the lock of `pasta` (created when missing). Fails, with the text for the user, when
    // another copy holds it or when the lock cannot be taken at all (a folder or a link where the
    // lock file goes, a file that cannot be opened or locked): the program then opens nothing that
    // writes. Only a data folder that cannot exist (a file in its way) runs unlocked, since no copy
    // can write there and every save says what fails.
    static std::expected<TravaDaPasta, std::string> tomar(const std::filesystem::path& pasta);

private:
    explicit TravaDaPasta(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The lock file in the data folder.
inline constexpr const char* kArquivoDaTrava = "qor.trava";

}  // namespace qor::app::plataforma
