/*
 * Tells whether some process is blocked waiting for a lock on a file, by looking for the file's
 * inode number on the waiting lines of the kernel's lock table.
 */
#include "tests/support/file_locks.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace tesmoro::testing {

bool someoneWaitsFor(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return false;
    // A waiter's line reads "1: -> FLOCK ... <major>:<minor>:<inode> ...".
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        // Only waiting lines carry "->". The colon before the number and the space after it keep
        // inode 12 from matching an entry such as ":112 " or ":123 ".
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace tesmoro::testing
