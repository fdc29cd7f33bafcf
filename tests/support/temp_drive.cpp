/*
 * Builds a throwaway directory tree with drives C and D and a win.ini naming them, and moves the
 * process into it. XDG_CONFIG_HOME and the working directory belong to the whole process, so two
 * of these drives cannot usefully live at once. The file helpers below work on host paths; the
 * members add the root of C and pass on to them.
 */
#include "temp_drive.h"

#include "dosfs/drives.h"
#include "dosfs/host_io.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename());
    // directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    // A file that cannot be opened yields an empty string, just as an empty file does.
    bytes << in.rdbuf();
    return bytes.str();
}

void writeHostFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempDrive::TempDrive() {
    char pattern[] = "/tmp/qm-drive-XXXXXX";
    m_base = mkdtemp(pattern);
    m_root = m_base + "/c";
    m_rootD = m_base + "/d";
    m_configHome = m_base + "/config";
    fs::create_directories(m_root);
    fs::create_directories(m_rootD);
    fs::create_directories(m_configHome + "/quillmar");
    // Has to be written before restart() starts the DOS view on these drives.
    writeHostFile(m_configHome + "/quillmar/win.ini",
                  "[drives]\nC=" + m_root + "\nD=" + m_rootD + "\n");
    setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
    m_savedCwd = fs::current_path();
    fs::current_path(m_root);
    hostio::clearFaults();
    restart();
}

TempDrive::~TempDrive() {
    hostio::clearFaults();
    hostio::setOpenTrace(nullptr);
    // Leaves the tree before it is removed.
    fs::current_path(m_savedCwd);
    std::error_code ignored;
    // Without the owner's rights on the base directory its entries could not be deleted.
    fs::permissions(m_base, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_base, ignored);
}

void TempDrive::restart() const {
    std::string error;
    // ASSERT_TRUE returns from the function it stands in, which must be void; a constructor cannot
    // hold it.
    ASSERT_TRUE(dos::initialize(error)) << error;
}

std::string TempDrive::path(std::string_view relative) const {
    return relative.empty() ? m_root : m_root + "/" + std::string(relative);
}

void TempDrive::makeDirectory(std::string_view relative) const {
    fs::create_directories(path(relative));
}

void TempDrive::writeFile(std::string_view relative, std::string_view bytes) const {
    // An ofstream creates no directories: for "a/b.txt", "a" has to exist first.
    fs::create_directories(fs::path(path(relative)).parent_path());
    writeHostFile(path(relative), bytes);
}

std::string TempDrive::readFile(std::string_view relative) const {
    return readHostFile(path(relative));
}

bool TempDrive::exists(std::string_view relative) const {
    return fs::exists(path(relative));
}
